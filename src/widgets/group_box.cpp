/*
 * Sets a proxy style on a group box that moves the top line of its frame up to the middle of the
 * caption. The frame's rectangle is worked out in one place, and painting then takes two passes:
 * the frame with a gap, then the remaining parts. Requests that don't concern a group box go on to
 * the base style. Boxes share one style object, so it keeps no state about any of them.
 */
#include "widgets/group_box.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <qdrawutil.h>

namespace {

class CaptionOnFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
        const QWidget* widget) const override
    {
        if (control == CC_GroupBox && part == SC_GroupBoxFrame) {
            const QRect label = QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget);
            QRect frame = option->rect;
            // A box without a caption has an empty label and keeps the full rectangle. Otherwise a
            // label covering rows 0 to 16 has its centre at 8, and the frame starts at row 8.
            if (!label.isEmpty())
                frame.setTop(label.center().y());
            return frame;
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    // The etched line of the classic box, drawn where the frame's rectangle says: some styles
    // would push it down below the caption again.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element == PE_FrameGroupBox) {
            qDrawShadeRect(painter, option->rect, option->palette, true, 1, 0);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // Without a caption there is nothing to leave a gap for, and the base style draws the box
        // in one go.
        if (control != CC_GroupBox || !box || box->text.isEmpty()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The frame with a gap where the caption stands, then the caption.
        QStyleOptionGroupBox part = *box;
        part.subControls = box->subControls & SC_GroupBoxFrame;
        const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->save();
        // The gap is two pixels wider than the caption on either side, so the line doesn't touch
        // the text. The clip must be gone again before the second pass, or it would cut away the
        // caption itself.
        painter->setClipRegion(QRegion(box->rect) - label.adjusted(-2, 0, 2, 0));
        QProxyStyle::drawComplexControl(control, &part, painter, widget);
        painter->restore();
        part.subControls = box->subControls & ~SC_GroupBoxFrame;
        QProxyStyle::drawComplexControl(control, &part, painter, widget);
    }
};

} // namespace

void DrawCaptionOnFrame(QGroupBox* box)
{
    // One style for every box, living as long as the application.
    static QPointer<CaptionOnFrameStyle> style;
    // setStyle doesn't take ownership, so the application is made the parent. Once it has deleted
    // the style, the QPointer reads null and the next call creates a new one.
    if (!style) {
        style = new CaptionOnFrameStyle;
        style->setParent(qApp);
    }
    box->setStyle(style);
}
