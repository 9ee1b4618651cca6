#pragma once
// The program's command-line parameters. The program body sets them once at start-up; tests
// set their own. A switch matches a whole parameter without regard to case.

#include <string>
#include <string_view>
#include <vector>

// AArgv[0] is the program itself and is not a parameter.
void SetCommandLine(int AArgc, const char* const* AArgv);
// The parameters that follow the program's name.
void SetCommandLineParams(std::vector<std::string> AParams);
std::vector<std::string> CommandLineParams();

// Whether a parameter equals AName.
bool HasParam(std::string_view AName);
// The parameter after the first one equal to AName ("" when it is the last); false when no
// parameter equals AName.
bool TryGetParam(std::string_view AName, std::string& AValue);
