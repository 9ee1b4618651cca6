#pragma once
// Starting other programs by argument vector (never through a shell) and waiting for them.

#include <cstdint>
#include <string>
#include <vector>

// Starts AArgs[0] with the argument vector AArgs (the search path is used when AArgs[0] holds
// no "/"). The child inherits no descriptor beyond standard input, output and error.
// Returns 0 with the process id in APid, or the error code when the program cannot start.
int PlatformSpawnProcess(const std::vector<std::string>& AArgs, int& APid);

// Waits up to ATimeoutMs (INFINITE waits) for the process to end. True when it ended, with
// its exit status in AExitCode (128 plus the signal number for a program killed by a signal);
// the process is then reaped and its id must not be used again.
bool PlatformWaitProcess(int APid, std::uint32_t ATimeoutMs, int& AExitCode);

// Gives up waiting for a process: it keeps running and is reaped in the background when it ends.
void PlatformReleaseProcess(int APid);
