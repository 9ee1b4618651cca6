#pragma once
// Zip archives read from and written to our own streams.
//
// Archives are outside input: the directory is checked against the file when it is read
// (every offset and size within the file, local headers agreeing with the directory), the
// number of entries, name lengths and inflated sizes are capped, and a member read to its end
// has its CRC and size verified. Member names are handed out as stored (UTF-8, "/" between
// segments); what they may name is the caller's business.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SysUtils.h"

class TStream;

// An archive that cannot be read or written: not a zip, truncated, inconsistent, over a
// limit, a CRC error, or a write that failed.
TV_DECLARE_EXCEPTION(EZipException, Exception);

// What one archive may hold. Sizes are the inflated sizes the directory declares; a member
// read is held to its declared size, so these bound what reading can allocate.
struct TZipLimits {
  std::int64_t MaxEntries = 100000;
  std::size_t MaxNameLength = 1024;                        // bytes of one member name
  std::int64_t MaxMemberSize = std::int64_t{1} << 30;      // inflated bytes of one member
  std::int64_t MaxTotalSize = std::int64_t{4} << 30;       // inflated bytes of all members together
  // Once all members together inflate beyond RatioFreeSize, they may inflate to at most
  // MaxRatio times the archive's own size (0: no bound): only a crafted archive packs tighter.
  std::int64_t MaxRatio = 100;
  std::int64_t RatioFreeSize = std::int64_t{64} << 20;
};

// One entry of an archive's directory.
struct TZipEntry {
  std::uint64_t Index = 0;  // position in the archive's directory
  std::string Name;         // UTF-8, "/" between segments, a trailing "/" for a folder
  std::int64_t Size = 0;    // inflated bytes
  std::uint32_t Crc = 0;
  bool IsDirectory() const { return !Name.empty() && Name.back() == '/'; }
};

// The directory of the archive in AArchive (read from its beginning, whatever its position).
// EZipException for anything malformed or over ALimits; an error of AArchive itself passes
// unchanged. An empty stream is not an archive here: callers decide what empty means.
std::vector<TZipEntry> ReadZipDirectory(TStream& AArchive, const TZipLimits& ALimits = {});

// A stream of the inflated bytes of AEntry, read from AArchive, which must outlive it. The
// entry must still be what the directory said (name, size and CRC), else EZipException.
// Reading to the end verifies the CRC and that nothing follows; a failure raises
// EZipException. Seeking forward skips; seeking backward reads again from the start.
std::unique_ptr<TStream> OpenZipMember(TStream& AArchive, const TZipEntry& AEntry);

// Writes a new archive into a stream: UTF-8 names, every member deflated. Nothing reaches the
// destination before Close; a writer freed without Close writes nothing.
class TZipWriter {
public:
  // Opens a member's data when the archive is written; it is read to its end once.
  using TOpener = std::function<std::unique_ptr<TStream>()>;

  // ADest is emptied and written from its start by Close; it must outlive the writer.
  explicit TZipWriter(TStream& ADest);
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // AName: UTF-8 with "/" between segments; ASize: the bytes AOpen will give; ALevel: zlib's
  // compression level, 1 (fastest) to 9 (smallest).
  void Add(const std::string& AName, std::int64_t ASize, TOpener AOpen, int ALevel = 9);
  // Writes the archive (an archive without members is the bare end record); raises the
  // destination's error or EZipException.
  void Close();

private:
  struct TState;
  std::unique_ptr<TState> FState;
};
