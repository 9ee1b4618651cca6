#pragma once
// A working folder with a small "data" folder and a home folder, for running the program.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

class TProgramFolders {
public:
  TProgramFolders();

  // The working folder: holds "data".
  std::filesystem::path Work() const { return FRoot.Path() / "work"; }
  // $HOME: Documents lies under it.
  std::filesystem::path Home() const { return FRoot.Path() / "home"; }
  // Documents/<AName>: the user folder.
  std::filesystem::path UserFolder(const std::string& AName = "Tessvar") const { return Home() / "Documents" / AName; }
  std::filesystem::path Root() const { return FRoot.Path(); }

  // The bundled interface description and the pictures, sounds and music it names, so the
  // screens start (the bundled folders are linked, never written).
  void AddInterface() const;

  void WriteFile(const std::filesystem::path& APath, const std::string& AContent) const;
  std::string ReadFile(const std::filesystem::path& APath) const;

private:
  TTempDir FRoot;
};

// The lines of ATrace that begin with "init " or "final ", without the prefix.
std::vector<std::string> ModuleNames(const std::vector<std::string>& ATrace, const std::string& APrefix);
// ATrace without the module lines: the body's own lines.
std::vector<std::string> BodyLines(const std::vector<std::string>& ATrace);
