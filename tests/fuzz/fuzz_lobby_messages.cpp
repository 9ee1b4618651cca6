// Lobby payloads come from peers: a record either refuses a payload with EBrokenMessage or
// reads it, and what it read encodes to bytes that read back to the same record. A host's
// error text that reads as a refusal the client knows, with its numbers, is written by the
// host's own words the same. The first byte chooses the message, the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/SysUtils.h"
#include "network/LobbyMessages.h"
#include "network/LobbyRefusals.h"
#include "tests/fuzz/LobbyRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize == 0) return 0;
  const auto& records = LobbyRecords();
  auto record = records.begin();
  std::advance(record, AData[0] % records.size());
  const std::span<const std::uint8_t> payload(AData + 1, ASize - 1);
  std::vector<std::uint8_t> encoded;
  try {
    encoded = record->second(payload);
  } catch (const EBrokenMessage&) {
    return 0;
  }
  // A record read from a peer holds nothing its encoding cannot carry.
  Check(record->second(encoded) == encoded);
  if (record->first == LOBBY_Error) {
    const std::string text = TLobbyRawData::Read(payload).Text;
    if (const std::optional<TReadRefusal> read = ReadRefusal(text)) Check(RefusalWire(*read->Refusal, read->Numbers) == text);
  }
  return 0;
}
