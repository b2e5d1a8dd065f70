#pragma once

#include <QMargins>
#include <chrono>
#include <optional>

class QWidget;

// The frame a window manager puts around a top-level window, in the window's own
// (device-independent) pixels. On X11 this is the manager's _NET_FRAME_EXTENTS, read from the
// server each time, since Qt's own idea of the frame can lag behind or be wrong while a window
// is being mapped; elsewhere Qt's frame margins.

// What the manager says now; nothing while it has said nothing.
std::optional<QMargins> ReportedFrame(const QWidget& window);

// For a window about to be mapped: the frame it will get. Where the manager can be asked
// beforehand (X11's _NET_REQUEST_FRAME_EXTENTS), asks and waits for the answer at most `bound`.
std::optional<QMargins> ExpectedFrame(QWidget& window, std::chrono::milliseconds bound);

// The asking alone, so that the manager answers while the window is still being built: true when
// asked. The window is created first; what its frame depends on (its kind, its flags, whether it
// can be resized) must already be as it will show.
bool AskFrame(QWidget& window);
// The waiting alone, after AskFrame: the answer, or nothing after `bound`.
std::optional<QMargins> AwaitFrame(const QWidget& window, std::chrono::milliseconds bound);

// The frame `logical` (as ReportedFrame or ExpectedFrame gave it) at its size on the screen: what
// the window manager draws, in screen pixels, which it draws the same at every scale of Qt's
// (X11); elsewhere the window system scales its frames with the rest, and this is `logical`.
// A window's stored size counts its frame so, and its inside comes back the same at any scale.
QMargins ScreenFrame(const QWidget& window, const QMargins& logical);

// Whether Qt itself knows a window's frame before it is mapped, and so places a window by its
// outer corner exactly: everywhere but on X11.
bool QtKnowsFrames();
