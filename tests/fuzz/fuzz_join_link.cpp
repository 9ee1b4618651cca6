// The texts a player types or another start of the program hands over to join a game: a host's
// address with its port, or a link. No text may make the checks raise; an address taken has a
// port and the type of its family, and a link taken for the hand-over is short UTF-8 without a
// control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/StrUtils.h"
#include "network/ConnectionList.h"
#include "platform/LocalLink.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
  TAddressInfo entry;
  if (ParseHostAddress(text, entry)) {
    Check(SockAddrPort(entry.Addr) != 0);
    Check(entry.AddressType == (entry.Addr.Addr.sa_family == SockFamilyIPv6 ? TAddressInfo::TAddressType::atIPv6
                                                                            : TAddressInfo::TAddressType::atIPv4_VPN));
  }
  if (IsAcceptableLocalLink(text)) {
    Check(!text.empty() && text.size() <= kMaxLocalLinkBytes && IsValidUTF8(text));
    for (const char c : text) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  return 0;
}
