// The save guard's part of a rewrite run, in a process of its own for the save guard's suite
// (where a fault shim or a SIGKILL cannot harm the suite):
//
//   guard_once SAVE OFFSET HEX   reads SAVE whole as a run does, puts the bytes HEX at OFFSET and
//                                writes the image back through SaveGuard::WriteBack
//   guard_once SAVE              only the read
//
// Prints "backup: PATH" and exits with 0, or prints "error: MESSAGE" and exits with 1.
#include "record/save_image.h"
#include "save/file_stream.h"
#include "save/save_guard.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <optional>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 && args.size() != 3) {
        std::fprintf(stderr, "usage: guard_once SAVE [OFFSET HEX]\n");
        return 2;
    }
    try {
        TFileStream stream(args[0]);
        SaveImage image(stream.Size());
        if (stream.Seek(0, soFromBeginning) != 0)
            throw EReadError("シークできません");
        image.FillFrom([&](std::uint8_t* block, std::int32_t count) { return stream.Read(block, count); });
        SaveGuard guard(args[0], stream);
        if (args.size() == 3) {
            const std::int32_t offset = args[1].toInt();
            const QByteArray part = QByteArray::fromHex(args[2].toLatin1());
            guard.KeepOriginal(image.Bytes(), offset, std::int32_t(part.size()));
            std::memcpy(image.Bytes().data() + offset, part.constData(), std::size_t(part.size()));
            const QString backup = guard.WriteBack(stream, image.Bytes());
            std::printf("backup: %s\n", qUtf8Printable(QDir::fromNativeSeparators(backup)));
        }
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
    return 0;
}
