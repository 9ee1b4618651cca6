/*
 * Lays out the data tree of a program run under a temporary root, and splits a recorded trace into
 * module lines and body lines. AddInterface builds on the constructor's tree: it replaces the
 * interface.ini written there and puts links beside it.
 */
#include "tests/program/ProgramFixture.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TProgramFolders::TProgramFolders() {
  fs::create_directories(Home());
  WriteFile(Work() / "data" / "engine_settings.ini", "[Main]\r\nSteamEnabled=False\r\n");
  WriteFile(Work() / "data" / "default" / "interface.ini", "[Fonts]\r\nMain=Sans\r\n");
  // Both locales hold the same key with different texts, so the text a run answers with tells
  // which one it loaded.
  WriteFile(Work() / "data" / "locale" / "enus" / "messages.csv", "\xEF\xBB\xBF[Test].Hello;Hello\r\n");
  WriteFile(Work() / "data" / "locale" / "ruru" / "messages.csv",
            "\xEF\xBB\xBF[Test].Hello;Привет\r\n");
}

void TProgramFolders::AddInterface() const {
  const fs::path bundled = SourceDir() / "data";
  WriteFile(Work() / "data" / "default" / "interface.ini", ReadFile(bundled / "default" / "interface.ini"));
  // Throws when a link is already there, so one object takes a single call.
  for (const char* folder : {"gfx", "sfx", "music"}) fs::create_directory_symlink(bundled / folder, Work() / "data" / folder);
}

void TProgramFolders::WriteFile(const fs::path& APath, const std::string& AContent) const {
  fs::create_directories(APath.parent_path());
  std::ofstream(APath, std::ios::binary) << AContent;
}

std::string TProgramFolders::ReadFile(const fs::path& APath) const {
  // A file that cannot be opened reads as an empty string, with no error.
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> ModuleNames(const std::vector<std::string>& ATrace, const std::string& APrefix) {
  std::vector<std::string> names;
  // With the prefix "init", the line "init TVX" gives "TVX".
  for (const std::string& line : ATrace)
    if (line.starts_with(APrefix + " ")) names.push_back(line.substr(APrefix.size() + 1));
  return names;
}

std::vector<std::string> BodyLines(const std::vector<std::string>& ATrace) {
  std::vector<std::string> lines;
  for (const std::string& line : ATrace)
    if (!line.starts_with("init ") && !line.starts_with("final ")) lines.push_back(line);
  return lines;
}
