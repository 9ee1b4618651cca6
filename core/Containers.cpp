/*
 * Runs a stored finaliser when its record is destroyed, comparing exception counts to decide
 * whether the finaliser's own error may escape.
 */
#include "core/Containers.h"

#include <exception>

TAutoFinalizedRecord::~TAutoFinalizedRecord() noexcept(false) {
  if (!FInitialized || !FRecordFinalizator) return;
  // More exceptions in flight than at initialisation means this scope is unwinding, where a second
  // one escaping would end in std::terminate.
  if (std::uncaught_exceptions() > FUncaughtAtInit) {
    try {
      FRecordFinalizator();
    } catch (...) {
      // The error already leaving the scope is the one the caller hears about.
    }
    return;
  }
  FRecordFinalizator();
}

void TAutoFinalizedRecord::InitFinalizator(std::function<void()> ARecordFinalizator) {
  FRecordFinalizator = std::move(ARecordFinalizator);
  FUncaughtAtInit = std::uncaught_exceptions();
  FInitialized = true;
}

void TAutoFinalizedRecord::ChangeFinalizator(std::function<void()> ARecordFinalizator) {
  if (!FInitialized) {
    InitFinalizator(std::move(ARecordFinalizator));
    return;
  }
  FRecordFinalizator = std::move(ARecordFinalizator);
}
