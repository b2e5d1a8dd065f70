#pragma once

class QGroupBox;

// Draws the box's caption on the top line of its frame, as the classic group box does, so that
// controls placed just below the caption lie inside the frame.
void DrawCaptionOnFrame(QGroupBox* box);
