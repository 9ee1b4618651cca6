#include "network/LobbyRefusals.h"

#include <algorithm>

#include "SharedGame/GameTexts.h"
#include "core/Format.h"
#include "core/SysUtils.h"

namespace LobbyRefusalsCpp {

constexpr std::string_view NumberMark = "%d";
constexpr std::size_t MaxNumberDigits = 9;

bool IsDigit(char AChar) { return AChar >= '0' && AChar <= '9'; }

// The number at the start of AText (one to nine digits, no leading zero); its length, 0 when
// there is none.
std::size_t ReadNumber(std::string_view AText, std::int64_t& ANumber) {
  std::size_t length = 0;
  while (length < AText.size() && IsDigit(AText[length])) ++length;
  if (length == 0 || length > MaxNumberDigits || (length > 1 && AText[0] == '0')) return 0;
  ANumber = 0;
  for (std::size_t i = 0; i < length; ++i) ANumber = ANumber * 10 + (AText[i] - '0');
  return length;
}

}  // namespace LobbyRefusalsCpp

std::string RefusalWire(const TLobbyRefusal& ARefusal, std::span<const std::int64_t> ANumbers) {
  using namespace LobbyRefusalsCpp;
  std::string_view rest = ARefusal.Wire;
  std::string wire;
  std::size_t used = 0;
  for (std::size_t mark = rest.find(NumberMark); mark != std::string_view::npos; mark = rest.find(NumberMark)) {
    TV_ASSERT(used < ANumbers.size(), "A refusal lacks a number");
    wire.append(rest.substr(0, mark));
    wire += std::to_string(std::clamp<std::int64_t>(ANumbers[used++], 0, MaxRefusalNumber));
    rest.remove_prefix(mark + NumberMark.size());
  }
  TV_ASSERT(used == ANumbers.size(), "A refusal given more numbers than it holds");
  wire.append(rest);
  return wire;
}

std::optional<TReadRefusal> ReadRefusal(std::string_view AWire) {
  using namespace LobbyRefusalsCpp;
  for (const TLobbyRefusal& refusal : KnownRefusals) {
    std::string_view pattern = refusal.Wire;
    std::string_view text = AWire;
    TReadRefusal read{&refusal, {}};
    bool matches = true;
    while (matches) {
      const std::size_t mark = pattern.find(NumberMark);
      const std::string_view fixed = pattern.substr(0, mark);
      if (!text.starts_with(fixed)) {
        matches = false;
        break;
      }
      text.remove_prefix(fixed.size());
      if (mark == std::string_view::npos) break;
      pattern.remove_prefix(mark + NumberMark.size());
      std::int64_t number = 0;
      const std::size_t length = ReadNumber(text, number);
      matches = length > 0;
      read.Numbers.push_back(number);
      text.remove_prefix(length);
    }
    if (matches && text.empty()) return read;
  }
  return std::nullopt;
}

std::string RefusalText(const std::string& AWire) {
  const std::optional<TReadRefusal> read = ReadRefusal(AWire);
  if (!read) return AWire;
  // A language without the key still says why, as the host put it.
  const std::string text = GameTextOrEmpty(read->Refusal->Key);
  if (text.empty()) return AWire;
  const std::vector<TFormatArg> args(read->Numbers.begin(), read->Numbers.end());
  return FormatDataTextArgs(text, args);
}
