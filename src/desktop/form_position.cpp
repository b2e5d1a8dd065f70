#include "desktop/form_position.h"

#include "desktop/frame_extents.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace {

// How long a showing waits for the window manager to tell the frame it will draw. A manager
// that never answers costs this once per window; one that answers does so within milliseconds,
// a loaded machine's within a few hundred.
constexpr std::chrono::milliseconds frameAnswer { 1500 };

// The common area of a screen and a rectangle given by its corner and size, without overflow
// for any stored numbers.
std::int64_t overlap(const QRect& screen, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    const std::int64_t width = std::min<std::int64_t>(screen.x() + std::int64_t(screen.width()), x + w)
        - std::max<std::int64_t>(screen.x(), x);
    const std::int64_t height = std::min<std::int64_t>(screen.y() + std::int64_t(screen.height()), y + h)
        - std::max<std::int64_t>(screen.y(), y);
    return width > 0 && height > 0 ? width * height : 0;
}

// The screen a window at this rectangle opens on: the one that shows the most of it; the
// primary one for a window no screen shows, which comes up centred there.
QScreen* screenFor(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    QScreen* best = QGuiApplication::primaryScreen();
    std::int64_t most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const std::int64_t area
            = overlap(screen->geometry(), x, y, std::max<std::int64_t>(w, 1), std::max<std::int64_t>(h, 1));
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    return best;
}

// The frames the window manager gave each kind of window this run (its flags, and whether its
// size is fixed): a later window of a kind is placed with that frame at once instead of asking
// again, and placed anew should the manager frame it otherwise.
QHash<quint64, QMargins>& framesByKind()
{
    static QHash<quint64, QMargins> frames;
    return frames;
}

quint64 kindOf(const QWidget& window)
{
    return (quint64(window.windowFlags().toInt()) << 1)
        | quint64(window.minimumSize() == window.maximumSize());
}

} // namespace

QMargins FormBounds::frame() const
{
    if (const auto reported = ReportedFrame(window_)) {
        lastFrame_ = *reported;
        return *reported;
    }
    return provisional_ ? guessed_ : lastFrame_;
}

QRect FormBounds::around(const QRect& inner, const QMargins& f) const
{
    // The corner where the frame lies in Qt's pixels; the size with the frame as the screen shows
    // it, so that a size stored at one scale gives the same inside at another.
    const QMargins s = ScreenFrame(window_, f);
    return QRect(inner.left() - f.left(), inner.top() - f.top(), inner.width() + s.left() + s.right(),
        inner.height() + s.top() + s.bottom());
}

QSize FormBounds::inside(const QSize& outer, const QMargins& f) const
{
    // A window with no inside is never mapped: a size of 0 gets the smallest one there is.
    const QMargins s = ScreenFrame(window_, f);
    return QSize(std::max(outer.width() - s.left() - s.right(), 1),
        std::max(outer.height() - s.top() - s.bottom(), 1));
}

QRect FormBounds::outer() const
{
    const QMargins f = frame();
    const QRect inner = window_.geometry();
    if (placed_)
        return around(inner, f);
    // Before the first showing: what was asked for, the rest from the window as it is.
    const QRect now = around(inner, f);
    return QRect(left_.value_or(now.left()), top_.value_or(now.top()), width_.value_or(now.width()),
        height_.value_or(now.height()));
}

QRect FormBounds::fitted(QRect wanted) const
{
    // A stored size larger than the screen's free area would make a window nobody can use (and,
    // for absurd numbers, one the program cannot allocate): it gets that area's size.
    const std::int64_t width = std::max(wanted.width(), 0), height = std::max(wanted.height(), 0);
    const QScreen* screen = screenFor(wanted.x(), wanted.y(), width, height);
    const QSize area = screen ? screen->availableGeometry().size() : QSize(width, height);
    wanted.setWidth(int(std::min<std::int64_t>(width, area.width())));
    wanted.setHeight(int(std::min<std::int64_t>(height, area.height())));
    return wanted;
}

QSize FormBounds::client(const QSize& outer, const QMargins& f) const
{
    const QSize asked = inside(outer, f);
    // A window the user may not resize keeps a fixed size; the program still sets it.
    if (window_.minimumSize() == window_.maximumSize())
        return asked;
    // Below its layout's minimum Qt would grow it later and place it anew, off its stored place.
    if (QLayout* layout = window_.layout())
        layout->activate();
    return asked.expandedTo(window_.minimumSizeHint()).expandedTo(window_.minimumSize());
}

void FormBounds::place(const QRect& wanted, const QMargins& f)
{
    const QSize client = this->client(wanted.size(), f);
    if (window_.minimumSize() == window_.maximumSize())
        window_.setFixedSize(client);
    if (QtKnowsFrames()) {
        window_.resize(client);
        if (window_.pos() != wanted.topLeft())
            window_.move(wanted.topLeft());
        return;
    }
    // By its inside: Qt then asks the window manager to keep the inside where it is put, which
    // holds whatever Qt has learned of the frame.
    window_.setGeometry(QRect(wanted.topLeft() + QPoint(f.left(), f.top()), client));
}

void FormBounds::AskFrameEarly()
{
    if (!placed_ && !frameAsked_ && !QtKnowsFrames() && !framesByKind().contains(kindOf(window_)))
        frameAsked_ = AskFrame(window_);
}

void FormBounds::Showing()
{
    if (placed_ && Position == poDesigned)
        return;
    // Only where the frame must be asked of the manager (X11).
    const auto known
        = QtKnowsFrames() ? framesByKind().constEnd() : framesByKind().constFind(kindOf(window_));
    std::optional<QMargins> expected;
    if (known == framesByKind().constEnd())
        expected = frameAsked_ ? AwaitFrame(window_, frameAnswer) : ExpectedFrame(window_, frameAnswer);
    frameAsked_ = false;
    const QMargins f = known != framesByKind().constEnd() ? *known : expected.value_or(lastFrame_);
    if (expected) {
        lastFrame_ = *expected;
        framesByKind().insert(kindOf(window_), *expected);
    }
    QRect wanted = around(window_.geometry(), f);
    if (!placed_)
        wanted = QRect(left_.value_or(wanted.left()), top_.value_or(wanted.top()),
            width_.value_or(wanted.width()), height_.value_or(wanted.height()));
    wanted = fitted(wanted);
    // A window placed where no screen shows any of it (a monitor that is gone) would leave the
    // user nothing to use: it comes up centred instead, with its size.
    const QRect bounds(wanted.topLeft(), wanted.size().expandedTo(QSize(1, 1)));
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (Position == poDesigned && std::none_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
            return screen->geometry().intersects(bounds);
        }))
        Position = poScreenCenter;
    if (Position == poScreenCenter) {
        // Centred as it shows: the inside it gets, with the frame in Qt's pixels.
        const QSize shown = client(wanted.size(), f).grownBy(f);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        wanted.moveTopLeft(QPoint(std::max(0, (screen.width() - shown.width()) / 2),
            std::max(0, (screen.height() - shown.height()) / 2)));
        Position = poDesigned;
    }
    placed_ = true;
    top_.reset();
    left_.reset();
    width_.reset();
    height_.reset();
    provisional_.reset();
    place(wanted, f);
    if (!expected) {
        provisional_ = wanted;
        guessed_ = f;
    }
}

void FormBounds::Framing(const QEvent& event)
{
    // A window the manager frames without moving its inside gets no Move: its first paint or
    // activation comes after the framing too.
    static constexpr QEvent::Type framed[]
        = { QEvent::Move, QEvent::Resize, QEvent::Paint, QEvent::WindowActivate };
    if (!provisional_ || std::find(std::begin(framed), std::end(framed), event.type()) == std::end(framed))
        return;
    const std::optional<QMargins> reported = ReportedFrame(window_);
    if (!reported)
        return;
    const QRect wanted = *provisional_;
    const QMargins guessed = guessed_;
    provisional_.reset();
    lastFrame_ = *reported;
    framesByKind().insert(kindOf(window_), *reported);
    if (*reported != guessed)
        place(wanted, *reported);
}

int FormBounds::Top() const
{
    return outer().top();
}

int FormBounds::Left() const
{
    return outer().left();
}

int FormBounds::Width() const
{
    return outer().width();
}

int FormBounds::Height() const
{
    return outer().height();
}

void FormBounds::set(std::optional<int>& asked, int value, void (QRect::*apply)(int))
{
    // Numbers beyond any screen mean the same as the largest Qt takes, and stay clear of overflow.
    value = std::clamp(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!placed_) {
        asked = value;
        // The inside follows at once, so the window's own size reads right before it shows.
        const QRect wanted = fitted(outer());
        const QSize client = inside(wanted.size(), frame());
        if (window_.minimumSize() == window_.maximumSize())
            window_.setFixedSize(client);
        else
            window_.resize(client);
        // Where Qt knows frames, a window moved before it exists is placed by its outer corner.
        if (QtKnowsFrames() && !window_.internalWinId())
            window_.move(wanted.topLeft());
        return;
    }
    QRect wanted = outer();
    (wanted.*apply)(value);
    provisional_.reset();
    place(&asked == &width_ || &asked == &height_ ? fitted(wanted) : wanted, frame());
}

void FormBounds::SetTop(int top)
{
    set(top_, top, &QRect::moveTop);
}

void FormBounds::SetLeft(int left)
{
    set(left_, left, &QRect::moveLeft);
}

void FormBounds::SetWidth(int width)
{
    set(width_, width, &QRect::setWidth);
}

void FormBounds::SetHeight(int height)
{
    set(height_, height, &QRect::setHeight);
}

QRect FormBounds::StoredBounds() const
{
    if (!window_.isMinimized())
        return outer();
    const QRect normal = window_.normalGeometry();
    return normal.isValid() ? around(normal, frame()) : outer();
}
