// Fuzzes the archive reader of the add-ons. The first byte chooses whether the rest is the
// archive file itself (even) or a save file read through the stream coding with a password
// (odd; usually the wrong one, as when a player types another password). Whatever the bytes,
// reading the directory and every member whole, as the readers of ini and picture files do,
// must end in one of our errors; run with a memory limit, a member that unpacks beyond the
// limits of its kind shows as an allocation that is too large.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FileManagerUtils/ZipAddOn.h"
#include "core/StreamAdapters.h"
#include "core/Streams.h"
#include "core/SysUtils.h"

namespace {

// Small enough to keep each run fast; the checks are the same at any size.
TArchiveLimits FuzzLimits() {
  TArchiveLimits limits;
  limits.Zip.MaxEntries = 2000;
  limits.Zip.MaxMemberSize = limits.Zip.MaxTotalSize = limits.Zip.RatioFreeSize = std::int64_t{4} << 20;
  limits.MaxText = std::int64_t{256} << 10;
  limits.MaxTexts = limits.MaxPicture = limits.MaxOther = std::int64_t{1} << 20;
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
      if (member->ReadAll().size() != static_cast<std::size_t>(entry.Size)) __builtin_trap();
    } catch (const Exception&) {
    }
  }
  return 0;
}
