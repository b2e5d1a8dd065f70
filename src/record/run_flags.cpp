/*
 * Reduces a run's flags to one outcome, NotFound when none of them is set.
 */
#include "record/run_flags.h"

RunOutcome OutcomeOf(const RunFlags& flags)
{
    if (flags.error)
        return RunOutcome::Error;
    if (flags.aborted)
        return RunOutcome::Aborted;
    if (flags.rewritten)
        return RunOutcome::Rewritten;
    return RunOutcome::NotFound;
}
