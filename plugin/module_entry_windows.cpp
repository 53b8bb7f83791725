// The module entry on Windows. The loader calls it on process and thread
// attach and detach; every call stores the instance handle, which is the
// same each time, and reports success. It does nothing else.
#include <windows.h>

#include "plugin/module_handle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
    quarnel::plugin::moduleHandle = instance;
    return TRUE;
}
