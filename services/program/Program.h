#pragma once
// The program: its modules' initialisation, the program body and the release of everything,
// in one fixed order. Everything here runs on the main thread.

#include <string>
#include <vector>

#include "services/core/Modules.h"

constexpr int kExitSuccess = 0;
// An error ended the program, or a command-line mode could not do its job.
constexpr int kExitFailure = 1;

// The log in the user folder is emptied at start when it is larger than this.
constexpr int kLogClearSize = 1048576;

// The error that ends start-up when the main menu cannot get its pictures and texts.
extern const char* const kNoResourcesMessage;

// Initialises AModules in order, runs the program body on the data folder
// "<AWorkingDirectory>/data/" and finalises the modules in reverse; the screens go last. The
// command line is the one given to SetCommandLine. An error that ends the program is written
// to standard error. Returns the process's exit code.
int RunProgram(std::vector<TModule> AModules, const std::string& AWorkingDirectory);

// Receives the start-up trace: "init <module>" and "final <module>" as the modules run, and
// the body's modes, creations and releases ("create FM", "free FM", ...). None by default.
void SetProgramTrace(void (*ATrace)(const std::string& ALine));
