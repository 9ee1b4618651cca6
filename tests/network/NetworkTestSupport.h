#pragma once
// Recording dispatchers and event logs for the network tests. Waits end on a condition; the
// time limit only turns a hang into a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "network/Connection.h"
#include "services/AddressUtils.h"

// How long a test waits for something that should happen before it calls it a failure.
constexpr int kTestWaitMs = 60000;

using TBytes = std::vector<std::uint8_t>;
// A frame of AType around APayload; a size field other than 0 stands in for the true size.
TBytes Frame(std::uint16_t AType, const TBytes& APayload, std::size_t ASizeField = 0);
// The parts one after another.
TBytes Join(std::initializer_list<TBytes> AParts);

// Lines of what happened, from any thread, with waits for their number.
class TEventLog {
public:
  void Add(std::string ALine);
  std::vector<std::string> Lines() const;
  std::size_t Count(const std::string& ALine) const;
  // Waits until APredicate holds over the lines; false when the time limit passed first.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& APredicate, int AWaitMs = kTestWaitMs);
  bool WaitForLine(const std::string& ALine, int AWaitMs = kTestWaitMs) {
    return WaitUntil([&](const auto& ALines) { return std::find(ALines.begin(), ALines.end(), ALine) != ALines.end(); },
                     AWaitMs);
  }

private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::string> FLines;
};

// A frame as received.
struct TReceivedFrame {
  std::uint16_t Type = 0;
  std::uint16_t Size = 0;
  std::vector<std::uint8_t> Payload;
};

// Records every frame it is given; the types in FailOn raise EBrokenMessage instead.
class TRecordingDispatcher : public TMessageDispatcher {
public:
  explicit TRecordingDispatcher(std::set<std::uint16_t> AFailOn = {});
  std::vector<TReceivedFrame> Frames() const;
  std::size_t FrameCount() const;
  bool WaitForFrames(std::size_t ACount, int AWaitMs = kTestWaitMs);

protected:
  void DefaultHandler(const TFrame& AFrame) override;

private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<TReceivedFrame> FFrames;
};

using TFrameList = std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>;
// The frames every transport must carry: an empty one, the largest payload, an ordinary one.
TFrameList TransportFrames();

// Expects AReceived to be the frames of AExpected (identifier and payload), in order.
void ExpectFrames(const std::vector<TReceivedFrame>& AReceived,
                  const TFrameList& AExpected);

// Sends TransportFrames from AClient to a host whose connection records into AHost, then back
// through AHost; expects each side to receive exactly them, whole and in order.
void ExpectTransportFramesBothWays(TConnectionData& AClient, TRecordingDispatcher& AClientFrames, TRecordingDispatcher& AHost);

// A loopback address of the family with the port.
TSockAddr Loopback4(std::uint16_t APort);
TSockAddr Loopback6(std::uint16_t APort);
// A port of this machine nobody listens on now, below the range the system hands out by itself.
std::uint16_t FreeLoopbackPort();
// Whether this machine can listen and connect on ::1.
bool HasIPv6Loopback();

// Bytes from hexadecimal text with blanks ("01 ff 00").
std::vector<std::uint8_t> Hex(const std::string& AText);
// A payload of ASize bytes where byte i is (i * 7 + ASeed) mod 256.
std::vector<std::uint8_t> Pattern(std::size_t ASize, std::uint8_t ASeed = 0);
