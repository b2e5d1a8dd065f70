#pragma once

#include <QString>
#include <exception>

// The text kept on one line and read as it is stored, whatever it holds: control characters (a
// newline in a file name, say) shown escaped as \n, \r, \t or \xHH, line and paragraph separators,
// bidi and other invisible format characters (U+202E, U+2066..U+2069, U+200B, U+FEFF) and lone
// surrogates as \xHH or \uHHHH, so no file name can make a line of its own or reorder the rest of
// the line. Every other character is kept.
QString EscapeControls(const QString& text);

// What an exception says, for a message: out of memory in Japanese, any other its own text.
QString ExceptionText(const std::exception& error);
