#pragma once

#include <QString>

class QWidget;

// Stands in for WinHelp: a window of its own that shows the help document at a context number
// (the document's anchor "context-N"). Answers false, showing nothing, when the document cannot
// be read.
bool ShowHelp(const QString& helpFile, int context, QWidget* owner);
