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

  // The network forms: a host (Players above 0) or a client (Join not empty) of a game on
  // TCP; each process plays its own fraction by ending its turns at once.
  std::int32_t HostPort = -1;  // the host's port; 0 lets the system choose; -1 for no host
  std::int32_t Players = 0;    // the host waits for this many players, itself included
  std::string Join;            // the host's address ("a.b.c.d:port", "[v6]:port") or connection code
  std::int32_t Fraction = -1;  // the fraction this process plays (index in the scenario)
  std::int32_t LeaveOn = 0;    // a client leaves the game in its turn of this day; 0 for never
  std::int32_t EndAndLeaveOn = 0;  // a client ends its turn of this day and leaves at once; 0 for never
  std::int32_t BanOn = 0;      // the host bans player BanPlayer as this day begins; 0 for never
  std::int32_t BanPlayer = 0;
  std::int32_t KickOn = 0;     // the host asks to remove the players KickPlayers as this day begins
  std::vector<std::int32_t> KickPlayers;
  bool VoteKick = false;       // a client votes to remove whoever a vote is about
  std::string EventTimes;      // absolute; the file of when each game event was sent and applied here

  bool IsHost() const { return HostPort >= 0; }
  bool IsJoin() const { return !Join.empty(); }
};

// The options of AArgs (without the program's name). ESimUsage for an unknown or repeated
// option, a missing value or option, a bad number, options of the two forms mixed, or a name
// that cannot be one folder name.
TSimOptions ParseSimOptions(const std::vector<std::string>& AArgs);

// The usage text, ending with a line break.
const char* SimUsage();
