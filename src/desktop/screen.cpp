/*
 * Keeps a single entry on Qt's stack of override cursors, with cursor_ recording whether it is
 * there.
 */
#include "desktop/screen.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

TScreen screenObject;

Qt::CursorShape shapeOf(TCursor cursor)
{
    switch (cursor) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

TScreen* Screen = &screenObject;

void TScreen::SetCursor(TCursor cursor)
{
    // One override cursor of ours at most, changed in place, removed for crDefault.
    if (cursor == cursor_)
        return;
    // From crDefault, crHourGlass pushes an entry, crCross then alters that entry, and crDefault
    // pops it. Pushing on each change would leave older cursors showing after the restore.
    if (cursor_ != crDefault && cursor == crDefault)
        QGuiApplication::restoreOverrideCursor();
    else if (cursor_ != crDefault)
        QGuiApplication::changeOverrideCursor(shapeOf(cursor));
    else
        QGuiApplication::setOverrideCursor(shapeOf(cursor));
    cursor_ = cursor;
}
