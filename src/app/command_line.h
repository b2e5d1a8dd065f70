#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: `veldanox-edit [FILE]`, after Qt has taken its own options.
struct CommandLine {
    enum class Action { Run, Help, Refused };
    Action action = Action::Run;
    // The save to choose at the start, as given (relative to the working folder); empty for none.
    QString file;
    // Why the line was refused, in Japanese, for the standard error.
    QString error;
};

// The arguments without the program's own name.
CommandLine ParseCommandLine(const QStringList& arguments);

// The one line `--help` prints.
QString UsageLine();

// The path a save named on the command line is chosen under, as the open dialog would choose it;
// empty, with the reason in `refusal`, for what a drop refuses too (a folder, a remote address).
QString CommandLineFile(const QString& argument, QString& refusal);
