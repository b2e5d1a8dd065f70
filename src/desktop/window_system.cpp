#include "desktop/window_system.h"

#include "save/shown_text.h"

#include <QGuiApplication>
#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QString programName;
QString platformName;
QtMessageHandler qtHandler = nullptr;
struct Held {
    QtMsgType type;
    QString context;
    QString text;
};
QList<Held> held;

[[noreturn]] void refuse(const QString& reason)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(programName), qUtf8Printable(reason));
    std::fflush(stderr);
    // As every other end of the program, and nothing of Qt's half-made state is torn down.
    std::_Exit(0);
}

QString displayNames()
{
    QStringList names;
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY" })
        if (!qEnvironmentVariableIsEmpty(variable))
            names.append(
                QStringLiteral("%1=%2").arg(QLatin1String(variable), qEnvironmentVariable(variable)));
    return names.isEmpty() ? QString() : QStringLiteral("、") + names.join(QStringLiteral("、"));
}

// Qt reports a platform that cannot start with warnings and then a fatal message, after which
// it aborts. Until the application exists, messages are held back; the fatal one is replaced by ours.
void holdMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
        refuse(QStringLiteral("ウィンドウシステム %1 で画面を開けません（%2%3）。")
                   .arg(platformName.isEmpty() ? QStringLiteral("（既定）") : platformName,
                       QStringLiteral("QT_QPA_PLATFORM=") + qEnvironmentVariable("QT_QPA_PLATFORM"),
                       displayNames()));
    held.append({ type, QString::fromUtf8(context.category ? context.category : ""), text });
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
bool platformChosen(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}
#endif

} // namespace

void WindowSystem::Prepare(int argc, char** argv, const QString& title)
{
    programName = title;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!platformChosen(argc, argv)) {
        // Under Wayland an X11 client can be placed where the user left it; a Wayland one cannot.
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb");
        else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "wayland");
        else
            refuse(QStringLiteral("画面がありません（DISPLAY も WAYLAND_DISPLAY も設定されていません）。"));
    }
#endif
    platformName = qEnvironmentVariable("QT_QPA_PLATFORM");
    qtHandler = qInstallMessageHandler(holdMessages);
}

void WindowSystem::Started()
{
    qInstallMessageHandler(qtHandler);
    // What Qt said on a start that worked still reaches the usual place.
    for (const Held& message : std::as_const(held)) {
        const QByteArray category = message.context.toUtf8();
        const QMessageLogContext context(
            nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

void WindowSystem::Tell(const QString& text)
{
    const QString name = programName.isEmpty() ? QCoreApplication::applicationName() : programName;
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(name), qUtf8Printable(EscapeControls(text)));
    std::fflush(stderr);
}

bool WindowSystem::PositionsKnown()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}
