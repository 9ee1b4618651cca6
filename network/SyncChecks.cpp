/*
 * Settles which machine of a network game is out of step. On the host, failed checks and client
 * reports open records keyed by event identifier, answers fill their slots, and ProcessCheatErrors
 * closes a complete record, publishes its verdict and moves on to another one still open.
 * FLastErrorEventID points at the record being settled and changes together with the map under
 * FLock. On the client, a failed check fixes the first bad event, the host's questions wait in a
 * list, and CheckErrors answers those its own progress allows. Both sides copy what they need
 * under the lock and send after releasing it.
 */
#include "network/SyncChecks.h"

#include <algorithm>

#include "core/Format.h"

TSyncStatus::TSyncStatus(std::int64_t AEventID, std::int32_t APlayerIndex, bool AHasError) {
  DoSync(AEventID, APlayerIndex, AHasError);
}

// A later answer of the same slot overwrites the earlier one, so a caller that must keep the first
// asks HasAnswered before.
void TSyncStatus::DoSync(std::int64_t AEventID, std::int32_t APlayerIndex, bool AHasError) {
  if (APlayerIndex < 0 || APlayerIndex >= SyncSlots) return;
  PlayerWasSynced[APlayerIndex] = true;
  PlayerHasCheatError[APlayerIndex] = AHasError;
  PlayerRealEventId[APlayerIndex] = AEventID;
}

TSyncResult TSyncStatus::CheckSync(const std::function<bool(std::int32_t)>& AAwaits) {
  TSyncResult result;
  for (std::int32_t i = 0; i < SyncSlots; ++i) {
    if (PlayerWasSynced[i]) {
      ++result.activePlayerCount;
      if (PlayerHasCheatError[i]) {
        ++result.playersWithErrorCount;
        // This keeps the last slot of its group, so it singles a player out only when the group's
        // count is 1, which SyncVerdict checks first.
        result.userWithError = i;
      } else {
        ++result.playersWithoutErrorCount;
        result.userWithoutError = i;
      }
    } else if (AAwaits(i)) {
      // The counts are partial here; ProcessCheatErrors discards them because IsSynced is still
      // false.
      return result;
    }
  }
  FIsSynced = true;
  return result;
}

// The odd one out is named, whichever way it differs. With slots 0, 1 and 2 answering, an error in
// slot 2 alone gives {2, true}; errors in 1 and 2 leave slot 0 as the only one without and give
// {0, true}; four players split two and two name nobody. Two machines have no majority, so that
// case comes first.
TLobbyCheatErrorProcessResult SyncVerdict(std::int32_t APlayersCount, const TSyncResult& AResult) {
  if (APlayersCount == 2 || AResult.activePlayerCount == 2) return {E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS, false};
  if (AResult.playersWithErrorCount == 1) return {AResult.userWithError, true};
  if (AResult.playersWithoutErrorCount == 1) return {AResult.userWithoutError, true};
  return {E_CHEAT_ERROR_MORE_THAN_ONE_CHEATERS, false};
}

// --- the host ------------------------------------------------------------------------------

void TSyncArbiter::RegisterHostError(std::int64_t AEventID) {
  const std::int32_t host = FHost.SyncHostIndex();
  std::lock_guard lock(FLock);
  if (FLastErrorEventID == 0) FLastErrorEventID = AEventID;
  const auto found = FSyncData.find(AEventID);
  if (found != FSyncData.end()) {
    FHost.SyncLog("Дублирование id события с ошибкой");
    // A client's report may have opened this record with the host marked as free of errors; the
    // host's own failure replaces that answer.
    found->second.DoSync(AEventID, host, true);
    return;
  }
  // A client's events may fail the host's checks one after another: the records are capped.
  if (FSyncData.size() >= MaxOpenDisputes) {
    FHost.SyncLog(Format("Too many disputes open: event %d not recorded", AEventID));
    return;
  }
  FSyncData.emplace(AEventID, TSyncStatus(AEventID, host, true));
}

bool TSyncArbiter::ClientReport(std::int32_t AIndex, std::int64_t AEventID) {
  if (AIndex < 0 || AIndex >= SyncSlots || AEventID <= 0 || AEventID > FHost.SyncEventCounter()) return false;
  const std::int32_t host = FHost.SyncHostIndex();
  bool ask = false;
  std::int64_t current = 0;
  {
    std::lock_guard lock(FLock);
    auto found = FSyncData.find(AEventID);
    if (found == FSyncData.end()) {
      if (FSyncData.size() >= MaxOpenDisputes) return false;
      // Without a record there is no finding of the host on file, so its slot starts as answered
      // without an error.
      found = FSyncData.emplace(AEventID, TSyncStatus(AEventID, host, false)).first;
      // A dispute still open stays the current one. With 40 open, a report about 45 is stored, but
      // the question sent below is about 40; 45 gets its turn once ProcessCheatErrors picks it.
      if (!FSyncData.contains(FLastErrorEventID)) FLastErrorEventID = AEventID;
      ask = true;
    } else if (found->second.HasAnswered(AIndex)) {
      return false;
    }
    found->second.DoSync(AEventID, AIndex, true);
    current = FLastErrorEventID;
  }
  if (ask) RequestErrorCheck(AIndex, current);
  FHost.SyncLog(Format("Client %d cheat register %d/%d", AIndex, current, AEventID));
  return true;
}

bool TSyncArbiter::ClientAnswer(std::int32_t AIndex, const TLobbyUseOfCheatsIsRegistered& AAnswer) {
  if (AIndex < 0 || AIndex >= SyncSlots) return false;
  std::int64_t current;
  bool taken = false;
  {
    std::lock_guard lock(FLock);
    current = FLastErrorEventID;
    const auto found = FSyncData.find(AAnswer.SyncID);
    // The first answer of a slot counts; an answer to a record already settled finds nothing and
    // is dropped.
    if (found != FSyncData.end() && !found->second.HasAnswered(AIndex)) {
      found->second.DoSync(AAnswer.ErrorEventID, AIndex, AAnswer.HasError);
      taken = true;
    }
  }
  FHost.SyncLog(Format("Client %d cheat %d/%d to %d", AIndex, current, AAnswer.SyncID, AAnswer.HasError ? 1 : 0));
  return taken;
}

std::int64_t TSyncArbiter::HostAnsweredCurrent() {
  const std::int32_t host = FHost.SyncHostIndex();
  std::lock_guard lock(FLock);
  const auto found = FSyncData.find(FLastErrorEventID);
  return found != FSyncData.end() && found->second.HasAnswered(host) ? FLastErrorEventID : 0;
}

void TSyncArbiter::AfterHostEvent(std::int64_t ANoted) {
  if (ANoted != 0) ProcessCheatErrors(ANoted);
}

void TSyncArbiter::AfterNetworkEvent(std::int64_t ANoted) {
  if (ANoted != 0) {
    ProcessCheatErrors(ANoted);
    return;
  }
  std::int64_t current;
  {
    std::lock_guard lock(FLock);
    if (!FSyncData.contains(FLastErrorEventID)) return;
    current = FLastErrorEventID;
  }
  FHost.SyncLog(Format("Found cheat %d/%d", current, FHost.SyncEventCounter()));
  // No slot has index -1, so nobody with a connection is skipped.
  RequestErrorCheck(-1, current);
}

void TSyncArbiter::ProcessCheatErrors(std::int64_t AEventID) {
  const std::int32_t players = FHost.SyncPlayersCount();
  // Asked of the lobby before the records' lock is taken: that lock is a leaf.
  std::array<bool, SyncSlots> awaits{};
  for (std::int32_t i = 0; i < SyncSlots; ++i) awaits[i] = FHost.SyncAwaitsAnswer(i);
  TSyncResult result;
  std::int64_t next = 0;
  std::array<bool, SyncSlots> answered{};
  {
    std::lock_guard lock(FLock);
    const auto found = FSyncData.find(AEventID);
    if (found == FSyncData.end()) return;
    result = found->second.CheckSync([&awaits](std::int32_t AIndex) { return awaits[AIndex]; });
    if (!found->second.IsSynced()) return;
    // Taken out at once: the event thread and the network thread may settle the same record,
    // and only the one that took it publishes its verdict.
    FSyncData.erase(found);
    // The map is ordered, so the highest open identifier becomes current: with 40, 45 and 52 open,
    // settling 40 moves on to 52.
    FLastErrorEventID = FSyncData.empty() ? 0 : FSyncData.rbegin()->first;
    next = FLastErrorEventID;
    if (next != 0) answered = FSyncData.at(next).PlayerWasSynced;
  }
  const TLobbyCheatErrorProcessResult verdict = SyncVerdict(players, result);
  FHost.SyncLog(Format("Final cheat %d/%d", AEventID, FHost.SyncEventCounter()));
  FHost.SyncPublishVerdict(verdict);
  if (next == 0) return;
  // Slots that already answered the next record, such as the client that reported it, are not
  // asked again.
  for (std::int32_t i = 0; i < SyncSlots; ++i)
    if (!answered[i] && FHost.SyncHasConnection(i)) FHost.SyncSendQuestion(i, TLobbyServerRegisterError::Fill(next, next));
}

void TSyncArbiter::RequestErrorCheck(std::int32_t ASkipIndex, std::int64_t ASyncID) {
  const TLobbyServerRegisterError question = TLobbyServerRegisterError::Fill(ASyncID, FHost.SyncEventCounter());
  for (std::int32_t i = 0; i < SyncSlots; ++i)
    if (i != ASkipIndex && FHost.SyncHasConnection(i)) FHost.SyncSendQuestion(i, question);
}

std::int64_t TSyncArbiter::LastErrorEventID() {
  std::lock_guard lock(FLock);
  return FLastErrorEventID;
}

std::size_t TSyncArbiter::OpenCount() {
  std::lock_guard lock(FLock);
  return FSyncData.size();
}

// --- the client ----------------------------------------------------------------------------

void TClientSyncChecker::RegisterCheatError(std::int64_t AEventID) {
  {
    std::lock_guard lock(FLock);
    // The start value -10 cancels the threshold, so identifiers from 1 up pass at first. After a
    // first error at 40 the limit is 50: event 50 is held back, 51 is sent.
    if (AEventID <= FMinErrorEventId + ClientErrorThreshold) return;
    if (FMinErrorEventId <= 0) FMinErrorEventId = AEventID;
    NoteDispute(AEventID);
  }
  FSend(LOBBY_ClientRegisterError, TLobbyRegisterError{AEventID}.Encode());
}

void TClientSyncChecker::AddQuestion(const TLobbyServerRegisterError& AQuestion) {
  std::lock_guard lock(FLock);
  if (FServerErrorEvents.size() >= MaxPendingQuestions) return;
  FServerErrorEvents.push_back(AQuestion);
  NoteDispute(AQuestion.SyncID);
}

void TClientSyncChecker::NoteDispute(std::int64_t AId) {
  // The set holds an identifier once, so a dispute both reported and asked about allows a single
  // verdict.
  if (FDisputes.size() < MaxPendingQuestions) FDisputes.insert(AId);
}

bool TClientSyncChecker::TakeVerdict() {
  std::lock_guard lock(FLock);
  if (FDisputes.empty()) return false;
  // The verdict is not matched to a dispute; it uses up the lowest identifier, which keeps the
  // count right.
  FDisputes.erase(FDisputes.begin());
  return true;
}

void TClientSyncChecker::CheckErrors(std::int64_t ACounter) {
  std::vector<TLobbyUseOfCheatsIsRegistered> answers;
  {
    std::lock_guard lock(FLock);
    // Walking from the back keeps the indexes still to be visited valid after an erase.
    for (std::size_t i = FServerErrorEvents.size(); i-- > 0;) {
      const TLobbyServerRegisterError& question = FServerErrorEvents[i];
      const bool hasError = FMinErrorEventId > 0 && FMinErrorEventId <= question.ErrorEventID;
      // A clean answer has to wait until this machine has got as far as the event asked about.
      // With no error so far and a question about 50, a counter of 45 keeps it pending and 50
      // answers it; a first error at 40 answers it at once.
      if (!hasError && ACounter < question.ErrorEventID) continue;
      answers.push_back({question.SyncID, hasError, FMinErrorEventId});
      FServerErrorEvents.erase(FServerErrorEvents.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (const TLobbyUseOfCheatsIsRegistered& answer : answers) FSend(LOBBY_ResposeToServerRegisterError, answer.Encode());
}

std::int64_t TClientSyncChecker::MinErrorEventId() {
  std::lock_guard lock(FLock);
  return FMinErrorEventId;
}

std::size_t TClientSyncChecker::PendingCount() {
  std::lock_guard lock(FLock);
  return FServerErrorEvents.size();
}
