#pragma once
// The check of one scenario: mounted and loaded as a new game begins, every reported data
// error printed on standard output, then the summary line.

#include <string>

struct TSimOptions;

// Runs on the main thread between the initialisation and the finalisation of the headless
// modules, with AUserFolder as the user folder. Returns 0 when nothing was reported, 1 when
// something was or the load was refused (its error printed on standard error after the
// reports). Writing the state asked for raises its error after the summary.
int CheckScenario(const TSimOptions& AOptions, const std::string& AUserFolder);
