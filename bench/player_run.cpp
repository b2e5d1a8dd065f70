// The program's own run at a player's scale, timed by PlayerWatch: the real main window and
// rewrite run over the file given, which holds no candidate.
// Usage: player_run FILE [runs, default 5]; on an X server (scripts/bench-x).
#include "app/application.h"
#include "app/translation.h"
#include "desktop/fonts.h"
#include "forms/unit8.h"
#include "player_watch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TApplication application;
    Application = &application;
    // What the program sets up before its first window.
    TApplication::SetMainIcon();
    InstallFontSubstitutions();
    InstallPlatformTranslation();
    TForm8 window;
    window.OpenDialog1.FileName = QString::fromLocal8Bit(argv[1]);
    window.MaskEdit1->SetText(QStringLiteral("44"));
    window.MaskEdit2->SetText(QStringLiteral("255"));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    return PlayerWatch::TimeRuns(
               window, *window.Button1, runs, QStringLiteral("書き換え箇所が見つかりませんでした。"))
            > 0
        ? 0
        : 1;
}
