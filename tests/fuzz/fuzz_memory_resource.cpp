// Fuzzes the binary value reader with the limits of network input. The first byte chooses
// whether the rest is taken as the compressed message itself (odd) or as value bytes that are
// compressed first, so the value decoder is reached (even); the next bytes choose the sequence
// of reads. Malformed input must end in one of our errors; whatever was read must be written
// and read back unchanged.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/SysUtils.h"

namespace {

using TValue = std::variant<std::int32_t, std::int64_t, std::string, bool, std::uint32_t, std::vector<std::string>>;

enum TOp : std::uint8_t { opInt, opInt64, opStr, opBool, opReal, opStrArray, opCount };

TValue ReadValue(TGameStream& AStream, std::uint8_t AOp) {
  switch (AOp % opCount) {
    case opInt: return AStream.ReadInt("V", 0);
    case opInt64: return AStream.ReadInt64("V", 0);
    case opStr: return AStream.ReadStrWithDefault("V", "");
    case opBool: return AStream.ReadBool("V", false);
    case opReal: return std::bit_cast<std::uint32_t>(AStream.ReadReal("V", 0.0f));
    default: return AStream.ReadStrArray("V");
  }
}

void WriteValue(TGameStream& AStream, const TValue& AValue) {
  std::visit(
      [&](const auto& AItem) {
        using T = std::decay_t<decltype(AItem)>;
        if constexpr (std::is_same_v<T, std::uint32_t>)
          AStream.WriteValue("V", std::bit_cast<float>(AItem));
        else
          AStream.WriteValue("V", AItem);
      },
      AValue);
}

std::string Compress(const std::uint8_t* AData, std::size_t ASize) {
  TMemoryStream out;
  TZCompressionStream z(out, 1);
  z.WriteBuffer(AData, static_cast<std::int64_t>(ASize));
  z.Finish();
  return out.DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize < 2) return 0;
  const bool raw = (AData[0] & 1) != 0;
  const std::size_t opsCount = 1 + AData[1] % 16;
  if (ASize < 2 + opsCount) return 0;
  const std::uint8_t* ops = AData + 2;
  const std::uint8_t* payload = ops + opsCount;
  const std::size_t payloadSize = ASize - 2 - opsCount;
  const std::string message =
      raw ? std::string(reinterpret_cast<const char*>(payload), payloadSize) : Compress(payload, payloadSize);

  std::vector<TValue> values;
  std::vector<std::uint8_t> readOps;
  try {
    TMemoryResourceReader reader(message.data(), static_cast<std::int64_t>(message.size()));
    // The limits the network's readers keep (a game state's); the target runs with a small
    // allocation limit, so a reader that inflates past them is a finding.
    reader.SetLimits({16 << 20, 64 << 10});
    for (std::size_t i = 0; i < opsCount; ++i) {
      values.push_back(ReadValue(reader, ops[i]));
      readOps.push_back(ops[i]);
    }
  } catch (const Exception&) {
    // Malformed input: one of our errors is the expected outcome.
  }

  TMemoryResourceWriter writer;
  for (const TValue& value : values) WriteValue(writer, value);
  const std::string rewritten = writer.GetMemory().DataString();
  TMemoryResourceReader again(rewritten.data(), static_cast<std::int64_t>(rewritten.size()));
  for (std::size_t i = 0; i < values.size(); ++i)
    if (ReadValue(again, readOps[i]) != values[i]) __builtin_trap();
  return 0;
}
