#pragma once

#include "record/save_image.h"

// The system's blocks for a save image: taken with every page already there (huge pages where
// the system offers them), so that the one read copies without a fault per page, and handed
// back to the system when the image goes, so a run leaves the memory as it found it.
const BlockSource& SystemBlocks();
