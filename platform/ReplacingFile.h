#pragma once
// A file written beside its target and renamed over it only when complete, so the target is
// never seen half-written and a failed write leaves it as it was.

#include <memory>
#include <string>

class TFileStream;

class TReplacingFile {
public:
  // Creates an empty sibling "<ATarget>.tmp.XXXXXX" (real path, "/"); EFCreateError when it
  // cannot be made.
  explicit TReplacingFile(std::string ATarget);
  // Removes the sibling unless it was committed.
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // The sibling, read-write from its start; free it before Commit.
  std::unique_ptr<TFileStream> OpenStream();
  // Pushes the sibling to the disk, gives it the target's mode (a new target the usual mode of
  // new files) and renames it over the target; EInOutError when any step fails, and the
  // target is then unchanged.
  void Commit();

  const std::string& TemporaryName() const { return FTemporary; }

private:
  std::string FTarget;
  std::string FTemporary;
  int FHandle = -1;
  bool FCommitted = false;
};
