#pragma once
// The connection to one peer, whatever the transport, and the frame that carries every lobby
// message: u16 message identifier, u16 total length counting the 4 header bytes, then the
// payload, all little-endian.
//
// Threads: a connection receives and dispatches on the one thread of its transport that owns
// it (a socket worker, the client thread, a Steam receive thread); handlers run there. Send
// may be called from any thread. A connection's own lock (LockConnection) is re-entrant, so a
// caller may hold it across several sends to keep a group of frames together.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "core/SysUtils.h"
#include "core/Threads.h"

class TConnectionData;
class TWakeEvent;

constexpr std::size_t FrameHeaderSize = 4;
constexpr std::size_t MaxFrameSize = 65535;
constexpr std::size_t MaxPayloadSize = MaxFrameSize - FrameHeaderSize;
// Bytes queued for one peer beyond which the peer counts as not reading and is disconnected.
constexpr std::size_t MaxPendingOutput = 8u << 20;
// Malformed frames in a row after which a connection is closed.
constexpr int MaxMalformedFrames = 16;

// The operation that failed on a connection.
enum class TConnectionAction : std::uint8_t { caConnect, caRead, caWrite };

// A payload that is shorter than its record or otherwise not what its message allows.
TV_DECLARE_EXCEPTION_TEXT(EBrokenMessage, Exception, "Broken message");

// One received frame, seen where it lies: valid only during the handler's call.
struct TFrame {
  std::uint16_t _Type = 0;
  std::uint16_t Size = 0;                // the whole frame's length
  std::span<const std::uint8_t> Bytes;  // the whole frame, header included

  std::span<const std::uint8_t> Payload() const { return Bytes.subspan(FrameHeaderSize); }
  std::size_t ValueSize() const { return Size - FrameHeaderSize; }
};

// The typed view of a frame: the header and the payload record T read from it. T provides
// RecordSize (its fixed part) and Read (payload; EBrokenMessage when it is too short).
template <class T>
struct TChunkMessage {
  std::uint16_t _Type;
  std::uint16_t Size;
  T Value;

  explicit TChunkMessage(const TFrame& AFrame) : _Type(AFrame._Type), Size(AFrame.Size), Value(T::Read(AFrame.Payload())) {}
  std::size_t ValueSize() const { return Size - FrameHeaderSize; }
  // The length of the variable tail after the fixed part.
  std::size_t VariantSize() const { return ValueSize() - T::RecordSize; }
};

// Receives frames: a table from message identifier to handler, which a subclass fills in its
// constructor (adding or replacing its base's handlers). A frame without handler goes to
// DefaultHandler, which ignores it. An error a handler raises drops that frame only.
//
// Dispatchers are shared (std::shared_ptr): a connection keeps its dispatcher alive while it
// may dispatch to it, and a thread that sends through a dispatcher keeps it alive meanwhile,
// so neither ever reaches a freed one.
class TMessageDispatcher {
public:
  using THandler = std::function<void(const TFrame&)>;

  TMessageDispatcher() = default;
  virtual ~TMessageDispatcher() = default;
  TMessageDispatcher(const TMessageDispatcher&) = delete;
  TMessageDispatcher& operator=(const TMessageDispatcher&) = delete;

  void Dispatch(const TFrame& AFrame);

  // Sends through the connection this dispatcher is given to; false (nothing sent) once that
  // connection has been cleared, so a reused connection never carries another peer's frames.
  // ERangeError for a payload over MaxPayloadSize.
  bool Send(std::uint16_t AEvent, const void* ABuffer, std::size_t ACount);
  bool Send(std::uint16_t AEvent) { return Send(AEvent, nullptr, 0); }
  template <class T>
  bool Send(std::uint16_t AEvent, const T& AValue) {
    const std::vector<std::uint8_t> bytes = AValue.Encode();
    return Send(AEvent, bytes.data(), bytes.size());
  }
  // The connection's CloseAfterSent and CancelCloseDeadline, through the same binding as Send:
  // a connection reused by another peer is never touched. False when unbound.
  bool CloseAfterSent(std::chrono::steady_clock::time_point ADeadline);
  bool CancelCloseDeadline();

protected:
  void SetHandler(std::uint16_t AEvent, THandler AHandler) { FHandlers[AEvent] = std::move(AHandler); }
  template <class TOwner>
  void SetHandler(std::uint16_t AEvent, void (TOwner::*AMethod)(const TFrame&)) {
    SetHandler(AEvent, [this, AMethod](const TFrame& AFrame) { (static_cast<TOwner*>(this)->*AMethod)(AFrame); });
  }
  virtual void DefaultHandler(const TFrame& AFrame) {}

private:
  friend class TConnectionData;

  std::map<std::uint16_t, THandler> FHandlers;
  std::mutex FBindLock;  // leaf lock over the two fields below
  TConnectionData* FConnection = nullptr;
  std::uint64_t FGeneration = 0;
};

// One connection to one peer.
class TConnectionData {
public:
  TConnectionData() = default;
  virtual ~TConnectionData();
  TConnectionData(const TConnectionData&) = delete;
  TConnectionData& operator=(const TConnectionData&) = delete;

  // The object that receives this connection's frames (none: frames are dropped).
  void SetDispatcher(std::shared_ptr<TMessageDispatcher> ADispatcher);
  std::shared_ptr<TMessageDispatcher> Dispatcher() const;

  void LockConnection() { FLock.Enter(); }
  void UnlockConnection() { FLock.Exit(); }

  // Dispatches received data; true when another complete frame is waiting.
  virtual bool ProcessData() = 0;
  // Queues (or sends) one frame; ERangeError, and nothing queued, for a payload over
  // MaxPayloadSize.
  virtual void Send(std::uint16_t AEvent, const void* ABuffer, std::size_t ACount) = 0;
  void Send(std::uint16_t AEvent) { Send(AEvent, nullptr, 0); }
  template <class T>
  void Send(std::uint16_t AEvent, const T& AValue) {
    const std::vector<std::uint8_t> bytes = AValue.Encode();
    Send(AEvent, bytes.data(), bytes.size());
  }
  // Forgets the dispatcher and everything of the last peer, ready for reuse.
  virtual void Clear();

  // Its peer lost the framing or kept sending malformed frames: the owner must close it.
  bool IsBroken() const { return FBroken.load(std::memory_order_acquire); }

  // Closing asked by the owner, carried out by the transport's thread: after CloseAfterSent
  // nothing more is read and the connection closes once what is queued has gone out, or at
  // ADeadline; a deadline alone (a handshake's limit) closes it then unless cancelled.
  using TClock = std::chrono::steady_clock;
  void CloseAfterSent(TClock::time_point ADeadline);
  void SetCloseDeadline(TClock::time_point ADeadline);
  void CancelCloseDeadline() { FCloseDeadline.store(0, std::memory_order_release); }
  bool ReadsNoFurther() const { return FCloseAfterSent.load(std::memory_order_acquire); }
  // The transport's thread: the connection should be closed now.
  bool CloseDue(TClock::time_point ANow);
  // The pending deadline, if any.
  bool CloseDeadline(TClock::time_point& ADeadline) const;

protected:
  // Hands one frame to the dispatcher. An error there is logged and drops the frame;
  // MaxMalformedFrames of them in a row mark the connection broken.
  void DispatchFrame(const TFrame& AFrame);
  // Logs a frame that is not dispatched and counts it as malformed.
  void DropFrame(const TFrame& AFrame, std::string_view AReason);
  void MarkBroken(const char* AReason);
  // Frames are still waiting to be written.
  virtual bool HasPendingOutput() { return false; }
  // Wakes the transport's thread to look at the connection again.
  virtual void WakeTransport() {}

  mutable TMonitor FLock;

private:
  friend class TMessageDispatcher;
  // ACloseAfterSent (or else a cancelled deadline) for a dispatcher bound at AGeneration.
  bool CloseBound(std::uint64_t AGeneration, bool ACloseAfterSent, TClock::time_point ADeadline);
  // Send for a dispatcher bound at AGeneration; false when the connection was cleared since.
  bool SendBound(std::uint64_t AGeneration, std::uint16_t AEvent, const void* ABuffer, std::size_t ACount);

  std::shared_ptr<TMessageDispatcher> FDispatcher;  // guarded by FLock
  std::uint64_t FGeneration = 1;                    // guarded by FLock; steps at each Clear
  int FMalformedFrames = 0;                         // the receiving thread's
  std::atomic<bool> FBroken{false};
  std::atomic<bool> FCloseAfterSent{false};
  std::atomic<TClock::rep> FCloseDeadline{0};  // 0: none
};

// Framing over a byte stream: a receive buffer and two write buffers, one that Send appends to
// and one the transport writes out, swapped when the second is empty.
class TBufferedConnectionData : public TConnectionData {
public:
  using TConnectionData::Send;
  bool ProcessData() override;
  void Send(std::uint16_t AEvent, const void* ABuffer, std::size_t ACount) override;
  void Clear() override;

  // The receive side, used by the transport's thread only.
  const std::uint8_t* Buffer() const { return FBuffer.data() + FProcessedOffset; }
  std::size_t BufferSize() const { return FFilledSize - FProcessedOffset; }
  bool BufferUpdated() const { return FUpdated; }
  // Room for ALength more bytes after the received ones (compacted first, grown
  // geometrically); the bytes received into it are then announced with CommitReceived.
  std::span<std::uint8_t> ReserveBuffer(std::size_t ALength);
  void CommitReceived(std::size_t ACount);
  void ReceivedNothing() { FUpdated = false; }

  // The send side: the unsent bytes of the buffer being written, swapping in the queued
  // frames when it is empty (nothing when none are queued); then how many were written.
  std::span<const std::uint8_t> TakeOutput();
  void OutputWritten(std::size_t ACount);
  bool IsReadyToSend();
  // More than MaxPendingOutput bytes were waiting for the peer: the owner must close it.
  bool OutputOverflowed() const { return FOverflowed.load(std::memory_order_acquire); }
  // What Send signals so that the transport's thread wakes to write.
  void SetWakeUp(TWakeEvent* AWakeUp);

protected:
  bool HasPendingOutput() override { return IsReadyToSend(); }
  void WakeTransport() override;

private:
  std::vector<std::uint8_t> FBuffer;
  std::size_t FProcessedOffset = 0;
  std::size_t FFilledSize = 0;
  bool FUpdated = false;

  // Guarded by FLock.
  std::vector<std::uint8_t> FWriteBuffer[2];
  bool FActualWriteBuffer = false;  // the index Send appends to
  bool FReadyToSend = false;
  std::size_t FNeedToSendCount = 0;  // unsent bytes of the other buffer
  std::size_t FSentCount = 0;        // bytes of the other buffer written so far
  TWakeEvent* FWakeUp = nullptr;
  std::atomic<bool> FOverflowed{false};
};
