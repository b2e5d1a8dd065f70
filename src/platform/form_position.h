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
// as the window manager reports it. Setting one of the four leaves the other three. TForm (form.h)
// gives every window one of these.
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

protected:
    // From the window's showEvent: centres a poScreenCenter window.
    void Showing();
    // From the window's event(): once the window manager has framed the window, sets the outer
    // size that was asked for before the frame was known, and centres a centred window again
    // with its real outer size.
    void Framing(const QEvent& event);

private:
    QMargins frame() const;
    bool offEveryScreen() const;
    QMargins expectedFrame() const;
    void resizeClient(QSize client);
    void centre(QSize outer);

    QWidget& window_;
    // Asked for while the frame was unknown; applied by Framing.
    std::optional<int> pendingWidth_;
    std::optional<int> pendingHeight_;
    bool pendingCentre_ = false;
    bool framingPending_ = false;
    // The frame the window manager last reported for any window. A window that is not mapped yet
    // has no frame of its own, so its outer bounds are reckoned with this one until it has.
    static inline QMargins lastFrame_;
};
