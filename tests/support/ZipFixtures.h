#pragma once
// Zip archives laid out byte by byte, so tests can make any lie an archive may tell, and a way
// to run the zip tools of the system on them.

#include <array>
#include <cstdint>
#include <cstdio>
#include <sys/wait.h>
#include <optional>
#include <string>
#include <vector>

#include "core/Streams.h"

// One member of a hand-made archive; every field left empty is what an honest archive says.
struct TRawZipMember {
  TRawZipMember(std::string AName, std::string AData, bool ADeflated = false)
      : Name(std::move(AName)), Data(std::move(AData)), Deflated(ADeflated) {}
  TRawZipMember& WithFlags(std::uint16_t AFlags) { Flags = AFlags; return *this; }
  TRawZipMember& WithMethod(std::uint16_t AMethod) { Method = AMethod; return *this; }
  TRawZipMember& WithCrc(std::uint32_t ACrc) { Crc = ACrc; return *this; }
  TRawZipMember& WithSize(std::uint32_t ASize) { Size = ASize; return *this; }
  TRawZipMember& WithLocalOffset(std::uint32_t AOffset) { LocalOffset = AOffset; return *this; }
  TRawZipMember& WithLocalName(std::string AName) { LocalName = std::move(AName); return *this; }

  std::string Name;
  std::string Data;  // the member's bytes
  bool Deflated = false;
  std::uint16_t Flags = 0;                  // general purpose bits
  std::optional<std::uint16_t> Method;      // default: 8 when deflated, else 0
  std::optional<std::uint32_t> Crc;         // default: the CRC of Data
  std::optional<std::uint32_t> Size;        // default: Data's size
  std::optional<std::uint32_t> LocalOffset; // default: where the local header is
  std::optional<std::string> LocalName;     // default: Name
};

inline std::uint32_t Crc32Of(const std::string& AData) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : AData) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string RawDeflate(const std::string& AData) {
  TMemoryStream out;
  TZCompressionStream z(out, 9, -15);
  z.WriteBuffer(AData.data(), static_cast<std::int64_t>(AData.size()));
  z.Finish();
  return out.DataString();
}

// The bytes of an archive holding AMembers, laid out in order.
inline std::string BuildRawZip(const std::vector<TRawZipMember>& AMembers) {
  auto put16 = [](std::string& AOut, std::uint32_t AValue) {
    AOut += static_cast<char>(AValue & 0xFF);
    AOut += static_cast<char>((AValue >> 8) & 0xFF);
  };
  auto put32 = [&](std::string& AOut, std::uint32_t AValue) {
    put16(AOut, AValue & 0xFFFF);
    put16(AOut, AValue >> 16);
  };
  std::string out;
  std::string central;
  for (const TRawZipMember& member : AMembers) {
    const std::string stored = member.Deflated ? RawDeflate(member.Data) : member.Data;
    const std::uint16_t method = member.Method.value_or(member.Deflated ? 8 : 0);
    const std::uint32_t crc = member.Crc.value_or(Crc32Of(member.Data));
    const std::uint32_t size = member.Size.value_or(static_cast<std::uint32_t>(member.Data.size()));
    const std::string localName = member.LocalName.value_or(member.Name);
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, member.Flags);
    put16(out, method);
    put16(out, 0);       // time
    put16(out, 0x21);    // date: 1980-01-01
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(stored.size()));
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(localName.size()));
    put16(out, 0);
    out += localName;
    out += stored;

    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 20);
    put16(central, member.Flags);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(stored.size()));
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(member.Name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, member.LocalOffset.value_or(offset));
    central += member.Name;
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(AMembers.size()));
  put16(out, static_cast<std::uint32_t>(AMembers.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

// Runs a shell command (the test's own, with paths it made) and gives its standard output;
// AStatus is its exit status.
inline std::string RunTool(const std::string& ACommand, int& AStatus) {
  std::string output;
  FILE* pipe = ::popen((ACommand + " 2>&1").c_str(), "r");
  if (!pipe) {
    AStatus = -1;
    return output;
  }
  std::array<char, 4096> buffer;
  while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), read);
  const int status = ::pclose(pipe);
  AStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}
