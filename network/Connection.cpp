/*
 * Cuts a received byte stream into frames for a table of handlers and queues outgoing frames for
 * the transport. Received bytes pass through ReserveBuffer and CommitReceived, ProcessData cuts
 * off one frame and DispatchFrame contains whatever its handler throws; Send appends frames that
 * TakeOutput and OutputWritten drain. A dispatcher reaches its connection by pointer and
 * generation, and Clear steps the generation so that older bindings are refused. No code here
 * takes FLock while holding FBindLock.
 */
#include "network/Connection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/Format.h"
#include "core/WireBytes.h"
#include "platform/Sockets.h"
#include "services/DebugUtils.h"

namespace {

// The u16 length counts the header too: 65531 bytes of payload make 65535, the largest it can
// hold.
void CheckPayloadSize(std::size_t ACount) {
  if (ACount > MaxPayloadSize) throw ERangeError();
}

void LogConnection(std::string_view AFunction, std::string_view AMessage) {
  if (const std::shared_ptr<TLogger> logger = Logger()) logger->LogMessage("TConnectionData", AFunction, AMessage);
}

}  // namespace

void TMessageDispatcher::Dispatch(const TFrame& AFrame) {
  const auto found = FHandlers.find(AFrame._Type);
  if (found == FHandlers.end())
    DefaultHandler(AFrame);
  else
    found->second(AFrame);
}

bool TMessageDispatcher::Send(std::uint16_t AEvent, const void* ABuffer, std::size_t ACount) {
  CheckPayloadSize(ACount);
  TConnectionData* connection;
  std::uint64_t generation;
  {
    std::lock_guard lock(FBindLock);
    connection = FConnection;
    generation = FGeneration;
  }
  return connection && connection->SendBound(generation, AEvent, ABuffer, ACount);
}

bool TMessageDispatcher::CloseAfterSent(std::chrono::steady_clock::time_point ADeadline) {
  TConnectionData* connection;
  std::uint64_t generation;
  {
    std::lock_guard lock(FBindLock);
    connection = FConnection;
    generation = FGeneration;
  }
  return connection && connection->CloseBound(generation, true, ADeadline);
}

bool TMessageDispatcher::CancelCloseDeadline() {
  TConnectionData* connection;
  std::uint64_t generation;
  {
    std::lock_guard lock(FBindLock);
    connection = FConnection;
    generation = FGeneration;
  }
  return connection && connection->CloseBound(generation, false, {});
}

bool TConnectionData::CloseBound(std::uint64_t AGeneration, bool ACloseAfterSent, TClock::time_point ADeadline) {
  TMonitorLock lock(FLock);
  // Checked and acted on under one hold of the lock, so Clear cannot step the generation in
  // between; SendBound does the same.
  if (AGeneration != FGeneration) return false;
  if (ACloseAfterSent)
    CloseAfterSent(ADeadline);
  else
    CancelCloseDeadline();
  return true;
}

TConnectionData::~TConnectionData() { TConnectionData::Clear(); }

void TConnectionData::SetDispatcher(std::shared_ptr<TMessageDispatcher> ADispatcher) {
  std::shared_ptr<TMessageDispatcher> previous;
  std::uint64_t generation;
  {
    TMonitorLock lock(FLock);
    previous = std::exchange(FDispatcher, ADispatcher);
    generation = FGeneration;
  }
  if (previous && previous != ADispatcher) {
    std::lock_guard bind(previous->FBindLock);
    // The dispatcher may have been given to another connection meanwhile; that binding is left
    // alone.
    if (previous->FConnection == this) previous->FConnection = nullptr;
  }
  if (ADispatcher) {
    std::lock_guard bind(ADispatcher->FBindLock);
    ADispatcher->FConnection = this;
    ADispatcher->FGeneration = generation;
  }
}

std::shared_ptr<TMessageDispatcher> TConnectionData::Dispatcher() const {
  TMonitorLock lock(FLock);
  return FDispatcher;
}

void TConnectionData::Clear() {
  std::shared_ptr<TMessageDispatcher> previous;
  {
    TMonitorLock lock(FLock);
    previous = std::move(FDispatcher);
    FDispatcher.reset();
    // A dispatcher bound at 1 that copied its binding before this point finds 2 in SendBound and
    // gets false.
    ++FGeneration;  // sends of dispatchers bound before now go nowhere
  }
  if (previous) {
    std::lock_guard bind(previous->FBindLock);
    if (previous->FConnection == this) previous->FConnection = nullptr;
  }
  FMalformedFrames = 0;
  FCloseAfterSent.store(false, std::memory_order_release);
  FCloseDeadline.store(0, std::memory_order_release);
  FBroken.store(false, std::memory_order_release);
}

bool TConnectionData::SendBound(std::uint64_t AGeneration, std::uint16_t AEvent, const void* ABuffer,
                                std::size_t ACount) {
  TMonitorLock lock(FLock);
  if (AGeneration != FGeneration) return false;
  Send(AEvent, ABuffer, ACount);
  return true;
}

void TConnectionData::DispatchFrame(const TFrame& AFrame) {
  if (ReadsNoFurther()) return;
  // The local copy keeps the dispatcher alive even if its handler replaces or clears it.
  const std::shared_ptr<TMessageDispatcher> dispatcher = Dispatcher();
  if (!dispatcher) return;
  try {
    dispatcher->Dispatch(AFrame);
    FMalformedFrames = 0;
  } catch (...) {
    const TExceptionInfo error = DescribeException(std::current_exception());
    DropFrame(AFrame, error.ClassName.empty() ? error.Message : error.ClassName + ": " + error.Message);
  }
}

void TConnectionData::DropFrame(const TFrame& AFrame, std::string_view AReason) {
  LogConnection("ProcessData", Format("Frame %d of %d bytes dropped: %s", int{AFrame._Type}, int{AFrame.Size}, AReason));
  // Only consecutive failures count: 15 bad frames and then one handled return the counter to 0,
  // while a 16th bad one in a row breaks the connection.
  if (++FMalformedFrames >= MaxMalformedFrames) MarkBroken("the peer keeps sending malformed frames");
}

void TConnectionData::CloseAfterSent(TClock::time_point ADeadline) {
  // Set before the deadline, whose store wakes the transport; woken earlier, it could miss the
  // flag and sleep on.
  FCloseAfterSent.store(true, std::memory_order_release);
  SetCloseDeadline(ADeadline);
}

void TConnectionData::SetCloseDeadline(TClock::time_point ADeadline) {
  // Never 0, which means none.
  FCloseDeadline.store(std::max<TClock::rep>(ADeadline.time_since_epoch().count(), 1), std::memory_order_release);
  WakeTransport();
}

bool TConnectionData::CloseDue(TClock::time_point ANow) {
  TClock::time_point deadline;
  if (CloseDeadline(deadline) && ANow >= deadline) return true;
  // A passed deadline closes even with output waiting; short of it, the flag and an empty queue
  // are both needed.
  return FCloseAfterSent.load(std::memory_order_acquire) && !HasPendingOutput();
}

bool TConnectionData::CloseDeadline(TClock::time_point& ADeadline) const {
  const TClock::rep ticks = FCloseDeadline.load(std::memory_order_acquire);
  if (ticks == 0) return false;
  ADeadline = TClock::time_point(TClock::duration(ticks));
  return true;
}

void TConnectionData::MarkBroken(const char* AReason) {
  if (!FBroken.exchange(true, std::memory_order_acq_rel)) LogConnection("ProcessData", Format("Closing: %s", AReason));
}

bool TBufferedConnectionData::ProcessData() {
  if (IsBroken() || BufferSize() < FrameHeaderSize) return false;
  TWireReader header(std::span<const std::uint8_t>(Buffer(), FrameHeaderSize));
  TFrame frame;
  // Bytes 05 00 06 00 read as type 5 and size 6, leaving 2 bytes of payload.
  frame._Type = header.U16();
  frame.Size = header.U16();
  if (frame.Size < FrameHeaderSize) {
    // Nothing tells where the next frame starts.
    MarkBroken("a frame is shorter than its header, the framing is lost");
    return false;
  }
  if (BufferSize() < frame.Size) return false;
  frame.Bytes = std::span<const std::uint8_t>(Buffer(), frame.Size);
  // The frame stays where it lies: only this thread changes the buffer.
  FProcessedOffset += frame.Size;
  FUpdated = false;
  // FProcessedOffset has already moved on: a handler that calls Clear leaves both offsets at 0,
  // and adding the size afterwards would pass FFilledSize.
  DispatchFrame(frame);
  if (IsBroken() || BufferSize() < FrameHeaderSize) return false;
  TWireReader next(std::span<const std::uint8_t>(Buffer(), FrameHeaderSize));
  next.U16();
  const std::uint16_t nextSize = next.U16();
  // A size below 4 also returns true, so the next call marks the connection broken instead of
  // waiting for more bytes.
  return nextSize < FrameHeaderSize || BufferSize() >= nextSize;
}

std::span<std::uint8_t> TBufferedConnectionData::ReserveBuffer(std::size_t ALength) {
  // With 100 bytes, 90 filled and 60 processed, a request for 50 moves the 30 waiting to the front
  // and needs no growth; one for 200 grows to 230. Pointers into the buffer do not outlive this.
  if (FBuffer.size() - FFilledSize < ALength) {
    const std::size_t waiting = BufferSize();
    if (FProcessedOffset > 0) std::memmove(FBuffer.data(), FBuffer.data() + FProcessedOffset, waiting);
    FFilledSize = waiting;
    FProcessedOffset = 0;
    if (FBuffer.size() < waiting + ALength) FBuffer.resize(std::max(FBuffer.size() * 2, waiting + ALength));
  }
  return std::span<std::uint8_t>(FBuffer.data() + FFilledSize, ALength);
}

void TBufferedConnectionData::CommitReceived(std::size_t ACount) {
  TV_ASSERT(FFilledSize + ACount <= FBuffer.size(), "More bytes received than reserved");
  FFilledSize += ACount;
  FUpdated = ACount > 0;
}

void TBufferedConnectionData::Send(std::uint16_t AEvent, const void* ABuffer, std::size_t ACount) {
  CheckPayloadSize(ACount);
  const std::size_t length = ACount + FrameHeaderSize;
  TMonitorLock lock(FLock);
  std::vector<std::uint8_t>& target = FWriteBuffer[FActualWriteBuffer];
  // Counts both buffers, the queued one and the one partly written. A frame over the limit is left
  // out whole, so the stream stays framed.
  if (target.size() + FNeedToSendCount + length > MaxPendingOutput) {
    if (!FOverflowed.exchange(true, std::memory_order_acq_rel))
      LogConnection("Send", "Closing: the peer does not read what is sent to it");
  } else {
    TWireWriter writer(target);
    writer.U16(AEvent);
    writer.U16(static_cast<std::uint16_t>(length));
    if (ACount > 0) writer.Bytes({static_cast<const std::uint8_t*>(ABuffer), ACount});
    FReadyToSend = true;
  }
  // Signalled on overflow too, so the transport wakes to find OutputOverflowed.
  if (FWakeUp) FWakeUp->Signal();
}

std::span<const std::uint8_t> TBufferedConnectionData::TakeOutput() {
  TMonitorLock lock(FLock);
  if (FNeedToSendCount == 0) {
    if (!FReadyToSend) return {};
    // The buffer written out completely becomes the one Send appends to, and the queued one goes
    // out. The returned span stays valid without the lock because Send does not touch that buffer
    // until the next swap.
    FActualWriteBuffer = !FActualWriteBuffer;
    FWriteBuffer[FActualWriteBuffer].clear();
    FNeedToSendCount = FWriteBuffer[!FActualWriteBuffer].size();
    FSentCount = 0;
    FReadyToSend = false;
  }
  return std::span<const std::uint8_t>(FWriteBuffer[!FActualWriteBuffer]).subspan(FSentCount, FNeedToSendCount);
}

void TBufferedConnectionData::OutputWritten(std::size_t ACount) {
  TMonitorLock lock(FLock);
  TV_ASSERT(ACount <= FNeedToSendCount, "More bytes written than were waiting");
  FSentCount += ACount;
  FNeedToSendCount -= ACount;
}

bool TBufferedConnectionData::IsReadyToSend() {
  TMonitorLock lock(FLock);
  return FReadyToSend || FNeedToSendCount > 0;
}

void TBufferedConnectionData::WakeTransport() {
  TMonitorLock lock(FLock);
  if (FWakeUp) FWakeUp->Signal();
}

void TBufferedConnectionData::SetWakeUp(TWakeEvent* AWakeUp) {
  TMonitorLock lock(FLock);
  // Signals are given under FLock, so once this returns no other thread is signalling the previous
  // event.
  FWakeUp = AWakeUp;
}

void TBufferedConnectionData::Clear() {
  // Steps the generation first; with the buffers emptied before it, a dispatcher of the last peer
  // could still queue a frame in between.
  TConnectionData::Clear();
  TMonitorLock lock(FLock);
  FProcessedOffset = FFilledSize = 0;
  FUpdated = false;
  FWriteBuffer[0].clear();
  FWriteBuffer[1].clear();
  FReadyToSend = false;
  FNeedToSendCount = FSentCount = 0;
  // A reused connection needs SetWakeUp again before Send can wake its transport.
  FWakeUp = nullptr;
  FOverflowed.store(false, std::memory_order_release);
}
