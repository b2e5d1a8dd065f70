#pragma once

#include <QRect>

class QWidget;

// The form library's Position property: a poScreenCenter window is centred on the primary screen
// at its first showing and then becomes poDesigned; a poDesigned one shows at its own Left and Top.
enum TPosition { poDesigned, poScreenCenter };

// A top-level window's bounds as the form library sees them: the outer rectangle, frame included,
// as the window manager reports it. Setting one of the four leaves the other three.
class FormPosition {
public:
    static void Set(QWidget& window, TPosition position);
    static TPosition Get(const QWidget& window);
    // Every form calls this from its showEvent.
    static void Showing(QWidget& window);

    static int Top(const QWidget& window);
    static int Left(const QWidget& window);
    static int Width(const QWidget& window);
    static int Height(const QWidget& window);
    static void SetTop(QWidget& window, int top);
    static void SetLeft(QWidget& window, int left);
    static void SetWidth(QWidget& window, int width);
    static void SetHeight(QWidget& window, int height);

    // What a closing window leaves behind: its normal rectangle when minimised, otherwise its
    // current outer rectangle (a maximised one included).
    static QRect StoredBounds(const QWidget& window);
};
