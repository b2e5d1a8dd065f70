#pragma once

#include "save/file_identity.h"

#include <sys/stat.h>

// The identity of what stat() or fstat() described.
FileIdentity IdentityOfStat(const struct stat& info);
