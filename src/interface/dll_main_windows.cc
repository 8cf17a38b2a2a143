// dll_main_windows.cc: the entry point of Veltra.dll.
//
// The C++ runtime builds the library's objects before the entry point runs and destroys them
// through the DLL's exit handlers when it is unloaded, as on every other system, so there is
// nothing left for the entry point to do: it reports success on every notification.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) {
  return TRUE;
}
