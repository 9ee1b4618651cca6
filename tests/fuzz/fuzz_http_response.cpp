// An HTTP answer from the web: the first line is the Content-Type (and is parsed as a URL too),
// the rest the body. Decoding must either give valid UTF-8 or raise a project error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/HttpTransport.h"
#include "services/HTTPClient.h"
#include "core/StrUtils.h"

namespace {

class THeaders final : public IHttpResponseHeaders {
public:
  std::string ContentType;
  int StatusCode() const override { return 200; }
  std::string Header(std::string_view AName) const override {
    return SameText(AName, "Content-Type") ? ContentType : std::string();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const std::string input(reinterpret_cast<const char*>(AData), ASize);
  const std::size_t newline = input.find('\n');
  THeaders headers;
  headers.ContentType = input.substr(0, newline);
  const std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);

  TURL url;
  if (url.From(headers.ContentType) && (url.Server.empty() || url.Address.empty() || url.Address[0] != '/'))
    __builtin_trap();
  (void)url.PortInt();

  try {
    THTTPStringResponse response;
    if (response.IsNeedRead(headers)) {
      if (!body.empty()) response.WriteData(body.data(), static_cast<int>(body.size()));
      response.EndResponse(static_cast<int>(body.size()));
      std::string result;
      try {
        result = response.Result();
      } catch (const EHTTPResultError&) {
        __builtin_trap();  // an ended body always has a result, an empty one included
      }
      if (!IsValidUTF8(result)) __builtin_trap();
    }
  } catch (const Exception&) {
  }
  return 0;
}
