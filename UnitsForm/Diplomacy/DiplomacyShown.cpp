#include "UnitsForm/Diplomacy/DiplomacyShown.h"

#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"

namespace diplomacyshown {

// Whether the addressee AFraction has the turn on this machine.
bool AddresseesTurn(const TFractionData* AFraction) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  return lobby && AFraction && lobby->IsPlayerTurn(AFraction->FractionIndex());
}

// Records what both fractions' statuses are now, as the addressee first sees the event. The
// history owns it and a save may be writing it, so under the lobby's write lock.
template <class TEvent>
void RecordArrival(TEvent& AEvent) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby || !AEvent.EventCreator() || !AEvent.OtherFraction()) return;
  TLobbyWriteLock lock(*lobby, "diplomacy arrival");
  AEvent.SetArrivalStatuses(AEvent.EventCreator()->GetAllDiplomaticStatuses(),
                            AEvent.OtherFraction()->GetAllDiplomaticStatuses());
}

// The offer or request shown to its addressee; closing it without an answer (Esc) rejects it.
template <class TEvent>
void AutoPlayToAddressee(TEvent& AEvent) {
  if (!AddresseesTurn(AEvent.OtherFraction())) return;
  RecordArrival(AEvent);
  AEvent.ShowInfo(true);
  if (!AEvent.Reply()) AEvent.SetReply(false);
}

}  // namespace diplomacyshown

void TDiplomacyOffer::TryShow() { ShowInfo(false); }

void TDiplomacyOffer::AutoPlay() { diplomacyshown::AutoPlayToAddressee(*this); }

void TDiplomacyOffer::ShowInfo(bool AIsAutoPlay) {
  if (!Form_Diplomacy || !FEventCreator || !FOtherFraction) return;
  Form_Diplomacy->InicializationStatic();
  Form_Diplomacy->InicializationDynamicDoOffer(*this);
  const TIdeologyInfo* ideology = FIdeology ? FIdeology : FEventCreator->Ideology();
  Form_Diplomacy->ShowEventModal(AIsAutoPlay ? FEventCreator->Info().DiplomaticVoice(ideology, FTypeDiplomacyOffer)
                                             : std::string());
}

void TDiplomacyDowngrade::ShowInfo(bool AIsAutoPlay) {
  if (!Form_Diplomacy || !FEventCreator || !FOtherFraction) return;
  Form_Diplomacy->InicializationStatic();
  Form_Diplomacy->InicializationDynamicDoDiplomacyDowngrade(*this);
  const TDiplomaticAction action =
      FDiplomacyLevel == TDiplomacyStatus::dsWar ? TDiplomaticAction::daWar : TDiplomaticAction::daBreakAlliance;
  const TIdeologyInfo* ideology = FIdeology ? FIdeology : FEventCreator->Ideology();
  Form_Diplomacy->ShowEventModal(AIsAutoPlay ? FEventCreator->Info().DiplomaticVoice(ideology, action) : std::string());
}

void TDiplomacyReply::ShowInfo(bool AIsAutoPlay) {
  if (!Form_Diplomacy || !FEventCreator || !FOtherFraction) return;
  Form_Diplomacy->InicializationStatic();
  Form_Diplomacy->InicializationDynamicDoReply(*this);
  const TDiplomaticRequest request =
      FOffer == TDiplomacyStatus::dsNeutral ? TDiplomaticRequest::drNeutral : TDiplomaticRequest::drAlliance;
  const TIdeologyInfo* ideology = FIdeology ? FIdeology : FEventCreator->Ideology();
  Form_Diplomacy->ShowEventModal(
      AIsAutoPlay ? FEventCreator->Info().DiplomaticRequestAnswersVoice(ideology, request, FIsApply) : std::string());
}

void TDiplomacyRequestMoney::TryShow() { ShowInfo(false); }

void TDiplomacyRequestMoney::AutoPlay() { diplomacyshown::AutoPlayToAddressee(*this); }

void TDiplomacyRequestMoney::ShowInfo(bool AIsAutoPlay) {
  if (!Form_Diplomacy || !FEventCreator || !FOtherFraction) return;
  Form_Diplomacy->InicializationStatic();
  Form_Diplomacy->InicializationDynamicDoRequestMoney(*this);
  const TIdeologyInfo* ideology = FIdeology ? FIdeology : FEventCreator->Ideology();
  Form_Diplomacy->ShowEventModal(
      AIsAutoPlay ? FEventCreator->Info().DiplomaticVoice(ideology, TDiplomaticAction::daMoney) : std::string());
}

void TDiplomacyReplyMoney::ShowInfo(bool AIsAutoPlay) {
  if (!Form_Diplomacy || !FEventCreator || !FOtherFraction) return;
  Form_Diplomacy->InicializationStatic();
  Form_Diplomacy->InicializationDynamicDoReplyMoney(*this);
  const TIdeologyInfo* ideology = FIdeology ? FIdeology : FEventCreator->Ideology();
  Form_Diplomacy->ShowEventModal(
      AIsAutoPlay ? FEventCreator->Info().DiplomaticRequestAnswersVoice(ideology, TDiplomaticRequest::drMoney, FIsApply)
                  : std::string());
}

void DiplomacyInitialize() {
  TEventFactory& factory = GetEventFactory();
  factory.OverrideEvent<TDiplomacyOfferBase, TDiplomacyOffer>();
  factory.OverrideEvent<TDiplomacyDowngradeBase, TDiplomacyDowngrade>();
  factory.OverrideEvent<TDiplomacyReplyBase, TDiplomacyReply>();
  factory.OverrideEvent<TDiplomacyRequestMoneyBase, TDiplomacyRequestMoney>();
  factory.OverrideEvent<TDiplomacyReplyMoneyBase, TDiplomacyReplyMoney>();
}
