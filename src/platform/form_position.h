#pragma once

class QWidget;

// The form library's Position property: a poScreenCenter window is centred on the primary screen
// at its first showing and then becomes poDesigned; a poDesigned one shows at its own Left and Top.
enum TPosition { poDesigned, poScreenCenter };

class FormPosition {
public:
    static void Set(QWidget& window, TPosition position);
    static TPosition Get(const QWidget& window);
    // Every form calls this from its showEvent.
    static void Showing(QWidget& window);
};
