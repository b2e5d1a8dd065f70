/*
 * Sets up the application-wide objects, lets one instance at a time go on, and runs the main
 * window's event loop until it ends.
 */
#include "forms/unit8.h"
#include "platform/application.h"
#include "platform/click_guard.h"
#include "platform/fonts.h"
#include "platform/instance_guard.h"
#include "platform/translation.h"
#include "platform/window_system.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Comes before QApplication, whose constructor already picks the platform plugin.
    WindowSystem::Prepare(argc, argv);
    QApplication app(argc, argv);
    WindowSystem::Started();
    TApplication application;
    Application = &application;
    const ClickGuard clickGuard;
    TApplication::SetMainIcon();
    InstallFontSubstitutions();
    InstallPlatformTranslation();

    // Testing for the guard and taking it are one step, so two starts at once never both run.
    if (InstanceGuard::Acquire(QStringLiteral("AppMutex")) == InstanceGuard::State::HeldByOther) {
        ShowMessage(QStringLiteral("すでに起動しています"));
        return 0;
    }
    // The form lives inside the try, so a std::exception from its constructor is shown too, while
    // Application still exists.
    try {
        TForm8 form;
        form.show();
        app.exec();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
    return 0;
}
