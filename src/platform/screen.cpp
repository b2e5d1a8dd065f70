#include "platform/screen.h"

#include <QCursor>
#include <QGuiApplication>

static TScreen screenObject;
TScreen* Screen = &screenObject;

static Qt::CursorShape shapeOf(TCursor cursor)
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

void TScreen::SetCursor(TCursor cursor)
{
    // One override cursor of ours at most, changed in place, removed for crDefault.
    if (cursor == cursor_)
        return;
    if (cursor_ != crDefault && cursor == crDefault)
        QGuiApplication::restoreOverrideCursor();
    else if (cursor_ != crDefault)
        QGuiApplication::changeOverrideCursor(shapeOf(cursor));
    else
        QGuiApplication::setOverrideCursor(shapeOf(cursor));
    cursor_ = cursor;
}
