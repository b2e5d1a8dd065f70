#include "app/application.h"
#include "app/command_line.h"
#include "app/handler_guard.h"
#include "app/instance_guard.h"
#include "app/translation.h"
#include "desktop/click_guard.h"
#include "desktop/fonts.h"
#include "desktop/window_system.h"
#include "forms/unit8.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

void printLine(std::FILE* stream, const QString& line)
{
    std::fputs(qUtf8Printable(line + u'\n'), stream);
    std::fflush(stream);
}

// --help is answered before anything needs a display.
bool asksForHelp(int argc, char* argv[])
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (asksForHelp(argc, argv)) {
        printLine(stdout, UsageLine());
        return 0;
    }
    WindowSystem::Prepare(
        argc, argv, TApplication::DefaultTitle(QString::fromLocal8Bit(argc > 0 ? argv[0] : "veldanox-edit")));
    QApplication app(argc, argv);
    WindowSystem::Started();
    // What is left once Qt has taken its own options.
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments().mid(1));
    if (line.action != CommandLine::Action::Run) {
        if (line.action == CommandLine::Action::Refused)
            printLine(stderr, QStringLiteral("veldanox-edit: ") + line.error);
        printLine(line.action == CommandLine::Action::Help ? stdout : stderr, UsageLine());
        return 0;
    }
    TApplication application;
    Application = &application;
    const ClickGuard clickGuard;
    InstallFontSubstitutions();
    InstallPlatformTranslation();

    // Testing for the guard and taking it are one step, so two starts at once never both run.
    if (InstanceGuard::Acquire(QStringLiteral("AppMutex")) == InstanceGuard::State::HeldByOther) {
        TApplication::SetMainIcon();
        ShowMessage(QStringLiteral("すでに起動しています"));
        return 0;
    }
    try {
        TForm8 form;
        form.show();
        // Read while the window system maps the window; the manager takes it up a moment later.
        TApplication::SetMainIcon();
        if (!line.file.isEmpty()) {
            // Once the window is up, so that a refusal's box has it as its owner.
            QTimer::singleShot(0, &form, guard([&form, file = line.file] {
                QString refusal;
                const QString path = CommandLineFile(file, refusal);
                if (path.isEmpty())
                    Application->MessageBox(refusal, QStringLiteral("ファイルＩ／Ｏエラー"), MB_ICONERROR);
                else
                    form.FormDragDrop(path);
            }));
        }
        app.exec();
    } catch (const std::exception& error) {
        TApplication::SetMainIcon();
        Application->ShowException(error);
    }
    return 0;
}
