#pragma once

class QWidget;

// Asks the window manager for a caption bar that carries no buttons: on X11 the Motif decoration
// and function hints (title and border only, move only) and a window type that managers draw
// without minimise and maximise boxes. Call it before the window is first shown; elsewhere the
// window flags already say it all.
void RequestBareCaption(QWidget& window);

// The fixed dialog frame: a caption with the system menu and a close box only, neither
// minimise nor maximise (on X11 the same hints as the bare caption with close allowed). Call it
// before the window is first shown.
void RequestDialogCaption(QWidget& window);
