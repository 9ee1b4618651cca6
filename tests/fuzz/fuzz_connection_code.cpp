// Connection codes come from links that anyone can send: a code is refused with EConvertError
// (not Base64) or ERangeError (shorter than it announces) and leaves the list as it was, or it
// reads as a list whose code reads back to the same list. The input is the code's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/SysUtils.h"
#include "network/ConnectionList.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
  const std::string before = "AQJqIn8AAAE=";
  TConnectionList list;
  list.ParseURN(before);
  try {
    list.ParseURN(text);
  } catch (const EConvertError&) {
    Check(list.GetURN() == before);
    return 0;
  } catch (const ERangeError&) {
    Check(list.GetURN() == before);
    return 0;
  }
  for (const TAddressInfo& entry : list.NetworkInterfaces())
    Check(entry.Addr.Addr.sa_family == SockFamilySteam || entry.Addr.Addr.sa_family == SockFamilyIPv4 ||
          entry.Addr.Addr.sa_family == SockFamilyIPv6);
  const std::string code = list.GetURN();
  TConnectionList again;
  again.ParseURN(code);
  Check(again.GetURN() == code);
  Check(again.NetworkInterfaces().size() == list.NetworkInterfaces().size());
  return 0;
}
