#include "save/directory_sync.h"

#include <QFileDevice>
#include <io.h>
#include <windows.h>

// A folder's entries are the file system's own journal on Windows: nothing to flush by hand.
bool SyncDirectory(const QString&)
{
    return true;
}

bool SyncFileToDisk(QFileDevice& file)
{
    if (!file.flush() || file.handle() < 0)
        return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}
