// Address texts come from players, connection codes and the command line: no text may make the
// parsers raise, read outside the text or report a position past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/AddressUtils.h"
#include "core/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
  const int size = static_cast<int>(ASize);

  TSockAddr addr;
  if (FillSockAddr(text, addr) && addr.Addr.sa_family != SockFamilyIPv4 && addr.Addr.sa_family != SockFamilyIPv6)
    std::abort();

  std::uint8_t v4[4];
  int err = -1;
  StrToIPv4(text, v4, err);
  if (err < 0 || err > size) std::abort();

  TIn6Addr v6;
  err = -1;
  StrToIPv6(text, v6, err);
  if (err < 0 || err > size) std::abort();

  for (const int start : {0, size / 2, size}) {
    const int end = ReadScopeIPv6(text, start, addr);
    if (end != -1 && (end < start || end > size)) std::abort();
  }

  std::int32_t value = 0;
  try {
    HexStrToInt(text, value, err);
    if (err < 0 || err > size || value < 0) std::abort();
  } catch (const EIntOverflow&) {
    // the one error it may raise, for a run of digits beyond 32 bits
  }
  return 0;
}
