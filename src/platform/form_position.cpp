#include "platform/form_position.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QMargins FormBounds::frame() const
{
    const QRect outer = window_.frameGeometry();
    const QRect inner = window_.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (!frame.isNull())
        lastFrame_ = frame;
    return frame;
}

QMargins FormBounds::expectedFrame() const
{
    const QMargins own = frame();
    return own.isNull() && !window_.isVisible() ? lastFrame_ : own;
}

void FormBounds::resizeClient(QSize client)
{
    // A window with no inside is never mapped: a stored size of 0 gets the smallest one there is.
    client = client.expandedTo(QSize(1, 1));
    // A window the user may not resize keeps a fixed size; the program still sets it.
    if (window_.minimumSize() == window_.maximumSize()) {
        window_.setFixedSize(client);
        return;
    }
    // Below its layout's minimum Qt would grow it later and place it anew, off its stored place.
    window_.resize(client.expandedTo(window_.minimumSizeHint()));
}

void FormBounds::centre(QSize outer)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window_.move(std::max(0, (screen.width() - outer.width()) / 2),
        std::max(0, (screen.height() - outer.height()) / 2));
}

bool FormBounds::offEveryScreen() const
{
    const QMargins expected = expectedFrame();
    const QSize outer(pendingWidth_.value_or(window_.width() + expected.left() + expected.right()),
        pendingHeight_.value_or(window_.height() + expected.top() + expected.bottom()));
    const QRect bounds(window_.pos(), outer.expandedTo(QSize(1, 1)));
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::none_of(screens.begin(), screens.end(),
        [&](const QScreen* screen) { return screen->geometry().intersects(bounds); });
}

void FormBounds::Showing()
{
    // A window placed where no screen shows any of it (a monitor that is gone) would leave the
    // user nothing to use: it comes up centred instead, with its size.
    if (Position == poDesigned && offEveryScreen())
        Position = poScreenCenter;
    if (Position != poScreenCenter)
        return;
    const QMargins expected = expectedFrame();
    if (frame().isNull()) {
        pendingCentre_ = true;
        framingPending_ = true;
    }
    centre(window_.size().grownBy(expected));
    Position = poDesigned;
}

void FormBounds::Framing(const QEvent& event)
{
    // A window the manager frames without moving its inside gets no Move: its first paint or
    // activation comes after the framing too.
    static constexpr QEvent::Type framed[]
        = { QEvent::Move, QEvent::Resize, QEvent::Paint, QEvent::WindowActivate };
    if (!framingPending_ || std::find(std::begin(framed), std::end(framed), event.type()) == std::end(framed))
        return;
    const QMargins now = frame();
    if (now.isNull())
        return;
    framingPending_ = false;
    QSize client = window_.size();
    if (pendingWidth_)
        client.setWidth(*pendingWidth_ - now.left() - now.right());
    if (pendingHeight_)
        client.setHeight(*pendingHeight_ - now.top() - now.bottom());
    if (client != window_.size())
        resizeClient(client);
    if (pendingCentre_)
        centre(client.grownBy(now));
    pendingWidth_.reset();
    pendingHeight_.reset();
    pendingCentre_ = false;
}

// For a top-level window Qt's pos() and move() already mean the frame's corner.
int FormBounds::Top() const
{
    return window_.frameGeometry().top();
}

int FormBounds::Left() const
{
    return window_.frameGeometry().left();
}

int FormBounds::Width() const
{
    return window_.frameGeometry().width();
}

int FormBounds::Height() const
{
    return window_.frameGeometry().height();
}

void FormBounds::SetTop(int top)
{
    window_.move(window_.pos().x(), top);
}

void FormBounds::SetLeft(int left)
{
    window_.move(left, window_.pos().y());
}

void FormBounds::SetWidth(int width)
{
    const QMargins expected = expectedFrame();
    if (frame().isNull()) {
        pendingWidth_ = width;
        framingPending_ = true;
    }
    resizeClient(QSize(width - expected.left() - expected.right(), window_.height()));
}

void FormBounds::SetHeight(int height)
{
    const QMargins expected = expectedFrame();
    if (frame().isNull()) {
        pendingHeight_ = height;
        framingPending_ = true;
    }
    resizeClient(QSize(window_.width(), height - expected.top() - expected.bottom()));
}

QRect FormBounds::StoredBounds() const
{
    if (!window_.isMinimized())
        return window_.frameGeometry();
    const QRect normal = window_.normalGeometry();
    return normal.isValid() ? normal.marginsAdded(expectedFrame()) : window_.frameGeometry();
}
