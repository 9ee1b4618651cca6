/*
 * Carries out dealings between two fractions: lowering a status, sending money, offering
 * neutrality or alliance, asking for money, and the answers to offers and requests. CheckResources
 * returns the reasons against an event, and DoProcess applies it to the fractions. An offer or
 * request changes nothing but the maker's command points; its effect comes with a separate answer
 * event, made by SetReply for a player or through ProcessAI for a computer fraction. Answers find
 * their counterpart by searching the game history, and AfterAppend links the two, after which the
 * offer no longer counts as open. Status snapshots are stored in the events for the screens.
 */
#include "UnitsGameLogic/DiplomacyEvents.h"

#include <memory>

#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/AttackZone.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/Checked.h"
#include "core/GameStream.h"
#include "core/SysUtils.h"

namespace {

using C = TGameDataConverter;
using R = TFractionResources;
using enum TDiplomacyStatus;

// The lowest byte is red, then green, then blue: 0x0000FF is pure red, and 0x00FFFF is red plus
// green, which gives yellow.
constexpr TColor kGreen = 0x008000, kRed = 0x0000FF, kGrey = 0x808080, kYellow = 0x00FFFF;

// Relies on the order of the enumeration: dsAlwaysWar and every value after it count as fixed. A
// new changeable status must therefore stand before dsAlwaysWar.
bool IsAlways(TDiplomacyStatus AStatus) { return Ord(AStatus) >= Ord(dsAlwaysWar); }

// Only alliance and neutrality have a status below them.
bool CanLower(TDiplomacyStatus AStatus) { return AStatus == dsAlly || AStatus == dsNeutral; }

bool IsOfferType(TDiplomacyStatus AStatus) { return AStatus == dsNeutral || AStatus == dsAlly; }

// Tests the sum without raising, so that a check can answer with a text. For example, 2147483000 +
// 1000 exceeds 2147483647 and does not fit.
bool SumFits(std::int32_t A, std::int32_t B) {
  std::int32_t sum;
  return !__builtin_add_overflow(A, B, &sum);
}

// Checks and DoProcess both read the price here, so what is tested is also what is charged.
std::int32_t ActionCost() { return Constants().DiplomacyActionCost(); }

// "[Actions].NoFraction" without an acting fraction, "[Actions].NoOtherFraction" without
// another one to act on; empty otherwise.
std::string PairRefusal(const TFractionData* ACreator, const TFractionData* AOther) {
  // Callers dereference both fractions right after an empty answer, so this has to be the first
  // test in each CheckResources that uses it.
  if (std::string refusal = CreatorRefusal(ACreator); !refusal.empty()) return refusal;
  if (!AOther || AOther == ACreator) return GameText("[Actions].NoOtherFraction");
  return {};
}

// The snapshots and the ideology an offer or an answer keeps for the screens.
void ProcessSnapshots(TGameStream& AStream, bool IsRead, TDiplomacyStatuses& AOffer, TDiplomacyStatuses& AOther,
                      const TIdeologyInfo*& AIdeology) {
  // Reading and writing share this one sequence, so a change of order or name affects saved and
  // transmitted events alike.
  C::ProcessArray(AStream, "Offer", AOffer, IsRead);
  C::ProcessArray(AStream, "Other", AOther, IsRead);
  C::ProcessValue(AStream, "Ideology", AIdeology, IsRead);
}

// The statuses at the addressee's, after the snapshots.
void ProcessArrivalSnapshots(TGameStream& AStream, bool IsRead, TDiplomacyStatuses& AOffer,
                             TDiplomacyStatuses& AOther) {
  C::ProcessArray(AStream, "Offer2", AOffer, IsRead);
  C::ProcessArray(AStream, "Other2", AOther, IsRead);
}

void ReadOfferType(TGameStream& AStream, std::string_view AName, TDiplomacyStatus& AValue, bool IsRead) {
  C::ProcessValue(AStream, AName, AValue, IsRead);
  // A value read from a stream may be another status, such as war, which an accepted offer would
  // then set. Only reading is tested; CheckResources judges offers made in the running game.
  if (IsRead && !IsOfferType(AValue)) throw ERangeError();
}

// The first open offer of class TOffer in AHistory from the first event of the day before
// ADay up to AEnd (not included) that AMatches. The day is absolute and the search runs over
// the history's own indexes, so a game loaded days later finds the same offer as the game that
// made it. Runs under or without the history's lock, never taking the lobby's.
template <class TOffer, class TMatch>
TOffer* FindOpen(TGameHistoryLog& AHistory, std::int32_t ADay, std::int32_t AEnd, TMatch AMatches) {
  std::int32_t first = 0;
  try {
    // An answer dated day 12 searches from the first event of day 11, so offers made on day 10 or
    // earlier can no longer be answered.
    first = AHistory.GetFirstEventOfDay(ADay - 1);
  } catch (const EArgumentOutOfRangeException&) {
    return nullptr;  // an answer dated past the history's last day answers nothing
  }
  // The search runs from old to new, so of two equal open offers the older one is found first. The
  // type is tested before Reply and the match, which need a real TOffer.
  for (std::int32_t i = first; i < AEnd; ++i)
    if (auto* offer = dynamic_cast<TOffer*>(AHistory.GetEvent(i)); offer && !offer->Reply() && AMatches(*offer))
      return offer;
  return nullptr;
}

TGameHistoryLog& History() {
  TGameHistoryLog* history = TGameEngine::Events();
  TV_ASSERT(history, "No game history");
  return *history;
}

// Checks AReply under the running lobby's read lock and, when it passes, applies it and waits;
// the history then links it to what it answers.
std::string SendReply(std::unique_ptr<TBaseEvent> AReply) {
  std::string refusal;
  {
    // The lock covers the check alone and is released before the event is queued, so the wait for
    // its processing does not hold it.
    TRunningLobbyReadLock lock;
    refusal = AReply->CheckResources();
  }
  if (refusal.empty()) RunningLobby().AddAndProcessEvent(std::move(AReply), true);
  return refusal;
}

}  // namespace

// --- lowering the status -----------------------------------------------------------------

TColor TDiplomacyDowngradeBase::GetColor() const { return IsEventCreator() ? kGreen : kRed; }

void TDiplomacyDowngradeBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TDiplomacyBase::ProcessProcessedData(AStream, IsRead);
  C::ProcessValue(AStream, "DiplomacyLevel", FDiplomacyLevel, IsRead);
  ProcessSnapshots(AStream, IsRead, FOfferStatuses, FOtherStatuses, FIdeology);
  ProcessArrivalSnapshots(AStream, IsRead, FOfferStatuses2, FOtherStatuses2);
}

// Fixes the new level from the status of the moment, one step down in the enumeration's order. A
// status that cannot be lowered is kept as it is, and CheckResources refuses it.
void TDiplomacyDowngradeBase::PostProcess() {
  if (!FEventCreator || !FOtherFraction) return;
  const TDiplomacyStatus status = FEventCreator->GetDiplomaticStatus(*FOtherFraction);
  FDiplomacyLevel = CanLower(status) ? static_cast<TDiplomacyStatus>(Ord(status) - 1) : status;
}

std::string TDiplomacyDowngradeBase::CheckResources() {
  if (std::string refusal = PairRefusal(FEventCreator, FOtherFraction); !refusal.empty()) return refusal;
  std::string result;
  const TDiplomacyStatus status = FEventCreator->GetDiplomaticStatus(*FOtherFraction);
  // A fixed status and one that is already lowest get different texts, and one of them at most. A
  // lack of command points is added to either, so the player sees both obstacles at once.
  if (IsAlways(status))
    AddRefusal(result, GameText("[Actions].StatusFixed"));
  else if (!CanLower(status))
    AddRefusal(result, GameText("[Actions].CannotLower"));
  if (FEventCreator->GetResources(R::frCommands) < ActionCost()) AddShortage(result, kCommands);
  return result;
}

void TDiplomacyDowngradeBase::DoProcess() {
  TFractionData& fraction = *FEventCreator;
  // The status is tested again because another event may have changed it since the check. The
  // level written is the one PostProcess stored.
  if (CanLower(fraction.GetDiplomaticStatus(*FOtherFraction)))
    fraction.SetDiplomaticStatus(*FOtherFraction, FDiplomacyLevel);
  Spend(fraction, R::frCommands, ActionCost());
  // Taken after the change, so the snapshots show the new status on both sides.
  FOfferStatuses = fraction.GetAllDiplomaticStatuses();
  FIdeology = fraction.Ideology();
  FOtherStatuses = FOtherFraction->GetAllDiplomaticStatuses();
}

std::string TDiplomacyDowngradeBase::GetMessage() const {
  const bool own = IsEventCreator();
  // The maker and the other readers get different texts for the same level. A level other than war
  // or neutrality gives an empty line.
  if (FDiplomacyLevel == dsWar)
    return KeyWith(own ? "[Form_Diplomacy].LT_6" : "[Window_Dialog].LT_3", {FractionName(FOtherFraction)});
  if (FDiplomacyLevel == dsNeutral)
    return KeyWith(own ? "[Form_Diplomacy].LT_1" : "[Window_Dialog].LT_4", {FractionName(FOtherFraction)});
  return {};
}

// --- sending money -----------------------------------------------------------------------

std::int32_t TMoveMoneyBase::GetDetailLevel() const {
  // The sender reads his own transfer as the receiver does, at the level of an offer he makes.
  if (IsEventCreator()) return 3;
  // The sender has already returned above, so this separates the receiver, who gets the more
  // prominent level 1, from bystanders.
  return IsOtherPlayer() ? 1 : 3;
}

void TMoveMoneyBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TTwoPlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Money", FMoney, IsRead);
}

std::string TMoveMoneyBase::CheckResources() {
  if (std::string refusal = PairRefusal(FEventCreator, FOtherFraction); !refusal.empty()) return refusal;
  // A sum of 0 or less would move nothing or take from the receiver.
  if (FMoney <= 0) return GameText("[Actions].NoAmount");
  std::string result;
  // From here on the reasons are collected, so a sender short of both money and command points is
  // told of both. The last test asks whether the receiver's total can still be stored.
  if (FEventCreator->GetResources(R::frMoney) < FMoney) AddShortage(result, kMoney);
  if (FEventCreator->GetResources(R::frCommands) < ActionCost()) AddShortage(result, kCommands);
  if (!SumFits(FOtherFraction->GetResources(R::frMoney), FMoney)) AddRefusal(result, TooBigSum());
  return result;
}

void TMoveMoneyBase::DoProcess() {
  TFractionData& sender = *FEventCreator;
  // Checked arithmetic raises on overflow instead of wrapping round. The sender pays the sum and
  // the command points before the receiver is credited.
  sender.SetResources(R::frMoney, CheckedSub(sender.GetResources(R::frMoney), FMoney));
  Spend(sender, R::frCommands, ActionCost());
  FOtherFraction->SetResources(R::frMoney, CheckedAdd(FOtherFraction->GetResources(R::frMoney), FMoney));
}

std::string TMoveMoneyBase::GetMessage() const {
  return KeyWith("[Window_DiplomacyMoney].LT_1", {FractionName(FOtherFraction)});
}

// --- offers of neutrality and alliance -----------------------------------------------------

std::string TDiplomacyOfferBase::SetReply(bool AIsApply) {
  auto reply = GetEventFactory().CreateEvent<TDiplomacyReplyBase>();
  reply->SetEventCreator(FOtherFraction);
  reply->SetOtherFraction(FEventCreator);
  reply->SetIsApply(AIsApply);
  reply->SetOffer(FTypeDiplomacyOffer);
  return SendReply(std::move(reply));
}

// The maker gets 3, the addressee 2 and anybody else 4, so bystanders need the most detailed log
// to see the offer.
std::int32_t TDiplomacyOfferBase::GetDetailLevel() const {
  if (IsEventCreator()) return 3;
  return IsOtherPlayer() ? 2 : 4;
}

void TDiplomacyOfferBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  T2PFloatEvent::ProcessProcessedData(AStream, IsRead);
  ProcessSnapshots(AStream, IsRead, FOfferStatuses, FOtherStatuses, FIdeology);
  ProcessArrivalSnapshots(AStream, IsRead, FOfferStatuses2, FOtherStatuses2);
}

void TDiplomacyOfferBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  T2PFloatEvent::ProcessConvertation(AStream, IsRead);
  ReadOfferType(AStream, "OfferType", FTypeDiplomacyOffer, IsRead);
}

// Keeps the statuses and ideology from the time of the offer, so the screens can show them even if
// they change before the answer.
void TDiplomacyOfferBase::PostProcess() {
  if (!FEventCreator || !FOtherFraction) return;
  FOfferStatuses = FEventCreator->GetAllDiplomaticStatuses();
  FOtherStatuses = FOtherFraction->GetAllDiplomaticStatuses();
  FIdeology = FEventCreator->Ideology();
}

std::string TDiplomacyOfferBase::CheckResources() {
  // The pair and the offer type are settled first and alone, because the tests below need two
  // valid fractions and a meaningful offer.
  if (std::string refusal = PairRefusal(FEventCreator, FOtherFraction); !refusal.empty()) return refusal;
  if (!IsOfferType(FTypeDiplomacyOffer)) return KeyWith("[Other].Exception_11", {Ord(FTypeDiplomacyOffer)});
  std::string result;
  if (IsAlways(FEventCreator->GetDiplomaticStatus(*FOtherFraction)))
    AddRefusal(result, GameText("[Actions].StatusFixed"));
  if (FEventCreator->GetResources(R::frCommands) < ActionCost()) AddShortage(result, kCommands);
  return result;
}

void TDiplomacyOfferBase::DoProcess() { Spend(*FEventCreator, R::frCommands, ActionCost()); }

void TDiplomacyOfferBase::ProcessAI(TFractionKnownData* AAIFraction) {
  // Goes on only for the computer fraction the offer is addressed to; for any other one the call
  // does nothing.
  if (!AAIFraction || !AAIFraction->AI() || AAIFraction->Fraction() != FOtherFraction || !FEventCreator) return;
  const TAIDiplomacy& profile = AAIFraction->AI()->Diplomacy();
  bool accept = false;
  {
    // The block ends the lock before SetReply, which takes the read lock itself and then waits for
    // the answer to be processed.
    TRunningLobbyReadLock lock;
    const bool border = CheckLinkZonaForDiplomacyFraction(*FEventCreator, *FOtherFraction);
    float modifier = 0;
    if (FTypeDiplomacyOffer == dsNeutral)
      modifier = border ? profile.ModificatorWithBorderForNeutral : profile.ModificatorWithoutBorderForNeutral;
    else if (FTypeDiplomacyOffer == dsAlly)
      modifier = border ? profile.ModificatorWithBorderForAlliance : profile.ModificatorWithoutBorderForAlliance;
    else
      throw EGameDataException(GameText("[Other].Exception_12"));
    const long double offering = FEventCreator->GetAllUnitsCount();
    // Accepts when the offering side has at least the addressee's units times the modifier. With
    // 100 units of its own and a modifier of 1.5 it wants 150 on the other side, and with 0.5 it
    // is content with 50. The modifier depends on the kind of offer and on a common border.
    accept = offering >= static_cast<long double>(FOtherFraction->GetAllUnitsCount()) * modifier;
  }
  // If acceptance is refused, for instance because the status is fixed, a rejection is sent
  // instead. A rejection does not have to pass that test, so the offer need not stay open.
  if (!SetReply(accept).empty()) SetReply(false);
}

std::string TDiplomacyOfferBase::GetMessage() const {
  if (!IsOfferType(FTypeDiplomacyOffer)) return KeyWith("[Other].Exception_11", {Ord(FTypeDiplomacyOffer)});
  // Each reader reads the row from his side: its maker, its addressee, anybody else.
  const bool truce = FTypeDiplomacyOffer == dsNeutral;
  if (IsEventCreator())
    return KeyWith(truce ? "[Form_Diplomacy].LT_7" : "[Form_Diplomacy].LT_8", {FractionName(FOtherFraction)});
  if (IsOtherPlayer())
    return GameText(truce ? "[Form_Diplomacy].OfferedYouTruce" : "[Form_Diplomacy].OfferedYouAlliance");
  return KeyWith(truce ? "[Form_Diplomacy].OfferedTruce" : "[Form_Diplomacy].OfferedAlliance",
                 {FractionName(FOtherFraction)});
}

// --- answers to offers -------------------------------------------------------------------

TDiplomacyOfferBase* TDiplomacyReplyBase::FindOffer(TGameHistoryLog& AHistory, std::int32_t AEnd) const {
  return FindOpen<TDiplomacyOfferBase>(AHistory, FEventStep, AEnd, [this](const TDiplomacyOfferBase& AOffer) {
    return AOffer.EventCreator() == FOtherFraction && AOffer.OtherFraction() == FEventCreator &&
           AOffer.TypeDiplomacyOffer() == FOffer;
  });
}

TColor TDiplomacyReplyBase::GetColor() const {
  if (IsEventCreator()) return kYellow;
  return FIsApply ? kGreen : kRed;
}

void TDiplomacyReplyBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TDiplomacyBase::ProcessProcessedData(AStream, IsRead);
  ProcessSnapshots(AStream, IsRead, FSenderStatuses, FOtherStatuses, FIdeology);
}

void TDiplomacyReplyBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TDiplomacyBase::ProcessConvertation(AStream, IsRead);
  ReadOfferType(AStream, "Offer", FOffer, IsRead);
  C::ProcessValue(AStream, "IsApply", FIsApply, IsRead);
}

// Statuses are not stored here, since acceptance changes them; DoProcess takes them afterwards.
void TDiplomacyReplyBase::PostProcess() { FIdeology = FEventCreator ? FEventCreator->Ideology() : nullptr; }

std::string TDiplomacyReplyBase::CheckResources() {
  if (std::string refusal = PairRefusal(FEventCreator, FOtherFraction); !refusal.empty()) return refusal;
  if (!IsOfferType(FOffer)) return KeyWith("[Other].Exception_11", {Ord(FOffer)});
  TGameHistoryLog& history = History();
  // The offer must still be open, so a second answer is refused once the first has been linked to
  // it.
  if (!FindOffer(history, history.GetCount())) return GameText("[Actions].NoOpenOffer");
  // A fixed status blocks acceptance only. A rejection changes no status and can still close the
  // offer.
  if (FIsApply && IsAlways(FEventCreator->GetDiplomaticStatus(*FOtherFraction)))
    return GameText("[Actions].StatusFixed");
  return {};
}

void TDiplomacyReplyBase::DoProcess() {
  TGameHistoryLog& history = History();
  // A second answer queued before the first was applied finds the offer answered.
  if (FIsApply && FindOffer(history, history.GetCount()) &&
      !IsAlways(FEventCreator->GetDiplomaticStatus(*FOtherFraction)))
    FEventCreator->SetDiplomaticStatus(*FOtherFraction, FOffer);
  // Taken whether or not the status changed, so an accepted answer shows the new status and a
  // rejected one the existing one.
  FOtherStatuses = FOtherFraction->GetAllDiplomaticStatuses();
  FSenderStatuses = FEventCreator->GetAllDiplomaticStatuses();
}

bool TDiplomacyReplyBase::NeedAddToLog() const {
  // An accepted offer without fog follows the rule of TDiplomacyBase. Rejections, and all answers
  // under fog, follow the rule of TTwoPlayerEvent.
  if (FIsApply && !Constants().FogOfWar()) return TDiplomacyBase::NeedAddToLog();
  return TTwoPlayerEvent::NeedAddToLog();
}

void TDiplomacyReplyBase::AfterAppend(TGameHistoryLog& AHistory, std::int32_t AIndex) {
  // The search stops before this answer's own index. Once FReply is set, FindOpen passes over the
  // offer, which is what limits it to one answer.
  if (TDiplomacyOfferBase* offer = FindOffer(AHistory, AIndex)) offer->FReply = this;
}

std::string TDiplomacyReplyBase::GetMessage() const {
  std::string_view key;
  // The two sides share one set of texts that depends on the kind of offer. For third parties the
  // text tells only whether it was accepted.
  if (IsEventCreator() || IsOtherPlayer()) {
    if (FOffer == dsNeutral)
      key = FIsApply ? "[Window_Dialog].LT_5" : "[Window_Dialog].LT_6";
    else
      key = FIsApply ? "[Window_Dialog].LT_7" : "[Window_Dialog].LT_8";
  } else {
    key = FIsApply ? "[Window_Dialog].LT_2" : "[Window_Dialog].LT_1";
  }
  return KeyWith(key, {FractionName(FOtherFraction)});
}

// --- money requests ----------------------------------------------------------------------

std::string TDiplomacyRequestMoneyBase::SetReply(bool AIsApply) {
  auto reply = GetEventFactory().CreateEvent<TDiplomacyReplyMoneyBase>();
  reply->SetEventCreator(FOtherFraction);
  reply->SetOtherFraction(FEventCreator);
  reply->SetMoney(FMoney);
  reply->SetIsApply(AIsApply);
  return SendReply(std::move(reply));
}

TColor TDiplomacyRequestMoneyBase::GetColor() const { return IsEventCreator() ? 0xFFFFFF : kGrey; }

// The asking fraction reads its own request as the asked one does.
std::int32_t TDiplomacyRequestMoneyBase::GetDetailLevel() const { return 3; }

void TDiplomacyRequestMoneyBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  T2PFloatEvent::ProcessProcessedData(AStream, IsRead);
  ProcessSnapshots(AStream, IsRead, FOfferStatuses, FOtherStatuses, FIdeology);
  ProcessArrivalSnapshots(AStream, IsRead, FOfferStatuses2, FOtherStatuses2);
}

void TDiplomacyRequestMoneyBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  T2PFloatEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "DiplomacyRequestMoney-Count", FMoney, IsRead);
}

// The snapshots belong to the moment of the request; the answer keeps its own.
void TDiplomacyRequestMoneyBase::PostProcess() {
  if (!FEventCreator || !FOtherFraction) return;
  FOfferStatuses = FEventCreator->GetAllDiplomaticStatuses();
  FOtherStatuses = FOtherFraction->GetAllDiplomaticStatuses();
  FIdeology = FEventCreator->Ideology();
}

std::string TDiplomacyRequestMoneyBase::CheckResources() {
  if (std::string refusal = PairRefusal(FEventCreator, FOtherFraction); !refusal.empty()) return refusal;
  // A request of 0 or less is refused, since a negative sum would turn the direction of payment
  // round. Whether the asked fraction can pay is left to the check of the answer.
  if (FMoney <= 0) return GameText("[Actions].NoAmount");
  std::string result;
  if (FEventCreator->GetResources(R::frCommands) < ActionCost()) AddShortage(result, kCommands);
  return result;
}

void TDiplomacyRequestMoneyBase::DoProcess() { Spend(*FEventCreator, R::frCommands, ActionCost()); }

void TDiplomacyRequestMoneyBase::ProcessAI(TFractionKnownData* AAIFraction) {
  if (!AAIFraction || !AAIFraction->AI() || AAIFraction->Fraction() != FOtherFraction || !FEventCreator) return;
  const TAIDiplomacy& profile = AAIFraction->AI()->Diplomacy();
  bool give = false;
  {
    TRunningLobbyReadLock lock;
    const std::int32_t own = FOtherFraction->GetResources(R::frMoney);
    // The fraction gives if its profile allows it, if more than the set balance remains and if the
    // asker is no richer. With 1000 owned and a balance of 600, a request for 300 leaves 700 and
    // may be granted; one for 400 leaves exactly 600 and is declined. An asker who holds 1200 is
    // declined as well.
    give = profile.MoneyCanGive && CheckedSub(own, FMoney) > profile.MoneyBalanceForGive &&
           FEventCreator->GetResources(R::frMoney) <= own;
  }
  // Falls back to a rejection when the payment is refused, for example because the asker's total
  // would not fit. A rejection skips the tests on money.
  if (!SetReply(give).empty()) SetReply(false);
}

std::string TDiplomacyRequestMoneyBase::GetMessage() const {
  return KeyWith("[Window_DiplomacyMoney].LT_2", {FractionName(FOtherFraction)});
}

// --- answers to money requests -------------------------------------------------------------

TDiplomacyRequestMoneyBase* TDiplomacyReplyMoneyBase::FindRequest(TGameHistoryLog& AHistory,
                                                                  std::int32_t AEnd) const {
  return FindOpen<TDiplomacyRequestMoneyBase>(
      AHistory, FEventStep, AEnd, [this](const TDiplomacyRequestMoneyBase& ARequest) {
        return ARequest.EventCreator() == FOtherFraction && ARequest.OtherFraction() == FEventCreator &&
               ARequest.Money() == FMoney;
      });
}

TColor TDiplomacyReplyMoneyBase::GetColor() const {
  if (IsEventCreator()) return kGrey;
  return FIsApply ? kGreen : kRed;
}

std::int32_t TDiplomacyReplyMoneyBase::GetDetailLevel() const {
  return IsEventCreator() || IsOtherPlayer() ? 3 : 4;
}

void TDiplomacyReplyMoneyBase::ProcessProcessedData(TGameStream& AStream, bool IsRead) {
  TDiplomacyBase::ProcessProcessedData(AStream, IsRead);
  ProcessSnapshots(AStream, IsRead, FSenderStatuses, FOtherStatuses, FIdeology);
}

void TDiplomacyReplyMoneyBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TDiplomacyBase::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Money", FMoney, IsRead);
  C::ProcessValue(AStream, "IsApply", FIsApply, IsRead);
}

// Unlike an answer to an offer, this one changes no status, so the snapshots can be taken before
// it is applied.
void TDiplomacyReplyMoneyBase::PostProcess() {
  if (!FEventCreator || !FOtherFraction) return;
  FOtherStatuses = FOtherFraction->GetAllDiplomaticStatuses();
  FSenderStatuses = FEventCreator->GetAllDiplomaticStatuses();
  FIdeology = FEventCreator->Ideology();
}

std::string TDiplomacyReplyMoneyBase::CheckResources() {
  if (std::string refusal = PairRefusal(FEventCreator, FOtherFraction); !refusal.empty()) return refusal;
  if (FMoney <= 0) return GameText("[Actions].NoAmount");
  TGameHistoryLog& history = History();
  if (!FindRequest(history, history.GetCount())) return GameText("[Actions].NoOpenOffer");
  std::string result;
  // Funds matter only for a payment, so a fraction without money can still decline. Both problems
  // are reported together when they occur together.
  if (FIsApply) {
    if (FEventCreator->GetResources(R::frMoney) < FMoney) AddShortage(result, kMoney);
    if (!SumFits(FOtherFraction->GetResources(R::frMoney), FMoney)) AddRefusal(result, TooBigSum());
  }
  return result;
}

void TDiplomacyReplyMoneyBase::DoProcess() {
  TGameHistoryLog& history = History();
  TFractionData& giver = *FEventCreator;
  // Both amounts are read once and used for the tests as well as for the new totals, so what was
  // tested is what is written.
  const std::int32_t money = giver.GetResources(R::frMoney);
  const std::int32_t asking = FOtherFraction->GetResources(R::frMoney);
  // What the check saw may have changed before the answer was applied: an answered request,
  // money spent meanwhile or a sum that no longer fits moves nothing.
  if (!FIsApply || !FindRequest(history, history.GetCount()) || FMoney <= 0 || money < FMoney ||
      !SumFits(asking, FMoney))
    return;
  // After the tests above neither calculation can overflow. The answer itself costs no command
  // points, unlike the request.
  giver.SetResources(R::frMoney, CheckedSub(money, FMoney));
  FOtherFraction->SetResources(R::frMoney, CheckedAdd(asking, FMoney));
}

// Names TTwoPlayerEvent directly and so passes over TDiplomacyBase: a payment between two
// fractions follows the two-player rule even without fog, where an accepted offer does not.
bool TDiplomacyReplyMoneyBase::NeedAddToLog() const { return TTwoPlayerEvent::NeedAddToLog(); }

void TDiplomacyReplyMoneyBase::AfterAppend(TGameHistoryLog& AHistory, std::int32_t AIndex) {
  // Closes the request for later answers. A rejection closes it just as a payment does, since
  // FIsApply plays no part in the link.
  if (TDiplomacyRequestMoneyBase* request = FindRequest(AHistory, AIndex)) request->FReply = this;
}

std::string TDiplomacyReplyMoneyBase::GetMessage() const {
  return KeyWith(FIsApply ? "[Window_DiplomacyMoney].LT_4" : "[Window_DiplomacyMoney].LT_3",
                 {FractionName(FOtherFraction)});
}

// --- the module --------------------------------------------------------------------------

void TwoUserActionEventsInitialize() {
  // SetReply creates its answers through this same factory, so the registration has to come before
  // the first offer or request is answered. The attack event is registered here too, although its
  // code is separate.
  TEventFactory& factory = GetEventFactory();
  factory.RegisterBase<TMoveMoneyBase>();
  factory.RegisterBase<TDiplomacyDowngradeBase>();
  factory.RegisterBase<TDiplomacyRequestMoneyBase>();
  factory.RegisterBase<TDiplomacyReplyMoneyBase>();
  factory.RegisterBase<TDiplomacyReplyBase>();
  factory.RegisterBase<TDiplomacyOfferBase>();
  factory.RegisterBase<TAtackZoneBase>();
}
