// The byte stream of a TCP peer, cut into reads of any size: the framing hands out whole frames
// in order, each at least its header long, never loops, and once a frame is shorter than its
// header dispatches nothing more. Every frame is read as the record of its message, so a
// malformed one is dropped and a run of them closes the connection. The first byte sets the
// size of the reads.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "network/Connection.h"
#include "tests/fuzz/LobbyRecords.h"

namespace {

class TRecordsDispatcher : public TMessageDispatcher {
public:
  TRecordsDispatcher() {
    for (const auto& [type, roundTrip] : LobbyRecords())
      SetHandler(type, [this, &roundTrip](const TFrame& AFrame) {
        Note(AFrame);
        roundTrip(AFrame.Payload());
      });
  }
  std::size_t Frames = 0;
  std::size_t Bytes = 0;

protected:
  void DefaultHandler(const TFrame& AFrame) override { Note(AFrame); }

private:
  void Note(const TFrame& AFrame) {
    Check(AFrame.Size >= FrameHeaderSize && AFrame.Bytes.size() == AFrame.Size);
    ++Frames;
    Bytes += AFrame.Size;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize == 0) return 0;
  const std::size_t chunk = std::size_t{AData[0]} * 3 + 1;
  TBufferedConnectionData connection;
  auto dispatcher = std::make_shared<TRecordsDispatcher>();
  connection.SetDispatcher(dispatcher);
  std::size_t fed = 0;
  for (std::size_t offset = 1; offset < ASize; offset += chunk) {
    const std::size_t count = std::min(chunk, ASize - offset);
    const std::span<std::uint8_t> room = connection.ReserveBuffer(count);
    std::memcpy(room.data(), AData + offset, count);
    connection.CommitReceived(count);
    fed += count;
    const bool broken = connection.IsBroken();
    const std::size_t framesBefore = dispatcher->Frames;
    std::size_t calls = 0;
    if (connection.BufferUpdated())
      while (connection.ProcessData()) Check(++calls <= ASize);
    if (broken) Check(dispatcher->Frames == framesBefore);
    Check(dispatcher->Bytes + connection.BufferSize() <= fed);
  }
  if (!connection.IsBroken()) Check(dispatcher->Bytes + connection.BufferSize() == fed);
  return 0;
}
