/*
 * Connects libzip to TStream in both directions through callback sources. Reading opens an archive
 * handle over the caller's stream, once to check and list the directory and once more for each
 * member stream, which inflates on demand. Writing only records members and their openers; Close
 * lets libzip pull each member's data and push the finished archive into the destination.
 * Exceptions from streams are parked in the source objects while libzip's C code unwinds, then
 * raised again, so the sources must outlive the archive handles that use them.
 */
#include "platform/ZipArchive.h"

#include <zip.h>

#include <mutex>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "core/Streams.h"

namespace {

// Reading headers, libzip converts their times with mktime, which rewrites the C library's
// time-zone state on each call when TZ is unset. The C library locks that inside, out of the
// thread checker's sight; taking one lock of our own around header reads shows the order. It is
// re-entrant: an archive read from a member of another archive opens that member inside.
std::recursive_mutex& HeaderLock() {
  static std::recursive_mutex lock;
  return lock;
}

// One libzip source over a stream of ours: the archive being read, or the destination of an
// archive being written. libzip calls back through Callback; an error of the stream is kept
// and raised again when libzip gives up, so the caller hears the real cause.
class TStreamSource {
public:
  TStreamSource(TStream* AStream, bool AWritable) : FStream(AStream), FWritable(AWritable) { zip_error_init(&FError); }
  ~TStreamSource() { zip_error_fini(&FError); }
  TStreamSource(const TStreamSource&) = delete;
  TStreamSource& operator=(const TStreamSource&) = delete;

  // A new archive handle on this source (the source must outlive it).
  zip_t* OpenArchive(int AFlags) {
    zip_error_t error;
    zip_error_init(&error);
    // libzip keeps the bare this pointer as user data, so this object must stay at its address
    // while the handle lives.
    zip_source_t* source = zip_source_function_create(&Callback, this, &error);
    if (!source) Fail(error);
    zip_t* archive;
    {
      std::lock_guard lock(HeaderLock());
      archive = zip_open_from_source(source, AFlags, &error);
    }
    if (!archive) {
      // zip_open_from_source takes over the source only on success; after a failure it still
      // belongs to us and would leak without this call.
      zip_source_free(source);
      Fail(error);
    }
    zip_error_fini(&error);
    return archive;
  }

  // Raises the stream's own error when there was one.
  void RaiseStreamFailure() {
    if (!FFailure) return;
    // The member is cleared before the throw, so one failure is raised once and a later call does
    // not report it again.
    const std::exception_ptr failure = FFailure;
    FFailure = nullptr;
    std::rethrow_exception(failure);
  }

  // Raises the stream's error, else EZipException with libzip's text.
  [[noreturn]] void Fail(zip_error_t& AError) {
    // The text is copied first because libzip's string belongs to the error object that the next
    // line releases.
    const std::string text = zip_error_strerror(&AError);
    zip_error_fini(&AError);
    RaiseStreamFailure();
    throw EZipException(text);
  }

  std::int64_t Size() const { return FSize; }
  bool Removed() const { return FRemoved; }

private:
  static zip_int64_t Callback(void* AUser, void* AData, zip_uint64_t ALength, zip_source_cmd_t ACommand) {
    auto* self = static_cast<TStreamSource*>(AUser);
    // An exception must not travel through libzip's C frames. It is kept here, libzip sees -1 and
    // fetches FError with ZIP_SOURCE_ERROR, and the C++ caller later raises the original through
    // RaiseStreamFailure.
    try {
      return self->Dispatch(AData, ALength, ACommand);
    } catch (...) {
      self->FFailure = std::current_exception();
      zip_error_set(&self->FError, ACommand == ZIP_SOURCE_WRITE ? ZIP_ER_WRITE : ZIP_ER_READ, EIO);
      return -1;
    }
  }

  zip_int64_t Dispatch(void* AData, zip_uint64_t ALength, zip_source_cmd_t ACommand) {
    switch (ACommand) {
      case ZIP_SOURCE_OPEN:
        // The length is taken once per open and bounds all reads until the next one. A destination
        // counts as empty whatever it holds.
        FSize = FWritable ? 0 : FStream->GetSize();
        FPosition = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // The unsigned length is capped before the cast so that it cannot turn negative, then cut
        // to what is left. With FSize 100, FPosition 90 and a request for 64, 10 bytes are read;
        // at 100 the result is 0, which libzip takes as the end.
        const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(std::min<zip_uint64_t>(ALength, INT64_MAX)),
                                                          FSize - FPosition);
        if (count <= 0) return 0;
        // The stream's own position is not relied on, since several sources may share one stream,
        // as two open members of the same archive do. Each source seeks to its own FPosition
        // before reading.
        FStream->Seek(FPosition, TSeekOrigin::soBeginning);
        const std::int64_t read = FStream->Read(AData, count);
        FPosition += read;
        return read;
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, AData, ALength, &FError);
        if (!stat) return -1;
        zip_stat_init(stat);
        stat->size = static_cast<zip_uint64_t>(FWritable ? 0 : FStream->GetSize());
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&FError, AData, ALength);
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_SEEK:
        return SeekIn(FPosition, FSize, AData, ALength);
      case ZIP_SOURCE_TELL:
        return FPosition;
      case ZIP_SOURCE_ACCEPT_EMPTY:
        return 1;
      case ZIP_SOURCE_SUPPORTS: {
        zip_int64_t commands = zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_ACCEPT_EMPTY, -1);
        // The write commands are offered only for a destination; the -1 ends each variadic list.
        if (FWritable)
          commands |= zip_source_make_command_bitmap(ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                                     ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                                                     ZIP_SOURCE_REMOVE, -1);
        return commands;
      }
      case ZIP_SOURCE_BEGIN_WRITE:
        // libzip sends this from zip_close, which is why the destination keeps its old contents
        // until TZipWriter::Close.
        FStream->SetSize(0);
        FWritePosition = 0;
        FWriteEnd = 0;
        return 0;
      case ZIP_SOURCE_WRITE: {
        const auto count = static_cast<std::int64_t>(ALength);
        FStream->Seek(FWritePosition, TSeekOrigin::soBeginning);
        FStream->WriteBuffer(AData, count);
        FWritePosition += count;
        // The end is a high-water mark, because libzip may seek back to fill in a header. After
        // writing 100 bytes, seeking to 10 and writing 4, FWritePosition is 14 while FWriteEnd
        // stays 100, so a seek to the end still lands after all data.
        FWriteEnd = std::max(FWriteEnd, FWritePosition);
        return count;
      }
      case ZIP_SOURCE_SEEK_WRITE:
        return SeekIn(FWritePosition, FWriteEnd, AData, ALength);
      case ZIP_SOURCE_TELL_WRITE:
        return FWritePosition;
      case ZIP_SOURCE_COMMIT_WRITE:
      // Writes went straight to the stream, so a commit has nothing left to do, and a rollback
      // leaves the written bytes in place.
      case ZIP_SOURCE_ROLLBACK_WRITE:
        return 0;
      case ZIP_SOURCE_REMOVE:
        FRemoved = true;
        return 0;
      default:
        zip_error_set(&FError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  // Moves APosition as libzip's seek arguments ask, within AEnd bytes.
  zip_int64_t SeekIn(std::int64_t& APosition, std::int64_t AEnd, void* AData, zip_uint64_t ALength) {
    // libzip resolves the offset against the start, the current position or the end. A target
    // outside 0 to AEnd gives a negative result with FError set, and APosition then stays as it
    // was.
    const zip_int64_t target = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(APosition), static_cast<zip_uint64_t>(AEnd),
                                                              AData, ALength, &FError);
    if (target < 0) return -1;
    APosition = target;
    return 0;
  }

  TStream* FStream;
  bool FWritable;
  zip_error_t FError;
  std::exception_ptr FFailure;
  std::int64_t FSize = 0;
  std::int64_t FPosition = 0;
  std::int64_t FWritePosition = 0;
  std::int64_t FWriteEnd = 0;
  bool FRemoved = false;
};

// Frees an archive handle that was only read.
struct TArchiveCloser {
  void operator()(zip_t* AArchive) const { zip_discard(AArchive); }
};
using TArchiveHandle = std::unique_ptr<zip_t, TArchiveCloser>;

// The entry's facts as libzip reports them; EZipException when it cannot.
zip_stat_t StatEntry(zip_t* AArchive, zip_uint64_t AIndex) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(AArchive, AIndex, 0, &stat) != 0) throw EZipException(zip_strerror(AArchive));
  constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  // libzip flags each field it could fill in; callers read these five without testing the flags
  // again. The name points into the archive's memory, so it must be copied before the handle is
  // freed.
  if ((stat.valid & kNeeded) != kNeeded || !stat.name) throw EZipException("Zip archive inconsistent");
  return stat;
}

// The inflated bytes of one member, read through its own handle on the archive.
class TZipMemberStream : public TStream {
public:
  TZipMemberStream(TStream& AArchive, const TZipEntry& AEntry) : FSource(&AArchive, false), FEntry(AEntry) {
    FArchive.reset(FSource.OpenArchive(ZIP_RDONLY));
    const zip_int64_t count = zip_get_num_entries(FArchive.get(), 0);
    // The index comes from an earlier reading of the directory, so it is checked against this
    // handle before use; the comparison of name, size and CRC below then catches an entry that was
    // replaced.
    if (count < 0 || AEntry.Index >= static_cast<zip_uint64_t>(count)) Changed();
    const zip_stat_t stat = StatEntry(FArchive.get(), AEntry.Index);
    if (AEntry.Name != stat.name || static_cast<zip_uint64_t>(AEntry.Size) != stat.size || AEntry.Crc != stat.crc) Changed();
    Reopen();
  }
  ~TZipMemberStream() override {
    // The file is closed in the destructor's body, before FArchive, which it reads from, is
    // discarded with the other members.
    if (FFile) zip_fclose(FFile);
  }

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override {
    // Never asks for more than the declared size: with Size 10 and FPosition 8, a request for 100
    // bytes reads 2. An empty member has a count of 0 on its first read, so its end check runs
    // there.
    const std::int64_t count = std::min(ACount, FEntry.Size - FPosition);
    if (count <= 0) {
      VerifyEnd();
      return 0;
    }
    const zip_int64_t read = zip_fread(FFile, ABuffer, static_cast<zip_uint64_t>(count));
    if (read < 0) FailFile();
    // A 0 here means the data stopped early. Returning it would also keep the loop in Seek running
    // for ever, since FPosition would no longer advance.
    if (read == 0) throw EZipException(fmt::format("Archive member {} ends before its size", FEntry.Name));
    FPosition += read;
    // Checked together with the last byte, so a caller that reads exactly Size bytes and stops
    // still hears of a CRC error.
    if (FPosition == FEntry.Size) VerifyEnd();
    return read;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override {
    std::int64_t target = AOffset;
    if (AOrigin == TSeekOrigin::soCurrent) target += FPosition;
    if (AOrigin == TSeekOrigin::soEnd) target += FEntry.Size;
    target = std::clamp<std::int64_t>(target, 0, FEntry.Size);
    // Inflating only runs forward. With Size 100 and FPosition 40, soEnd with -70 gives 30, so the
    // member is reopened and 30 bytes are inflated and dropped; seeking to the end inflates the
    // rest and verifies it.
    if (target < FPosition) Reopen();
    std::array<std::uint8_t, 16384> scratch;
    while (FPosition < target) Read(scratch.data(), std::min<std::int64_t>(scratch.size(), target - FPosition));
    return FPosition;
  }
  std::int64_t GetSize() override { return FEntry.Size; }

private:
  [[noreturn]] void Changed() const {
    throw EZipException(fmt::format("Archive member {} changed since the archive was opened", FEntry.Name));
  }
  [[noreturn]] void FailFile() {
    // When opening failed there is no file handle, and the reason is kept on the archive handle
    // instead.
    const std::string text = FFile ? zip_file_strerror(FFile) : zip_strerror(FArchive.get());
    FSource.RaiseStreamFailure();
    throw EZipException(fmt::format("Archive member {}: {}", FEntry.Name, text));
  }
  void Reopen() {
    if (FFile) zip_fclose(FFile);
    {
      // Opening a member reads its local header, so it takes the same lock as opening an archive.
      std::lock_guard lock(HeaderLock());
      FFile = zip_fopen_index(FArchive.get(), FEntry.Index, 0);
    }
    // A fresh pass starts at 0 and must be verified again. FFile has already been overwritten, so
    // after a failed open it is null and the destructor does not close the old handle twice.
    FPosition = 0;
    FVerified = false;
    if (!FFile) FailFile();
  }
  // Reading past the declared size makes libzip check the CRC; any byte more is a lie.
  void VerifyEnd() {
    if (FVerified) return;
    std::uint8_t extra;
    const zip_int64_t read = zip_fread(FFile, &extra, 1);
    if (read < 0) FailFile();
    if (read > 0) throw EZipException(fmt::format("Archive member {} is larger than its size", FEntry.Name));
    FVerified = true;
  }

  // Declared before FArchive and so destroyed after it: discarding the handle still calls back
  // into this source.
  TStreamSource FSource;
  TZipEntry FEntry;
  TArchiveHandle FArchive;
  zip_file_t* FFile = nullptr;
  std::int64_t FPosition = 0;
  bool FVerified = false;
};

// The data of one member being written, opened only while libzip reads it.
class TMemberSource {
public:
  TMemberSource(std::int64_t ASize, TZipWriter::TOpener AOpen) : FSize(ASize), FOpen(std::move(AOpen)) { zip_error_init(&FError); }
  ~TMemberSource() { zip_error_fini(&FError); }

  // Hands libzip a bare pointer to this object; TState::Members keeps it alive at a fixed address
  // for as long as the archive handle exists.
  zip_source_t* Create(zip_error_t& AError) { return zip_source_function_create(&Callback, this, &AError); }
  void RaiseStreamFailure() {
    if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
  }

private:
  static zip_int64_t Callback(void* AUser, void* AData, zip_uint64_t ALength, zip_source_cmd_t ACommand) {
    auto* self = static_cast<TMemberSource*>(AUser);
    try {
      switch (ACommand) {
        case ZIP_SOURCE_OPEN:
          // Runs when libzip starts on this member, not in Add. A null stream is turned into a
          // failure here, before a read could dereference it.
          self->FStream = self->FOpen();
          if (!self->FStream) throw EZipException("Member data cannot be opened");
          return 0;
        case ZIP_SOURCE_READ:
          return self->FStream->Read(AData, static_cast<std::int64_t>(std::min<zip_uint64_t>(ALength, INT64_MAX)));
        case ZIP_SOURCE_CLOSE:
          // Released as soon as libzip is done with the member, so a large archive does not keep
          // all its inputs open together.
          self->FStream.reset();
          return 0;
        case ZIP_SOURCE_STAT: {
          auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, AData, ALength, &self->FError);
          if (!stat) return -1;
          zip_stat_init(stat);
          // Reports the size given to Add, without opening the data.
          stat->size = static_cast<zip_uint64_t>(self->FSize);
          stat->valid |= ZIP_STAT_SIZE;
          return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
          return zip_error_to_data(&self->FError, AData, ALength);
        case ZIP_SOURCE_FREE:
          return 0;
        case ZIP_SOURCE_SUPPORTS:
          return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
        default:
          zip_error_set(&self->FError, ZIP_ER_OPNOTSUPP, 0);
          return -1;
      }
    } catch (...) {
      self->FFailure = std::current_exception();
      zip_error_set(&self->FError, ZIP_ER_READ, EIO);
      return -1;
    }
  }

  std::int64_t FSize;
  TZipWriter::TOpener FOpen;
  std::unique_ptr<TStream> FStream;
  zip_error_t FError;
  std::exception_ptr FFailure;
};

// The end record of an archive without members.
constexpr std::array<std::uint8_t, 22> kEmptyArchive = {'P', 'K', 5, 6};

}  // namespace

std::vector<TZipEntry> ReadZipDirectory(TStream& AArchive, const TZipLimits& ALimits) {
  TStreamSource source(&AArchive, false);
  const TArchiveHandle archive(source.OpenArchive(ZIP_RDONLY | ZIP_CHECKCONS));
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) throw EZipException(zip_strerror(archive.get()));
  // Checked before reserve, so the count an archive declares cannot demand more memory than
  // MaxEntries allows.
  if (count > ALimits.MaxEntries)
    throw EZipException(fmt::format("Zip archive has too many members ({}, at most {})", count, ALimits.MaxEntries));
  std::vector<TZipEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  std::int64_t total = 0;  // each member is at most MaxMemberSize, so the sum stays far below 2^63
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_stat_t stat = StatEntry(archive.get(), static_cast<zip_uint64_t>(i));
    TZipEntry entry{static_cast<std::uint64_t>(i), stat.name, 0, stat.crc};
    if (entry.Name.size() > ALimits.MaxNameLength)
      throw EZipException(fmt::format("Zip archive member name is too long ({} bytes, at most {})", entry.Name.size(),
                                      ALimits.MaxNameLength));
    // The encryption method means something only when its flag is set.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
      throw EZipException(fmt::format("Zip archive member {} is encrypted", entry.Name));
    // The 0 asks whether libzip can decompress the method, not whether it can compress with it.
    if (!zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0))
      throw EZipException(fmt::format("Zip archive member {} uses the unsupported compression method {}", entry.Name,
                                      stat.comp_method));
    // Compared as unsigned, before the cast below: a declared size of 2^63 or more would turn
    // negative and slip under the limit.
    if (stat.size > static_cast<zip_uint64_t>(ALimits.MaxMemberSize))
      throw EZipException(fmt::format("Zip archive member {} is too large ({} bytes, at most {})", entry.Name, stat.size,
                                      ALimits.MaxMemberSize));
    // Packed data cannot be longer than the whole archive, whose length the source noted when
    // libzip opened it.
    if (stat.comp_size > static_cast<zip_uint64_t>(source.Size()))
      throw EZipException(fmt::format("Zip archive member {} lies beyond the end of the archive", entry.Name));
    entry.Size = static_cast<std::int64_t>(stat.size);
    total += entry.Size;
    if (total > ALimits.MaxTotalSize)
      throw EZipException(fmt::format("Zip archive members unpack to more than {} bytes in all", ALimits.MaxTotalSize));
    entries.push_back(std::move(entry));
  }
  // Dividing avoids the overflow that multiplying the archive's size could cause. With the default
  // limits, 200 MiB from a 1 MiB archive is over the free 64 MiB, and 200 / 100 = 2 MiB exceeds 1
  // MiB, so it is refused; 50 MiB from the same archive passes.
  if (total > ALimits.RatioFreeSize && ALimits.MaxRatio > 0 && total / ALimits.MaxRatio > source.Size())
    throw EZipException(fmt::format("Zip archive members unpack to {} bytes, more than {} times the archive's {} bytes",
                                    total, ALimits.MaxRatio, source.Size()));
  return entries;
}

std::unique_ptr<TStream> OpenZipMember(TStream& AArchive, const TZipEntry& AEntry) {
  return std::make_unique<TZipMemberStream>(AArchive, AEntry);
}

struct TZipWriter::TState {
  explicit TState(TStream& ADest) : Dest(ADest), Target(&ADest, true) {}
  ~TState() {
    // Runs before the fields are destroyed, since freeing the handle calls back into Members and
    // Target. After Close the handle is null and nothing is left to discard.
    if (Archive) zip_discard(Archive);
  }
  void RaiseMemberFailures() {
    // Raises the failure of the first member, in Add order, that kept one.
    for (const auto& member : Members) member->RaiseStreamFailure();
  }

  TStream& Dest;
  TStreamSource Target;
  std::vector<std::unique_ptr<TMemberSource>> Members;  // outlive the archive handle
  zip_t* Archive = nullptr;
};

TZipWriter::TZipWriter(TStream& ADest) : FState(std::make_unique<TState>(ADest)) {
  // ZIP_TRUNCATE makes libzip ignore what the destination holds; nothing is written yet.
  FState->Archive = FState->Target.OpenArchive(ZIP_CREATE | ZIP_TRUNCATE);
}

TZipWriter::~TZipWriter() = default;

void TZipWriter::Add(const std::string& AName, std::int64_t ASize, TOpener AOpen, int ALevel) {
  if (!FState->Archive) throw EZipException("Zip archive is closed");
  auto member = std::make_unique<TMemberSource>(ASize, std::move(AOpen));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = member->Create(error);
  // Fail releases the error object itself, so the call below is only for the path that goes on.
  if (!source) FState->Target.Fail(error);
  zip_error_fini(&error);
  // Stored before zip_file_add, so the object outlives the source on every path. Moving the
  // pointer, or growing the vector, leaves the address libzip holds unchanged.
  FState->Members.push_back(std::move(member));
  const zip_int64_t index = zip_file_add(FState->Archive, AName.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // zip_file_add owns the source only when it succeeds.
    zip_source_free(source);
    throw EZipException(fmt::format("{}: {}", AName, zip_strerror(FState->Archive)));
  }
  if (zip_set_file_compression(FState->Archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(ALevel)) != 0)
    throw EZipException(zip_strerror(FState->Archive));
}

void TZipWriter::Close() {
  if (!FState->Archive) throw EZipException("Zip archive is closed");
  // zip_close removes an archive without members instead of writing one, so the bare end record is
  // written by hand: the 4 signature bytes and 18 zeros.
  if (zip_get_num_entries(FState->Archive, 0) == 0) {
    zip_discard(std::exchange(FState->Archive, nullptr));
    FState->Dest.SetSize(0);
    FState->Dest.Seek(0, TSeekOrigin::soBeginning);
    FState->Dest.WriteBuffer(kEmptyArchive.data(), kEmptyArchive.size());
    return;
  }
  // All the work happens here: libzip opens, deflates and closes each member and writes the result
  // to Target. Success frees the handle, so it is only forgotten; after a failure it still exists
  // and must be discarded.
  if (zip_close(FState->Archive) == 0) {
    FState->Archive = nullptr;
    return;
  }
  // Copied before the discard frees the string. The destination's own error is raised first, then
  // a member's, and libzip's text only when neither kept one; the writer counts as closed in each
  // case.
  const std::string text = zip_strerror(FState->Archive);
  zip_discard(std::exchange(FState->Archive, nullptr));
  FState->Target.RaiseStreamFailure();
  FState->RaiseMemberFailures();
  throw EZipException(text);
}
