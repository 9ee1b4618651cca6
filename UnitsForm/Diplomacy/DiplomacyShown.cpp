#include "UnitsForm/Diplomacy/DiplomacyShown.h"

#include <string>

#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Diplomacy/Diplomacy.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/wMain.h"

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

// An offer or request its addressee opens from the log on his turn, before the replay showed it,
// may be answered there: what the statuses are now is recorded first, as the replay does.
template <class TEvent>
void RecordArrivalIfAnswerable(TEvent& AEvent) {
  if (!AEvent.Reply() && AEvent.ArrivalOtherStatuses().empty() && AddresseesTurn(AEvent.OtherFraction()))
    RecordArrival(AEvent);
}

// The offer or request shown to its addressee; closing it without an answer (Esc) rejects it.
template <class TEvent>
void AutoPlayToAddressee(TEvent& AEvent) {
  if (!AddresseesTurn(AEvent.OtherFraction())) return;
  RecordArrival(AEvent);
  const TShownEventMark shown;
  AEvent.ShowInfo(true);
  // A game stopped while the screen showed has freed the event; nobody is left to answer.
  if (!shown.StillHeld()) return;
  if (!AEvent.Reply()) AEvent.SetReply(false);
}

// Fills the diplomacy screen for AEvent with AFill and shows it, with the creator's voice
// AVoice when the replay shows it. A step the world's timer takes (the replay of the game's end,
// say) may find the player on the screen himself, from a zone's menu: the event takes its place,
// and what stands over it goes too.
template <class TEvent, class TFill>
void ShowOnScreen(TEvent& AEvent, bool AIsAutoPlay, TFill AFill, const std::string& AVoice) {
  if (!Form_Diplomacy || !AEvent.EventCreator() || !AEvent.OtherFraction()) return;
  while (fMain && fMain->DialogOpened(Form_Diplomacy)) fMain->CloseDialog(nullptr);
  Form_Diplomacy->InicializationStatic();
  (Form_Diplomacy->*AFill)(AEvent);
  Form_Diplomacy->ShowEventModal(AIsAutoPlay ? AVoice : std::string());
}

// The ideology the event kept, else its creator's present one.
template <class TEvent>
const TIdeologyInfo* IdeologyOf(const TEvent& AEvent) {
  return AEvent.Ideology() ? AEvent.Ideology() : AEvent.EventCreator()->Ideology();
}

}  // namespace diplomacyshown

void TDiplomacyOffer::TryShow() {
  diplomacyshown::RecordArrivalIfAnswerable(*this);
  ShowInfo(false);
}

void TDiplomacyOffer::AutoPlay() { diplomacyshown::AutoPlayToAddressee(*this); }

void TDiplomacyOffer::ShowInfo(bool AIsAutoPlay) {
  using namespace diplomacyshown;
  if (!FEventCreator || !FOtherFraction) return;
  ShowOnScreen(*this, AIsAutoPlay, &TForm_Diplomacy::InicializationDynamicDoOffer,
               FEventCreator->Info().DiplomaticVoice(IdeologyOf(*this), FTypeDiplomacyOffer));
}

void TDiplomacyDowngrade::AutoPlay() {
  if (!diplomacyshown::AddresseesTurn(FOtherFraction)) return;
  diplomacyshown::RecordArrival(*this);
  ShowInfo(true);
}

void TDiplomacyDowngrade::ShowInfo(bool AIsAutoPlay) {
  using namespace diplomacyshown;
  if (!FEventCreator || !FOtherFraction) return;
  const TDiplomaticAction action =
      FDiplomacyLevel == TDiplomacyStatus::dsWar ? TDiplomaticAction::daWar : TDiplomaticAction::daBreakAlliance;
  ShowOnScreen(*this, AIsAutoPlay, &TForm_Diplomacy::InicializationDynamicDoDiplomacyDowngrade,
               FEventCreator->Info().DiplomaticVoice(IdeologyOf(*this), action));
}

void TDiplomacyReply::ShowInfo(bool AIsAutoPlay) {
  using namespace diplomacyshown;
  if (!FEventCreator || !FOtherFraction) return;
  const TDiplomaticRequest request =
      FOffer == TDiplomacyStatus::dsNeutral ? TDiplomaticRequest::drNeutral : TDiplomaticRequest::drAlliance;
  ShowOnScreen(*this, AIsAutoPlay, &TForm_Diplomacy::InicializationDynamicDoReply,
               FEventCreator->Info().DiplomaticRequestAnswersVoice(IdeologyOf(*this), request, FIsApply));
}

void TDiplomacyRequestMoney::TryShow() {
  diplomacyshown::RecordArrivalIfAnswerable(*this);
  ShowInfo(false);
}

void TDiplomacyRequestMoney::AutoPlay() { diplomacyshown::AutoPlayToAddressee(*this); }

void TDiplomacyRequestMoney::ShowInfo(bool AIsAutoPlay) {
  using namespace diplomacyshown;
  if (!FEventCreator || !FOtherFraction) return;
  ShowOnScreen(*this, AIsAutoPlay, &TForm_Diplomacy::InicializationDynamicDoRequestMoney,
               FEventCreator->Info().DiplomaticVoice(IdeologyOf(*this), TDiplomaticAction::daMoney));
}

void TDiplomacyReplyMoney::ShowInfo(bool AIsAutoPlay) {
  using namespace diplomacyshown;
  if (!FEventCreator || !FOtherFraction) return;
  ShowOnScreen(*this, AIsAutoPlay, &TForm_Diplomacy::InicializationDynamicDoReplyMoney,
               FEventCreator->Info().DiplomaticRequestAnswersVoice(IdeologyOf(*this), TDiplomaticRequest::drMoney,
                                                                   FIsApply));
}

void DiplomacyInitialize() {
  TEventFactory& factory = GetEventFactory();
  factory.OverrideEvent<TDiplomacyOfferBase, TDiplomacyOffer>();
  factory.OverrideEvent<TDiplomacyDowngradeBase, TDiplomacyDowngrade>();
  factory.OverrideEvent<TDiplomacyReplyBase, TDiplomacyReply>();
  factory.OverrideEvent<TDiplomacyRequestMoneyBase, TDiplomacyRequestMoney>();
  factory.OverrideEvent<TDiplomacyReplyMoneyBase, TDiplomacyReplyMoney>();
}
