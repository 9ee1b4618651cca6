/*
 * Tests how TBufferedConnectionData cuts received bytes into frames, queues outgoing ones and
 * calls its dispatcher, all without a socket. Feed plays the reading side of a socket thread and
 * Output the writing side, while recording dispatchers or an event log show what was delivered. A
 * frame is a two-byte type, a two-byte size that counts the four header bytes, and the payload.
 * The tests cover broken framing, malformed frames, the output cap, reuse after Clear and the
 * choice of handlers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "network/Connection.h"
#include "network/LobbyMessages.h"
#include "tests/network/NetworkTestSupport.h"

namespace {

// Hands ABytes to the connection as one read, then dispatches as a socket thread does: while
// ProcessData answers true. The number of calls is bounded, so a loop shows as a failure.
void Feed(TBufferedConnectionData& AConnection, const TBytes& ABytes) {
  // The order matters: room is reserved, filled, and only then committed, which makes the bytes
  // count as received.
  const std::span<std::uint8_t> room = AConnection.ReserveBuffer(ABytes.size());
  std::memcpy(room.data(), ABytes.data(), ABytes.size());
  AConnection.CommitReceived(ABytes.size());
  if (!AConnection.BufferUpdated()) return;
  int calls = 0;
  while (AConnection.ProcessData()) ASSERT_LT(++calls, 100000) << "dispatching loops";
}

// Every frame of the connection's output so far.
TBytes Output(TBufferedConnectionData& AConnection) {
  TBytes bytes;
  for (std::span<const std::uint8_t> part; !(part = AConnection.TakeOutput()).empty();) {
    // The part is copied before OutputWritten, since it is a view into the connection's own
    // buffer. The loop runs until TakeOutput is empty because one part need not hold all that is
    // queued.
    bytes.insert(bytes.end(), part.begin(), part.end());
    AConnection.OutputWritten(part.size());
  }
  return bytes;
}

// Each element of Reads is fed as a separate read; Dispatched lists the type and payload expected,
// in order, over all of them.
struct TFeedCase {
  std::string Name;
  std::vector<TBytes> Reads;
  std::vector<std::pair<std::uint16_t, TBytes>> Dispatched;
  bool Broken = false;
};

std::vector<TBytes> Split(const TBytes& ABytes, std::size_t AChunk) {
  std::vector<TBytes> chunks;
  // The last chunk may be shorter: 14 bytes in chunks of 4 give 4, 4, 4 and 2. AChunk must be
  // above zero, or the loop would not advance.
  for (std::size_t i = 0; i < ABytes.size(); i += AChunk)
    chunks.emplace_back(ABytes.begin() + i, ABytes.begin() + std::min(ABytes.size(), i + AChunk));
  return chunks;
}

TEST(Framing, ReadsAreCutIntoFramesInOrder) {
  const TBytes ten = Pattern(10, 1);
  const TBytes largest = Pattern(MaxPayloadSize, 2);
  const TBytes second = Frame(18, Pattern(300, 3));
  // Type 300 needs both bytes of its field. The frame cut after 3 bytes is split inside its size
  // field (304, or 0x0130), so its length is not yet known. Sizes 0 and 3 are smaller than the
  // header they should count, so the next frame's start cannot be found.
  const std::vector<TFeedCase> cases = {
      {"a frame split byte by byte", Split(Frame(7, ten), 1), {{7, ten}}},
      {"three frames in one read",
       {Join({Frame(17, {}), Frame(7, ten), Frame(300, {0xAB})})},
       {{17, {}}, {7, ten}, {300, {0xAB}}}},
      {"an empty frame", {Frame(11, {})}, {{11, {}}}},
      {"the largest payload in pieces", Split(Frame(21, largest), 4096), {{21, largest}}},
      {"a frame and the start of the next",
       {Join({Frame(7, ten), TBytes(second.begin(), second.begin() + 3)}), TBytes(second.begin() + 3, second.end())},
       {{7, ten}, {18, Pattern(300, 3)}}},
      {"size 0 closes without looping", {Hex("07 00 00 00 01 02 03 04")}, {}, true},
      {"size 3 closes without looping", {Hex("07 00 03 00")}, {}, true},
      {"size 3 after a good frame", {Join({Frame(7, ten), Hex("07 00 03 00 ff")})}, {{7, ten}}, true},
  };
  for (const TFeedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBufferedConnectionData connection;
    // The test keeps its own reference to the dispatcher, so that it can read the recorded frames
    // after feeding.
    auto dispatcher = std::make_shared<TRecordingDispatcher>();
    connection.SetDispatcher(dispatcher);
    for (const TBytes& read : c.Reads) Feed(connection, read);
    ExpectFrames(dispatcher->Frames(), c.Dispatched);
    EXPECT_EQ(connection.IsBroken(), c.Broken);
    // A lost framing stays lost: more data dispatches nothing.
    if (c.Broken) {
      Feed(connection, Frame(7, ten));
      EXPECT_EQ(dispatcher->FrameCount(), c.Dispatched.size());
    }
  }
}

TEST(Framing, SendWritesTheHeaderAndRefusesAnOversizedPayload) {
  struct TCase {
    std::size_t Payload;
    bool Fits;
  };
  for (const TCase c : {TCase{0, true}, TCase{1, true}, TCase{MaxPayloadSize, true}, TCase{MaxPayloadSize + 1, false}}) {
    SCOPED_TRACE(c.Payload);
    TBufferedConnectionData connection;
    const TBytes payload = Pattern(c.Payload, 5);
    if (!c.Fits) {
      EXPECT_THROW(connection.Send(LOBBY_GameEvent, payload.data(), payload.size()), ERangeError);
      // The refusal must come before anything is queued, or a header without its payload would
      // spoil the framing for the peer.
      EXPECT_FALSE(connection.IsReadyToSend());
      continue;
    }
    connection.Send(LOBBY_GameEvent, payload.data(), payload.size());
    EXPECT_EQ(Output(connection), Frame(LOBBY_GameEvent, payload));
  }
  TBufferedConnectionData connection;
  connection.Send(LOBBY_Ping);
  // LOBBY_Ping is 17, or 0x11, and a frame without payload has size 4.
  EXPECT_EQ(Output(connection), Hex("11 00 04 00"));
}

TEST(Framing, FramesQueuedDuringAWriteFollowIt) {
  TBufferedConnectionData connection;
  const TBytes first = Frame(1, Pattern(100, 1));
  const TBytes second = Frame(2, Pattern(50, 2));
  // Send writes its own header, so the four header bytes of the expected frame are skipped.
  connection.Send(1, first.data() + 4, 100);
  std::span<const std::uint8_t> part = connection.TakeOutput();
  ASSERT_EQ(part.size(), first.size());
  // Only 30 of the 104 bytes are reported as written, so 74 must still come out before any byte of
  // the second frame.
  connection.OutputWritten(30);
  connection.Send(2, second.data() + 4, 50);
  // The rest of the first buffer goes before the second is swapped in.
  part = connection.TakeOutput();
  EXPECT_EQ(TBytes(part.begin(), part.end()), TBytes(first.begin() + 30, first.end()));
  connection.OutputWritten(part.size());
  EXPECT_TRUE(connection.IsReadyToSend());
  EXPECT_EQ(Output(connection), second);
  EXPECT_FALSE(connection.IsReadyToSend());
}

TEST(Framing, APeerThatDoesNotReadOverflowsItsOutput) {
  TBufferedConnectionData connection;
  const TBytes payload = Pattern(60000);
  std::size_t queued = 0;
  while (!connection.OutputOverflowed()) {
    connection.Send(LOBBY_SaveData, payload.data(), payload.size());
    // A Send that would pass the cap sets the overflow flag instead of throwing, and its frame is
    // not counted here.
    if (!connection.OutputOverflowed()) queued += payload.size() + 4;
    ASSERT_LE(queued, MaxPendingOutput);
  }
  // Nothing past the cap was queued.
  EXPECT_EQ(Output(connection).size(), queued);
  // The refused frame did not fit, so queued plus its 60004 bytes exceeds the cap; this shows that
  // the refusal did not come too early.
  EXPECT_GT(queued, MaxPendingOutput - payload.size() - 4);
}

TEST(Framing, MalformedFramesAreDroppedUntilThePeerKeepsSendingThem) {
  constexpr std::uint16_t kBad = 99;
  TBufferedConnectionData connection;
  // Frames of the types in this set are treated as malformed by the dispatcher and are not
  // recorded.
  auto dispatcher = std::make_shared<TRecordingDispatcher>(std::set<std::uint16_t>{kBad});
  connection.SetDispatcher(dispatcher);
  const auto bad = [](int ACount) {
    TBytes bytes;
    for (int i = 0; i < ACount; ++i) bytes = Join({bytes, Frame(kBad, {1, 2})});
    return bytes;
  };
  // A good frame between two runs resets the count.
  Feed(connection, Join({bad(MaxMalformedFrames - 1), Frame(7, {}), bad(MaxMalformedFrames - 1), Frame(8, {})}));
  EXPECT_FALSE(connection.IsBroken());
  EXPECT_EQ(dispatcher->FrameCount(), 2u);
  // Frame 9 lies in the same read behind the full run, yet must not be dispatched once the limit
  // is reached.
  Feed(connection, Join({bad(MaxMalformedFrames), Frame(9, {})}));
  EXPECT_TRUE(connection.IsBroken());
  EXPECT_EQ(dispatcher->FrameCount(), 2u);
}

TEST(Framing, AClearedConnectionStartsEmptyAndItsOldDispatcherSendsNowhere) {
  TBufferedConnectionData connection;
  auto first = std::make_shared<TRecordingDispatcher>(std::set<std::uint16_t>{99});
  connection.SetDispatcher(first);
  EXPECT_TRUE(first->Send(LOBBY_Ping));
  EXPECT_EQ(Output(connection), Hex("11 00 04 00"));
  Feed(connection, Join({Frame(99, {}), TBytes{7, 0, 20, 0, 1, 2}}));  // a malformed frame, half a frame
  // Left unsent on purpose, so that Clear has pending output to drop as well as the half frame in
  // the input.
  first->Send(LOBBY_Pong);

  connection.Clear();
  EXPECT_EQ(connection.BufferSize(), 0u);
  EXPECT_FALSE(connection.IsReadyToSend());
  EXPECT_EQ(connection.Dispatcher(), nullptr);
  // The old dispatcher is still alive through this test's reference, but it must have lost its
  // link, or it would write into the connection's next use.
  EXPECT_FALSE(first->Send(LOBBY_Ping));
  EXPECT_FALSE(connection.IsReadyToSend());

  auto second = std::make_shared<TRecordingDispatcher>();
  connection.SetDispatcher(second);
  // Were the six old bytes still there, their header would ask for 20 while only 13 had arrived,
  // and nothing would be dispatched.
  Feed(connection, Frame(7, {1, 2, 3}));
  ASSERT_EQ(second->FrameCount(), 1u);
  EXPECT_EQ(second->Frames()[0].Payload, (TBytes{1, 2, 3}));
  EXPECT_EQ(first->FrameCount(), 0u);
  EXPECT_TRUE(second->Send(LOBBY_Leave));
  EXPECT_EQ(Output(connection), Hex("18 00 04 00"));
}

// A dispatcher whose subclass replaces one of its base's handlers.
class TBaseHandlers : public TMessageDispatcher {
public:
  explicit TBaseHandlers(TEventLog& ALog) : FLog(ALog) {
    SetHandler(LOBBY_Ping, &TBaseHandlers::OnPing);
    SetHandler(LOBBY_Pong, &TBaseHandlers::OnPong);
  }

protected:
  // Only a reference, so the log must outlive the dispatcher; the test therefore declares it
  // before the connection.
  TEventLog& FLog;

private:
  void OnPing(const TFrame&) { FLog.Add("base ping"); }
  void OnPong(const TFrame&) { FLog.Add("base pong"); }
};

class TDerivedHandlers : public TBaseHandlers {
public:
  // The base constructor has already set its handlers when this body runs, so the later SetHandler
  // for the same identifier wins; the one for LOBBY_Pong stays.
  explicit TDerivedHandlers(TEventLog& ALog) : TBaseHandlers(ALog) {
    SetHandler(LOBBY_Ping, [this](const TFrame& AFrame) { FLog.Add("derived ping " + std::to_string(AFrame.Size)); });
  }
};

TEST(Framing, HandlersAreChosenByIdentifierAndUnknownOnesAreIgnored) {
  TEventLog log;
  TBufferedConnectionData connection;
  connection.SetDispatcher(std::make_shared<TDerivedHandlers>(log));
  Feed(connection, Join({Frame(LOBBY_Ping, {}), Frame(LOBBY_CustomRequest, {1, 0}), Frame(LOBBY_Pong, {}), Frame(999, {})}));
  // The 4 is the frame's size with its header, for an empty payload. LOBBY_CustomRequest and 999
  // have no handler and leave no line, and they do not break the connection.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"derived ping 4", "base pong"}));
  EXPECT_FALSE(connection.IsBroken());
}

TEST(Framing, TheTypedViewReadsTheRecordAndItsTail) {
  TBufferedConnectionData connection;
  TEventLog log;
  class TChat : public TMessageDispatcher {
  public:
    explicit TChat(TEventLog& ALog) {
      SetHandler(LOBBY_ChatMessage, [&ALog](const TFrame& AFrame) {
        // The view reads the record from the frame's payload; three bytes are too few for it, so
        // that frame adds no line to the log.
        const TChunkMessage<TLobbyChatMessage> message(AFrame);
        ALog.Add(message.Value.ChatMessage + " " + std::to_string(message.VariantSize()) + " " +
                 std::to_string(message.ValueSize()));
      });
    }
  };
  connection.SetDispatcher(std::make_shared<TChat>(log));
  // The second frame is shorter than its record: dropped, the next one still read.
  Feed(connection, Join({Frame(LOBBY_ChatMessage, TLobbyChatMessage::Generate("hello", 2)),
                         Frame(LOBBY_ChatMessage, {1, 2, 3}), Frame(LOBBY_ChatMessage, TLobbyChatMessage::Generate("", 2))}));
  // The numbers are VariantSize and ValueSize: the record takes 12 bytes without text, and "hello"
  // adds 5 to make 17.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"hello 5 17", " 0 12"}));
}

}  // namespace
