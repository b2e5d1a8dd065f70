#include "platform/form_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

static constexpr char property[] = "veldanoxPosition";

void FormPosition::Set(QWidget& window, TPosition position)
{
    window.setProperty(property, int(position));
}

TPosition FormPosition::Get(const QWidget& window)
{
    const QVariant value = window.property(property);
    return value.isValid() ? TPosition(value.toInt()) : poScreenCenter;
}

void FormPosition::Showing(QWidget& window)
{
    if (Get(window) != poScreenCenter)
        return;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = window.frameGeometry().size();
    window.move(std::max(0, (screen.width() - outer.width()) / 2), std::max(0, (screen.height() - outer.height()) / 2));
    Set(window, poDesigned);
}
