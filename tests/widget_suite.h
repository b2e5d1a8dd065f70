#pragma once

// Shared by the widget suites: the start that every one of them makes.

#include "app/application.h"
#include "desktop/fonts.h"
#include "test_home.h"

// Every widget suite's initTestCase starts here: the application object that the windows talk
// to, the substitutes for the designed fonts, and a configuration folder of the suite's own.
// False when that folder could not be made: QVERIFY(initWidgetSuite()).
[[nodiscard]] inline bool initWidgetSuite()
{
    static TApplication application;
    Application = &application;
    InstallFontSubstitutions();
    return !useTemporaryConfig().isEmpty();
}
