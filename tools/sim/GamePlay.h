#pragma once
// The play form of tessvar-sim: a game whose fractions are all played by the computer, run day
// after day by the game's own lobby, turn cycle, world events and saves, without screens.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "core/SysUtils.h"

struct TSimOptions;
class TLobbyBase;

// The game could not begin: the scenario or the save was refused. The message says why.
TV_DECLARE_EXCEPTION(ESimRefused, Exception);
// The save given does not fit the options (it stands past the last day to play, say).
TV_DECLARE_EXCEPTION(ESimSaveMismatch, Exception);
// The game failed on a lobby thread or stopped making progress; the message says where it stood.
TV_DECLARE_EXCEPTION(ESimFailed, Exception);

// One day played.
struct TSimDay {
  std::int32_t Day = 0;
  double Milliseconds = 0;  // wall time, for the reader only
  std::int32_t Events = 0;  // events applied
};

// How a call of Play stopped.
enum class TSimStop : std::uint8_t {
  ssDay,      // the day asked for has ended
  ssGameEnd   // the game ended by its scenario's conditions
};

// One game in this process, on the main thread, between the initialisation and the finalisation
// of the headless modules and while the file system of the user folder is up. The lobby is a
// local lobby of one slot without fraction, so the computer plays every fraction; with the
// options of a network form, a host or client lobby on TCP whose slot plays one fraction.
class TSimGame {
public:
  // A new game of the options' campaign and scenario, or the save AOptions.Load, prepared and
  // installed in the engine holder. ESimRefused when it cannot be, ESimSaveMismatch when the
  // save stands past the last day to play or the day to save.
  explicit TSimGame(const TSimOptions& AOptions);
  // Drops the lobby and the game.
  ~TSimGame();
  TSimGame(const TSimGame&) = delete;
  TSimGame& operator=(const TSimGame&) = delete;

  // Begins the game and plays, serving the lobby's calls on this thread, until the end of day
  // ADay or the end of the game. AOnDay hears each day as it ends, ASaved the real path of the
  // save of the day asked for with --save-at. ESimRefused when beginning failed, ESimFailed when
  // a lobby thread failed or no event was applied for ATimeoutSeconds (the watchdog). Call it
  // again with a later day to go on.
  // ANote hears the lines of a network game's comings and goings. A network client plays until
  // its host leaves whatever ADay is.
  TSimStop Play(std::int32_t ADay, const std::function<void(const TSimDay&)>& AOnDay = nullptr,
                const std::function<void(const std::string&)>& ASaved = nullptr,
                const std::function<void(const std::string&)>& ANote = nullptr, std::int32_t ATimeoutSeconds = 300);
  // After Play: how the game ended, or "the last day to play was reached".
  std::string EndText();
  // After Play: the SHA-1 of the final save's "main.ini" without "SaveDate" and of the whole
  // history as an ini file holds it (each event a block "Event-I" written by the event
  // factory), in lower-case hexadecimal; for a network game, of that "main.ini"
  // alone without "SaveDate" and "ActivePlayerIndex", which every machine of the game holds
  // alike. Saves the game into the user folder's scratch save and removes it again.
  std::string Digest();
  // The first and the last day played by this process so far (the first after the last when
  // none was).
  std::int32_t FirstDay() const;
  std::int32_t LastDay() const;
  // The player of this machine left the network game (--leave-on).
  bool Left() const;
  TLobbyBase& Lobby();

  // The run's state, shared with the game's lobby (GamePlay.cpp only).
  class TRun;

private:
  std::unique_ptr<TRun> FRun;
};

// The digest of a network game's save AFile (a virtual path) coded with APassword, as Digest
// gives it: the SHA-1 of its "main.ini" without "SaveDate" and "ActivePlayerIndex", in lower-case
// hexadecimal. Every machine of the game holds the same.
std::string NetworkSaveDigest(const std::string& AFile, const std::string& APassword);

// The whole play form: the game of AOptions with one line a day on AOut, then the summary (or
// only the digest); errors on AErr. Returns 0 when the game ran without a reported error, 1 when
// errors were reported, the game could not begin, failed on a lobby thread or stopped making
// progress, 2 when the save does not fit the options. Between the initialisation and the
// finalisation of the headless modules, with AUserFolder as the user folder.
int PlayGame(const TSimOptions& AOptions, const std::string& AUserFolder, std::FILE* AOut = stdout,
             std::FILE* AErr = stderr);
