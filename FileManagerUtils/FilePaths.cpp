/*
 * Works on virtual paths as plain text, without looking at the disk: it collapses, joins, folds
 * and checks them. ExpandFileNameEx passes a non-empty path through CollapsePath, and
 * MakeRelativePath relies on input collapsed and folded in the same way, since it compares
 * segments byte by byte. The two confinement checks are for outside text and refuse ".." rather
 * than resolve it.
 */
#include "FileManagerUtils/FilePaths.h"

#include <algorithm>
#include <vector>

#include "core/StrUtils.h"

// Segments are copied one at a time and ".." cuts the result back to the previous separator:
// "a\b\..\c" grows to "a\b\", shrinks to "a\" and ends as "a\c".
std::string CollapsePath(std::string_view FileName) {
  std::string result;
  result.reserve(FileName.size());
  std::size_t i = 0;
  // The keep mark: ".." never removes what lies before it (the root, or ".." already kept).
  std::size_t keep = 0;
  const bool rooted = IsRootedPath(FileName);
  if (rooted) {
    result.push_back('\\');
    keep = 1;
    i = 1;
  }
  while (i < FileName.size()) {
    std::size_t end = FileName.find('\\', i);
    const bool separated = end != std::string_view::npos;
    if (!separated) end = FileName.size();
    const std::string_view segment = FileName.substr(i, end - i);
    i = separated ? end + 1 : end;
    if (segment == ".") continue;
    if (segment == "..") {
      if (result.size() > keep) {
        if (result.back() == '\\') result.pop_back();
        const std::size_t slash = result.rfind('\\');
        // With no separator left, the segment was the first of a relative path and goes whole:
        // "a\.." gives an empty string.
        result.resize(slash == std::string::npos || slash + 1 < keep ? keep : slash + 1);
      } else if (!rooted) {
        result += separated ? "..\\" : "..";
        // Moving the mark behind the kept ".." stops the next one from removing it: "..\..\x"
        // stays as it is.
        keep = result.size();
      }
      continue;
    }
    result += segment;
    if (separated) result += '\\';
  }
  return result;
}

std::string ExpandFileNameEx(std::string_view Root, std::string_view Path) {
  // Root comes back as given here, not collapsed.
  if (Path.empty()) return std::string(Root);
  if (IsRootedPath(Path)) return CollapsePath(Path);
  std::string joined(Root);
  if (!joined.empty() && joined.back() != '\\') joined += '\\';
  joined += Path;
  return CollapsePath(joined);
}

namespace {

// The result holds views into APath, which must outlive them. A trailing separator yields no empty
// segment, so a folder and a file of the same name give the same list.
std::vector<std::string_view> Segments(std::string_view APath) {
  std::vector<std::string_view> result;
  std::size_t start = IsRootedPath(APath) ? 1 : 0;
  while (start < APath.size()) {
    std::size_t end = APath.find('\\', start);
    if (end == std::string_view::npos) end = APath.size();
    result.push_back(APath.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

}  // namespace

std::string MakeRelativePath(std::string_view AAbsolute, std::string_view ARoot) {
  // The trailing "\" of ARoot matters: without it "\data2\x" would pass as lying below "\data".
  if (AAbsolute.starts_with(ARoot)) return std::string(AAbsolute.substr(ARoot.size()));
  const std::vector<std::string_view> target = Segments(AAbsolute);
  const std::vector<std::string_view> root = Segments(ARoot);
  std::size_t common = 0;
  while (common < target.size() && common < root.size() && target[common] == root[common]) ++common;
  std::string result;
  // For "\data\b\x" and the root "\data\a\" one segment is common; the one root segment left gives
  // "..\" and the result is "..\b\x".
  for (std::size_t i = common; i < root.size(); ++i) result += "..\\";
  for (std::size_t i = common; i < target.size(); ++i) {
    result += target[i];
    if (i + 1 < target.size()) result += '\\';
  }
  if (common == target.size() && !result.empty()) return result;  // an ancestor of the root
  // Segments loses the final separator, so the folder form is restored here.
  if (AAbsolute.ends_with('\\') && !result.ends_with('\\')) result += '\\';
  return result;
}

bool IsRootedPath(std::string_view APath) { return !APath.empty() && APath[0] == '\\'; }

bool IsMountPointPath(std::string_view APath) { return APath.size() > 1 && APath[0] == '\\' && APath[1] == ':'; }

bool HasMountSegment(std::string_view APath) {
  if (APath.starts_with(':')) return true;
  return APath.find("\\:") != std::string_view::npos;
}

std::string ToRealPath(std::string_view APath) {
  std::string result(APath);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string FoldPath(std::string_view APath) {
  std::string result = FoldCase(APath);
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

bool IsConfinedPathComponent(std::string_view AName) {
  if (AName.empty() || AName.size() > kMaxPathComponentLength) return false;
  if (AName == "." || AName == "..") return false;
  if (!IsValidUTF8(AName)) return false;
  for (const char c : AName) {
    // Where char is signed, bytes from 0x80 up are negative and would fall under the 0x20 test,
    // refusing non-ASCII names.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  // C1 control characters (U+0080..U+009F) are two bytes in UTF-8.
  std::size_t pos = 0;
  while (pos < AName.size()) {
    const char32_t code = DecodeUTF8(AName, pos);
    if (code >= 0x80 && code <= 0x9F) return false;
  }
  return true;
}

bool IsConfinedRelativePath(std::string_view APath) {
  if (!APath.empty() && (APath.back() == '\\' || APath.back() == '/')) APath.remove_suffix(1);
  if (APath.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = APath.find_first_of("\\/", start);
    // An empty component is refused, which rules out a leading or doubled separator. At the last
    // component end is npos and substr takes the rest.
    if (!IsConfinedPathComponent(APath.substr(start, end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}
