#include "app/instance_guard.h"

#include "save/win/win_text.h"

#include <windows.h>

InstanceGuard::State InstanceGuard::Acquire(const QString& name)
{
    // Creating reports an object that already exists, so testing and taking are one step.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, ToCodePage932(name).c_str());
    const DWORD error = GetLastError();
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return State::HeldByOther;
    }
    if (mutex)
        return State::Taken; // the handle stays open for the life of the process
    // An object of that name that we may not open is another instance all the same.
    return error == ERROR_ACCESS_DENIED ? State::HeldByOther : State::Unavailable;
}

QString InstanceGuard::PathFor(const QString& name)
{
    return name;
}
