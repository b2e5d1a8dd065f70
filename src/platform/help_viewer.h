#pragma once

#include <QString>

class QWidget;

// Stands in for WinHelp: a window of its own that shows the help document at a context number
// (the document's anchor "context-N").
void ShowHelp(const QString& helpFile, int context, QWidget* owner);
