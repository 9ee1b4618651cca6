#pragma once
// Real files reached by lower-cased paths, resolved without regard to the case on disk.
//
// Paths here are absolute real paths with "/". Each segment is matched exactly first and then
// by its folded form (FoldCase), so "engine_settings.ini" finds "Engine_Settings.ini". Answers
// are cached by folder; a folder this layer creates, deletes or creates a file in is read
// again (also before a file or folder is created there), and every folder is on
// DropRealPathCache (the file manager calls it when it connects a folder). Other changes made
// behind the layer's back are seen after the next drop.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFileStream;

enum class TRealFileKind { rfkNone, rfkFile, rfkFolder };

// What APath names on disk; anything but a regular file or a folder counts as none.
TRealFileKind RealFileKind(const std::string& APath);
inline bool RealFileExists(const std::string& APath) { return RealFileKind(APath) == TRealFileKind::rfkFile; }
inline bool RealDirectoryExists(const std::string& APath) { return RealFileKind(APath) == TRealFileKind::rfkFolder; }

// The spelling on disk: every existing segment as the disk has it, the rest as given.
std::string ResolveRealPath(const std::string& APath);

// Creates the missing folders of APath (lower-case, as given); false when one cannot be made.
bool ForceRealDirectories(const std::string& APath);
// Creates an empty file with its missing folders unless a file is there already; false when
// it cannot be created (a folder stands there, or a parent is a file).
bool CreateRealFile(const std::string& APath);
// Deletes the file; false when there is none. A failing system call raises EInOutError.
bool DeleteRealFile(const std::string& APath);

// Opens the file read-only, or read-write without shortening it; EFOpenError when it cannot.
std::unique_ptr<TFileStream> OpenRealFile(const std::string& APath, bool AWrite);
// A new empty file in the system's temporary folder, already unlinked, so it goes with the
// stream. EFCreateError when none can be made.
std::unique_ptr<TFileStream> CreateTemporaryFile(const std::string& APrefix);
// A new empty folder in the system's temporary folder, private to the user (mode 0700), named
// APrefix and six random characters; its path as on disk. EInOutError when none can be made.
std::string CreateTemporaryFolder(const std::string& APrefix);

// One entry of a real folder.
struct TRealDirEntry {
  std::string Name;  // as on disk
  bool IsFolder = false;
};
// Regular files and folders of a folder, without ".", ".." and hidden entries (a leading ".");
// empty when the folder does not exist.
std::vector<TRealDirEntry> ListRealDirectory(const std::string& APath);

// Forgets every cached answer.
void DropRealPathCache();
// Forgets what is cached of the folder AFolder and of everything under it, as after a file
// was made or removed there behind the layer's back.
void DropRealPathCacheOf(const std::string& AFolder);
