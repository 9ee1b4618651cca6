#pragma once
// MD5 and SHA-1 digests and Base64, over OpenSSL's libcrypto.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;  // OpenSSL's digest context

using TMD5Digest = std::array<std::uint8_t, 16>;
using TSHA1Digest = std::array<std::uint8_t, 20>;

TMD5Digest MD5(const void* AData, std::size_t ASize);
inline TMD5Digest MD5(std::string_view AText) { return MD5(AText.data(), AText.size()); }
TSHA1Digest SHA1(const void* AData, std::size_t ASize);
inline TSHA1Digest SHA1(std::string_view AText) { return SHA1(AText.data(), AText.size()); }

// A SHA-1 digest of data fed in pieces: the digest of the pieces in a row.
class TSHA1Hasher {
public:
  TSHA1Hasher();
  ~TSHA1Hasher();
  TSHA1Hasher(const TSHA1Hasher&) = delete;
  TSHA1Hasher& operator=(const TSHA1Hasher&) = delete;
  void Update(std::string_view AData);
  // The digest of everything fed; feeding ends.
  TSHA1Digest Final();

private:
  evp_md_ctx_st* FContext;
};

// Lower-case hexadecimal text of a digest.
std::string DigestToHex(const std::uint8_t* AData, std::size_t ASize);
template <std::size_t N>
std::string DigestToHex(const std::array<std::uint8_t, N>& ADigest) {
  return DigestToHex(ADigest.data(), N);
}

// ALineLength > 0 breaks the text with CR LF after that many characters.
std::string Base64Encode(std::string_view AData, int ALineLength = 0);
// Ignores line breaks and blanks; false on any other character or a bad length.
bool TryBase64Decode(std::string_view AText, std::string& AData);
std::string Base64Decode(std::string_view AText);  // EConvertError on bad input
