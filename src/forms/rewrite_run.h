#pragma once

class TForm8;

// Everything the Start button does: convert the entries, open the file exclusively, scan it,
// show each candidate, write the accepted edit back and report the outcome.
void RewriteRun(TForm8& form);
