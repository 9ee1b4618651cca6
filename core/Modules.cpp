/*
 * Runs module initialisers in list order and finalisers in reverse, with FInitialized as the
 * boundary between the two.
 */
#include "core/Modules.h"

#include <exception>

TModuleList::~TModuleList() {
  try {
    Finalize();
  } catch (...) {
  }
}

void TModuleList::Initialize() {
  // The count advances only after success, so a module that raised is not finalised itself.
  for (; FInitialized < FModules.size(); ++FInitialized) {
    const TModule& module = FModules[FInitialized];
    if (FTrace) FTrace("init " + module.Name);
    if (!module.Initialize) continue;
    try {
      module.Initialize();
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      try {
        Finalize();
      } catch (...) {
      }
      std::rethrow_exception(error);
    }
  }
}

void TModuleList::Finalize() {
  std::exception_ptr first;
  while (FInitialized > 0) {
    // Lowered before the call, so a finaliser that raises is not run again.
    const TModule& module = FModules[--FInitialized];
    if (FTrace) FTrace("final " + module.Name);
    if (!module.Finalize) continue;
    try {
      module.Finalize();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}
