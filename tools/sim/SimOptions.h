#pragma once
// The command line of tessvar-sim.

#include <string>
#include <vector>

#include "core/SysUtils.h"

// A command line that cannot be acted on; the message says why.
TV_DECLARE_EXCEPTION(ESimUsage, Exception);

struct TSimOptions {
  std::string DataFolder;  // absolute
  std::string Campaign;
  std::string Scenario;
  bool Check = false;
  bool Help = false;
  std::string DumpState;   // the ini file of the new game's state; empty for none
  std::string UserFolder;  // absolute; empty for a temporary one
  std::string Locale = "enUS";
};

// The options of AArgs (without the program's name). ESimUsage for an unknown or repeated
// option, a missing value or option, or a name that cannot be one folder name.
TSimOptions ParseSimOptions(const std::vector<std::string>& AArgs);

// The usage text, ending with a line break.
const char* SimUsage();
