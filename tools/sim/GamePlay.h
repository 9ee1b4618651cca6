#pragma once
// The play form of tessvar-sim: a game whose fractions are all played by the computer, run day
// after day by the game's own lobby, turn cycle, world events and saves, without screens.

#include <string>

struct TSimOptions;

// Runs on the main thread between the initialisation and the finalisation of the headless
// modules, with AUserFolder as the user folder. Prints one line a day and the summary (or only
// the digest); returns 0 when the game ran without a reported error, 1 when errors were
// reported, the game could not begin, failed on a lobby thread or stopped making progress
// (its error on standard error), 2 when a loaded save does not fit the options.
int PlayGame(const TSimOptions& AOptions, const std::string& AUserFolder);
