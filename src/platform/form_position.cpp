#include "platform/form_position.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QVariant>
#include <QWidget>

static constexpr char positionProperty[] = "veldanoxPosition";
static constexpr char outerWidthProperty[] = "veldanoxOuterWidth";
static constexpr char outerHeightProperty[] = "veldanoxOuterHeight";
static constexpr char centredProperty[] = "veldanoxCentred";

// The frame of the last window whose frame the window manager has reported. A window that is not
// mapped yet has no frame of its own, so its outer bounds are reckoned with this one until its own
// frame is known.
static QMargins lastFrame;

static QMargins frameOf(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (!frame.isNull())
        lastFrame = frame;
    return frame;
}

static QMargins expectedFrame(const QWidget& window)
{
    const QMargins frame = frameOf(window);
    return frame.isNull() && !window.isVisible() ? lastFrame : frame;
}

static void resizeClient(QWidget& window, QSize client)
{
    // A window the user may not resize keeps a fixed size; the program still sets it.
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(client);
    else
        window.resize(client);
}

static void centre(QWidget& window, QSize outer)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(std::max(0, (screen.width() - outer.width()) / 2),
        std::max(0, (screen.height() - outer.height()) / 2));
}

namespace {
// Once the window manager has framed the window, sets the outer size that was asked for before
// the frame was known, and centres a centred window again with its real outer size.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget* window)
        : QObject(window)
        , window_(window)
    {
        setObjectName(QStringLiteral("veldanoxFrameWatch"));
        window->installEventFilter(this);
    }

    static void Attach(QWidget& window)
    {
        // By name: without Q_OBJECT, findChild<FrameWatch*> would match any child, a widget too.
        if (!window.findChild<QObject*>(QStringLiteral("veldanoxFrameWatch"), Qt::FindDirectChildrenOnly))
            new FrameWatch(&window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window the manager frames without moving its inside gets no Move: its first paint or
        // activation comes after the framing too.
        static constexpr QEvent::Type framed[]
            = { QEvent::Move, QEvent::Resize, QEvent::Paint, QEvent::WindowActivate };
        if (watched != window_
            || std::find(std::begin(framed), std::end(framed), event->type()) == std::end(framed))
            return false;
        const QMargins frame = frameOf(*window_);
        if (frame.isNull())
            return false;
        window_->removeEventFilter(this);
        QSize client = window_->size();
        const QVariant width = window_->property(outerWidthProperty);
        const QVariant height = window_->property(outerHeightProperty);
        if (width.isValid())
            client.setWidth(width.toInt() - frame.left() - frame.right());
        if (height.isValid())
            client.setHeight(height.toInt() - frame.top() - frame.bottom());
        if (client != window_->size())
            resizeClient(*window_, client);
        if (window_->property(centredProperty).toBool())
            centre(*window_, client.grownBy(frame));
        for (const char* name : { outerWidthProperty, outerHeightProperty, centredProperty })
            window_->setProperty(name, QVariant());
        deleteLater();
        return false;
    }

private:
    QWidget* window_;
};
} // namespace

void FormPosition::Set(QWidget& window, TPosition position)
{
    window.setProperty(positionProperty, int(position));
}

TPosition FormPosition::Get(const QWidget& window)
{
    const QVariant value = window.property(positionProperty);
    return value.isValid() ? TPosition(value.toInt()) : poScreenCenter;
}

void FormPosition::Showing(QWidget& window)
{
    if (Get(window) != poScreenCenter)
        return;
    const QMargins frame = expectedFrame(window);
    if (frameOf(window).isNull()) {
        window.setProperty(centredProperty, true);
        FrameWatch::Attach(window);
    }
    centre(window, window.size().grownBy(frame));
    Set(window, poDesigned);
}

// For a top-level window Qt's pos() and move() already mean the frame's corner.
int FormPosition::Top(const QWidget& window)
{
    return window.frameGeometry().top();
}

int FormPosition::Left(const QWidget& window)
{
    return window.frameGeometry().left();
}

int FormPosition::Width(const QWidget& window)
{
    return window.frameGeometry().width();
}

int FormPosition::Height(const QWidget& window)
{
    return window.frameGeometry().height();
}

void FormPosition::SetTop(QWidget& window, int top)
{
    window.move(window.pos().x(), top);
}

void FormPosition::SetLeft(QWidget& window, int left)
{
    window.move(left, window.pos().y());
}

void FormPosition::SetWidth(QWidget& window, int width)
{
    const QMargins frame = expectedFrame(window);
    if (frameOf(window).isNull()) {
        window.setProperty(outerWidthProperty, width);
        FrameWatch::Attach(window);
    }
    resizeClient(window, QSize(width - frame.left() - frame.right(), window.height()));
}

void FormPosition::SetHeight(QWidget& window, int height)
{
    const QMargins frame = expectedFrame(window);
    if (frameOf(window).isNull()) {
        window.setProperty(outerHeightProperty, height);
        FrameWatch::Attach(window);
    }
    resizeClient(window, QSize(window.width(), height - frame.top() - frame.bottom()));
}

QRect FormPosition::StoredBounds(const QWidget& window)
{
    if (!window.isMinimized())
        return window.frameGeometry();
    const QRect normal = window.normalGeometry();
    return normal.isValid() ? normal.marginsAdded(expectedFrame(window)) : window.frameGeometry();
}
