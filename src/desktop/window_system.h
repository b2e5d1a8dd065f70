#pragma once

#include <QString>

// Which window system the program runs on, chosen before the application object exists.
class WindowSystem {
public:
    // With no platform chosen by the user: X11 wherever an X server is at hand (XWayland in a
    // Wayland session included), native Wayland where there is only a compositor. A start that
    // cannot open a window ends the process with one line on standard error and exit code 0,
    // instead of Qt's abort, the line opened by the program's title. Call first thing in main;
    // Started() once the application exists.
    static void Prepare(int argc, char** argv, const QString& title);
    static void Started();

    // One line on standard error, opened by the program's title as Prepare was given it, kept on
    // one line whatever it holds.
    static void Tell(const QString& text);

    // A Wayland client cannot know or set where its windows lie, only their sizes.
    static bool PositionsKnown();
};
