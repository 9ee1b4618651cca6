#pragma once
// A presence service for tests: programmable creation result, counts of what the program asked,
// and events fired through the tables the program handed over.

#include <functional>
#include <vector>

#include "platform/PresenceCore.h"

class TFakePresence {
public:
  // What creation answers, and whether it hands out a core even when it fails.
  TPresenceResult CreateResult = PRESENCE_RESULT_OK;
  bool CoreOnFailure = false;
  // Runs inside every RunCallbacks of the core.
  std::function<void()> OnRunCallbacks;

  TPresenceCreateFunc Creator();

  int CreateCalls = 0;
  int Version = 0;
  TPresenceCreateParams Params;  // as given to the last creation
  int LiveCores = 0;
  int DestroyedCores = 0;
  int CallbackRuns = 0;
  std::vector<TPresenceActivity> Activities;  // every activity the program published, in order

  // Calls every entry of the three event tables once with fixed arguments.
  void FireAllEvents() const;
};
