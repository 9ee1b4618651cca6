#pragma once
// Writing the stack of a crash (SIGSEGV, SIGBUS, SIGFPE, SIGABRT) to the log before dying.

#include <string>

// Installs the handlers once; later calls do nothing. The handler appends one log entry with
// the signal and up to 16 return addresses, then re-raises the signal with its default action.
void PlatformInstallFatalSignalHandlers();

// The file the handler appends to; empty writes nothing. Safe to change at any time.
void PlatformSetFatalSignalLog(const std::string& AFileName);
