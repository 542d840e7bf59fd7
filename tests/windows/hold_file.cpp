// Holds a file open without sharing it, as an editor or a linker may, so
// that no other program can open it: hold_file FILE UNTIL opens FILE,
// says "held" on standard output, and closes it once the file UNTIL
// exists (after 60 seconds at the latest). Exit status 1 when FILE
// cannot be opened.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const HANDLE held = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 1;
    fputs("held\n", stdout);
    fflush(stdout);
    for (int waited = 0; waited < 60000 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += 20)
        Sleep(20);
    CloseHandle(held);
    return 0;
}
