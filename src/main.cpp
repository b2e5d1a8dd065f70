#include "app/application.h"
#include "app/instance_guard.h"
#include "app/translation.h"
#include "desktop/click_guard.h"
#include "desktop/fonts.h"
#include "desktop/window_system.h"
#include "forms/unit8.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    WindowSystem::Prepare(
        argc, argv, TApplication::DefaultTitle(QString::fromLocal8Bit(argc > 0 ? argv[0] : "veldanox-edit")));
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
    try {
        TForm8 form;
        form.show();
        app.exec();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
    return 0;
}
