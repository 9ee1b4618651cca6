#pragma once
// Archives mounted into the virtual file system, and what a caller needs of a stream.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class TStream;

// What the caller needs of a stream; the file manager itself acts on soNeedWrite and
// soNeedHandle, an add-on gets the whole set.
enum TStreamOption : std::uint8_t {
  soNoCompression,
  soNeedReset,
  soNeedSize,
  soNeedSeekForward,
  soNeedSeekBackward,
  soNeedDeffered,
  soNeedHandle,  // backed by a real file descriptor
  soNeedWrite
};

// A set of TStreamOption (bit n for option n).
class TStreamOptions {
public:
  constexpr TStreamOptions() = default;
  constexpr TStreamOptions(std::initializer_list<TStreamOption> AOptions) {
    for (const TStreamOption option : AOptions) Include(option);
  }
  constexpr bool Contains(TStreamOption AOption) const { return (FBits & Bit(AOption)) != 0; }
  constexpr TStreamOptions& Include(TStreamOption AOption) {
    FBits = static_cast<std::uint8_t>(FBits | Bit(AOption));
    return *this;
  }
  constexpr TStreamOptions& Exclude(TStreamOption AOption) {
    FBits = static_cast<std::uint8_t>(FBits & ~Bit(AOption));
    return *this;
  }
  constexpr std::uint8_t Bits() const { return FBits; }
  constexpr bool operator==(const TStreamOptions&) const = default;

private:
  static constexpr std::uint8_t Bit(TStreamOption AOption) { return static_cast<std::uint8_t>(1u << AOption); }
  std::uint8_t FBits = 0;
};

// An archive answering for a virtual folder. Member names are relative to the folder it is
// mounted at, lower-case with "\" between segments, and compare without regard to case.
// Lookups and listings run on several threads, so an add-on answers all three concurrently.
class IAddOn {
public:
  virtual ~IAddOn() = default;
  virtual bool FileExist(const std::string& FileName) = 0;
  // A new stream of the member, or none when there is no such member.
  virtual std::unique_ptr<TStream> GetFile(const std::string& FileName, TStreamOptions Options) = 0;
  // Appends the names of all members.
  virtual void GetFileList(std::vector<std::string>& List) = 0;
};

// A mounted archive lives while anything holds its interface: the layer list, a resolved
// file inside it, or a caller.
using TAddOnRef = std::shared_ptr<IAddOn>;
