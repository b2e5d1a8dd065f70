#pragma once

#include "save/file_identity.h"

#include <windows.h>

// The identity of an open handle; *ok false when the system cannot tell.
FileIdentity IdentityOfHandle(HANDLE handle, bool* ok);
