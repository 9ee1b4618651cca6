/*
 * Checks the path functions with tables of input and expected text: collapsing dots, joining with
 * a root, the normal form of a file, the folder form, and the tests that confine names and paths
 * taken from data. The file managers here serve for their root path alone, and no test creates a
 * file.
 */
#include "FileManagerUtils/FilePaths.h"

#include <gtest/gtest.h>

#include "FileManagerUtils/FileManager.h"

namespace {

// A double dot removes the segment before it. With none left, a relative path keeps it, so
// a\..\..\b gives ..\b, while a rooted path drops it and stays at its root. A dot or double dot at
// the end leaves the folder form with its backslash.
TEST(FilePaths, CollapsePathDropsDotsAndKeepsTheRootOfARootedPath) {
  struct TCase {
    const char* Path;
    const char* Expected;
  } cases[] = {
      {"a\\..\\b", "b"},
      {"a\\..\\..\\b", "..\\b"},
      {"a\\b\\..", "a\\"},
      {"a\\.", "a\\"},
      {".\\a", "a"},
      {"..\\..\\a\\..\\b", "..\\..\\b"},
      {"...\\.cfg\\x", "...\\.cfg\\x"},
      {"\\a\\..\\..\\b", "\\b"},
      {"\\..", "\\"},
      {"\\:userdata\\saves\\..\\settings.ini", "\\:userdata\\settings.ini"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CollapsePath(c.Path), c.Expected) << c.Path;
}

TEST(FilePaths, ExpandFileNameExJoinsRelativePathsOnly) {
  struct TCase {
    const char* Root;
    const char* Path;
    const char* Expected;
  } cases[] = {
      {"\\game\\data\\", "", "\\game\\data\\"},
      {"\\game\\data\\", "default\\rules.ini", "\\game\\data\\default\\rules.ini"},
      {"\\game\\data\\", "..\\other\\x", "\\game\\other\\x"},
      {"\\game\\data\\", "\\:userdata\\x\\..\\y", "\\:userdata\\y"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandFileNameEx(c.Root, c.Path), c.Expected) << c.Path;
}

// The normal form is relative to the data root and in lower case, Cyrillic included. A file
// outside the root is reached by climbing: the root is three folders deep, so /etc/x needs three
// double dots. The root itself becomes the empty string, and \:userdata stays rooted.
TEST(FilePaths, TranslateFileNameGivesOneNormalFormPerFile) {
  TFileManager manager("/Srv/Game/Data");
  EXPECT_EQ(manager.RootDirectory(), "\\srv\\game\\data\\");
  struct TCase {
    const char* Path;
    const char* Normal;
  } cases[] = {
      {"Data/Rules.INI", "data\\rules.ini"},
      {"data\\rules.ini", "data\\rules.ini"},
      {"./data/x/../rules.ini", "data\\rules.ini"},
      {":Active:\\GFX/A.png", ":active:\\gfx\\a.png"},
      {"\\:userData\\settings.ini", "\\:userdata\\settings.ini"},
      {"/srv/game/data/Rules.ini", "rules.ini"},
      {"/srv/game/other/f.ini", "..\\other\\f.ini"},
      {"/etc/x", "..\\..\\..\\etc\\x"},
      {"/srv/game/data", ""},
      {"ПАПКА/Файл.INI", "папка\\файл.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(manager.TranslateFileName(c.Path), c.Normal) << c.Path;
}

// The result ends in one backslash whether or not the input does. Here a path outside the root
// comes out absolute, not as a climb.
TEST(FilePaths, FullFileNameIsTheFolderFormUnderTheDataRoot) {
  TFileManager manager("/srv/game/data");
  struct TCase {
    const char* Path;
    const char* Folder;
  } cases[] = {
      {":active:", "\\srv\\game\\data\\:active:\\"},
      {":Active:\\Buildings\\", "\\srv\\game\\data\\:active:\\buildings\\"},
      {"\\:userData", "\\:userdata\\"},
      {"/home/Player/Documents/Tessvar", "\\home\\player\\documents\\tessvar\\"},
      {"..\\music", "\\srv\\game\\music\\"},
      {"", "\\srv\\game\\data\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(manager.FullFileName(c.Path), c.Folder) << c.Path;
}

// The length limit is inclusive: a name of exactly kMaxPathComponentLength bytes passes and one
// more fails. Refused as well are control characters, among them the two-byte UTF-8 form of
// U+0085, and a byte that is not valid UTF-8.
TEST(FilePaths, OnlyASingleHarmlessNameIsConfined) {
  struct TCase {
    // A std::string with an explicit length, since a plain literal would end at the zero byte
    // inside one of the names.
    std::string Name;
    bool Confined;
  } cases[] = {
      {"autosave", true},
      {"Моя игра 2", true},
      {"save.v2", true},
      {"...", true},
      {std::string(kMaxPathComponentLength, 'a'), true},
      {"", false},
      {".", false},
      {"..", false},
      {"../x", false},
      {"a/b", false},
      {"a\\b", false},
      {":currentsave", false},
      {"c:x", false},
      {std::string("a\0b", 3), false},
      {"a\nb", false},
      {"a\x7f", false},
      {"a\xc2\x85", false},
      {"bad\xff", false},
      {std::string(kMaxPathComponentLength + 1, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsConfinedPathComponent(c.Name), c.Confined) << c.Name;
}

// Both slashes separate segments. One separator at the end marks a folder and is allowed, but an
// empty segment at the start or in the middle is refused, as is a path without any name.
TEST(FilePaths, APathFromDataIsConfinedWhenEverySegmentIs) {
  struct TCase {
    std::string Path;
    bool Confined;
  } cases[] = {
      {"a.png", true},
      {"gfx\\events\\Взрыв.png", true},
      {"gfx/events/a.png", true},
      {"gfx\\units\\", true},  // a folder
      {"", false},
      {"\\", false},
      {"..\\x.png", false},
      {"gfx\\..\\..\\x.png", false},
      {"gfx/./a.png", false},
      {"gfx\\\\a.png", false},
      {"\\home\\x.png", false},
      {"/etc/passwd", false},
      {":active:\\x.png", false},
      {"c:\\x.png", false},
      {"gfx\\a\n.png", false},
      {"gfx\\" + std::string(kMaxPathComponentLength + 1, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsConfinedRelativePath(c.Path), c.Confined) << c.Path;
}

}  // namespace
