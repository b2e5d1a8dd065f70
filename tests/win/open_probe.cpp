// Opens a file for reading as another program would, and says how it went: exit code 0 when it
// opened, else the Win32 error code (32 for a sharing violation). Usage: open_probe FILE
#include <cstdio>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: open_probe FILE\n", stderr);
        return 87;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        std::printf("error %lu\n", error);
        return int(error);
    }
    CloseHandle(file);
    std::puts("opened");
    return 0;
}
