#pragma once

#include "desktop/form_position.h"

#include <QEvent>
#include <QShowEvent>

// Stands in for the form library's form class: a Qt window (QDialog, QMainWindow) with the
// form's Position and outer bounds. A window that has more to do when it shows overrides FormShow.
template <class Base> class TForm : public Base, public FormBounds {
public:
    explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {})
        : Base(parent, flags)
        , FormBounds(static_cast<QWidget&>(*this))
    {
    }

protected:
    virtual void FormShow(QShowEvent* /*event*/) { }

    void showEvent(QShowEvent* event) override
    {
        Base::showEvent(event);
        FormShow(event);
        Showing();
    }

    bool event(QEvent* event) override
    {
        Framing(*event);
        return Base::event(event);
    }
};
