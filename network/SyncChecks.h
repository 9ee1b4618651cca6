#pragma once
// The settling of discrepancies between the machines of a network game. A client notes the
// first event it found out of step and tells the host (from the threshold on); the host keeps
// one record per disputed event with every player's answer, asks the others, and once every
// connected player has answered names the one out of step, or nobody.
//
// Both sides talk to their lobby through a small interface, so the rules run without
// connections. Threads: reports and answers arrive on connection threads, the settling runs
// on the event threads; each side's records are under its own lock, which is let go before
// anything is sent.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "network/LobbyMessages.h"

// A client reports a discrepancy only past this many events after its first one.
constexpr std::int64_t ClientErrorThreshold = 10;
// Open disputes the host keeps at once, its own findings included; reports beyond are dropped.
constexpr std::size_t MaxOpenDisputes = 64;
// Questions of the host a client keeps at once; more are dropped.
constexpr std::size_t MaxPendingQuestions = 256;
constexpr std::int32_t SyncSlots = 8;

// What one record's answers add up to.
struct TSyncResult {
  std::int32_t userWithError = -1;
  std::int32_t userWithoutError = -1;
  std::int32_t activePlayerCount = 0;
  std::int32_t playersWithErrorCount = 0;
  std::int32_t playersWithoutErrorCount = 0;
};

// The host's record of one disputed event: each slot's answer.
class TSyncStatus {
public:
  TSyncStatus(std::int64_t AEventID, std::int32_t APlayerIndex, bool AHasError);
  // Records the answer of slot APlayerIndex (outside 0..7 is ignored).
  void DoSync(std::int64_t AEventID, std::int32_t APlayerIndex, bool AHasError);
  // Adds the answers up; stops at the first slot that has not answered while AAwaits says it
  // must, leaving IsSynced false.
  TSyncResult CheckSync(const std::function<bool(std::int32_t)>& AAwaits);
  bool IsSynced() const { return FIsSynced; }
  bool HasAnswered(std::int32_t AIndex) const { return AIndex >= 0 && AIndex < SyncSlots && PlayerWasSynced[AIndex]; }

  std::array<bool, SyncSlots> PlayerWasSynced{};
  std::array<bool, SyncSlots> PlayerHasCheatError{};
  std::array<std::int64_t, SyncSlots> PlayerRealEventId{};

private:
  bool FIsSynced = false;
};

// The verdict of a complete record in a lobby of APlayersCount players.
TLobbyCheatErrorProcessResult SyncVerdict(std::int32_t APlayersCount, const TSyncResult& AResult);

// What the host's arbiter needs of the host lobby.
class ISyncHost {
public:
  virtual ~ISyncHost() = default;
  virtual std::int32_t SyncPlayersCount() = 0;
  // The host player's own slot.
  virtual std::int32_t SyncHostIndex() = 0;
  // The slot has a client connection.
  virtual bool SyncHasConnection(std::int32_t AIndex) = 0;
  // The slot's answer is needed: it has a connection and is not offline.
  virtual bool SyncAwaitsAnswer(std::int32_t AIndex) = 0;
  // The host's event identifier counter.
  virtual std::int64_t SyncEventCounter() = 0;
  virtual void SyncSendQuestion(std::int32_t AIndex, const TLobbyServerRegisterError& AQuestion) = 0;
  // To every client, and then raised on the host's main thread.
  virtual void SyncPublishVerdict(const TLobbyCheatErrorProcessResult& AVerdict) = 0;
  virtual void SyncLog(const std::string& AText) = 0;
};

// The host's side: the open records and the one being settled.
class TSyncArbiter {
public:
  explicit TSyncArbiter(ISyncHost& AHost) : FHost(AHost) {}

  // The host's own check of event AEventID failed; a new record beyond MaxOpenDisputes is
  // dropped (logged).
  void RegisterHostError(std::int64_t AEventID);
  // A client at AIndex found a discrepancy in AEventID. False (and nothing changes) for an
  // identifier not in 0 < id <= the host's counter, a second report of that client about it,
  // or a new record beyond MaxOpenDisputes.
  bool ClientReport(std::int32_t AIndex, std::int64_t AEventID);
  // A client's answer to a question; false when there is no such record or it answered it.
  bool ClientAnswer(std::int32_t AIndex, const TLobbyUseOfCheatsIsRegistered& AAnswer);
  // The record being settled holds the host's answer: its identifier, else 0.
  std::int64_t HostAnsweredCurrent();
  // After the host applied its own event: settles ANoted when it is not 0.
  void AfterHostEvent(std::int64_t ANoted);
  // After the host checked a received event: settles ANoted, or asks everyone about a
  // dispute this very event opened.
  void AfterNetworkEvent(std::int64_t ANoted);
  // Settles record AEventID once every awaited answer is in; its verdict goes out once, however
  // many threads settle it.
  void ProcessCheatErrors(std::int64_t AEventID);

  std::int64_t LastErrorEventID();
  std::size_t OpenCount();

private:
  // Asks every connected slot but ASkipIndex about the current dispute.
  void RequestErrorCheck(std::int32_t ASkipIndex, std::int64_t ASyncID);

  ISyncHost& FHost;
  std::mutex FLock;  // the records and FLastErrorEventID; nothing is sent while it is held
  std::map<std::int64_t, TSyncStatus> FSyncData;
  std::int64_t FLastErrorEventID = 0;
};

// The client's side: its first discrepancy and the host's pending questions.
class TClientSyncChecker {
public:
  using TSend = std::function<void(std::uint16_t AMessage, const std::vector<std::uint8_t>& APayload)>;

  explicit TClientSyncChecker(TSend ASend) : FSend(std::move(ASend)) {}

  // A received event AEventID failed a check here.
  void RegisterCheatError(std::int64_t AEventID);
  // The host asks (message 16).
  void AddQuestion(const TLobbyServerRegisterError& AQuestion);
  // After each event handled here, with this machine's event counter: answers what it can.
  void CheckErrors(std::int64_t ACounter);
  // A verdict arrived: true when it settles a dispute this client reported or was asked
  // about (one verdict each), so it is shown; false for one beyond them.
  bool TakeVerdict();

  std::int64_t MinErrorEventId();
  std::size_t PendingCount();

private:
  TSend FSend;
  // Under FLock: a dispute this client knows of.
  void NoteDispute(std::int64_t AId);

  std::mutex FLock;  // the fields below; nothing is sent while it is held
  std::int64_t FMinErrorEventId = -10;
  std::vector<TLobbyServerRegisterError> FServerErrorEvents;
  std::set<std::int64_t> FDisputes;  // reported or asked about, no verdict yet; bounded
};
