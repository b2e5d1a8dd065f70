#pragma once

// What the benchmarks with windows share: the offscreen platform unless another is asked for
// (QT_QPA_PLATFORM=xcb on an X server), and settings and runtime folders of their own, never the
// user's. Made before the QApplication.

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>

class BenchDesktop {
public:
    BenchDesktop()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        qInstallMessageHandler(quietPlatform);
    }

    bool isValid() const { return config_.isValid() && runtime_.isValid(); }

private:
    // The offscreen platform's notes on what it cannot do would bury the figures.
    static void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.startsWith(QLatin1String("This plugin does not support")))
            return;
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }

    QTemporaryDir config_;
    QTemporaryDir runtime_;
};
