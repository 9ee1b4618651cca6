#include "tools/sim/SimOptions.h"

#include <filesystem>
#include <map>

#include "FileManagerUtils/FilePaths.h"
#include "core/StrUtils.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: tessvar-sim --data DIR --campaign NAME --scenario NAME --check\n"
    "                   [--dump-state FILE] [--user-dir DIR] [--local LOCALE]\n"
    "\n"
    "Loads the scenario NAME of the campaign NAME from the data folder DIR as a new game begins\n"
    "(with story and random events on, so every event file is read) and builds the new game's\n"
    "state from its main.ini with the difficulty bonuses. Every data error met is printed, one a\n"
    "line, then one summary line:\n"
    "  fractions N zones N goods N buildings N upgrades N events N\n"
    "A refused load prints its error instead of the summary.\n"
    "Exit code: 0 when nothing was reported, 1 when errors were reported or the load was\n"
    "refused, 2 for a bad command line.\n"
    "\n"
    "  --data DIR         the game's data folder\n"
    "  --campaign NAME    a campaign folder of DIR/campanings\n"
    "  --scenario NAME    a scenario folder of that campaign\n"
    "  --check            load and report (the one task so far)\n"
    "  --dump-state FILE  also write the new game's state into the ini file FILE\n"
    "  --user-dir DIR     the user folder (settings, log, the user's campaigns); by default a new\n"
    "                     temporary folder, removed at the end, so a check never writes into\n"
    "                     your home folder\n"
    "  --local LOCALE     the locale of the texts, as the game's \"/local\" (default enUS; one that\n"
    "                     exists nowhere falls back to ruRu)\n"
    "  -h, --help         this text\n";

std::string Absolute(const std::string& APath) {
  std::string path = fs::absolute(fs::path(APath)).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void CheckFolderName(const char* AWhat, const std::string& AName) {
  if (!IsConfinedPathComponent(AName))
    throw ESimUsage(std::string(AWhat) + " \"" + SanitizeUTF8(AName) + "\" is not one folder name");
}

}  // namespace

TSimOptions ParseSimOptions(const std::vector<std::string>& AArgs) {
  TSimOptions options;
  std::map<std::string, std::string*> values = {
      {"--data", &options.DataFolder},    {"--campaign", &options.Campaign}, {"--scenario", &options.Scenario},
      {"--dump-state", &options.DumpState}, {"--user-dir", &options.UserFolder}, {"--local", &options.Locale},
  };
  std::map<std::string, bool*> switches = {{"--check", &options.Check}, {"--help", &options.Help}, {"-h", &options.Help}};
  std::map<std::string, bool> given;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    if (given[arg]) throw ESimUsage(SanitizeUTF8(arg) + " given twice");
    if (const auto value = values.find(arg); value != values.end()) {
      if (i + 1 == AArgs.size() || AArgs[i + 1].empty()) throw ESimUsage(arg + " needs a value");
      *value->second = AArgs[++i];
    } else if (const auto flag = switches.find(arg); flag != switches.end()) {
      *flag->second = true;
    } else {
      throw ESimUsage((arg.starts_with("-") ? "unknown option " : "unexpected argument ") + SanitizeUTF8(arg));
    }
    given[arg] = true;
  }
  if (options.Help) return options;
  for (const char* required : {"--data", "--campaign", "--scenario"})
    if (!given[required]) throw ESimUsage(std::string(required) + " is missing");
  if (!options.Check) throw ESimUsage("nothing to do: give --check");
  CheckFolderName("the campaign", options.Campaign);
  CheckFolderName("the scenario", options.Scenario);
  CheckFolderName("the locale", options.Locale);
  if (!fs::is_directory(options.DataFolder)) throw ESimUsage("no data folder " + SanitizeUTF8(options.DataFolder));
  options.DataFolder = Absolute(options.DataFolder);
  if (!options.UserFolder.empty()) options.UserFolder = Absolute(options.UserFolder);
  if (!options.DumpState.empty()) options.DumpState = Absolute(options.DumpState);
  return options;
}

const char* SimUsage() { return kUsage; }
