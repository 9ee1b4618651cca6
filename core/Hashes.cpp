/*
 * Computes digests through OpenSSL's EVP calls, in one go or fed piece by piece, and turns bytes
 * into hexadecimal or Base64 text. A hasher holds one context from construction to destruction:
 * Update feeds it, Final ends it. Failed digest calls raise. The raising Base64 decoder rests on
 * the one that returns false.
 */
#include "core/Hashes.h"

#include <openssl/evp.h>

#include "core/SysUtils.h"

namespace {
// N must be the output size of AType: OpenSSL writes that many bytes without being told the size
// of result, and the reported length is compared only afterwards.
template <std::size_t N>
std::array<std::uint8_t, N> Digest(const EVP_MD* AType, const void* AData, std::size_t ASize) {
  std::array<std::uint8_t, N> result{};
  unsigned int length = 0;
  if (EVP_Digest(AData, ASize, result.data(), &length, AType, nullptr) != 1 || length != N)
    throw Exception("Digest failed");
  return result;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

TMD5Digest MD5(const void* AData, std::size_t ASize) { return Digest<16>(EVP_md5(), AData, ASize); }
TSHA1Digest SHA1(const void* AData, std::size_t ASize) { return Digest<20>(EVP_sha1(), AData, ASize); }

TSHA1Hasher::TSHA1Hasher() : FContext(EVP_MD_CTX_new()) {
  // A constructor that throws gets no destructor call, so the context is freed here;
  // EVP_MD_CTX_free accepts null.
  if (!FContext || EVP_DigestInit_ex(FContext, EVP_sha1(), nullptr) != 1) {
    EVP_MD_CTX_free(FContext);
    throw Exception("Digest failed");
  }
}

TSHA1Hasher::~TSHA1Hasher() { EVP_MD_CTX_free(FContext); }

void TSHA1Hasher::Update(std::string_view AData) {
  if (EVP_DigestUpdate(FContext, AData.data(), AData.size()) != 1) throw Exception("Digest failed");
}

TSHA1Digest TSHA1Hasher::Final() {
  TSHA1Digest result{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(FContext, result.data(), &length) != 1 || length != result.size())
    throw Exception("Digest failed");
  return result;
}

std::string DigestToHex(const std::uint8_t* AData, std::size_t ASize) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(ASize * 2);
  for (std::size_t i = 0; i < ASize; ++i) {
    text += kHex[AData[i] >> 4];
    text += kHex[AData[i] & 15];
  }
  return text;
}

std::string Base64Encode(std::string_view AData, int ALineLength) {
  std::string text;
  text.reserve((AData.size() + 2) / 3 * 4);
  int column = 0;
  // The break goes in just before the next character, so the text never ends with one: at a line
  // length of 4, eight characters hold a single CR LF.
  const auto put = [&](char ch) {
    if (ALineLength > 0 && column == ALineLength) {
      text += "\r\n";
      column = 0;
    }
    text += ch;
    ++column;
  };
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for empty or one-byte data.
  for (; i + 2 < AData.size(); i += 3) {
    const std::uint32_t v = (std::uint8_t(AData[i]) << 16) | (std::uint8_t(AData[i + 1]) << 8) | std::uint8_t(AData[i + 2]);
    put(kAlphabet[v >> 18]), put(kAlphabet[(v >> 12) & 63]), put(kAlphabet[(v >> 6) & 63]), put(kAlphabet[v & 63]);
  }
  if (i + 1 == AData.size()) {
    const std::uint32_t v = std::uint8_t(AData[i]) << 16;
    put(kAlphabet[v >> 18]), put(kAlphabet[(v >> 12) & 63]), put('='), put('=');
  } else if (i + 2 == AData.size()) {
    // Two bytes left: "Ma" makes v 0x4D6100, digits 19, 22 and 4, hence "TWE=".
    const std::uint32_t v = (std::uint8_t(AData[i]) << 16) | (std::uint8_t(AData[i + 1]) << 8);
    put(kAlphabet[v >> 18]), put(kAlphabet[(v >> 12) & 63]), put(kAlphabet[(v >> 6) & 63]), put('=');
  }
  return text;
}

bool TryBase64Decode(std::string_view AText, std::string& AData) {
  std::string clean;
  clean.reserve(AText.size());
  for (char ch : AText)
    if (ch != '\r' && ch != '\n' && ch != ' ' && ch != '\t') clean += ch;
  if (clean.size() % 4 != 0) return false;
  std::string out;
  out.reserve(clean.size() / 4 * 3);
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    std::uint32_t v = 0;
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char ch = clean[i + k];
      int digit;
      if (ch == '=') {
        // Padding only in the last group's last two places, and nothing but padding after it.
        if (i + 4 != clean.size() || k < 2) return false;
        ++padding;
        digit = 0;
      } else {
        if (padding) return false;
        // The length 64 leaves out the terminating zero of kAlphabet, so a zero character in the
        // text is refused instead of becoming digit 64.
        const char* hit = std::char_traits<char>::find(kAlphabet, 64, ch);
        if (!hit) return false;
        digit = static_cast<int>(hit - kAlphabet);
      }
      v = (v << 6) | static_cast<std::uint32_t>(digit);
    }
    out += static_cast<char>(v >> 16);
    // Each padding character drops one byte: "TWE=" yields 0x4D6100 again, of which only "M" and
    // "a" are kept.
    if (padding < 2) out += static_cast<char>((v >> 8) & 255);
    if (padding < 1) out += static_cast<char>(v & 255);
  }
  // Assigned only here, so a false result leaves the caller's string as it was.
  AData = std::move(out);
  return true;
}

std::string Base64Decode(std::string_view AText) {
  std::string data;
  if (!TryBase64Decode(AText, data)) throw EConvertError("Invalid Base64 text");
  return data;
}
