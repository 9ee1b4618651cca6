#pragma once
// Decoders of the text encodings that charset names (as HTTP answers give them) name, into UTF-8.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class TCharsetDecoder {
public:
  virtual ~TCharsetDecoder() = default;
  // The bytes as UTF-8; sequences the encoding cannot decode become U+FFFD.
  virtual std::string Decode(const void* AData, std::size_t ASize) const = 0;
  const std::string& Name() const { return FName; }

  // The encoding of a charset name ("utf-8", "iso-8859-1", "windows-1251", ...), compared without
  // regard to case; EEncodingError "Unknown encoding: <name>" when there is none.
  static std::unique_ptr<TCharsetDecoder> GetEncoding(std::string_view AName);

protected:
  explicit TCharsetDecoder(std::string AName) : FName(std::move(AName)) {}

private:
  std::string FName;
};
