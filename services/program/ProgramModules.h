#pragma once
// The program's modules in their initialisation order; they finalise in reverse.

#include <vector>

#include "services/core/Modules.h"

std::vector<TModule> ProgramModules();
