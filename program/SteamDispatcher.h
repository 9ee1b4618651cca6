#pragma once
// The pump of Steam callbacks, made at start-up when [Main] "SteamEnabled" is on. Steam
// networking is not part of this build yet: the dispatcher keeps its place and lifetime in
// start-up and shut-down, starts nothing and says so in the log.

#include <memory>

class TSteamAPIDispatcher {
public:
  TSteamAPIDispatcher();
  TSteamAPIDispatcher(const TSteamAPIDispatcher&) = delete;
  TSteamAPIDispatcher& operator=(const TSteamAPIDispatcher&) = delete;
};

// The program's dispatcher; none unless the setting is on.
extern std::unique_ptr<TSteamAPIDispatcher> SteamDispatcher;
