#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/ZipAddOn.h"
#include "tests/FileManagerUtils/FileManagerFixture.h"
#include "tests/support/ZipFixtures.h"

namespace {

const std::string kRules(3000, 'r');

// Archives made by the system's tools: the same members, each tool its own way.
class ZipAddOnTest : public FileManagerTest {
protected:
  void SetUp() override {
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
    Run("cd " + FDir / "src" + " && zip -r -q " + path + " .");
    return path;
  }
  void Run(const std::string& ACommand) {
    int status = 0;
    const std::string output = RunTool(ACommand, status);
    ASSERT_EQ(status, 0) << output;
  }
  std::shared_ptr<TZipAsAddon> Mount(const std::string& AArchive, const std::string& AFolder = ":active:\\") {
    auto addOn = TZipAsAddon::Create(AArchive);
    Manager().ConnectAddOnAs(addOn, AFolder);
    return addOn;
  }
};

TEST_F(ZipAddOnTest, ArchivesOfTheSystemToolsReadThroughTheFileManager) {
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
    Manager().GetFilesInDir(":active:", "*", ftFolders, list);
    EXPECT_EQ(list, (std::vector<std::string>{":active:\\gfx\\", ":active:\\тексты\\"}));
    Manager().DisconnectAddOn(addOn, ":active:\\");
  }
}

TEST_F(ZipAddOnTest, TheMemberListUsesBackslashes) {
  Write("pack.zip", BuildRawZip({{"gfx/Icons/A.PNG", "a"}, {"b.txt", "b"}, {"gfx/", ""}}));
  std::vector<std::string> names;
  TZipAsAddon::Create("pack.zip")->GetFileList(names);
  EXPECT_EQ(names, (std::vector<std::string>{"gfx\\Icons\\A.PNG", "b.txt"}));
}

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

TEST_F(ZipAddOnTest, MemberNamesThatCouldLeaveTheirFolderAreRefused) {
  // Names flagged as UTF-8 reach the checks as they are; others are converted from code page 437.
  for (const std::string& name : std::vector<std::string>{"../evil.txt", "/etc/passwd", "a/../../b", "a/./b", "a//b", "c:/x", ":active:/x",
                                                          "a/b\x01.txt", "a\\..\\b", "bad\xff.txt"}) {
    Write("bad.zip", BuildRawZip({{"fine.txt", "x"}, TRawZipMember(name, "y").WithFlags(0x800)}));
    EXPECT_THROW(TZipAsAddon::Create("bad.zip"), EZipException) << name;
  }
}

TEST_F(ZipAddOnTest, MembersReadOnlyAndEqualNamesKeepTheFirst) {
  Write("pack.zip", BuildRawZip({{"Same.txt", "first"}, {"SAME.TXT", "second"}, {"empty.txt", ""}}));
  const auto addOn = Mount("pack.zip");
  EXPECT_EQ(Read(":active:\\same.txt"), "first");
  EXPECT_RAISES_MSG(Manager().GetFileStream(":active:\\same.txt", {soNeedWrite}), ENotSupportedException,
                    "Write to file not supported");
  const auto empty = addOn->GetFile("EMPTY.TXT", {});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetSize(), 0);
  EXPECT_EQ(addOn->GetFile("none.txt", {}), nullptr);
}

TEST_F(ZipAddOnTest, AMemberStreamIsBoundToItsSize) {
  const std::string data(10000, 'z');
  Write("pack.zip", BuildRawZip({{"m.txt", data, true}, {"n.txt", "next"}}));
  const auto stream = Mount("pack.zip")->GetFile("m.txt", {soNeedSize, soNeedSeekForward});
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 10000);
  EXPECT_EQ(stream->Seek(-10, TSeekOrigin::soEnd), 9990);
  EXPECT_EQ(stream->ReadAll(), std::string(10, 'z'));
  stream->SetPosition(0);
  EXPECT_EQ(stream->ReadAll(), data);
}

TEST_F(ZipAddOnTest, AnArchiveInsideAnArchiveReadsThroughIt) {
  const std::string inner = BuildRawZip({{"Map/settings.ini", "[Map]", true}, {"notes.txt", "inner notes"}});
  Write("mod.zip", BuildRawZip({{"maps/inner.zip", inner, true}}));
  Mount("mod.zip");
  Mount(":active:\\maps\\inner.zip", ":active:\\map\\");
  EXPECT_EQ(Read(":active:\\map\\map\\settings.ini"), "[Map]");
  EXPECT_EQ(Read(":active:\\map\\notes.txt"), "inner notes");
}

TEST_F(ZipAddOnTest, MembersReadOnSeveralThreadsAtOnce) {
  std::vector<TRawZipMember> members;
  for (int i = 0; i < 8; ++i) members.emplace_back("m" + std::to_string(i), std::string(5000 + i, static_cast<char>('a' + i)), true);
  Write("pack.zip", BuildRawZip(members));
  const auto addOn = Mount("pack.zip");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        const int i = (t + round) % 8;
        if (Read(":active:\\m" + std::to_string(i)) != members[i].Data) ++wrong;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
