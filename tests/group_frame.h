#pragma once

// Shared by the form suites: where a group box draws the top line of its frame.

#include <QGroupBox>
#include <QImage>

// The first row, counted from the box's top, that the box paints differently from the
// background above it, looked at near its right edge, away from the caption.
inline int frameTop(QGroupBox* box)
{
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(box->palette().window().color());
    box->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const int x = box->width() - 10;
    const QRgb background = image.pixel(x, 0);
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) != background)
            return y;
    }
    return -1;
}
