// Fuzzes the archive reader of the add-ons. The first byte chooses whether the rest is the
// archive file itself (even) or a save file read through the stream coding with a password
// (odd; usually the wrong one, as when a player types another password). Whatever the bytes,
// reading the directory and every member to its end must end in one of our errors.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FileManagerUtils/ZipAddOn.h"
#include "core/StreamAdapters.h"
#include "core/Streams.h"
#include "core/SysUtils.h"

namespace {

// Small enough to keep each run fast; the checks are the same at any size.
TZipLimits FuzzLimits() {
  TZipLimits limits;
  limits.MaxEntries = 2000;
  limits.MaxMemberSize = std::int64_t{1} << 20;
  return limits;
}

std::unique_ptr<TStream> ArchiveOf(const std::string& ABytes, bool ACoded) {
  auto plain = std::make_unique<TMemoryStream>(ABytes);
  if (!ACoded) return plain;
  return std::make_unique<TCodingStream>(std::move(plain), "wrong password");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize == 0) return 0;
  const bool coded = (AData[0] & 1) != 0;
  const std::string bytes(reinterpret_cast<const char*>(AData) + 1, ASize - 1);
  std::shared_ptr<const TZipDirectory> directory;
  try {
    const auto archive = ArchiveOf(bytes, coded);
    directory = TZipDirectory::Read(*archive, FuzzLimits());
  } catch (const Exception&) {
    return 0;
  }
  for (std::size_t i = 0; i < directory->Entries().size(); ++i) {
    const TZipEntry& entry = directory->Entries()[i];
    if (directory->Find(directory->Names()[i]) == nullptr) __builtin_trap();
    try {
      const auto member = OpenMemberStream(ArchiveOf(bytes, coded), entry);
      char buffer[4096];
      std::int64_t total = 0;
      while (const std::int64_t read = member->Read(buffer, sizeof buffer)) total += read;
      if (total != entry.Size) __builtin_trap();
    } catch (const Exception&) {
    }
  }
  return 0;
}
