#pragma once

#include <QString>

class QWidget;

// Stands in for WinHelp: a window of its own that shows the help document at a context number
// (the document's anchor "context-N"). Answers false, showing nothing, when the document cannot
// be read. It shows that document and what lies in its folder, nothing else: links that lead
// out of the folder are not followed, and relative pictures come from the document's folder.
bool ShowHelp(const QString& helpFile, int context, QWidget* owner);
