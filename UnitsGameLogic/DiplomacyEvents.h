#pragma once
// The actions between two fractions that are not battles: lowering the status with another
// fraction, offering it neutrality or alliance and answering, asking it for money and
// answering, and sending it money. The acting fraction is the creator, the other fraction
// FOtherFraction; set both through the plain setters, then the fields below.
//
// An answer is an event of its own, made by SetReply of the offer or request (the screen for a
// human, ProcessAI for a computer fraction). It must answer an offer that the asking fraction
// made to the answering one and that is still open: one lying from the day before the answer's
// day on, with no answer yet. The history links the two when it takes the answer in (applied
// or read from a save), by the history's own event indexes; the link is never saved.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SharedGame/ScenarioTypes.h"
#include "UnitsGameLogic/GameEvents.h"

class TIdeologyInfo;
class TDiplomacyReplyBase;
class TDiplomacyReplyMoneyBase;

// A fraction's statuses towards every other living fraction, in index order.
using TDiplomacyStatuses = std::vector<TFractionDiplomacyStatus>;

// Lowers the status with FOtherFraction one step: alliance to neutrality, neutrality to war.
class TDiplomacyDowngradeBase : public TDiplomacyBase {
  TV_EVENT_CLASS(TDiplomacyDowngradeBase, TDiplomacyBase)

public:
  TDiplomacyStatus DiplomacyLevel() const { return FDiplomacyLevel; }
  const TDiplomacyStatuses& OfferStatuses() const { return FOfferStatuses; }
  const TDiplomacyStatuses& OtherStatuses() const { return FOtherStatuses; }
  const TIdeologyInfo* Ideology() const { return FIdeology; }
  // Both fractions' statuses as they stand when the event reaches the other fraction's player
  // (the screens record them); empty until then.
  const TDiplomacyStatuses& ArrivalOfferStatuses() const { return FOfferStatuses2; }
  const TDiplomacyStatuses& ArrivalOtherStatuses() const { return FOtherStatuses2; }
  void SetArrivalStatuses(TDiplomacyStatuses AOffer, TDiplomacyStatuses AOther) {
    FOfferStatuses2 = std::move(AOffer);
    FOtherStatuses2 = std::move(AOther);
  }

  // Green for the active acting fraction, else red.
  TColor GetColor() const override;
  std::int32_t GetDetailLevel() const override { return 2; }
  // Adds "DiplomacyLevel", "Offer", "Other", "Ideology", "Offer2", "Other2".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  // The status below the pair's status now; the status itself when none lies below it.
  void PostProcess() override;
  std::string GetMessage() const override;
  // The diplomacy screens show it; nothing here.
  void ShowInfo(bool AIsAutoPlay) override {}

protected:
  TDiplomacyStatus FDiplomacyLevel = TDiplomacyStatus::dsWar;
  TDiplomacyStatuses FOfferStatuses;  // the acting fraction's, after the change
  TDiplomacyStatuses FOtherStatuses;  // the other fraction's, after the change
  const TIdeologyInfo* FIdeology = nullptr;
  TDiplomacyStatuses FOfferStatuses2;  // at the arrival
  TDiplomacyStatuses FOtherStatuses2;
};

// Sends FMoney to FOtherFraction.
class TMoveMoneyBase : public TTwoPlayerEvent {
  TV_EVENT_CLASS(TMoveMoneyBase, TTwoPlayerEvent)

public:
  std::int32_t Money() const { return FMoney; }
  void SetMoney(std::int32_t Value) { FMoney = Value; }

  // 1 for the active receiver, else 3 (the sender included).
  std::int32_t GetDetailLevel() const override;
  // Adds "Money".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;

protected:
  std::int32_t FMoney = 0;
};

// Offers FOtherFraction neutrality or alliance; the status changes with an accepted answer.
class TDiplomacyOfferBase : public T2PFloatEvent {
  TV_EVENT_CLASS(TDiplomacyOfferBase, T2PFloatEvent)

public:
  TDiplomacyStatus TypeDiplomacyOffer() const { return FTypeDiplomacyOffer; }
  // dsNeutral or dsAlly.
  void SetTypeDiplomacyOffer(TDiplomacyStatus Value) { FTypeDiplomacyOffer = Value; }
  const TDiplomacyStatuses& OfferStatuses() const { return FOfferStatuses; }
  const TDiplomacyStatuses& OtherStatuses() const { return FOtherStatuses; }
  const TIdeologyInfo* Ideology() const { return FIdeology; }
  // The answer once the history holds it; null while the offer is open.
  TDiplomacyReplyBase* Reply() const { return FReply; }
  // The statuses of the creator and of the other fraction when the offer reached its addressee,
  // which the screens record; "Offer2" and "Other2" after the snapshots. Every build reads and
  // writes them, so saves and peers carry them whether or not this build shows anything.
  const TDiplomacyStatuses& ArrivalOfferStatuses() const { return FOfferStatuses2; }
  const TDiplomacyStatuses& ArrivalOtherStatuses() const { return FOtherStatuses2; }
  void SetArrivalStatuses(TDiplomacyStatuses AOffer, TDiplomacyStatuses AOther) {
    FOfferStatuses2 = std::move(AOffer);
    FOtherStatuses2 = std::move(AOther);
  }

  // The other fraction answers: the answer is checked (its refusal returned, the answer
  // dropped) and otherwise applied, waiting until it has been. Never on the event thread.
  virtual std::string SetReply(bool AIsApply);

  // Green.
  TColor GetColor() const override { return 0x008000; }
  // 3 for the active offering fraction, 2 for the active other fraction, else 4.
  std::int32_t GetDetailLevel() const override;
  // Adds "Offer", "Other", "Ideology", "Offer2", "Other2".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "OfferType"; a type other than neutrality or alliance read raises ERangeError.
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // The computer fraction asked decides by the armies and its profile's modifiers.
  void ProcessAI(TFractionKnownData* AAIFraction) override;
  std::string CheckResources() override;
  // The snapshots of both fractions and the offering fraction's ideology now.
  void PostProcess() override;
  // From the reader's side: "You offered X ...", "You were offered ...", "X was offered ...".
  std::string GetMessage() const override;

protected:
  friend class TDiplomacyReplyBase;

  TDiplomacyStatus FTypeDiplomacyOffer = TDiplomacyStatus::dsNeutral;
  TDiplomacyStatuses FOfferStatuses;
  TDiplomacyStatuses FOtherStatuses;
  const TIdeologyInfo* FIdeology = nullptr;
  TDiplomacyStatuses FOfferStatuses2;
  TDiplomacyStatuses FOtherStatuses2;
  TDiplomacyReplyBase* FReply = nullptr;  // owned by the history
};

// The answer to an offer: the answering fraction is the creator, the offering one
// FOtherFraction.
class TDiplomacyReplyBase : public TDiplomacyBase {
  TV_EVENT_CLASS(TDiplomacyReplyBase, TDiplomacyBase)

public:
  TDiplomacyStatus Offer() const { return FOffer; }
  void SetOffer(TDiplomacyStatus Value) { FOffer = Value; }
  bool IsApply() const { return FIsApply; }
  void SetIsApply(bool Value) { FIsApply = Value; }
  const TDiplomacyStatuses& SenderStatuses() const { return FSenderStatuses; }
  const TDiplomacyStatuses& OtherStatuses() const { return FOtherStatuses; }
  const TIdeologyInfo* Ideology() const { return FIdeology; }

  // The open offer this answers among the history's events before AEnd; null for none.
  TDiplomacyOfferBase* FindOffer(TGameHistoryLog& AHistory, std::int32_t AEnd) const;

  // Yellow for the active answering fraction, else green when accepted, red when refused.
  TColor GetColor() const override;
  // 3 when accepted, 4 when refused.
  std::int32_t GetDetailLevel() const override { return FIsApply ? 3 : 4; }
  // Adds "Offer", "Other", "Ideology".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "Offer", "IsApply"; an offered status other than neutrality or alliance read raises
  // ERangeError.
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // An accepted answer to an open offer sets the offered status (an "always" status stays).
  void DoProcess() override;
  // An accepted answer without fog of war as diplomacy; otherwise only for the two fractions.
  bool NeedAddToLog() const override;
  std::string CheckResources() override;
  void PostProcess() override;
  // Links the offer it answers.
  void AfterAppend(TGameHistoryLog& AHistory, std::int32_t AIndex) override;
  std::string GetMessage() const override;
  // The diplomacy screens show it; nothing here.
  void ShowInfo(bool AIsAutoPlay) override {}

protected:
  TDiplomacyStatus FOffer = TDiplomacyStatus::dsNeutral;
  bool FIsApply = false;
  TDiplomacyStatuses FSenderStatuses;  // the answering fraction's, after the answer
  TDiplomacyStatuses FOtherStatuses;   // the offering fraction's, after the answer
  const TIdeologyInfo* FIdeology = nullptr;
};

// Asks FOtherFraction for FMoney; money moves with an accepted answer.
class TDiplomacyRequestMoneyBase : public T2PFloatEvent {
  TV_EVENT_CLASS(TDiplomacyRequestMoneyBase, T2PFloatEvent)

public:
  std::int32_t Money() const { return FMoney; }
  void SetMoney(std::int32_t Value) { FMoney = Value; }
  const TDiplomacyStatuses& OfferStatuses() const { return FOfferStatuses; }
  const TDiplomacyStatuses& OtherStatuses() const { return FOtherStatuses; }
  const TIdeologyInfo* Ideology() const { return FIdeology; }
  // The answer once the history holds it; null while the request is open.
  TDiplomacyReplyMoneyBase* Reply() const { return FReply; }
  // The statuses of the creator and of the other fraction when the request reached its addressee,
  // which the screens record; "Offer2" and "Other2" after the snapshots. Every build reads and
  // writes them, so saves and peers carry them whether or not this build shows anything.
  const TDiplomacyStatuses& ArrivalOfferStatuses() const { return FOfferStatuses2; }
  const TDiplomacyStatuses& ArrivalOtherStatuses() const { return FOtherStatuses2; }
  void SetArrivalStatuses(TDiplomacyStatuses AOffer, TDiplomacyStatuses AOther) {
    FOfferStatuses2 = std::move(AOffer);
    FOtherStatuses2 = std::move(AOther);
  }

  // As the offer's.
  virtual std::string SetReply(bool AIsApply);

  // White for the active asking fraction, else grey.
  TColor GetColor() const override;
  // 3 for every reader.
  std::int32_t GetDetailLevel() const override;
  // Adds "Offer", "Other", "Ideology", "Offer2", "Other2".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "DiplomacyRequestMoney-Count".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // The computer fraction asked gives when its profile lets it, it keeps its balance and the
  // asking fraction is not richer.
  void ProcessAI(TFractionKnownData* AAIFraction) override;
  std::string CheckResources() override;
  void PostProcess() override;
  std::string GetMessage() const override;

protected:
  friend class TDiplomacyReplyMoneyBase;

  std::int32_t FMoney = 0;
  TDiplomacyStatuses FOfferStatuses;
  TDiplomacyStatuses FOtherStatuses;
  const TIdeologyInfo* FIdeology = nullptr;
  TDiplomacyStatuses FOfferStatuses2;
  TDiplomacyStatuses FOtherStatuses2;
  TDiplomacyReplyMoneyBase* FReply = nullptr;  // owned by the history
};

// The answer to a money request: the answering (asked) fraction is the creator.
class TDiplomacyReplyMoneyBase : public TDiplomacyBase {
  TV_EVENT_CLASS(TDiplomacyReplyMoneyBase, TDiplomacyBase)

public:
  std::int32_t Money() const { return FMoney; }
  void SetMoney(std::int32_t Value) { FMoney = Value; }
  bool IsApply() const { return FIsApply; }
  void SetIsApply(bool Value) { FIsApply = Value; }
  const TDiplomacyStatuses& SenderStatuses() const { return FSenderStatuses; }
  const TDiplomacyStatuses& OtherStatuses() const { return FOtherStatuses; }
  const TIdeologyInfo* Ideology() const { return FIdeology; }

  // The open request of the same amount this answers among the history's events before AEnd.
  TDiplomacyRequestMoneyBase* FindRequest(TGameHistoryLog& AHistory, std::int32_t AEnd) const;

  // Grey for the active answering fraction, else green when accepted, red when refused.
  TColor GetColor() const override;
  // 3 when the active player is either fraction, else 4.
  std::int32_t GetDetailLevel() const override;
  // Adds "Offer", "Other", "Ideology".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "Money", "IsApply".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // An accepted answer to an open request moves the money the answering fraction still has.
  void DoProcess() override;
  // Only for the two fractions (or in debug mode).
  bool NeedAddToLog() const override;
  std::string CheckResources() override;
  // The snapshots of both fractions and the answering fraction's ideology now.
  void PostProcess() override;
  // Links the request it answers.
  void AfterAppend(TGameHistoryLog& AHistory, std::int32_t AIndex) override;
  std::string GetMessage() const override;
  // The diplomacy screens show it; nothing here.
  void ShowInfo(bool AIsAutoPlay) override {}

protected:
  std::int32_t FMoney = 0;
  bool FIsApply = false;
  TDiplomacyStatuses FSenderStatuses;
  TDiplomacyStatuses FOtherStatuses;
  const TIdeologyInfo* FIdeology = nullptr;
};

// The module of the two-fraction actions: registers the diplomacy and money events and the
// attack on a zone (until the attack-result screen installs a subclass of its own).
void TwoUserActionEventsInitialize();
