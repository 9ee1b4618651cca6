#pragma once
// Virtual paths: lower-case, "\" between segments. A path not beginning with "\" is relative
// to the data root (":active:\rules.ini" too); a rooted path whose first segment begins with
// ":" is a mount point ("\:userdata\settings.ini") and never a real folder; any other rooted
// path is a real path. Real paths use "/" only where they reach the disk.

#include <string>
#include <string_view>

// Drops "." segments and lets ".." remove the segment before it; ".." that cannot remove one
// stays in a relative path and vanishes at the root of a rooted one.
std::string CollapsePath(std::string_view FileName);
// An empty Path gives Root; a relative Path the collapsed Root + Path; any other the
// collapsed Path.
std::string ExpandFileNameEx(std::string_view Root, std::string_view Path);
// AAbsolute (collapsed, rooted) relative to the folder ARoot (rooted, trailing "\"), with ".."
// segments where it lies outside.
std::string MakeRelativePath(std::string_view AAbsolute, std::string_view ARoot);

bool IsRootedPath(std::string_view APath);
// A rooted path whose first segment begins with ":".
bool IsMountPointPath(std::string_view APath);
// Whether any segment begins with ":", so the path can never name something on disk.
bool HasMountSegment(std::string_view APath);
// The program form ("\") as the disk's form ("/").
std::string ToRealPath(std::string_view APath);
// A path as the program keys it: folded (FoldCase), with "\" between segments.
std::string FoldPath(std::string_view APath);

// The longest name in bytes a confined component may have; leaves room for an extension and
// the sibling a replaced file is written to first ("<name>.tmp.XXXXXX") within the usual
// 255-byte limit of a file name.
constexpr std::size_t kMaxPathComponentLength = 230;

// Whether outside text (a save name, a scenario name from a save or a peer, a data file name)
// can stand as one path component without leaving its folder: not empty, at most
// kMaxPathComponentLength bytes of valid UTF-8, not "." or "..", no "/", "\" or ":" and no
// control character.
bool IsConfinedPathComponent(std::string_view AName);
// Whether outside text (a picture, sound or music path of a data file) can stand as a path
// below the folder it is read under without leaving it: confined components separated by
// "\" or "/", a trailing separator allowed. Empty text is no path.
bool IsConfinedRelativePath(std::string_view APath);
