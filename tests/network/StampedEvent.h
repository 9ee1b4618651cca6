#pragma once
// A game event whose stamp a test sets, as a host sends its events (or a peer that lies would).

#include <cstdint>

#include "UnitsGameLogic/GameEvents.h"

template <class T>
class TStamped : public T {
public:
  void Stamp(std::int32_t ASeed, std::int64_t AId, std::int32_t AStep, bool AProcessed = false) {
    this->FRandomSeed = ASeed;
    this->FId = AId;
    this->FEventStep = AStep;
    this->FProcessedEvent = AProcessed;
  }
};
