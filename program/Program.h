#pragma once
// The program: its modules' initialisation, the program body and the release of everything,
// in one fixed order. Everything here runs on the main thread.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Modules.h"

constexpr int kExitSuccess = 0;
// An error ended the program, or a command-line mode could not do its job.
constexpr int kExitFailure = 1;

// The log in the user folder is emptied at start when it is larger than this.
constexpr int kLogClearSize = 1048576;

// The error that ends start-up when the main menu cannot get its pictures and texts.
extern const char* const kNoResourcesMessage;

// The services the program body starts before anything else, released in reverse whatever
// happens: the file manager on ADataFolder, the user folders (AUserFolder, an absolute path,
// or the one under Documents when empty), the log "OpenGL.log" in the user folder, the layers
// of ":active:" (as the command line asks) and the engine texts. One at a time.
class TProgramFiles {
public:
  explicit TProgramFiles(const std::string& ADataFolder, const std::string& AUserFolder = {});
  ~TProgramFiles();
  TProgramFiles(const TProgramFiles&) = delete;
  TProgramFiles& operator=(const TProgramFiles&) = delete;

private:
  class TFileManagerScope;
  std::unique_ptr<TFileManagerScope> FFileManager;
};

// Initialises AModules in order, runs ABody and finalises the modules in reverse, also when an
// initialisation, the body or another finalisation failed. AError receives the first error.
// Returns the body's exit code.
int RunModules(std::vector<TModule> AModules, const std::function<int()>& ABody, std::exception_ptr& AError);
// Writes the message of an error that ended the program to standard error (carriage returns as
// line breaks); returns kExitFailure.
int ReportProgramError(const std::exception_ptr& AError);

// Initialises AModules in order, runs the program body on the data folder
// "<AWorkingDirectory>/data/" and finalises the modules in reverse; the screens go last. The
// command line is the one given to SetCommandLine. An error that ends the program is written
// to standard error. Returns the process's exit code.
int RunProgram(std::vector<TModule> AModules, const std::string& AWorkingDirectory);

// Receives the start-up trace: "init <module>" and "final <module>" as the modules run, and
// the body's modes, creations and releases ("create FM", "free FM", ...). None by default.
void SetProgramTrace(void (*ATrace)(const std::string& ALine));
