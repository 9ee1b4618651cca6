#pragma once
// The command line of tessvar-sim.

#include <cstdint>
#include <string>
#include <vector>

#include "core/SysUtils.h"

// A command line that cannot be acted on; the message says why.
TV_DECLARE_EXCEPTION(ESimUsage, Exception);

struct TSimOptions {
  std::string DataFolder;  // absolute
  std::string Campaign;    // empty when a save is loaded
  std::string Scenario;
  bool Check = false;
  bool Help = false;
  std::string DumpState;   // the ini file of the new game's state; empty for none
  std::string UserFolder;  // absolute; empty for a temporary one
  std::string Locale = "enUS";

  // The play form (Days above 0).
  std::int32_t Days = 0;       // the last day to play, counted from the game's first day
  std::int32_t Seed = 0;       // the generator's seed of a new game
  std::int32_t SaveAt = 0;     // the day whose end is saved; 0 for none
  std::string Load;            // absolute path of the save to continue; empty for a new game
  bool Digest = false;         // print only the digest
  std::string Difficulty;      // a new game's difficulty name; empty for the scenario's
  bool NoStory = false;
  bool NoRandom = false;
};

// The options of AArgs (without the program's name). ESimUsage for an unknown or repeated
// option, a missing value or option, a bad number, options of the two forms mixed, or a name
// that cannot be one folder name.
TSimOptions ParseSimOptions(const std::vector<std::string>& AArgs);

// The usage text, ending with a line break.
const char* SimUsage();
