#pragma once

// The three flags of a rewrite run; each only ever goes from false to true.
struct RunFlags {
    bool error = false;
    bool aborted = false;
    bool rewritten = false;
};

enum class RunOutcome { Error, Aborted, Rewritten, NotFound };

// The first row whose flag is set wins: an error over everything, an abort over a rewrite.
RunOutcome OutcomeOf(const RunFlags& flags);
