#pragma once

#include <QMargins>
#include <QRect>
#include <optional>

class QEvent;
class QWidget;

// The form library's Position property: a poScreenCenter window is centred on the primary screen
// at its first showing and then becomes poDesigned; a poDesigned one shows at its own Left and Top.
enum TPosition { poDesigned, poScreenCenter };

// A top-level window's bounds as the form library sees them: the outer rectangle, frame included,
// as the window manager reports it, in Qt's device-independent pixels (screen pixels at scale 1);
// its size counts the frame as large as the screen shows it (ScreenFrame), so a size stored at
// one scale gives the same inside at another.
// Setting one of the four leaves the other three. TForm (form.h) gives every window one of these.
//
// Before its first showing a window only notes what was asked for; it is then placed once, by
// its inside, with the frame the window manager says it will draw, so nothing depends on what
// Qt has learned of the frame by then.
class FormBounds {
public:
    explicit FormBounds(QWidget& window)
        : window_(window)
    {
    }
    FormBounds(const FormBounds&) = delete;
    FormBounds& operator=(const FormBounds&) = delete;

    TPosition Position = poScreenCenter;

    int Top() const;
    int Left() const;
    int Width() const;
    int Height() const;
    void SetTop(int top);
    void SetLeft(int left);
    void SetWidth(int width);
    void SetHeight(int height);

    // What a closing window leaves behind: its normal rectangle when minimised, otherwise its
    // current outer rectangle (a maximised one included).
    QRect StoredBounds() const;

    // Asks the window manager now for the frame the window will get at its first showing, where
    // it must be asked (X11) and no window of its kind has shown one yet, so that the answer comes
    // while the window is being built. Only once its kind, flags and resizability are final.
    void AskFrameEarly();

protected:
    // From the window's showEvent: places the window at its first showing, centred when its
    // Position asks for it.
    void Showing();
    // From the window's event(): a window placed before the window manager would tell its frame
    // is placed again, once, when the frame is known.
    void Framing(const QEvent& event);

private:
    QMargins frame() const;
    QRect around(const QRect& inner, const QMargins& frame) const;
    QSize inside(const QSize& outer, const QMargins& frame) const;
    // The inside the window gets for an outer size: at least what its layout needs.
    QSize client(const QSize& outer, const QMargins& frame) const;
    QRect outer() const;
    QRect fitted(QRect outer) const;
    void place(const QRect& outer, const QMargins& frame);
    void set(std::optional<int>& asked, int value, void (QRect::*apply)(int));

    QWidget& window_;
    // Asked for before the first showing, applied by it.
    std::optional<int> top_, left_, width_, height_;
    bool placed_ = false;
    bool frameAsked_ = false;
    // Placed with a guessed frame: the outer rectangle meant, to be placed again with the real one.
    std::optional<QRect> provisional_;
    QMargins guessed_;
    // The frame the window manager last reported for any window: the best guess for a window
    // whose manager says nothing before it is mapped.
    static inline QMargins lastFrame_;
};
