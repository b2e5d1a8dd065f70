#pragma once

class QMessageBox;

// Gives a box, before its icon and buttons are set, a style that asks the application's style
// for each standard icon once per run and keeps the answer: Qt asks the icon theme again for
// every box and button, which costs thousands of file look-ups where the theme lacks the icon.
// The icons, and so the box's look, are the ones the application's style gives.
void KeepStandardIcons(QMessageBox& box);
