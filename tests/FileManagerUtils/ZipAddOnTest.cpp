/*
 * Checks zip archives mounted as add-ons, with archives from python3 and zip as well as ones built
 * byte by byte for cases those tools would not make. Reading an archive's directory checks all
 * members at once: some names, sizes and doubles refuse the whole archive with EZipException,
 * while other odd names are only left out and logged. What passes is read through the file manager
 * or straight from the add-on. DirectoryOf tests the directory alone, without files or a manager.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/ZipAddOn.h"
#include "services/DebugUtils.h"
#include "tests/FileManagerUtils/FileManagerFixture.h"
#include "tests/support/ZipFixtures.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The same content as the Python script writes, so both archives can be compared with one text.
const std::string kRules(3000, 'r');

std::shared_ptr<const TZipDirectory> DirectoryOf(const std::vector<TRawZipMember>& AMembers, const TArchiveLimits& ALimits = {}) {
  TMemoryStream archive(BuildRawZip(AMembers));
  return TZipDirectory::Read(archive, ALimits);
}

// The message of the EZipException AAction raises.
template <class TAction>
std::string ZipErrorOf(TAction AAction) {
  try {
    AAction();
  } catch (const EZipException& e) {
    return e.Message();
  }
  // Reached when AAction raised nothing. The failure is recorded here, and the empty text then
  // fails the caller's check as well. Exceptions of other types pass through.
  ADD_FAILURE() << "no EZipException";
  return {};
}

// Archives made by the system's tools: the same members, each tool its own way.
class ZipAddOnTest : public FileManagerTest {
protected:
  void SetUp() override {
    // Write and the archive makers put their files here, and the manager finds them by names
    // relative to it.
    std::filesystem::create_directories(FDir.Path() / "Data");
    Manager();
  }
  // Python's zipfile: folder entries, stored and deflated members, an empty one, UTF-8 names.
  std::string MakeWithPython() {
    const std::string path = FDir / "Data/python.zip";
    FDir.WriteFile("make.py",
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                   "    z.writestr('gfx/', '')\n"
                   "    z.writestr('gfx/Icons/', '')\n"
                   "    z.writestr('gfx/Icons/A.PNG', b'png bytes', compress_type=zipfile.ZIP_STORED)\n"
                   "    z.writestr('Rules.ini', 'r' * 3000, compress_type=zipfile.ZIP_DEFLATED)\n"
                   "    z.writestr('Empty.txt', '')\n"
                   "    z.writestr('Тексты/Сообщения.csv', 'ключ;текст', compress_type=zipfile.ZIP_DEFLATED)\n");
    Run("python3 " + FDir / "make.py" + " " + path);
    return path;
  }
  // The zip program over a folder tree, with an empty folder too.
  std::string MakeWithZip() {
    FDir.WriteFile("src/gfx/Icons/A.PNG", "png bytes");
    FDir.WriteFile("src/Rules.ini", kRules);
    FDir.WriteFile("src/Empty.txt", "");
    FDir.WriteFile("src/Тексты/Сообщения.csv", "ключ;текст");
    std::filesystem::create_directories(FDir.Path() / "src/nothing");
    const std::string path = FDir / "Data/zip.zip";
    // Changing into the folder first keeps "src" out of the member names. The archive's path must
    // therefore be absolute. With -r the empty folder gets an entry of its own.
    Run("cd " + FDir / "src" + " && zip -r -q " + path + " .");
    return path;
  }
  // Returns nothing because ASSERT_EQ may only stand in a void function. A failure ends this
  // function alone; the test that called it goes on.
  void Run(const std::string& ACommand) {
    int status = 0;
    const std::string output = RunTool(ACommand, status);
    ASSERT_EQ(status, 0) << output;
  }
  // The path goes through the file manager, so it may also name a member of an archive that is
  // already mounted.
  std::shared_ptr<TZipAsAddon> Mount(const std::string& AArchive, const std::string& AFolder = ":active:\\") {
    auto addOn = TZipAsAddon::Create(AArchive);
    Manager().ConnectAddOnAs(addOn, AFolder);
    return addOn;
  }
};

TEST_F(ZipAddOnTest, ArchivesOfTheSystemToolsReadThroughTheFileManager) {
  // Both archives are made before the first pass. Each is disconnected at the end of its pass, or
  // the first would answer for the second.
  for (const std::string& archive : {MakeWithPython(), MakeWithZip()}) {
    SCOPED_TRACE(archive);
    const auto addOn = Mount(archive);
    EXPECT_TRUE(Manager().FileExists(":active:\\gfx\\icons\\a.png"));
    EXPECT_EQ(Read(":Active:/GFX/Icons/A.png"), "png bytes");
    EXPECT_EQ(Read(":active:\\rules.ini"), kRules);
    EXPECT_EQ(Read(":active:\\empty.txt"), "");
    EXPECT_EQ(Read(":active:\\ТЕКСТЫ\\сообщения.CSV"), "ключ;текст");
    // Folder entries are folders, not files.
    EXPECT_FALSE(Manager().FileExists(":active:\\gfx"));
    EXPECT_FALSE(Manager().FileExists(":active:\\nothing"));

    std::vector<std::string> list;
    Manager().GetFilesInDir(":active:\\gfx\\icons", "*", ftFiles, list);
    EXPECT_EQ(list, std::vector<std::string>{":active:\\gfx\\icons\\a.png"});
    list.clear();
    // The empty folder of the zip program has an entry but is not listed, since folders are known
    // here by the files in them. Listed names are in lower case, and folders end in a backslash.
    Manager().GetFilesInDir(":active:", "*", ftFolders, list);
    EXPECT_EQ(list, (std::vector<std::string>{":active:\\gfx\\", ":active:\\тексты\\"}));
    Manager().DisconnectAddOn(addOn, ":active:\\");
  }
}

TEST_F(ZipAddOnTest, TheMemberListUsesBackslashes) {
  Write("pack.zip", BuildRawZip({{"gfx/Icons/A.PNG", "a"}, {"b.txt", "b"}, {"gfx/", ""}}));
  std::vector<std::string> names;
  TZipAsAddon::Create("pack.zip")->GetFileList(names);
  // The add-on itself keeps the spelling and order of the archive, unlike the listing of the file
  // manager, and leaves out the folder entry.
  EXPECT_EQ(names, (std::vector<std::string>{"gfx\\Icons\\A.PNG", "b.txt"}));
}

// An archive of no bytes counts as having no members, just like a missing file; only one with
// unreadable content raises.
TEST_F(ZipAddOnTest, EmptyOrMissingArchiveFilesHaveNoMembers) {
  Write("empty.zip", "");
  for (const char* path : {"empty.zip", "missing.zip"}) {
    const auto addOn = TZipAsAddon::Create(path);
    std::vector<std::string> names;
    addOn->GetFileList(names);
    EXPECT_TRUE(names.empty()) << path;
    EXPECT_FALSE(addOn->FileExist("anything")) << path;
  }
}

TEST_F(ZipAddOnTest, CorruptArchivesRaiseNamingTheArchive) {
  const std::string good = BuildRawZip({{"a.txt", "alpha"}, {"b.txt", "beta", true}});
  Write("garbage.zip", "this is no archive at all, just text");
  // A zip archive has its directory at the end, so the first half has lost it and cannot be told
  // from plain text.
  Write("cut.zip", good.substr(0, good.size() / 2));
  for (const char* path : {"garbage.zip", "cut.zip"}) {
    try {
      TZipAsAddon::Create(path);
      ADD_FAILURE() << path << ": no error";
    } catch (const EZipException& e) {
      EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("Not a zip archive"), std::string::npos) << e.Message();
    }
  }
}

TEST_F(ZipAddOnTest, MemberNamesThatWouldLeaveTheirFolderRefuseTheArchive) {
  // Names flagged as UTF-8 reach the checks as they are; others are converted from code page 437.
  for (const std::string& name : std::vector<std::string>{"../evil.txt", "/etc/passwd", "a/../../b", "a\\..\\b", "..",
                                                          "x/../"}) {
    EXPECT_THAT(ZipErrorOf([&] { DirectoryOf({{"fine.txt", "x"}, TRawZipMember(name, "y").WithFlags(0x800)}); }),
                HasSubstr("leaves its folder"))
        << name;
  }
  // The zip library itself refuses a name flagged as UTF-8 that is not.
  EXPECT_THAT(ZipErrorOf([] { DirectoryOf({{"fine.txt", "x"}, TRawZipMember("bad\xff.txt", "y").WithFlags(0x800)}); }),
              HasSubstr("inconsistent"));
}

// Unlike names that climb out of their folder, these cost only the member itself: the archive is
// mounted and fine.txt can be read.
TEST_F(ZipAddOnTest, OtherUnusualMemberNamesAreLeftOutAndLogged) {
  SetLogger(std::make_shared<TLogger>(FDir / "test.log", 1 << 20));
  const std::vector<std::string> unusual = {"a/./b", "a//b", "c:/x", ":active:/x", "./c"};
  // A control character passes the zip library only in a name not flagged as UTF-8.
  std::vector<TRawZipMember> members{{"fine.txt", "x"}, {"a/tab\t.txt", "y"}};
  for (const std::string& name : unusual) members.push_back(TRawZipMember(name, "y").WithFlags(0x800));
  Write("odd.zip", BuildRawZip(members));
  const auto addOn = Mount("odd.zip");
  EXPECT_EQ(Read(":active:\\fine.txt"), "x");
  std::vector<std::string> names;
  addOn->GetFileList(names);
  EXPECT_EQ(names, std::vector<std::string>{"fine.txt"});
  // Both "a/./b" and "a//b" would become this name if they were tidied up instead of left out.
  EXPECT_FALSE(Manager().FileExists(":active:\\a\\b"));
  SetLogger(nullptr);
  const std::string text = FDir.ReadFile("test.log");
  // The tab is shown as "?" so that a member's name cannot disturb the line it is logged in.
  for (const char* shown : {"a/./b", "a//b", "c:/x", ":active:/x", "a/tab?.txt", "./c"})
    EXPECT_NE(text.find(std::string("\"odd.zip\": member \"") + shown + "\" is left out"), std::string::npos) << shown << "\n" << text;
}

TEST_F(ZipAddOnTest, MembersAreReadOnlyAndNamesTheFileSystemCannotTellApartRefuseTheArchive) {
  Write("pack.zip", BuildRawZip({{"Same.txt", "first"}, {"empty.txt", ""}}));
  const auto addOn = Mount("pack.zip");
  EXPECT_EQ(Read(":active:\\SAME.TXT"), "first");
  EXPECT_RAISES_MSG(Manager().GetFileStream(":active:\\same.txt", {soNeedWrite}), ENotSupportedException,
                    "Write to file not supported");
  // An empty member gives a stream of size 0, while an unknown name gives null; callers can tell
  // the two apart.
  const auto empty = addOn->GetFile("EMPTY.TXT", {});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetSize(), 0);
  EXPECT_EQ(addOn->GetFile("none.txt", {}), nullptr);

  // The lookup ignores case, also beyond ASCII, and takes slash and backslash as one, so each pair
  // would be a single name with two contents.
  for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
           {"Same.txt", "SAME.TXT"}, {"gfx/a.png", "gfx\\a.png"}, {"Папка/Я.ini", "папка/я.INI"}}) {
    EXPECT_THAT(ZipErrorOf([&] { DirectoryOf({TRawZipMember(first, "1").WithFlags(0x800), TRawZipMember(second, "2").WithFlags(0x800)}); }),
                HasSubstr("have the same name"))
        << second;
  }
}

// What reading a member may allocate is bounded by what the member is, before anything is read.
TEST_F(ZipAddOnTest, MembersBeyondTheLimitsOfTheirKindRefuseTheArchive) {
  // Small limits, so that a few hundred bytes are enough to reach them.
  TArchiveLimits limits;
  limits.MaxText = 100;
  limits.MaxTexts = 150;
  limits.MaxPicture = 200;
  limits.MaxOther = 300;
  const auto directoryOf = [&](const std::vector<TRawZipMember>& AMembers) { return DirectoryOf(AMembers, limits); };
  const std::string text(100, 't'), picture(200, 'p'), other(300, 'o');
  // Each member is exactly as large as its kind allows, so the limits themselves still pass; the
  // cases below go one byte further.
  EXPECT_EQ(directoryOf({{"a.ini", text}, {"b.PNG", picture}, {"c.wav", other}, {"d.bt", picture}})->Entries().size(), 4u);
  const struct {
    const char* Case;
    std::vector<TRawZipMember> Members;
    const char* Message;
  } cases[] = {
      {"an ini", {{"rules.INI", text + "t"}}, "rules.INI unpacks to 101 bytes, more than the 100"},
      {"a csv", {{"loc/messages.csv", text + "t"}}, "more than the 100"},
      {"an agr", {{"gfx/a.agr", text + "t"}}, "more than the 100"},
      {"texts together", {{"a.ini", text}, {"b.txt", text}}, "texts unpack to more than 150 bytes in all"},
      {"a picture", {{"gfx/a.jpeg", picture + "p"}}, "more than the 200"},
      {"an area bitmap", {{"map/map.bt", picture + "p"}}, "more than the 200"},
      {"a sound", {{"sfx/a.ogg", other + "o"}}, "more than the 300"},
      {"no extension", {{"ini", other + "o"}}, "more than the 300"},
  };
  for (const auto& c : cases) EXPECT_THAT(ZipErrorOf([&] { directoryOf(c.Members); }), HasSubstr(c.Message)) << c.Case;
}

TEST_F(ZipAddOnTest, ATextBombIsRefusedWhenTheArchiveIsMounted) {
  // Tiny lines cost the most once parsed and pack about 700 to 1: 9 MiB of them in 13 KiB.
  std::string lines;
  while (lines.size() < (std::size_t{9} << 20)) lines += "a=\r\n";
  Write("bomb.zip", BuildRawZip({{"goods/bomb.ini", lines, true}}));
  EXPECT_LT(fs::file_size(FDir.Path() / "Data/bomb.zip"), 20000u);
  // Create alone has to raise, with the usual limits and before anyone asks for the member.
  EXPECT_THAT(ZipErrorOf([] { TZipAsAddon::Create("bomb.zip"); }), HasSubstr("goods\\bomb.ini unpacks to 9437184 bytes"));
}

TEST_F(ZipAddOnTest, AMemberStreamIsBoundToItsSize) {
  const std::string data(10000, 'z');
  // The second member follows the first in the archive, so a stream that ran past its end would
  // bring in foreign bytes.
  Write("pack.zip", BuildRawZip({{"m.txt", data, true}, {"n.txt", "next"}}));
  const auto stream = Mount("pack.zip")->GetFile("m.txt", {soNeedSize, soNeedSeekForward});
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 10000);
  // Ten before the end of 10000 is 9990, and reading from there must give ten bytes and stop.
  EXPECT_EQ(stream->Seek(-10, TSeekOrigin::soEnd), 9990);
  EXPECT_EQ(stream->ReadAll(), std::string(10, 'z'));
  // Going back after a read to the end has to give the whole member again.
  stream->SetPosition(0);
  EXPECT_EQ(stream->ReadAll(), data);
}

TEST_F(ZipAddOnTest, AnArchiveInsideAnArchiveReadsThroughIt) {
  const std::string inner = BuildRawZip({{"Map/settings.ini", "[Map]", true}, {"notes.txt", "inner notes"}});
  Write("mod.zip", BuildRawZip({{"maps/inner.zip", inner, true}}));
  // The outer archive goes first, because the inner one is opened through its path there. The
  // inner folder Map then lies below the mount point map, hence the doubled name when reading.
  Mount("mod.zip");
  Mount(":active:\\maps\\inner.zip", ":active:\\map\\");
  EXPECT_EQ(Read(":active:\\map\\map\\settings.ini"), "[Map]");
  EXPECT_EQ(Read(":active:\\map\\notes.txt"), "inner notes");
}

TEST_F(ZipAddOnTest, MembersReadOnSeveralThreadsAtOnce) {
  std::vector<TRawZipMember> members;
  // Each member has its own letter and length, so bytes or sizes mixed up between threads show as
  // a difference.
  for (int i = 0; i < 8; ++i) members.emplace_back("m" + std::to_string(i), std::string(5000 + i, static_cast<char>('a' + i)), true);
  Write("pack.zip", BuildRawZip(members));
  const auto addOn = Mount("pack.zip");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // The thread number is captured by value, since the loop goes on changing it; the rest is shared
  // by reference and lasts until the joins.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        // Shifts the threads against each other: in round 5 they read members 5, 6, 7 and 0. Over
        // ten rounds each thread reads all eight members.
        const int i = (t + round) % 8;
        if (Read(":active:\\m" + std::to_string(i)) != members[i].Data) ++wrong;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
