/*
 * Sorts the arguments into run, help or refusal, and separately turns the file argument into an
 * absolute path. ParseCommandLine works on the text alone; only CommandLineFile asks the file
 * system. Both put an argument they quote in a refusal through EscapeControls first.
 */
#include "app/command_line.h"

#include "app/application.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString UsageLine()
{
    return QStringLiteral("使い方: veldanox-edit [セーブデータのファイル]");
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool options = true;
    QStringList files;
    for (const QString& argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        // The first deciding argument wins: "--help -x" gives Help, "-x --help" is refused.
        if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        // A lone "-" has size 1 and so counts as a file, as does "-x" after "--".
        if (options && argument.size() > 1 && argument.startsWith(u'-')) {
            line.action = CommandLine::Action::Refused;
            line.error = QStringLiteral("不明なオプションです: %1").arg(EscapeControls(argument));
            return line;
        }
        files.append(argument);
    }
    if (files.size() > 1) {
        line.action = CommandLine::Action::Refused;
        line.error = QStringLiteral("ファイルは一つだけ指定できます。");
        return line;
    }
    if (!files.isEmpty())
        line.file = files.constFirst();
    return line;
}

QString CommandLineFile(const QString& argument, QString& refusal)
{
    QString path = argument;
    // A file manager may hand over an address instead of a path.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        path = url.isLocalFile() && url.host().isEmpty() ? url.toLocalFile() : QString();
    } else if (argument.contains(QLatin1String("://"))) {
        path.clear();
    }
    const QString shown = EscapeControls(argument);
    if (path.isEmpty()) {
        refusal = QStringLiteral("%1 はこのコンピューターのファイルではありません。").arg(shown);
        return {};
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        refusal = QStringLiteral("%1 はフォルダです。セーブデータのファイルを指定してください。").arg(shown);
        return {};
    }
    // A file that does not exist passes too: only folders are turned away here.
    return QDir::cleanPath(info.absoluteFilePath());
}
