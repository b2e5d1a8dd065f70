#pragma once

#include "record/conversion.h"
#include "save/shown_text.h"

#include <QString>
#include <exception>

// Message box flags and answers with the values of the Win32 API the windows were designed for.
enum : unsigned {
    MB_OK = 0x00,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The application object the windows talk to: title, help file, message boxes and the
// standard error display.
class TApplication {
public:
    TApplication();

    // The executable's file name up to its first dot, every character after the first in lower case.
    static QString DefaultTitle(const QString& exePath);
    // Drive, directory and base name of the executable plus ".HLP"; the base name ends at its last dot.
    static QString HelpFileFor(const QString& exePath);
    // The document that a help request opens: helpFile itself when it exists (beside the
    // executable, as in a build folder), else the installed copy in ../share/veldanox-edit/.
    static QString HelpDocument(const QString& helpFile);
    // The icon of every window: the built-in MAINICON, at each of its sizes.
    static void SetMainIcon();

    QString Title() const { return title_; }
    QString ExeName() const;

    QString HelpFile;
    void HelpContext(int context);

    // With details, the box carries them behind its "詳細" button (the cause of an error, say).
    int MessageBox(const QString& text, const QString& caption, unsigned flags, const QString& details = {});
    void ShowException(const std::exception& error);
    // Call inside a catch block: reports the exception being handled.
    void HandleException();

private:
    QString title_;
};

extern TApplication* Application;

// The plain notice: no icon, one OK, the title as caption, centred on the screen.
void ShowMessage(const QString& text);

// Qt overloads of the conversion routines the windows use.
QString Trim(const QString& text);
std::int32_t StrToInt(const QString& text);
