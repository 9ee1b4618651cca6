/*
 * Turns the command line into a checked TSimOptions and raises ESimUsage at the first thing wrong
 * with it. ParseSimOptions first collects the raw texts and notes which options were given, then
 * applies the rules of the form chosen (join, host, local play or check), and last tests the paths
 * and makes them absolute. Numbers stay text until the form is known, because the range of some
 * depends on others: the players bound the ban and the kick, the days bound the save. The helpers
 * above it each check one kind of value and word their own refusal.
 */
#include "tools/sim/SimOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>

#include "FileManagerUtils/FilePaths.h"
#include "SharedGame/GameConstants.h"
#include "core/StrUtils.h"
#include "tools/sim/NetPlay.h"

namespace {

namespace fs = std::filesystem;

// The limits and names in this text are written out by hand: "2 to 8" has to follow MaxSimPlayers,
// and the four difficulty names have to follow the game's table.
const char* const kUsage =
    "usage: tessvar-sim --data DIR --campaign NAME --scenario NAME --check\n"
    "                   [--dump-state FILE] [--user-dir DIR] [--local LOCALE]\n"
    "       tessvar-sim --data DIR --campaign NAME --scenario NAME --seed N --days D\n"
    "                   [--save-at K] [--digest] [--difficulty L] [--no-story] [--no-random]\n"
    "                   [--user-dir DIR] [--local LOCALE]\n"
    "       tessvar-sim --data DIR --load SAVE --days D [--save-at K] [--digest]\n"
    "                   [--user-dir DIR] [--local LOCALE]\n"
    "       tessvar-sim --data DIR --campaign NAME --scenario NAME --seed N --days D\n"
    "                   --host PORT --players N [--fraction F] [--ban-on K:P]\n"
    "                   [--kick-on K:P[,P...]]\n"
    "                   [--save-at K] [--digest] [--event-times FILE]\n"
    "                   [--difficulty L] [--no-story] [--no-random] [--user-dir DIR]\n"
    "                   [--local LOCALE]\n"
    "       tessvar-sim --data DIR --join ADDRESS --fraction F [--leave-on K] [--vote-kick]\n"
    "                   [--end-and-leave-on K] [--digest] [--event-times FILE]\n"
    "                   [--user-dir DIR] [--local LOCALE]\n"
    "\n"
    "The check:\n"
    "Loads the scenario NAME of the campaign NAME from the data folder DIR as a new game begins\n"
    "(with story and random events on, so every event file is read) and builds the new game's\n"
    "state from its main.ini with the difficulty bonuses. Every data error met is printed, one a\n"
    "line, then one summary line:\n"
    "  fractions N zones N goods N buildings N upgrades N events N\n"
    "A refused load prints its error instead of the summary.\n"
    "Exit code: 0 when nothing was reported, 1 when errors were reported or the load was\n"
    "refused, 2 for a bad command line.\n"
    "\n"
    "\n"
    "The play: every fraction is played by the computer, day after day, by the game's own turn\n"
    "cycle, until the end of day D (counted from the game's first day, also for a loaded game)\n"
    "or the end of the game. One line a day, then the summary:\n"
    "  day N  T ms  E events      (the day's wall time and the events applied)\n"
    "  days played: N (day A to day B)\n"
    "  end: the last day to play was reached | the game ended ...\n"
    "  digest: SHA-1 of the final save's main.ini (without SaveDate) and of the whole history\n"
    "Exit code: 0 when the game ran without a reported error, 1 when errors were reported, a\n"
    "load was refused or the game failed (its error on standard error), 2 for a bad command\n"
    "line.\n"
    "\n"
    "The network play: one process hosts a game on TCP (--host), the others join it (--join),\n"
    "all on one data folder. Each process plays its fraction F by ending each of its turns at\n"
    "once; the computer plays the other fractions on the host. The host prints\n"
    "  listening on port P\n"
    "waits until N players (itself included) have joined and taken their fractions, begins the\n"
    "game, plays until the end of day D or the end of the game and leaves it; a client prints\n"
    "  joined as player I\n"
    "once admitted and plays until the host leaves (or, with --leave-on or --end-and-leave-on,\n"
    "leaves itself). The players are listed in the order they joined, which the digest holds.\n"
    "Then both print the lines of the play: the days a process saw end (E counts the day's\n"
    "events in the history), and the digest, the SHA-1 of the final save's main.ini without\n"
    "SaveDate and ActivePlayerIndex (which slot plays on this machine): the game's state and its\n"
    "history from yesterday on, alike on every machine of the game; the whole history is not\n"
    "hashed, so it is not the local play's digest. A client that lost the host prints\n"
    "  lost the host: connecting again\n"
    "and tries to connect again at once, then once a second; it gets the game again when it\n"
    "rejoins and prints\n"
    "  rejoined as player I on day N\n"
    "After 30 tries that did not reach the host it gives up with exit code 1. Past the game's\n"
    "end it tries nothing: it ends as when the host leaves, its end line saying\n"
    "  end: lost the host after the game's end on day N\n"
    "Notices about players (lost, left, the host left) print as \"notice: ...\" and are no\n"
    "errors; the network lines print also with --digest.\n"
    "\n"
    "  --data DIR         the game's data folder\n"
    "  --campaign NAME    a campaign folder of DIR/campanings\n"
    "  --scenario NAME    a scenario folder of that campaign\n"
    "  --check            load and report\n"
    "  --dump-state FILE  also write the new game's state into the ini file FILE\n"
    "  --user-dir DIR     the user folder (settings, log, the user's campaigns); by default a new\n"
    "                     temporary folder, removed at the end, so a check never writes into\n"
    "                     your home folder\n"
    "  --local LOCALE     the locale of the texts, as the game's \"/local\" (default enUS; one that\n"
    "                     exists nowhere falls back to ruRu)\n"
    "  --seed N           the random generator's seed of a new game (a 32-bit integer)\n"
    "  --days D           play until the end of day D\n"
    "  --save-at K        save at the end of day K into the user folder's saves and print its path\n"
    "  --load SAVE        continue the save archive SAVE; campaign, scenario, seed and options\n"
    "                     come from it\n"
    "  --digest           print only the digest\n"
    "  --difficulty L     Novice, Skilled, Veteran or Master (default: the scenario's)\n"
    "  --no-story         without story events\n"
    "  --no-random        without random events\n"
    "  --host PORT        host a network game on TCP port PORT (0: one the system chooses)\n"
    "  --players N        the players the host waits for, itself included (2 to 8)\n"
    "  --join ADDRESS     join the game of the host at a.b.c.d:port, [v6]:port or a connection\n"
    "                     code; campaign, scenario and options come from the host\n"
    "  --fraction F       the fraction this process plays, from 0 in the scenario's order (the\n"
    "                     host's default is 0)\n"
    "  --leave-on K       leave the game in the own turn of day K, without ending it\n"
    "  --end-and-leave-on K\n"
    "                     end the own turn of day K and leave the game at once: the end of the\n"
    "                     turn goes to the host, then the goodbye, nothing between them\n"
    "  --ban-on K:P       the host bans player P (from 1, in the order they joined) as day K\n"
    "                     begins: its peer address may not join again; the computer plays on\n"
    "  --kick-on K:P[,P...]\n"
    "                     the host asks to remove player P (each P given) as day K begins\n"
    "                     (asking again each second until the vote begins, and after a vote\n"
    "                     that did not remove him) and counts the votes each second; a vote\n"
    "                     lasts 30 s\n"
    "  --vote-kick        a client votes to remove the player of every vote it sees begin\n"
    "  --event-times FILE a network process writes FILE at its end: a line for each game event\n"
    "                     it made (\"sent\", as its event thread takes it) and each it applied\n"
    "                     (\"applied\"): the kind, the event's identifier, class and acting\n"
    "                     fraction (-1 for none), and the time in ns of the machine's steady clock,\n"
    "                     which all processes on one machine share\n"
    "  -h, --help         this text\n";

std::string Absolute(const std::string& APath) {
  // Resolves against the current folder and folds "." and ".." by text alone, without following
  // links. In /home/u, "data/./x/" becomes "/home/u/data/x/", and the loop below then drops the
  // last slash. A bare "/" is kept, as the loop stops at one character.
  std::string path = fs::absolute(fs::path(APath)).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Days beyond this are surely a slip of the keyboard.
constexpr std::int32_t kSimMaxDays = 1000000;

// AText as a whole decimal number in AMin..AMax.
std::int32_t SimNumber(const char* AWhat, const std::string& AText, std::int64_t AMin, std::int64_t AMax) {
  // Parsed in 64 bits so that a number too large for the 32-bit result is still read correctly and
  // refused by the range test, not wrapped into it.
  std::int64_t value = 0;
  const char* end = AText.data() + AText.size();
  const auto [at, error] = std::from_chars(AText.data(), end, value);
  // from_chars stops at the first character it can't use, so "12x" parses as 12 and only the test
  // against end refuses it. Empty text, a leading blank and a leading "+" give an error at once; a
  // "-" is accepted and left to the range.
  if (error != std::errc() || at != end || value < AMin || value > AMax)
    throw ESimUsage(std::string(AWhat) + " needs a whole number from " + std::to_string(AMin) + " to " +
                    std::to_string(AMax) + ", not \"" + SanitizeUTF8(AText) + "\"");
  // The cast loses nothing as long as callers keep AMin and AMax within 32 bits; the widest pair
  // used is the seed's, INT32_MIN to INT32_MAX.
  return static_cast<std::int32_t>(value);
}

// The levels come from the game's own table, while the refusal in ParseSimOptions spells them out,
// so a new level needs its name added there too.
bool IsSimDifficulty(const std::string& AName) {
  for (const std::string_view level : DifficultyLevels)
    if (SameText(level, AName)) return true;
  return false;
}

// The campaign and the scenario name folders below the data folder, so a value that isn't a single
// path component is refused before it is used to build a path.
void CheckFolderName(const char* AWhat, const std::string& AName) {
  if (!IsConfinedPathComponent(AName))
    throw ESimUsage(std::string(AWhat) + " \"" + SanitizeUTF8(AName) + "\" is not one folder name");
}

// The most players of a network game, and so the most fractions they take.
constexpr std::int32_t MaxSimPlayers = 8;

// A host's "DAY:PLAYER" of AOption: a day from 1 and a client's player index.
void DayAndPlayer(const std::string& AOption, const std::string& AText, std::int32_t APlayers, std::int32_t& ADay,
                  std::int32_t& APlayer) {
  const std::size_t colon = AText.find(':');
  if (colon == std::string::npos) throw ESimUsage(AOption + " needs DAY:PLAYER, not \"" + SanitizeUTF8(AText) + "\"");
  ADay = SimNumber((AOption + "'s day").c_str(), AText.substr(0, colon), 1, kSimMaxDays);
  // APlayers counts the host too, so the clients are 1 to APlayers - 1. With 4 players "3:2" gives
  // day 3 and player 2, while "3:4" and "3:0" are refused.
  APlayer = SimNumber((AOption + "'s player").c_str(), AText.substr(colon + 1), 1, APlayers - 1);
}

// The host's "DAY:PLAYER[,PLAYER...]" of --kick-on: a day from 1 and distinct players.
void DayAndPlayers(const std::string& AText, std::int32_t APlayers, std::int32_t& ADay,
                   std::vector<std::int32_t>& APlayersOut) {
  // Looked up only to word the refusal with the list form; DayAndPlayer finds the colon again for
  // itself.
  const std::size_t colon = AText.find(':');
  if (colon == std::string::npos)
    throw ESimUsage("--kick-on needs DAY:PLAYER[,PLAYER...], not \"" + SanitizeUTF8(AText) + "\"");
  std::int32_t player = 0;
  // The text up to the first comma is a complete DAY:PLAYER; without a comma, substr takes all of
  // it. In "3,2:1" the colon comes after the comma, so this part is just "3" and DayAndPlayer
  // refuses it.
  DayAndPlayer("--kick-on", AText.substr(0, AText.find(',')), APlayers, ADay, player);
  APlayersOut = {player};
  // Each round reads the piece after the comma at "at". For "5:1,3,2" the first round has at 3 and
  // next 5 and reads "3"; the second has at 5 and no next comma, so it reads "2" to the end and
  // stops. A trailing comma yields an empty piece, which SimNumber refuses.
  for (std::size_t at = AText.find(','); at != std::string::npos;) {
    const std::size_t next = AText.find(',', at + 1);
    player = SimNumber("--kick-on's player", AText.substr(at + 1, next == std::string::npos ? next : next - at - 1), 1,
                       APlayers - 1);
    // The list holds distinct players, so "5:2,2" is an error. A linear search is enough for at
    // most seven clients.
    if (std::find(APlayersOut.begin(), APlayersOut.end(), player) != APlayersOut.end())
      throw ESimUsage("--kick-on names player " + std::to_string(player) + " twice");
    APlayersOut.push_back(player);
    at = next;
  }
}

// The join form takes everything else from the host.
void CheckJoinOptions(TSimOptions& AOptions, std::map<std::string, bool>& AGiven, const std::string& AFraction,
                      const std::string& ALeaveOn, const std::string& AEndAndLeaveOn) {
  // The refusal names the first match in the order of this list, not of the command line. What
  // concerns only this process stays allowed, such as --digest, --event-times and --vote-kick.
  for (const char* fromHost : {"--campaign", "--scenario", "--seed", "--days", "--save-at", "--load", "--difficulty",
                               "--no-story", "--no-random", "--check", "--dump-state", "--host", "--players",
                               "--ban-on", "--kick-on"})
    if (AGiven[fromHost]) throw ESimUsage(std::string(fromHost) + " is not for --join: the host decides the game");
  if (!AGiven["--fraction"]) throw ESimUsage("--fraction is missing");
  // Only the tool's own upper limit is tested; whether the game has such a fraction isn't known at
  // this point.
  AOptions.Fraction = SimNumber("--fraction", AFraction, 0, MaxSimPlayers - 1);
  // Empty text means not given here, since the parser accepts no empty value.
  if (!ALeaveOn.empty() && !AEndAndLeaveOn.empty()) throw ESimUsage("give either --leave-on or --end-and-leave-on");
  if (!ALeaveOn.empty()) AOptions.LeaveOn = SimNumber("--leave-on", ALeaveOn, 1, kSimMaxDays);
  if (!AEndAndLeaveOn.empty())
    AOptions.EndAndLeaveOn = SimNumber("--end-and-leave-on", AEndAndLeaveOn, 1, kSimMaxDays);
  // Called only for its ESimUsage, the result is dropped: a malformed address is then reported as
  // a usage error before the game's modules start.
  SimJoinAddresses(AOptions.Join);
}

}  // namespace

// Expects the arguments without the program's name. main turns an ESimUsage from here into a
// message and exit code 2.
TSimOptions ParseSimOptions(const std::vector<std::string>& AArgs) {
  TSimOptions options;
  // These wait as text until all arguments are read, so --save-at may stand before the --days that
  // limits it.
  std::string seed, days, saveAt, host, players, fraction, leaveOn, endAndLeaveOn, banOn, kickOn;
  // Each option that takes a value points at the string that receives it, either a field of
  // options or one of the texts above. A new one needs its entry here and then a place in the
  // rules of each form below.
  std::map<std::string, std::string*> values = {
      {"--data", &options.DataFolder},      {"--campaign", &options.Campaign},     {"--scenario", &options.Scenario},
      {"--dump-state", &options.DumpState}, {"--user-dir", &options.UserFolder},   {"--local", &options.Locale},
      {"--seed", &seed},                    {"--days", &days},                     {"--save-at", &saveAt},
      {"--load", &options.Load},            {"--difficulty", &options.Difficulty}, {"--host", &host},
      {"--players", &players},              {"--join", &options.Join},             {"--fraction", &fraction},
      {"--leave-on", &leaveOn},             {"--ban-on", &banOn},                  {"--kick-on", &kickOn},
      {"--event-times", &options.EventTimes}, {"--end-and-leave-on", &endAndLeaveOn},
  };
  std::map<std::string, bool*> switches = {{"--check", &options.Check},     {"--help", &options.Help},
                                           {"-h", &options.Help},           {"--digest", &options.Digest},
                                           {"--no-story", &options.NoStory}, {"--no-random", &options.NoRandom},
                                           {"--vote-kick", &options.VoteKick}};
  // Keyed by the exact spelling, so -h and --help count as two options. Asking with [] for a name
  // that wasn't given adds it as false, which does no harm.
  std::map<std::string, bool> given;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    if (given[arg]) throw ESimUsage(SanitizeUTF8(arg) + " given twice");
    if (const auto value = values.find(arg); value != values.end()) {
      // The next word is taken as the value whatever it looks like, which lets "--seed -5" work.
      // Refusing an empty one lets the code below read an empty text as not given.
      if (i + 1 == AArgs.size() || AArgs[i + 1].empty()) throw ESimUsage(arg + " needs a value");
      *value->second = AArgs[++i];
    } else if (const auto flag = switches.find(arg); flag != switches.end()) {
      *flag->second = true;
    } else {
      throw ESimUsage((arg.starts_with("-") ? "unknown option " : "unexpected argument ") + SanitizeUTF8(arg));
    }
    // arg still refers to the option's name even when i has moved on to its value, so the name is
    // marked and not the value.
    given[arg] = true;
  }
  // Help needs none of the other options, so it returns before anything is required. The whole
  // line has been read by then, and an unknown or repeated option is still refused.
  if (options.Help) return options;
  if (!given["--data"]) throw ESimUsage("--data is missing");
  const bool join = given["--join"];
  const bool load = given["--load"];
  if (join) {
    // This also refuses --load, --check and --days, so none of the rules in the other branch are
    // needed for a joined game.
    CheckJoinOptions(options, given, fraction, leaveOn, endAndLeaveOn);
  } else {
    for (const char* clientOnly : {"--leave-on", "--end-and-leave-on", "--vote-kick"})
      if (given[clientOnly]) throw ESimUsage(std::string(clientOnly) + " is for a game joined with --join");
    if (given["--host"]) {
      if (load) throw ESimUsage("--load is for the local play, not --host");
      if (!given["--players"]) throw ESimUsage("--players is missing");
      options.HostPort = SimNumber("--host", host, 0, 65535);
      // Has to be set before the ban and the kick are read, as both take their highest player from
      // it.
      options.Players = SimNumber("--players", players, 2, MaxSimPlayers);
      options.Fraction = fraction.empty() ? 0 : SimNumber("--fraction", fraction, 0, MaxSimPlayers - 1);
      if (!banOn.empty()) DayAndPlayer("--ban-on", banOn, options.Players, options.BanOn, options.BanPlayer);
      if (!kickOn.empty()) DayAndPlayers(kickOn, options.Players, options.KickOn, options.KickPlayers);
    } else {
      // Without --host these would have no effect. --event-times is among them because a joined
      // game may use it too, and that form never gets here.
      for (const char* network : {"--players", "--fraction", "--ban-on", "--kick-on", "--event-times"})
        if (given[network]) throw ESimUsage(std::string(network) + " is for a network game, with --host or --join");
    }
    // --days is what marks a play, local or hosted; exactly one of it and --check has to be given.
    const bool play = given["--days"];
    if (options.Check && play) throw ESimUsage("give either --check or --days");
    if (!options.Check && !play) throw ESimUsage("nothing to do: give --check or --days");
    if (options.Check) {
      // --host is enough to list here: its companions, such as --players, were already refused
      // above if it is missing.
      for (const char* other :
           {"--seed", "--save-at", "--load", "--digest", "--difficulty", "--no-story", "--no-random", "--host"})
        if (given[other]) throw ESimUsage(std::string(other) + " is for a game played with --days, not --check");
    } else {
      if (given["--dump-state"]) throw ESimUsage("--dump-state is for --check");
      if (load) {
        // A loaded game takes these from its save, so giving one is an error and not silently
        // ignored.
        for (const char* fromSave : {"--campaign", "--scenario", "--seed", "--difficulty", "--no-story", "--no-random"})
          if (given[fromSave]) throw ESimUsage(std::string(fromSave) + " comes from the save given with --load");
      } else if (!given["--seed"]) {
        throw ESimUsage("--seed is missing");
      }
      // Read before --save-at, whose upper limit it is: with --days 10, a save at day 10 is
      // accepted and one at day 11 is refused.
      options.Days = SimNumber("--days", days, 1, kSimMaxDays);
      // Empty only for a loaded game, since a new one was required to give its seed above.
      if (!seed.empty()) options.Seed = SimNumber("--seed", seed, INT32_MIN, INT32_MAX);
      if (!saveAt.empty()) options.SaveAt = SimNumber("--save-at", saveAt, 1, options.Days);
      if (!options.Difficulty.empty() && !IsSimDifficulty(options.Difficulty))
        throw ESimUsage("unknown difficulty \"" + SanitizeUTF8(options.Difficulty) +
                        "\": give Novice, Skilled, Veteran or Master");
    }
    // A check and a new game, local or hosted, both need the two names; only a loaded game does
    // without them.
    if (!load) {
      for (const char* required : {"--campaign", "--scenario"})
        if (!given[required]) throw ESimUsage(std::string(required) + " is missing");
      CheckFolderName("the campaign", options.Campaign);
      CheckFolderName("the scenario", options.Scenario);
    }
  }
  // Tested for every form, joined games included, and also when the locale is left at its default.
  CheckFolderName("the locale", options.Locale);
  if (!fs::is_directory(options.DataFolder)) throw ESimUsage("no data folder " + SanitizeUTF8(options.DataFolder));
  options.DataFolder = Absolute(options.DataFolder);
  if (load) {
    // load can't be true for a joined game here, as CheckJoinOptions has refused that pair. The
    // file is tested as it was typed, and both the test and Absolute resolve it against the same
    // current folder.
    if (!fs::is_regular_file(options.Load)) throw ESimUsage("no save " + SanitizeUTF8(options.Load));
    options.Load = Absolute(options.Load);
  }
  // Empty has a meaning of its own for these and must stay empty: without a user folder Run makes
  // a temporary one, and without a dump file the check writes no state. Making an empty path
  // absolute could turn it into a real one.
  if (!options.UserFolder.empty()) options.UserFolder = Absolute(options.UserFolder);
  if (!options.DumpState.empty()) options.DumpState = Absolute(options.DumpState);
  if (!options.EventTimes.empty()) options.EventTimes = Absolute(options.EventTimes);
  return options;
}

// The text is a constant that lives as long as the program, so the caller frees nothing. It ends
// with its own line break, which main relies on when it prints it with fputs.
const char* SimUsage() { return kUsage; }
