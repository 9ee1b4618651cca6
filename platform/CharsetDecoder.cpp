// Encodings over iconv; UTF-8 itself is only checked.
#include "platform/CharsetDecoder.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

class TUTF8Encoding final : public TCharsetDecoder {
public:
  TUTF8Encoding() : TCharsetDecoder("utf-8") {}
  std::string Decode(const void* AData, std::size_t ASize) const override {
    return SanitizeUTF8(std::string_view(static_cast<const char*>(AData), ASize));
  }
};

class TIconvEncoding final : public TCharsetDecoder {
public:
  TIconvEncoding(std::string AName, iconv_t AHandle) : TCharsetDecoder(std::move(AName)), FHandle(AHandle) {}
  ~TIconvEncoding() override { iconv_close(FHandle); }

  std::string Decode(const void* AData, std::size_t ASize) const override {
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    std::string result;
    char* in = const_cast<char*>(static_cast<const char*>(AData));
    std::size_t inLeft = ASize;
    char buffer[4096];
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof(buffer);
      const std::size_t rc = iconv(FHandle, &in, &inLeft, &out, &outLeft);
      result.append(buffer, sizeof(buffer) - outLeft);
      if (rc != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // An invalid or cut sequence: one replacement character, then go on after its first byte.
      AppendUTF8(result, kReplacementChar);
      ++in;
      --inLeft;
      iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    }
    // iconv's UTF-8 output admits code points that are no Unicode; keep the text valid.
    return IsValidUTF8(result) ? result : SanitizeUTF8(result);
  }

private:
  iconv_t FHandle;
};

}  // namespace

std::unique_ptr<TCharsetDecoder> TCharsetDecoder::GetEncoding(std::string_view AName) {
  const std::string name = LowerCase(Trim(AName));
  if (name == "utf-8" || name == "utf8") return std::make_unique<TUTF8Encoding>();
  // Charset names are letters, digits and a few marks; iconv would also take suffixes such as
  // "//TRANSLIT" and ignore stray characters.
  const bool wellFormed = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
  });
  if (wellFormed) {
    iconv_t handle = iconv_open("UTF-8", name.c_str());
    if (handle != reinterpret_cast<iconv_t>(-1)) return std::make_unique<TIconvEncoding>(name, handle);
  }
  throw EEncodingError("Unknown encoding: " + std::string(AName));
}
