#include "widgets/progress_bar.h"

void TProgressBar::SetPosition(int position)
{
    if (position == value())
        return;
    // With updates off, setValue only stores the value; turning them on again marks the bar
    // dirty for whichever paint comes next.
    const bool enabled = updatesEnabled();
    setUpdatesEnabled(false);
    setValue(position);
    setUpdatesEnabled(enabled);
}
