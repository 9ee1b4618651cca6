#pragma once
// The program's modules in their initialisation order; they finalise in reverse.

#include <vector>

#include "core/Modules.h"

std::vector<TModule> ProgramModules();
// The same list without the modules that serve only screens, sound and the web, for programs
// that run the game without them.
std::vector<TModule> HeadlessProgramModules();
