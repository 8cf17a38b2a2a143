// process_windows.cc: process ids and lock probes with CreateProcess and LockFileEx.
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "support/process.h"

namespace veltra::test {

uint32_t ThisProcessId() { return GetCurrentProcessId(); }

uint32_t EndedProcessId() {
  // The system's command interpreter, told to end at once.
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0;
  const std::wstring program = std::wstring(system) + L"\\cmd.exe";
  std::wstring command = L"cmd.exe /c exit 0";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &child)) {
    return 0;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return child.dwProcessId;
}

bool OtherHolderCanLock(const char* name) {
  const HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED whole = {};
  const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                 MAXDWORD, MAXDWORD, &whole);
  if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(file);
  return locked;
}

void SetEnvironment(const char* name, const char* value) {
  // An empty value removes the variable; it reaches the system's copy, which children inherit.
  _putenv_s(name, value == nullptr ? "" : value);
}

}  // namespace veltra::test
