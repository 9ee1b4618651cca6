/*
 * Replaces a file in one step by filling a temporary sibling and renaming it over the target. The
 * constructor makes the sibling, OpenStream hands out streams on it, and Commit publishes it.
 * Without a successful Commit the destructor deletes the sibling.
 */
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/RealFiles.h"
#include "core/Streams.h"
#include "core/SysUtils.h"

namespace {

// The process's file-creation mask, read without changing it (umask() would change it for
// every thread meanwhile).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The mask is printed in octal, hence base 8: "0022" is read as 022.
  while (std::getline(status, line))
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
  return 022;
}

[[noreturn]] void Fail(const std::string& AWhat, const std::string& AName, int AError) {
  throw EInOutError("Cannot " + AWhat + " \"" + AName + "\". " + SysErrorMessage(AError));
}

std::string FolderOf(const std::string& APath) {
  const std::size_t slash = APath.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : APath.substr(0, slash);
}

void SyncFolderOf(const std::string& APath) {
  const std::string folder = FolderOf(APath);
  const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  ::fsync(handle);  // best effort: the rename itself has happened
  ::close(handle);
}

}  // namespace

// The sibling shares the target's folder, so the rename stays within one directory; mkostemp
// writes the final name into FTemporary.
TReplacingFile::TReplacingFile(std::string ATarget) : FTarget(std::move(ATarget)), FTemporary(FTarget + ".tmp.XXXXXX") {
  FHandle = ::mkostemp(FTemporary.data(), O_CLOEXEC);
  if (FHandle < 0) throw EFCreateError("Cannot create file \"" + FTemporary + "\". " + SysErrorMessage(errno));
}

TReplacingFile::~TReplacingFile() {
  if (FHandle >= 0) ::close(FHandle);
  if (!FCommitted) ::unlink(FTemporary.c_str());
}

std::unique_ptr<TFileStream> TReplacingFile::OpenStream() {
  const int handle = ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0);
  if (handle < 0) Fail("open", FTemporary, errno);
  auto stream = std::make_unique<TFileStream>(handle, FTemporary);
  // Duplicated descriptors share one file offset, so a second stream would otherwise start where
  // the first stopped.
  stream->SetPosition(0);
  return stream;
}

void TReplacingFile::Commit() {
  if (FCommitted || FHandle < 0) throw EInOutError("File \"" + FTarget + "\" is already committed");
  if (::fsync(FHandle) != 0) Fail("write", FTemporary, errno);
  struct stat target {};
  // mkostemp creates the file for its owner alone, so the mode must be set: a new target under
  // mask 022 gets 0644.
  const mode_t mode = ::stat(FTarget.c_str(), &target) == 0 ? (target.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(FHandle, mode) != 0) Fail("write", FTemporary, errno);
  const int closed = ::close(FHandle);
  // Cleared before the result is checked, so the destructor cannot close the same number again
  // after a failure.
  FHandle = -1;
  if (closed != 0) Fail("write", FTemporary, errno);
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) Fail("replace", FTarget, errno);
  FCommitted = true;
  // A target that is new on disk may still be cached as missing.
  DropRealPathCacheOf(FolderOf(FTarget));
  SyncFolderOf(FTarget);
}
