#include "platform/SteamStandIn.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/SysUtils.h"
#include "core/WireBytes.h"
#include "platform/Sockets.h"

namespace fs = std::filesystem;

namespace {

// Callbacks come out of this pipe only; the pump calls ignore the game server's pipe.
constexpr TSteamPipe kUserPipe = 1;
constexpr TSteamPipe kGameServerPipe = 2;
constexpr std::uint16_t kFakePort = 27015;
// SteamID adds the slot number plus one, so slot 0 gives 76561197960265729.
constexpr std::uint64_t kFirstSteamID = 76561197960265728ull;
// One slot for each fake address whose last two parts both lie in 1 to 254, which makes 64516.
constexpr int kSlots = 254 * 254;
// The longest message of the stand-in's own framing, and of a sent message.
constexpr std::uint32_t kMaxLinkFrame = 1u << 20;
// Must stay below kMaxLinkFrame: a message of 524288 bytes makes a frame length of 524289 with its
// kind byte, well inside the 1048576 that ReadLink accepts.
constexpr std::uint32_t kMaxMessage = 512u * 1024u;

// The kinds of the stand-in's frames: [u32 length][u8 kind][body], length counting kind and body.
enum : std::uint8_t {
  kHello = 1,   // connector to listener: u64 Steam ID
  kAccept = 2,  // listener to connector: u64 Steam ID
  kData = 3     // one message
};

// A message that owns its bytes, with m_pData pointing into them. Free casts back to this type
// before deleting, because the base has no virtual destructor and Bytes would otherwise not be
// released.
struct TStandInMessage : TSteamNetworkingMessage {
  std::vector<std::uint8_t> Bytes;
  static void Free(TSteamNetworkingMessage* AMessage) { delete static_cast<TStandInMessage*>(AMessage); }
};

// One connection, from either side. An invalid Socket means that it has ended or, for a held link,
// not begun; the record itself stays so that the application can still name it by its handle.
struct TLink {
  TSteamConnectionHandle Handle = 0;
  TSocketHandle Socket = INVALID_SOCKET_HANDLE;
  // Inbound links keep this value until their hello arrives; ConnectByIPAddress sets its own start
  // value.
  int State = STEAM_CONNECTION_CONNECTING;
  bool Inbound = false;
  bool Announced = false;  // an inbound link whose hello arrived
  bool Held = false;       // an outbound link waiting for connects to be released
  // While set, only the end of the TCP connect is awaited; nothing is read and the hello is not
  // yet queued.
  bool TcpConnecting = false;
  // The listener's real port from the registry, kept so that a held link can be started later.
  std::uint16_t TcpPort = 0;
  TSteamNetworkingIdentity Remote;
  TSteamPollGroup Group = 0;
  std::vector<std::uint8_t> Out;
  // How much of Out the system has taken, so a partial send need not move the rest.
  std::size_t OutSent = 0;
  // Received bytes that do not yet make a whole frame.
  std::vector<std::uint8_t> In;
  std::deque<TStandInMessage*> Messages;  // while in no poll group
};

struct TPendingCallback {
  int Id = 0;
  std::vector<std::uint8_t> Data;
};

// Stores the record as raw bytes, which the pump later hands out by pointer and size. T must
// therefore be trivially copyable, with no strings or vectors inside.
template <class T>
TPendingCallback MakeCallback(int AId, const T& ARecord) {
  TPendingCallback callback{AId, std::vector<std::uint8_t>(sizeof(T))};
  std::memcpy(callback.Data.data(), &ARecord, sizeof(T));
  return callback;
}

// The length counts the kind byte but not itself: a hello with its 8-byte body has length 9 and
// takes 13 bytes on the wire.
void AppendFrame(std::vector<std::uint8_t>& AOut, std::uint8_t AKind, const void* ABody, std::size_t ASize) {
  TWireWriter writer(AOut);
  writer.U32(static_cast<std::uint32_t>(ASize + 1));
  writer.U8(AKind);
  writer.Bytes({static_cast<const std::uint8_t*>(ABody), ASize});
}

// The highest byte comes first: 0xA9FE0101 gives 169.254.1.1.
std::string IPText(std::uint32_t AIP) {
  return std::to_string(AIP >> 24) + "." + std::to_string((AIP >> 16) & 255) + "." + std::to_string((AIP >> 8) & 255) +
         "." + std::to_string(AIP & 255);
}

}  // namespace

// The state shared by the application's calls and the I/O thread. Apart from Loop, which locks for
// itself, the methods that touch links, groups or callbacks expect the caller to hold FLock; they
// must not lock it again, as the mutex is not recursive.
class TSteamStandIn::TImpl {
public:
  // The order matters: the folder must exist before a slot file can be made in it, and the slot
  // must be settled before the thread starts, since the thread reads it through SteamID.
  explicit TImpl(std::string AFolder) : FFolder(std::move(AFolder)) {
    fs::create_directories(FFolder);
    ReserveSlot();
    FThread = std::thread([this] { Loop(); });
  }

  // The stop flag is set before the signal, so the woken thread sees it and leaves Loop. Only
  // after the join may links and messages be freed without the lock. Messages already handed out
  // belong to the application and are not touched.
  ~TImpl() {
    FStop.store(true);
    FWake.Signal();
    FThread.join();
    for (auto& [handle, link] : FLinks) DropLink(link);
    for (auto& [group, messages] : FGroups)
      for (TStandInMessage* message : messages) TStandInMessage::Free(message);
    if (FListen != INVALID_SOCKET_HANDLE) SocketClose(FListen);
    std::error_code ignored;
    if (!FListenFile.empty()) fs::remove(FListenFile, ignored);
    fs::remove(FSlotFile, ignored);
  }

  std::uint64_t SteamID() const { return kFirstSteamID + static_cast<std::uint64_t>(FSlot) + 1; }
  std::uint32_t FakeIP() const {
    return (169u << 24) | (254u << 16) | (static_cast<std::uint32_t>(1 + FSlot / 254) << 8) |
           static_cast<std::uint32_t>(1 + FSlot % 254);
  }

  std::mutex FLock;  // guards everything below that the I/O thread shares
  bool FFakeIPAssigned = false;
  // This flag and FRefuseNextAccept work once: the call that acts on one resets it.
  bool FFailNextFakeIP = false;
  bool FRefuseNextAccept = false;
  bool FHoldConnects = false;
  std::vector<TPendingCallback> FPending;  // queued, delivered by the next frame
  std::deque<TPendingCallback> FReady;     // delivered, fetched by the pump
  bool FCurrentTaken = false;              // FReady's front was handed out
  // A map keeps references to its links valid while others are added, which ConnectByIPAddress and
  // Loop rely on.
  std::map<TSteamConnectionHandle, TLink> FLinks;
  // A group exists as long as its key is here, even with an empty queue.
  std::map<TSteamPollGroup, std::deque<TStandInMessage*>> FGroups;
  // Starts at 1 because 0 means no connection, and Loop also uses 0 to mark poll entries that are
  // not links.
  TSteamConnectionHandle FNextHandle = 1;
  TSteamPollGroup FNextGroup = 1;
  TSocketHandle FListen = INVALID_SOCKET_HANDLE;
  std::string FListenFile;
  // Must be signalled after a change to what Loop should poll, as Loop waits without a time limit.
  TWakeEvent FWake;

  void Queue(TPendingCallback ACallback) { FPending.push_back(std::move(ACallback)); }

  // Moves the link to the new state and reports both. The old state is taken from the link, so a
  // caller that wants another one reported sets State beforehand.
  void QueueStatus(TLink& ALink, int ANewState) {
    TSteamNetConnectionStatusChangedCallback status;
    status.m_hConn = ALink.Handle;
    status.m_info.m_identityRemote = ALink.Remote;
    status.m_info.m_eState = ANewState;
    status.m_eOldState = ALink.State;
    ALink.State = ANewState;
    Queue(MakeCallback(STEAM_CALLBACK_CONNECTION_STATUS_CHANGED, status));
  }

  // The link ends on this side: its socket closes; the state tells the application why.
  void Fail(TLink& ALink, int ANewState) {
    CloseSocket(ALink);
    // A link that has already ended keeps its first final state and is not reported a second time.
    if (ALink.State == STEAM_CONNECTION_CONNECTING || ALink.State == STEAM_CONNECTION_CONNECTED) {
      if (ALink.Inbound && !ALink.Announced)
        ALink.State = ANewState;  // the application never heard of it
      else
        QueueStatus(ALink, ANewState);
    }
  }

  void CloseSocket(TLink& ALink) {
    if (ALink.Socket == INVALID_SOCKET_HANDLE) return;
    // The I/O thread may be polling the socket, which keeps it open past close: the peer
    // learns of the end from the shutdown.
    SocketShutdown(ALink.Socket);
    SocketClose(ALink.Socket);
    // The invalid handle makes later calls return early and keeps the link out of the next poll
    // set.
    ALink.Socket = INVALID_SOCKET_HANDLE;
    ALink.TcpConnecting = false;
  }

  // Frees what the link itself still holds. Messages already moved to a poll group stay there and
  // can still be received. Erasing the link from FLinks is left to the caller.
  void DropLink(TLink& ALink) {
    CloseSocket(ALink);
    for (TStandInMessage* message : ALink.Messages) TStandInMessage::Free(message);
    ALink.Messages.clear();
  }

  void StartConnect(TLink& ALink) {
    // Cleared first, so a later release of held connects does not start the link twice.
    ALink.Held = false;
    TNetAddress target;
    target.Bytes[0] = 127, target.Bytes[3] = 1;
    target.Port = ALink.TcpPort;
    ALink.Socket = SocketOpenStream(false);
    // Set before connecting, because the caller holds FLock and must not wait for the handshake.
    if (ALink.Socket == INVALID_SOCKET_HANDLE || SocketSetNonBlocking(ALink.Socket, true) == -1) {
      Fail(ALink, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
      return;
    }
    if (SocketConnect(ALink.Socket, target) == 0) {
      Connected(ALink);
    } else if (SocketWouldBlock(SocketLastError())) {
      // The connect goes on in the background; WriteLink completes it once the socket polls
      // writable.
      ALink.TcpConnecting = true;
    } else {
      Fail(ALink, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
    }
    FWake.Signal();
  }

  // TCP is up, but the link stays in the connecting state until the peer's accept frame arrives.
  // Sends are refused until then, so the hello is the first frame on the wire.
  void Connected(TLink& ALink) {
    ALink.TcpConnecting = false;
    const std::uint64_t id = SteamID();
    std::vector<std::uint8_t> body;
    TWireWriter(body).U64(id);
    AppendFrame(ALink.Out, kHello, body.data(), body.size());
  }

  // Wraps the bytes in a message and queues it with the link's group, or with the link when it has
  // none. The bytes are moved in before m_pData is set, so the pointer refers to the message's own
  // buffer.
  void Deliver(TLink& ALink, std::vector<std::uint8_t> ABytes) {
    auto* message = new TStandInMessage;
    message->Bytes = std::move(ABytes);
    message->m_pData = message->Bytes.data();
    message->m_cbSize = static_cast<int>(message->Bytes.size());
    message->m_conn = ALink.Handle;
    message->m_pfnRelease = &TStandInMessage::Free;
    if (ALink.Group != 0)
      FGroups[ALink.Group].push_back(message);
    else
      ALink.Messages.push_back(message);
  }

  // One frame of the link; false when the peer broke the stand-in's protocol.
  bool HandleFrame(TLink& ALink, std::uint8_t AKind, std::span<const std::uint8_t> ABody) {
    switch (AKind) {
      case kHello:
        // Only the connecting side may send a hello, only once and with exactly 8 bytes.
        if (!ALink.Inbound || ALink.Announced || ABody.size() != 8) return false;
        ALink.Remote.SteamID64 = TWireReader(ABody).U64();
        ALink.Announced = true;
        // The link has been in the connecting state since it was accepted, so it is set back to
        // make the callback report a change from none to connecting.
        ALink.State = STEAM_CONNECTION_NONE;
        QueueStatus(ALink, STEAM_CONNECTION_CONNECTING);
        return true;
      case kAccept:
        // Only a connector still waiting may be accepted, so a second accept frame ends the link.
        if (ALink.Inbound || ALink.State != STEAM_CONNECTION_CONNECTING || ABody.size() != 8) return false;
        ALink.Remote.SteamID64 = TWireReader(ABody).U64();
        QueueStatus(ALink, STEAM_CONNECTION_CONNECTED);
        return true;
      case kData:
        // Data is valid only after the accept. A listener queues its accept frame ahead of its
        // messages, so an orderly peer does not fail here.
        if (ALink.State != STEAM_CONNECTION_CONNECTED) return false;
        Deliver(ALink, std::vector<std::uint8_t>(ABody.begin(), ABody.end()));
        return true;
      default:
        return false;
    }
  }

  // Takes at most 65536 bytes a call; poll reports the socket again while more is waiting.
  // Complete frames are handled at once and an incomplete one stays in In for the next read.
  void ReadLink(TLink& ALink) {
    std::uint8_t chunk[65536];
    const std::int64_t count = SocketReceive(ALink.Socket, chunk, sizeof(chunk));
    if (count == 0) {
      Fail(ALink, STEAM_CONNECTION_CLOSED_BY_PEER);
      return;
    }
    if (count < 0) {
      if (!SocketWouldBlock(SocketLastError())) Fail(ALink, STEAM_CONNECTION_CLOSED_BY_PEER);
      return;
    }
    ALink.In.insert(ALink.In.end(), chunk, chunk + count);
    std::size_t offset = 0;
    while (ALink.In.size() - offset >= 4) {
      TWireReader reader(std::span<const std::uint8_t>(ALink.In).subspan(offset));
      const std::uint32_t length = reader.U32();
      // A length of 0 leaves no room for the kind byte. After a bad length the start of the next
      // frame is unknown, so the link ends.
      if (length == 0 || length > kMaxLinkFrame) {
        Fail(ALink, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
        return;
      }
      if (reader.Remaining() < length) break;
      const std::uint8_t kind = reader.U8();
      if (!HandleFrame(ALink, kind, reader.Bytes(length - 1))) {
        Fail(ALink, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
        return;
      }
      // Steps over the length field and what it counts, 13 bytes for a hello.
      offset += 4 + length;
    }
    // The handled frames are removed together, after the loop, so the remaining bytes move only
    // once.
    ALink.In.erase(ALink.In.begin(), ALink.In.begin() + static_cast<std::ptrdiff_t>(offset));
  }

  // For a connecting socket, being writable means the TCP connect has ended, and the pending error
  // tells how. On success the hello is queued and sent in the same call.
  void WriteLink(TLink& ALink) {
    if (ALink.TcpConnecting) {
      int error = 0;
      if (SocketPendingError(ALink.Socket, error) == -1 || error != 0) {
        Fail(ALink, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
        return;
      }
      Connected(ALink);
    }
    if (ALink.OutSent < ALink.Out.size()) {
      const std::int64_t sent =
          SocketSend(ALink.Socket, ALink.Out.data() + ALink.OutSent, ALink.Out.size() - ALink.OutSent);
      if (sent < 0) {
        if (!SocketWouldBlock(SocketLastError())) Fail(ALink, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
        return;
      }
      ALink.OutSent += static_cast<std::size_t>(sent);
      // Emptied only when all is sent. Loop then stops asking for writability, which would
      // otherwise end each poll at once.
      if (ALink.OutSent == ALink.Out.size()) ALink.Out.clear(), ALink.OutSent = 0;
    }
  }

  // Takes waiting connections until accept fails, which ends the loop only because the listener is
  // non-blocking. The new links are not reported yet; that happens when their hello arrives.
  void AcceptAll() {
    for (;;) {
      TNetAddress peer;
      const TSocketHandle client = SocketAccept(FListen, peer);
      if (client == INVALID_SOCKET_HANDLE) return;
      if (SocketSetNonBlocking(client, true) == -1) {
        SocketClose(client);
        continue;
      }
      TLink link;
      link.Handle = FNextHandle++;
      link.Socket = client;
      link.Inbound = true;
      FLinks.emplace(link.Handle, std::move(link));
    }
  }

  // Each round builds the poll set under the lock, waits without it and handles the results under
  // it again. The application can change links during the wait, so the results are checked against
  // the present state. Entry 0 is the wake event, and owners holds the link handle for the entry
  // of the same index, or 0.
  void Loop() {
    std::vector<TPollEntry> entries;
    std::vector<TSteamConnectionHandle> owners;
    while (!FStop.load()) {
      {
        std::lock_guard lock(FLock);
        entries.assign(1, TPollEntry{FWake.Handle(), true});
        owners.assign(1, 0);
        if (FListen != INVALID_SOCKET_HANDLE) {
          entries.push_back(TPollEntry{FListen, true});
          owners.push_back(0);
        }
        for (auto& [handle, link] : FLinks) {
          if (link.Socket == INVALID_SOCKET_HANDLE) continue;
          TPollEntry entry{link.Socket, !link.TcpConnecting};
          entry.WantWrite = link.TcpConnecting || link.OutSent < link.Out.size();
          entries.push_back(entry);
          owners.push_back(handle);
        }
      }
      // On a failure nothing is handled and the set is built afresh.
      if (SocketPoll(entries, -1) <= 0) continue;
      std::lock_guard lock(FLock);
      // Cleared while the lock is held, and the set is rebuilt afterwards, so changes made up to
      // now are picked up in the next round.
      if (entries[0].Readable) FWake.Clear();
      for (std::size_t i = 1; i < entries.size(); ++i) {
        const TPollEntry& entry = entries[i];
        if (owners[i] == 0) {
          // The listener may have been closed during the wait, hence the comparison with the
          // present handle.
          if (entry.Readable && entry.Handle == FListen) AcceptAll();
          continue;
        }
        const auto found = FLinks.find(owners[i]);
        // Closed meanwhile, or its socket replaced by the application's calls.
        if (found == FLinks.end() || found->second.Socket != entry.Handle) continue;
        TLink& link = found->second;
        // A failed connect may show as an error or a hang-up; WriteLink then fetches the reason.
        if (entry.Writable || (link.TcpConnecting && (entry.Failed || entry.HungUp))) WriteLink(link);
        // WriteLink may just have closed the socket. Hang-ups and errors go through ReadLink too,
        // where the receive call reveals how the link ended.
        if (link.Socket != INVALID_SOCKET_HANDLE && (entry.Readable || entry.HungUp || entry.Failed)) ReadLink(link);
      }
      // Links that ended before the application heard of them have no one to close them.
      std::erase_if(FLinks, [](const auto& AItem) {
        // Other ended links stay in the map with their final state until the application closes
        // them.
        return AItem.second.Inbound && !AItem.second.Announced && AItem.second.Socket == INVALID_SOCKET_HANDLE;
      });
    }
  }

private:
  // Claims a user number by creating its file. O_EXCL lets only one creator succeed, so two
  // processes cannot hold the same slot, and the file stays until the destructor removes it.
  void ReserveSlot() {
    // Spreads the starting points so that processes and instances seldom try the same slots first:
    // process 1000 with its first instance starts at 7919000 % 64516 = 48048.
    const int start = static_cast<int>((static_cast<unsigned>(::getpid()) * 7919u + FInstances.fetch_add(1) * 104729u) %
                                       static_cast<unsigned>(kSlots));
    for (int i = 0; i < kSlots; ++i) {
      const int slot = (start + i) % kSlots;
      const std::string file = FFolder + "/user-" + std::to_string(slot);
      const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
      // Whatever the reason, a failed open moves on to the next slot; an unusable folder therefore
      // shows only as the exception after the last one.
      if (fd == -1) continue;
      ::close(fd);
      FSlot = slot;
      FSlotFile = file;
      return;
    }
    throw EOSError("The stand-in Steam registry has no free user slot: " + FFolder);
  }

  static inline std::atomic<unsigned> FInstances{0};
  std::string FFolder;
  // Does not change after construction, so SteamID and FakeIP can be read without the lock.
  int FSlot = 0;
  std::string FSlotFile;
  // Atomic because Loop tests it outside FLock.
  std::atomic<bool> FStop{false};
  std::thread FThread;

public:
  const std::string& Folder() const { return FFolder; }
  std::string ListenFileFor(std::uint32_t AIP, std::uint16_t APort) const {
    return FFolder + "/listen-" + IPText(AIP) + "-" + std::to_string(APort);
  }
};

TSteamStandIn::TSteamStandIn(std::string ARegistryFolder) : FImpl(std::make_unique<TImpl>(std::move(ARegistryFolder))) {}

TSteamStandIn::~TSteamStandIn() = default;

std::uint64_t TSteamStandIn::SteamID() const { return FImpl->SteamID(); }

// Breaks a link as a network fault would. The application is told of a local problem and still has
// to close the handle, while the peer sees its stream end. An unknown handle is ignored.
void TSteamStandIn::CutConnection(TSteamConnectionHandle AConnection) {
  std::lock_guard lock(FImpl->FLock);
  const auto found = FImpl->FLinks.find(AConnection);
  if (found == FImpl->FLinks.end()) return;
  TLink& link = found->second;
  if (link.Socket != INVALID_SOCKET_HANDLE) SocketShutdown(link.Socket);
  FImpl->Fail(link, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
  FImpl->FWake.Signal();
}

// The next request still returns true; its failure arrives in the callback.
void TSteamStandIn::FailNextFakeIPRequest() {
  std::lock_guard lock(FImpl->FLock);
  FImpl->FFailNextFakeIP = true;
}

void TSteamStandIn::RefuseNextAccept() {
  std::lock_guard lock(FImpl->FLock);
  FImpl->FRefuseNextAccept = true;
}

// While connects are held, new links stay in the connecting state without a socket. Releasing them
// starts the waiting ones; StartConnect neither adds nor removes links, so the loop over the map
// stays valid.
void TSteamStandIn::HoldConnects(bool AHold) {
  std::lock_guard lock(FImpl->FLock);
  FImpl->FHoldConnects = AHold;
  if (AHold) return;
  for (auto& [handle, link] : FImpl->FLinks)
    if (link.Held) FImpl->StartConnect(link);
}

bool TSteamStandIn::IsSteamRunning() { return true; }
bool TSteamStandIn::Init() { return true; }
void TSteamStandIn::Shutdown() {}
void TSteamStandIn::ManualDispatch_Init() {}
TSteamPipe TSteamStandIn::GetHSteamPipe() { return kUserPipe; }
TSteamPipe TSteamStandIn::GameServer_GetHSteamPipe() { return kGameServerPipe; }

// Makes available what was queued up to now; later callbacks wait for the next frame. Appending to
// the deque leaves a callback that is already handed out in place.
void TSteamStandIn::ManualDispatch_RunFrame(TSteamPipe APipe) {
  if (APipe != kUserPipe) return;
  std::lock_guard lock(FImpl->FLock);
  for (TPendingCallback& callback : FImpl->FPending) FImpl->FReady.push_back(std::move(callback));
  FImpl->FPending.clear();
}

// Until ManualDispatch_FreeLastCallback is called, a repeated call gives the same callback again.
bool TSteamStandIn::ManualDispatch_GetNextCallback(TSteamPipe APipe, TSteamCallbackMsg& AMessage) {
  if (APipe != kUserPipe) return false;
  std::lock_guard lock(FImpl->FLock);
  if (FImpl->FReady.empty()) return false;
  // The front stays where it is until it is freed, so its data does not move.
  const TPendingCallback& callback = FImpl->FReady.front();
  FImpl->FCurrentTaken = true;
  AMessage.m_hSteamUser = APipe;
  AMessage.m_iCallback = callback.Id;
  AMessage.m_pubParam = callback.Data.data();
  AMessage.m_cubParam = static_cast<int>(callback.Data.size());
  return true;
}

// No call here returns an asynchronous call handle, so there is never a result to fetch.
bool TSteamStandIn::ManualDispatch_GetAPICallResult(TSteamPipe, TSteamAPICall, void*, int, int, bool& AFailed) {
  AFailed = true;
  return false;
}

void TSteamStandIn::ManualDispatch_FreeLastCallback(TSteamPipe APipe) {
  if (APipe != kUserPipe) return;
  std::lock_guard lock(FImpl->FLock);
  // Without a fetch before it, a free does nothing, so a callback that was not seen is not lost.
  if (!FImpl->FCurrentTaken || FImpl->FReady.empty()) return;
  FImpl->FReady.pop_front();
  FImpl->FCurrentTaken = false;
}

void TSteamStandIn::ReleaseCurrentThreadMemory() {}

// True means that a callback will follow, with success or failure. After a failure the address is
// still unassigned and may be requested again; after a success further requests answer false.
bool TSteamStandIn::BeginAsyncRequestFakeIP(int ANumPorts) {
  std::lock_guard lock(FImpl->FLock);
  if (FImpl->FFakeIPAssigned || ANumPorts != 1) return false;
  TSteamNetworkingFakeIPResult result;
  result.m_identity.SteamID64 = FImpl->SteamID();
  if (std::exchange(FImpl->FFailNextFakeIP, false)) {
    result.m_eResult = STEAM_RESULT_FAIL;
  } else {
    FImpl->FFakeIPAssigned = true;
    result.m_eResult = STEAM_RESULT_OK;
    result.m_unIP = FImpl->FakeIP();
    result.m_unPorts[0] = kFakePort;
  }
  FImpl->Queue(MakeCallback(STEAM_CALLBACK_FAKE_IP_RESULT, result));
  return true;
}

void TSteamStandIn::GetFakeIP(int AFirstPort, TSteamNetworkingFakeIPResult& AResult) {
  std::lock_guard lock(FImpl->FLock);
  AResult = TSteamNetworkingFakeIPResult{};
  AResult.m_identity.SteamID64 = FImpl->SteamID();
  // Until an address is assigned, or for a port index other than 0, the result keeps its default
  // failure code and zero address.
  if (!FImpl->FFakeIPAssigned || AFirstPort != 0) return;
  AResult.m_eResult = STEAM_RESULT_OK;
  AResult.m_unIP = FImpl->FakeIP();
  AResult.m_unPorts[0] = kFakePort;
}

// Needs an assigned fake IP and allows one listener at a time, whose handle is 1. FListen is set
// only after each step has succeeded, so a failure leaves no listener behind.
TSteamListenSocket TSteamStandIn::CreateListenSocketP2PFakeIP(int AFakePort) {
  std::lock_guard lock(FImpl->FLock);
  if (!FImpl->FFakeIPAssigned || AFakePort != 0 || FImpl->FListen != INVALID_SOCKET_HANDLE) return 0;
  TNetAddress local;
  local.Bytes[0] = 127, local.Bytes[3] = 1;
  const TSocketHandle listen = SocketOpenStream(false);
  if (listen == INVALID_SOCKET_HANDLE) return 0;
  // The address has port 0, so the system picks a free one, and SocketLocalAddress reads it back
  // for the registry. The socket is listening before its file appears, so a connector that finds
  // the file can connect.
  if (SocketBind(listen, local) == -1 || SocketListen(listen, 16) == -1 || SocketSetNonBlocking(listen, true) == -1 ||
      SocketLocalAddress(listen, local) == -1) {
    SocketClose(listen);
    return 0;
  }
  // Published whole or not at all: written aside, then renamed into place.
  const std::string file = FImpl->ListenFileFor(FImpl->FakeIP(), kFakePort);
  const std::string temporary = file + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << local.Port << "\n";
    if (!out) {
      SocketClose(listen);
      return 0;
    }
  }
  std::error_code error;
  fs::rename(temporary, file, error);
  if (error) {
    SocketClose(listen);
    return 0;
  }
  FImpl->FListen = listen;
  FImpl->FListenFile = file;
  FImpl->FWake.Signal();
  return 1;
}

// The registry file goes first, so that new connectors stop finding the port before it closes.
// Links already accepted live on.
bool TSteamStandIn::CloseListenSocket(TSteamListenSocket ASocket) {
  std::lock_guard lock(FImpl->FLock);
  if (ASocket != 1 || FImpl->FListen == INVALID_SOCKET_HANDLE) return false;
  std::error_code ignored;
  fs::remove(FImpl->FListenFile, ignored);
  FImpl->FListenFile.clear();
  SocketClose(FImpl->FListen);
  FImpl->FListen = INVALID_SOCKET_HANDLE;
  FImpl->FWake.Signal();
  return true;
}

TSteamPollGroup TSteamStandIn::CreatePollGroup() {
  std::lock_guard lock(FImpl->FLock);
  const TSteamPollGroup group = FImpl->FNextGroup++;
  // Indexing creates the empty queue that makes the group exist.
  FImpl->FGroups[group];
  return group;
}

// Unread messages of the group are freed. Its links fall back to group 0, so what they receive
// later collects in their own queues.
bool TSteamStandIn::DestroyPollGroup(TSteamPollGroup AGroup) {
  std::lock_guard lock(FImpl->FLock);
  const auto found = FImpl->FGroups.find(AGroup);
  if (found == FImpl->FGroups.end()) return false;
  for (TStandInMessage* message : found->second) TStandInMessage::Free(message);
  FImpl->FGroups.erase(found);
  for (auto& [handle, link] : FImpl->FLinks)
    if (link.Group == AGroup) link.Group = 0;
  return true;
}

int TSteamStandIn::AcceptConnection(TSteamConnectionHandle AConnection) {
  std::lock_guard lock(FImpl->FLock);
  const auto found = FImpl->FLinks.find(AConnection);
  if (found == FImpl->FLinks.end()) return STEAM_RESULT_INVALID_PARAM;
  TLink& link = found->second;
  // Only a link whose hello has arrived and which was not yet accepted qualifies; a second accept
  // gets this answer.
  if (!link.Inbound || !link.Announced || link.State != STEAM_CONNECTION_CONNECTING) return STEAM_RESULT_INVALID_STATE;
  if (std::exchange(FImpl->FRefuseNextAccept, false)) {
    // A refused link disappears entirely: the connector sees its stream end, and the handle is
    // unknown from here on.
    FImpl->DropLink(link);
    FImpl->FLinks.erase(found);
    FImpl->FWake.Signal();
    return STEAM_RESULT_FAIL;
  }
  std::vector<std::uint8_t> body;
  TWireWriter(body).U64(FImpl->SteamID());
  // Queued before the state allows sends, so it precedes the messages; the peer ends a link that
  // brings data first.
  AppendFrame(link.Out, kAccept, body.data(), body.size());
  FImpl->QueueStatus(link, STEAM_CONNECTION_CONNECTED);
  FImpl->FWake.Signal();
  return STEAM_RESULT_OK;
}

// Messages that came in before the link had a group move to the end of the group's queue. Group 0
// takes the link out, but what it already delivered to the old group stays there.
bool TSteamStandIn::SetConnectionPollGroup(TSteamConnectionHandle AConnection, TSteamPollGroup AGroup) {
  std::lock_guard lock(FImpl->FLock);
  const auto found = FImpl->FLinks.find(AConnection);
  if (found == FImpl->FLinks.end() || (AGroup != 0 && !FImpl->FGroups.contains(AGroup))) return false;
  TLink& link = found->second;
  link.Group = AGroup;
  if (AGroup != 0) {
    auto& queue = FImpl->FGroups[AGroup];
    queue.insert(queue.end(), link.Messages.begin(), link.Messages.end());
    link.Messages.clear();
  }
  return true;
}

// Returns a handle even when the target cannot be found; the failure then follows as a second
// callback after the connecting one. The application closes the handle in either case.
TSteamConnectionHandle TSteamStandIn::ConnectByIPAddress(const TSteamNetworkingIPAddr& AAddress) {
  std::lock_guard lock(FImpl->FLock);
  TLink link;
  link.Handle = FImpl->FNextHandle++;
  // Makes the first callback report a change from none to connecting.
  link.State = STEAM_CONNECTION_NONE;
  TLink& stored = FImpl->FLinks.emplace(link.Handle, std::move(link)).first->second;
  FImpl->QueueStatus(stored, STEAM_CONNECTION_CONNECTING);
  const auto& b = AAddress.m_ipv6;
  // Only IPv4 mapped into IPv6 is accepted, ten zero bytes followed by two of FF. The last four
  // bytes form the address: 169, 254, 1, 1 gives 0xA9FE0101.
  bool mapped = b[10] == 0xFF && b[11] == 0xFF;
  for (int i = 0; i < 10; ++i) mapped = mapped && b[i] == 0;
  const std::uint32_t ip = (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) | b[15];
  std::ifstream registry(FImpl->ListenFileFor(ip, AAddress.m_port));
  unsigned port = 0;
  // A missing registry file makes the extraction fail, so an address without a listener ends here
  // as well.
  if (!mapped || !(registry >> port) || port == 0 || port > 65535) {
    FImpl->Fail(stored, STEAM_CONNECTION_PROBLEM_DETECTED_LOCALLY);
    return stored.Handle;
  }
  stored.TcpPort = static_cast<std::uint16_t>(port);
  if (FImpl->FHoldConnects)
    stored.Held = true;
  else
    FImpl->StartConnect(stored);
  return stored.Handle;
}

// Reason, text and linger are ignored, and frames not yet sent are discarded. The application gets
// no callback for its own close.
bool TSteamStandIn::CloseConnection(TSteamConnectionHandle AConnection, int, const char*, bool) {
  std::lock_guard lock(FImpl->FLock);
  const auto found = FImpl->FLinks.find(AConnection);
  if (found == FImpl->FLinks.end()) return false;
  FImpl->DropLink(found->second);
  FImpl->FLinks.erase(found);
  FImpl->FWake.Signal();
  return true;
}

// Success means that the frame is queued; the I/O thread sends it later. The flags are ignored and
// the message number is always 0.
int TSteamStandIn::SendMessageToConnection(TSteamConnectionHandle AConnection, const void* AData, std::uint32_t ASize,
                                           int, std::int64_t* AMessageNumber) {
  std::lock_guard lock(FImpl->FLock);
  const auto found = FImpl->FLinks.find(AConnection);
  if (found == FImpl->FLinks.end() || found->second.State != STEAM_CONNECTION_CONNECTED ||
      found->second.Socket == INVALID_SOCKET_HANDLE)
    return STEAM_RESULT_NO_CONNECTION;
  if (ASize > kMaxMessage) return STEAM_RESULT_INVALID_PARAM;
  AppendFrame(found->second.Out, kData, AData, ASize);
  if (AMessageNumber) *AMessageNumber = 0;
  FImpl->FWake.Signal();
  return STEAM_RESULT_OK;
}

// Each message handed out leaves the queue and belongs to the caller, who must Release it. An
// unknown group answers 0, just like an empty one.
int TSteamStandIn::ReceiveMessagesOnPollGroup(TSteamPollGroup AGroup, TSteamNetworkingMessage** AMessages, int AMax) {
  std::lock_guard lock(FImpl->FLock);
  const auto found = FImpl->FGroups.find(AGroup);
  if (found == FImpl->FGroups.end()) return 0;
  int count = 0;
  for (; count < AMax && !found->second.empty(); ++count) {
    AMessages[count] = found->second.front();
    found->second.pop_front();
  }
  return count;
}

// Finds only messages that arrived while the link was in no group. Unlike the group call, it
// answers -1 for an unknown handle.
int TSteamStandIn::ReceiveMessagesOnConnection(TSteamConnectionHandle AConnection, TSteamNetworkingMessage** AMessages,
                                               int AMax) {
  std::lock_guard lock(FImpl->FLock);
  const auto found = FImpl->FLinks.find(AConnection);
  if (found == FImpl->FLinks.end()) return -1;
  int count = 0;
  for (; count < AMax && !found->second.Messages.empty(); ++count) {
    AMessages[count] = found->second.Messages.front();
    found->second.Messages.pop_front();
  }
  return count;
}

namespace {

// Answers each call with the failure value its caller already has to handle: false, handle 0 or an
// error code. It keeps no state.
class TNeverRunningSteam final : public ISteamBackend {
public:
  bool IsSteamRunning() override { return false; }
  bool Init() override { return false; }
  void Shutdown() override {}
  void ManualDispatch_Init() override {}
  TSteamPipe GetHSteamPipe() override { return 0; }
  TSteamPipe GameServer_GetHSteamPipe() override { return 0; }
  void ManualDispatch_RunFrame(TSteamPipe) override {}
  bool ManualDispatch_GetNextCallback(TSteamPipe, TSteamCallbackMsg&) override { return false; }
  bool ManualDispatch_GetAPICallResult(TSteamPipe, TSteamAPICall, void*, int, int, bool& AFailed) override {
    AFailed = true;
    return false;
  }
  void ManualDispatch_FreeLastCallback(TSteamPipe) override {}
  void ReleaseCurrentThreadMemory() override {}
  bool BeginAsyncRequestFakeIP(int) override { return false; }
  // The default record carries the failure code, so this reads as no address.
  void GetFakeIP(int, TSteamNetworkingFakeIPResult& AResult) override { AResult = {}; }
  TSteamListenSocket CreateListenSocketP2PFakeIP(int) override { return 0; }
  bool CloseListenSocket(TSteamListenSocket) override { return false; }
  TSteamPollGroup CreatePollGroup() override { return 0; }
  bool DestroyPollGroup(TSteamPollGroup) override { return false; }
  int AcceptConnection(TSteamConnectionHandle) override { return STEAM_RESULT_INVALID_PARAM; }
  bool SetConnectionPollGroup(TSteamConnectionHandle, TSteamPollGroup) override { return false; }
  TSteamConnectionHandle ConnectByIPAddress(const TSteamNetworkingIPAddr&) override { return 0; }
  bool CloseConnection(TSteamConnectionHandle, int, const char*, bool) override { return false; }
  int SendMessageToConnection(TSteamConnectionHandle, const void*, std::uint32_t, int, std::int64_t*) override {
    return STEAM_RESULT_NO_CONNECTION;
  }
  int ReceiveMessagesOnPollGroup(TSteamPollGroup, TSteamNetworkingMessage**, int) override { return 0; }
  int ReceiveMessagesOnConnection(TSteamConnectionHandle, TSteamNetworkingMessage**, int) override { return -1; }
};

}  // namespace

std::unique_ptr<ISteamBackend> CreateNeverRunningSteamBackend() { return std::make_unique<TNeverRunningSteam>(); }

ISteamBackend& SteamBackend() {
  static const std::unique_ptr<ISteamBackend> backend = []() -> std::unique_ptr<ISteamBackend> {
    const char* folder = std::getenv(STEAM_STANDIN_ENV);
    if (folder && *folder) return std::make_unique<TSteamStandIn>(folder);
    return CreateNeverRunningSteamBackend();
  }();
  return *backend;
}
