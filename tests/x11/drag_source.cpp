// A window that drags one file as another program's file manager would: a press inside it starts
// the drag of the file named by the first argument. Exits 0 when the drop was taken, 1 when not.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {
class DragSource : public QWidget {
public:
    explicit DragSource(QString path)
        : path_(std::move(path))
    {
        setWindowTitle(QStringLiteral("drag source"));
        resize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(path_) });
        drag->setMimeData(data);
        // The test moves the pointer once the drag holds it, and lets go once the target takes it.
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            if (action == Qt::CopyAction)
                say("accepted");
        });
        // Told from inside the drag's own loop, when it holds the pointer.
        QTimer::singleShot(0, this, [] { say("dragging"); });
        const int code = drag->exec(Qt::CopyAction) == Qt::CopyAction ? 0 : 1;
        // The target reads the dropped data from us after the drop: stay until it has.
        QTimer::singleShot(2000, [code] { QApplication::exit(code); });
    }

private:
    static void say(const char* what)
    {
        std::printf("%s\n", what);
        std::fflush(stdout);
    }

    QString path_;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    DragSource source(QString::fromLocal8Bit(argv[1]));
    source.move(40, 40);
    source.show();
    return app.exec();
}
