/*
 * Provides the shared behaviour of byte streams and the concrete streams over memory, caller
 * memory, files and zlib data. The base builds its exact-count transfers and copies on the virtual
 * Read, Write and Seek, so a subclass gets them by supplying those three. Positions live in the
 * stream object, or in the descriptor for files. The compressor pushes deflated blocks into a
 * destination stream and needs Finish to complete them, while the decompressor pulls its input
 * from a source stream and goes back by starting over.
 */
#include "core/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/SysUtils.h"

// Seeks to the end and back, so a subclass that keeps this version must accept soEnd.
// TZCompressionStream does not, and asking for its size raises.
std::int64_t TStream::GetSize() {
  const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw ENotSupportedException("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* ABuffer, std::int64_t ACount) {
  auto* at = static_cast<std::uint8_t*>(ABuffer);
  while (ACount > 0) {
    const std::int64_t got = Read(at, ACount);
    if (got <= 0) throw EReadError();
    at += got;
    ACount -= got;
  }
}

void TStream::WriteBuffer(const void* ABuffer, std::int64_t ACount) {
  const auto* at = static_cast<const std::uint8_t*>(ABuffer);
  while (ACount > 0) {
    const std::int64_t put = Write(at, ACount);
    if (put <= 0) throw EWriteError();
    at += put;
    ACount -= put;
  }
}

// With a count, a source that ends early raises EReadError after the bytes read so far were
// already written. When everything is copied, the end of the source is the normal way out. With
// full reads, 100000 bytes go in pieces of 65536 and 34464.
std::int64_t TStream::CopyFrom(TStream& ASource, std::int64_t ACount) {
  if (ACount == 0) {
    ASource.SetPosition(0);
    ACount = std::numeric_limits<std::int64_t>::max();
  }
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::int64_t total = 0;
  const bool whole = ACount == std::numeric_limits<std::int64_t>::max();
  while (total < ACount) {
    const std::int64_t want = std::min<std::int64_t>(ACount - total, static_cast<std::int64_t>(buffer.size()));
    const std::int64_t got = ASource.Read(buffer.data(), want);
    if (got <= 0) {
      if (whole) break;
      throw EReadError();
    }
    WriteBuffer(buffer.data(), got);
    total += got;
  }
  return total;
}

std::string TStream::ReadAll() {
  std::string result;
  char buffer[64 * 1024];
  while (true) {
    const std::int64_t got = Read(buffer, sizeof buffer);
    if (got <= 0) break;
    result.append(buffer, static_cast<std::size_t>(got));
  }
  return result;
}

// ---------------------------------------------------------------------------------------
namespace {
// A target past the end is accepted and only a negative one raises. With size 10, soEnd and -4
// give 6, while soEnd and -11 give -1 and raise.
std::int64_t SeekWithin(std::int64_t APosition, std::int64_t ASize, std::int64_t AOffset, TSeekOrigin AOrigin) {
  std::int64_t target = AOffset;
  if (AOrigin == TSeekOrigin::soCurrent) target = APosition + AOffset;
  if (AOrigin == TSeekOrigin::soEnd) target = ASize + AOffset;
  if (target < 0) throw EStreamError("Invalid stream position");
  return target;
}
}  // namespace

std::int64_t TMemoryStream::Read(void* ABuffer, std::int64_t ACount) {
  const std::int64_t size = GetSize();
  // A seek can leave the position beyond the end; without this test the count below would turn
  // negative and reach memcpy as a huge size.
  if (ACount <= 0 || FPosition >= size) return 0;
  const std::int64_t n = std::min(ACount, size - FPosition);
  std::memcpy(ABuffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* ABuffer, std::int64_t ACount) {
  if (ACount <= 0) return 0;
  const std::int64_t end = FPosition + ACount;
  // resize fills a gap with zeros: at size 4 and position 6, writing 2 bytes gives size 8 with
  // bytes 4 and 5 zero. ABuffer must not point into this stream's own data, since growing can move
  // it.
  if (end > GetSize()) FData.resize(static_cast<std::size_t>(end));
  std::memcpy(FData.data() + FPosition, ABuffer, static_cast<std::size_t>(ACount));
  FPosition = end;
  return ACount;
}

std::int64_t TMemoryStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  FPosition = SeekWithin(FPosition, GetSize(), AOffset, AOrigin);
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t ANewSize) {
  if (ANewSize < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<std::size_t>(ANewSize));
  FPosition = std::min(FPosition, ANewSize);
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

// AStream must be another stream, because this one is emptied first. The count 0 makes CopyFrom
// rewind AStream, so its earlier position does not matter.
void TMemoryStream::LoadFromStream(TStream& AStream) {
  Clear();
  CopyFrom(AStream, 0);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& AFileName) {
  TFileStream file(AFileName, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

// Writes straight from the data, so this stream's position is neither used nor moved. Flush comes
// before the file closes because the destructor ignores the result of close.
void TMemoryStream::SaveToFile(const std::string& AFileName) {
  TFileStream file(AFileName, TFileMode::fmCreate);
  file.WriteBuffer(FData.data(), GetSize());
  file.Flush();
}

std::int64_t TMemoryViewStream::Read(void* ABuffer, std::int64_t ACount) {
  if (ACount <= 0 || FPosition >= FSize) return 0;
  const std::int64_t n = std::min(ACount, FSize - FPosition);
  std::memcpy(ABuffer, FData + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TMemoryViewStream::Write(const void*, std::int64_t) {
  throw ENotSupportedException("Write");
}

std::int64_t TMemoryViewStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  FPosition = SeekWithin(FPosition, FSize, AOffset, AOrigin);
  return FPosition;
}

// ---------------------------------------------------------------------------------------
TFileStream::TFileStream(const std::string& AFileName, TFileMode AMode) : FFileName(AFileName) {
  int flags = O_CLOEXEC;
  switch (AMode) {
    case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
    case TFileMode::fmOpenWrite: flags |= O_WRONLY; break;
    case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
    case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  FHandle = ::open(AFileName.c_str(), flags, 0644);
  if (FHandle < 0) {
    const std::string reason = SysErrorMessage(errno);
    if (AMode == TFileMode::fmCreate)
      throw EFCreateError("Cannot create file \"" + AFileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + AFileName + "\". " + reason);
  }
  struct stat info {};
  // Opening a directory for reading succeeds on Linux, so it is refused here. The descriptor is
  // closed by hand because the destructor does not run when a constructor throws.
  if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EFOpenError("Cannot open file \"" + AFileName + "\". " + SysErrorMessage(EISDIR));
  }
}

TFileStream::TFileStream(int AHandle, std::string AFileName) : FHandle(AHandle), FFileName(std::move(AFileName)) {}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::int64_t TFileStream::Read(void* ABuffer, std::int64_t ACount) {
  if (ACount <= 0) return 0;
  while (true) {
    const ssize_t n = ::read(FHandle, ABuffer, static_cast<std::size_t>(ACount));
    if (n >= 0) return n;
    // A call interrupted by a signal is tried again; another error comes back as 0 bytes, which
    // ReadBuffer turns into EReadError.
    if (errno != EINTR) return 0;
  }
}

std::int64_t TFileStream::Write(const void* ABuffer, std::int64_t ACount) {
  if (ACount <= 0) return 0;
  while (true) {
    const ssize_t n = ::write(FHandle, ABuffer, static_cast<std::size_t>(ACount));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

std::int64_t TFileStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  const int whence = AOrigin == TSeekOrigin::soBeginning ? SEEK_SET : AOrigin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(FHandle, AOffset, whence);
  if (result < 0) throw EStreamError("Invalid stream position in \"" + FFileName + "\"");
  return result;
}

std::int64_t TFileStream::GetSize() {
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) return TStream::GetSize();
  return info.st_size;
}

void TFileStream::SetSize(std::int64_t ANewSize) {
  if (::ftruncate(FHandle, ANewSize) != 0)
    throw EWriteError("Cannot resize \"" + FFileName + "\". " + SysErrorMessage(errno));
  // ftruncate does not move the file offset; left past the new end, it would make the next write
  // leave a gap of zeros.
  if (Position() > ANewSize) Seek(ANewSize, TSeekOrigin::soBeginning);
}

void TFileStream::Flush() {
  // fsync reports EINVAL for descriptors that cannot be synced, such as pipes, and that does not
  // count as a failure.
  if (::fsync(FHandle) != 0 && errno != EINVAL)
    throw EWriteError("Cannot write \"" + FFileName + "\". " + SysErrorMessage(errno));
}

std::string ReadFileToString(const std::string& AFileName) {
  TFileStream file(AFileName, TFileMode::fmOpenRead);
  return file.ReadAll();
}

// ---------------------------------------------------------------------------------------
namespace {
constexpr std::size_t kZBufferSize = 64 * 1024;

std::string ZMessage(const z_stream& AZ, int ACode) {
  if (AZ.msg) return AZ.msg;
  switch (ACode) {
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_STREAM_ERROR: return "stream error";
    default: return "data error";
  }
}
}  // namespace

namespace {

// The compressor of a thread's last stream, kept for its next one with the same parameters:
// a network event is a stream of its own, and making the compressor's tables and buffers anew
// cost more than compressing the event. A reset compressor writes what a new one would.
struct TSpareDeflater {
  // Held by pointer because zlib's state points back to its z_stream; moving the unique_ptr
  // between a stream and the slot keeps that address.
  std::unique_ptr<z_stream> Z;
  std::unique_ptr<std::uint8_t[]> Buffer;
  int Level = 0, WindowBits = 0, MemLevel = 0;
  ~TSpareDeflater() {
    if (Z) deflateEnd(Z.get());
  }
};
thread_local TSpareDeflater gSpareDeflater;

}  // namespace

TZCompressionStream::TZCompressionStream(TStream& ADest, int ALevel, int AWindowBits, int AMemLevel)
    : FDest(ADest), FLevel(ALevel), FWindowBits(AWindowBits), FMemLevel(AMemLevel) {
  TSpareDeflater& spare = gSpareDeflater;
  // deflateReset keeps the level, window and memory settings, so all three must match. Taking the
  // spare empties the slot, so a second stream alive at the same time makes its own compressor.
  if (spare.Z && spare.Level == ALevel && spare.WindowBits == AWindowBits && spare.MemLevel == AMemLevel) {
    FZ = std::move(spare.Z);
    FBuffer = std::move(spare.Buffer);
    if (deflateReset(FZ.get()) == Z_OK) return;
    deflateEnd(FZ.get());
    FZ.reset();
  }
  // make_unique zeroes the struct, as zlib reads zalloc, zfree and opaque during the init call;
  // null selects its default allocator.
  FZ = std::make_unique<z_stream>();
  FBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(kZBufferSize);
  const int code = deflateInit2(FZ.get(), ALevel, Z_DEFLATED, AWindowBits, AMemLevel, Z_DEFAULT_STRATEGY);
  if (code != Z_OK) {
    FZ.reset();
    throw EZCompressionError(ZMessage(z_stream{}, code));
  }
}

TZCompressionStream::~TZCompressionStream() {
  if (!FZ) return;
  TSpareDeflater& spare = gSpareDeflater;
  // The slot holds one compressor: if two streams end with the slot empty, the first fills it and
  // the second releases its own here.
  if (spare.Z) {
    deflateEnd(FZ.get());
    return;
  }
  // The compressor goes back in whatever state the stream left it, even without Finish, and the
  // constructor resets it before reuse.
  spare.Z = std::move(FZ);
  spare.Buffer = std::move(FBuffer);
  spare.Level = FLevel;
  spare.WindowBits = FWindowBits;
  spare.MemLevel = FMemLevel;
}

std::int64_t TZCompressionStream::Read(void*, std::int64_t) { throw ENotSupportedException("Read"); }

void TZCompressionStream::Deflate(int AFlush) {
  while (true) {
    FZ->next_out = FBuffer.get();
    FZ->avail_out = static_cast<uInt>(kZBufferSize);
    const int code = deflate(FZ.get(), AFlush);
    if (code == Z_STREAM_ERROR) throw EZCompressionError(ZMessage(*FZ, code));
    const std::size_t produced = kZBufferSize - FZ->avail_out;
    if (produced) FDest.WriteBuffer(FBuffer.get(), static_cast<std::int64_t>(produced));
    // A full buffer may mean more output is pending, so without Z_FINISH the loop ends only when
    // the input is used up and space is left. If a round fills exactly 65536 bytes, another
    // follows and may produce nothing. With Z_FINISH only Z_STREAM_END shows that everything is
    // out.
    if (AFlush == Z_FINISH ? code == Z_STREAM_END : (FZ->avail_in == 0 && FZ->avail_out != 0)) break;
  }
}

std::int64_t TZCompressionStream::Write(const void* ABuffer, std::int64_t ACount) {
  if (FFinished) throw EZCompressionError("Write after the end of the compressed data");
  const auto* at = static_cast<const Bytef*>(ABuffer);
  std::int64_t left = ACount;
  while (left > 0) {
    // avail_in is a uInt, so large counts are split: 2.5 GiB goes in as 1, 1 and 0.5 GiB. Deflate
    // returns with the piece fully consumed.
    const uInt piece = static_cast<uInt>(std::min<std::int64_t>(left, 1 << 30));
    FZ->next_in = const_cast<Bytef*>(at);
    FZ->avail_in = piece;
    Deflate(Z_NO_FLUSH);
    at += piece;
    left -= piece;
  }
  FTotalIn += ACount > 0 ? ACount : 0;
  return ACount;
}

std::int64_t TZCompressionStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  if (AOffset == 0 && AOrigin == TSeekOrigin::soCurrent) return FTotalIn;
  throw EZCompressionError("Invalid stream operation");
}

void TZCompressionStream::Finish() {
  if (FFinished) return;
  FZ->next_in = nullptr;
  FZ->avail_in = 0;
  Deflate(Z_FINISH);
  FFinished = true;
}

// The source's position at this moment is where the compressed data starts and where Restart
// returns to. Nothing else may move the source while this stream reads it.
TZDecompressionStream::TZDecompressionStream(TStream* ASource, bool AOwned, int AWindowBits)
    : FSource(ASource), FOwned(AOwned), FWindowBits(AWindowBits), FSourceStart(ASource->Position()),
      FZ(std::make_unique<z_stream>()), FInput(std::make_unique_for_overwrite<std::uint8_t[]>(kZBufferSize)) {
  const int code = inflateInit2(FZ.get(), FWindowBits);
  if (code != Z_OK) {
    FZ.reset();
    // An owned source is freed even when construction fails, so the caller must not free it again.
    if (FOwned) delete FSource;
    throw EZDecompressionError(ZMessage(z_stream{}, code));
  }
}

TZDecompressionStream::~TZDecompressionStream() {
  if (FZ) inflateEnd(FZ.get());
  if (FOwned) delete FSource;
}

void TZDecompressionStream::Restart() {
  inflateReset(FZ.get());
  // Buffered input belongs to the old place in the source; dropping it makes the next Read fetch
  // from the start.
  FZ->avail_in = 0;
  FSource->Seek(FSourceStart, TSeekOrigin::soBeginning);
  FPosition = 0;
  FSourceRead = 0;
  FEnded = false;
}

std::int64_t TZDecompressionStream::Read(void* ABuffer, std::int64_t ACount) {
  if (ACount <= 0 || FEnded) return 0;
  FZ->next_out = static_cast<Bytef*>(ABuffer);
  FZ->avail_out = static_cast<uInt>(std::min<std::int64_t>(ACount, 1 << 30));
  const uInt wanted = FZ->avail_out;
  // Ends once the request is filled, which can be before zlib reports the end; AtEnd may then stay
  // false until a further Read returns 0.
  while (FZ->avail_out > 0) {
    if (FZ->avail_in == 0) {
      const std::int64_t got = FSource->Read(FInput.get(), static_cast<std::int64_t>(kZBufferSize));
      if (got <= 0) break;  // truncated: the caller sees a short read
      FSourceRead += got;
      FZ->next_in = FInput.get();
      FZ->avail_in = static_cast<uInt>(got);
    }
    const int code = inflate(FZ.get(), Z_NO_FLUSH);
    if (code == Z_STREAM_END) {
      FEnded = true;
      break;
    }
    if (code == Z_NEED_DICT || code == Z_DATA_ERROR || code == Z_MEM_ERROR || code == Z_STREAM_ERROR)
      throw EZDecompressionError(ZMessage(*FZ, code));
  }
  const std::int64_t produced = wanted - FZ->avail_out;
  FPosition += produced;
  return produced;
}

std::int64_t TZDecompressionStream::Write(const void*, std::int64_t) { throw ENotSupportedException("Write"); }

std::int64_t TZDecompressionStream::Seek(std::int64_t AOffset, TSeekOrigin AOrigin) {
  std::int64_t target;
  if (AOrigin == TSeekOrigin::soBeginning) {
    target = AOffset;
  } else if (AOrigin == TSeekOrigin::soCurrent) {
    target = FPosition + AOffset;
  } else {
    throw EZDecompressionError("Invalid stream operation");
  }
  if (target < 0) throw EZDecompressionError("Invalid stream operation");
  // Going from 100 back to 40 restarts at 0 and inflates 40 bytes again. A target equal to the
  // position does neither, which keeps Position cheap.
  if (target < FPosition) Restart();
  std::vector<std::uint8_t> skip(std::min<std::int64_t>(target - FPosition, 64 * 1024));
  while (FPosition < target) {
    const std::int64_t got = Read(skip.data(), std::min<std::int64_t>(target - FPosition, static_cast<std::int64_t>(skip.size())));
    // Past the end of the data the skip stops, and the returned position is smaller than the
    // target.
    if (got <= 0) break;
  }
  return FPosition;
}

std::int64_t TZDecompressionStream::GetSize() { throw EZDecompressionError("Invalid stream operation"); }

// Input buffered but not yet inflated is subtracted: with 1000 bytes read and 300 left in the
// buffer, 700 were consumed.
std::int64_t TZDecompressionStream::SourceConsumed() const { return FSourceRead - FZ->avail_in; }
