#pragma once
// Byte streams: the base with 64-bit positions, memory and file streams, a read-only view of
// caller memory, and zlib deflate/inflate streams.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  // Bytes actually read or written; 0 at the end.
  virtual std::int64_t Read(void* ABuffer, std::int64_t ACount) = 0;
  virtual std::int64_t Write(const void* ABuffer, std::int64_t ACount) = 0;
  // The new position from the beginning.
  virtual std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) = 0;
  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t ANewSize);

  std::int64_t Size() { return GetSize(); }
  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t APosition) { Seek(APosition, TSeekOrigin::soBeginning); }
  // Exactly ACount bytes or EReadError / EWriteError.
  void ReadBuffer(void* ABuffer, std::int64_t ACount);
  void WriteBuffer(const void* ABuffer, std::int64_t ACount);
  // ACount bytes from ASource's position; 0 copies ASource whole, from its beginning.
  std::int64_t CopyFrom(TStream& ASource, std::int64_t ACount);
  // The rest of the stream from the current position.
  std::string ReadAll();
  void WriteString(std::string_view AText) { WriteBuffer(AText.data(), static_cast<std::int64_t>(AText.size())); }
};

// A growable in-memory stream.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view AData) : FData(AData.begin(), AData.end()) {}
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t ANewSize) override;
  void Clear();

  std::uint8_t* Memory() { return FData.data(); }
  const std::vector<std::uint8_t>& Bytes() const { return FData; }
  std::string DataString() const { return std::string(FData.begin(), FData.end()); }
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::string& AFileName);
  void SaveToFile(const std::string& AFileName);

private:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};

// A read-only stream over memory the caller keeps alive.
class TMemoryViewStream : public TStream {
public:
  TMemoryViewStream(const void* AData, std::int64_t ASize)
      : FData(static_cast<const std::uint8_t*>(AData)), FSize(ASize) {}
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void*, std::int64_t) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override { return FSize; }

private:
  const std::uint8_t* FData;
  std::int64_t FSize;
  std::int64_t FPosition = 0;
};

// Open modes of TFileStream.
enum class TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// A file on the real file system (the path is a real path, "/"-separated).
class TFileStream : public TStream {
public:
  // EFOpenError or EFCreateError with the system's reason.
  TFileStream(const std::string& AFileName, TFileMode AMode);
  // Takes an open descriptor (for temporary files that are already unlinked).
  TFileStream(int AHandle, std::string AFileName);
  ~TFileStream() override;
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t ANewSize) override;
  // Pushes written data to the disk (EWriteError on failure).
  void Flush();
  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

private:
  int FHandle = -1;
  std::string FFileName;
};

// Writes the deflate of what it is given into ADest (zlib wrapper, or raw with negative bits).
class TZCompressionStream : public TStream {
public:
  TZCompressionStream(TStream& ADest, int ALevel = 9, int AWindowBits = 15, int AMemLevel = 8);
  ~TZCompressionStream() override;  // frees without flushing: call Finish to complete the data
  std::int64_t Read(void*, std::int64_t) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;  // position query only
  // Flushes the rest and ends the zlib stream; nothing may be written afterwards.
  void Finish();
  std::int64_t TotalIn() const { return FTotalIn; }

private:
  void Deflate(int AFlush);
  TStream& FDest;
  int FLevel, FWindowBits, FMemLevel;
  std::unique_ptr<z_stream_s> FZ;
  // Not zeroed: a stream of one small record (a network event) would clear it for nothing.
  std::unique_ptr<std::uint8_t[]> FBuffer;
  std::int64_t FTotalIn = 0;
  bool FFinished = false;
};

// Reads the inflate of ASource from its current position. Seeking forward skips; seeking
// backward restarts from the beginning and skips. The size is unknown (soEnd raises).
class TZDecompressionStream : public TStream {
public:
  // AOwned: ASource is freed with this stream.
  TZDecompressionStream(TStream* ASource, bool AOwned, int AWindowBits = 15);
  ~TZDecompressionStream() override;
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void*, std::int64_t) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  std::int64_t GetSize() override;
  // True when the zlib stream ended (no more data).
  bool AtEnd() const { return FEnded; }
  // Compressed bytes consumed from the source so far (input that followed the end is not counted).
  std::int64_t SourceConsumed() const;

private:
  void Restart();
  TStream* FSource;
  bool FOwned;
  int FWindowBits;
  std::int64_t FSourceStart;
  std::unique_ptr<z_stream_s> FZ;
  std::unique_ptr<std::uint8_t[]> FInput;  // not zeroed, as the compressor's buffer
  std::int64_t FPosition = 0;
  std::int64_t FSourceRead = 0;
  bool FEnded = false;
};

// Reads a whole real file; EFOpenError when it cannot be opened.
std::string ReadFileToString(const std::string& AFileName);
