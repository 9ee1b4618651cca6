#pragma once
// Small event classes for the turn engine's tests: an action with an input, a derived value
// and a result, its display subclasses, a world event, a diplomacy event and an offer.

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "SharedGame/GameDataConverter.h"
#include "UnitsGameLogic/GameEvents.h"

// What the replay auto-played, in order ("TTestAction 3"); main thread only.
inline std::vector<std::string>& AutoPlayed() {
  static std::vector<std::string> played;
  return played;
}

// Amount is the input, Derived what PostProcess computes from it, Result what DoProcess
// leaves. Refusal, when set, is what CheckResources answers; FailWith raises in DoProcess.
class TTestAction : public TOnePlayerEvent {
  TV_EVENT_CLASS(TTestAction, TOnePlayerEvent)

public:
  ~TTestAction() override {
    if (Freed) Freed->store(true);
  }
  std::string GetMessage() const override { return "acts " + std::to_string(Amount); }
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override {
    TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
    TGameDataConverter::ProcessValue(AStream, "Amount", Amount, IsRead);
  }
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override {
    if (FailOnWrite && !IsRead) throw std::runtime_error("not writable");
    TGameDataConverter::ProcessValue(AStream, "Result", Result, IsRead);
  }
  void PostProcess() override { Derived = Amount * 2; }
  void DoProcess() override {
    if (!FailWith.empty()) throw ERangeError(FailWith);
    Result = Amount + 1;
  }
  std::string CheckResources() override { return Refusal; }
  void AutoPlay() override { AutoPlayed().push_back(std::string(ClassName()) + " " + std::to_string(Amount)); }

  std::int32_t Amount = 0;
  std::int32_t Derived = 0;
  std::int32_t Result = 0;
  std::string Refusal;
  std::string FailWith;
  bool FailOnWrite = false;
  std::atomic<bool>* Freed = nullptr;
};

// Display subclasses, as a screen installs them.
class TTestActionShown : public TTestAction {
  TV_EVENT_CLASS(TTestActionShown, TTestAction)
};
class TTestActionShownToo : public TTestAction {
  TV_EVENT_CLASS(TTestActionShownToo, TTestAction)
};

// Another base, unrelated to the action.
class TTestOther : public TOnePlayerEvent {
  TV_EVENT_CLASS(TTestOther, TOnePlayerEvent)

public:
  std::string GetMessage() const override { return "other"; }
};

// A world event about one fraction.
class TTestWorldEvent : public TGlobalEvent {
  TV_EVENT_CLASS(TTestWorldEvent, TGlobalEvent)

public:
  std::string GetMessage() const override { return "world"; }
};

// Diplomacy; counts how it was shown.
class TTestDiplomacy : public TDiplomacyBase {
  TV_EVENT_CLASS(TTestDiplomacy, TDiplomacyBase)

public:
  std::string GetMessage() const override { return "talks"; }
  void ShowInfo(bool AIsAutoPlay) override { ++(AIsAutoPlay ? AutoShown : Shown); }
  std::int32_t Shown = 0;
  std::int32_t AutoShown = 0;
};

// An offer to another fraction; records its autoplay.
class TTestOffer : public T2PFloatEvent {
  TV_EVENT_CLASS(TTestOffer, T2PFloatEvent)

public:
  std::string GetMessage() const override { return "offers " + std::to_string(Amount); }
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override {
    T2PFloatEvent::ProcessConvertation(AStream, IsRead);
    TGameDataConverter::ProcessValue(AStream, "Amount", Amount, IsRead);
  }
  void AutoPlay() override { AutoPlayed().push_back(std::string(ClassName()) + " " + std::to_string(Amount)); }
  std::int32_t Amount = 0;
};
