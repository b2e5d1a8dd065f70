// A window that drags one file as another program's file manager would: a press inside it starts
// the drag of the file named by the first argument. Exits 0 when the drop was taken, 1 when not.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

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
        const int code = drag->exec(Qt::CopyAction) == Qt::CopyAction ? 0 : 1;
        // The target reads the dropped data from us after the drop: stay until it has.
        QTimer::singleShot(2000, [code] { QApplication::exit(code); });
    }

private:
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
