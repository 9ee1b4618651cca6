/*
 * Exercises saves: zip archives, coded with a password when there is one, that are mounted as
 * add-ons and read through the file manager or the ini cache. A write fills a copy of the member,
 * and CommitStream then replaces the archive with one that holds just that member. Until a commit
 * succeeds the file on disk keeps its bytes, which the tests check by comparing it before and
 * after. Failures are provoked with wrong passwords, oversized text, an unusable folder and a
 * limit on file size.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/GameSave.h"
#include "core/StreamAdapters.h"
#include "FileManagerUtils/IniStreams.h"
#include "tests/FileManagerUtils/IniFixture.h"
#include "tests/support/ZipFixtures.h"

namespace {

namespace fs = std::filesystem;

// Saves over a file manager with the ini cache, as the game writes them.
class GameSaveTest : public IniTest {
protected:
  void SetUp() override {
    IniTest::SetUp();
    fs::create_directories(FDir.Path() / "Data/saves");
    // TGameSave::Create is given no manager, so the global one has to exist before a test makes a
    // save.
    Manager();
  }

  std::shared_ptr<TGameSave> MountSave(const std::string& APath, const std::string& ASecret) {
    auto save = TGameSave::Create(APath, ASecret);
    // The connection shares ownership, so a caller may drop the returned pointer and the save
    // stays mounted.
    Manager().ConnectAddOnAs(save, "\\:save\\");
    return save;
  }
  // Writes the member as the ini cache does: open for writing, write, commit, free.
  void WriteMember(const std::string& AText, const std::string& AName = "main.ini") {
    auto stream = Manager().GetFileStream("\\:save\\" + AName, {soNeedWrite});
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_NE(stream, nullptr);
    stream->WriteString(AText);
    CommitStream(*stream);
  }
  // The member names of the archive file, decoded with ASecret.
  std::vector<std::string> MembersOf(const std::string& ARelative, const std::string& ASecret) {
    // The coding stream takes over the file stream. With a wrong secret the decoded bytes form no
    // archive, and reading the directory raises EZipException.
    TCodingStream coded(std::make_unique<TFileStream>(FDir / ("Data/" + ARelative), TFileMode::fmOpenRead), ASecret);
    std::vector<std::string> names;
    for (const TZipEntry& entry : ReadZipDirectory(coded)) names.push_back(entry.Name);
    return names;
  }
  // Writes a coded archive with the given members.
  void WriteArchive(const std::string& ARelative, const std::string& ASecret,
                    const std::vector<std::pair<std::string, std::string>>& AMembers) {
    TCodingStream coded(std::make_unique<TFileStream>(FDir / ("Data/" + ARelative), TFileMode::fmCreate), ASecret);
    TZipWriter writer(coded);
    for (const auto& [name, data] : AMembers)
      writer.Add(name, static_cast<std::int64_t>(data.size()), [data] { return std::make_unique<TMemoryStream>(data); });
    // A zip archive ends with its directory, so closing comes after the last member and before the
    // coded stream is destroyed.
    writer.Close();
  }
  // Hexadecimal digits that deflate cannot shrink below half, valid in an ini value.
  static std::string HexNoise(int ACount) {
    std::string text;
    std::uint32_t seed = 7;
    // The seed advances modulo 2 to the 32nd, and its top four bits pick one of 16 digits: from 7
    // it becomes 1025555898, which shifted by 28 gives 3. The high bits are used because the low
    // bits of such a generator repeat after short cycles. The fixed start gives the same text in
    // every run.
    for (int i = 0; i < ACount; ++i) text += "0123456789abcdef"[(seed = seed * 1664525u + 1013904223u) >> 28];
    return text;
  }
  std::vector<std::string> Siblings() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FDir.Path() / "Data/saves")) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order. The sorted names let a test show that a failed or
    // finished save left no extra file beside it.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(GameSaveTest, ANewSaveHoldsOnlyMainIniAndOpensOnlyWithItsPassword) {
  const auto save = MountSave("saves\\one.sav", "secret");
  EXPECT_TRUE(fs::exists(FDir.Path() / "Data/saves/one.sav"));
  // The file is made at once but stays empty until the first commit; meanwhile main.ini reads as
  // an empty file, not as a missing one.
  EXPECT_EQ(fs::file_size(FDir.Path() / "Data/saves/one.sav"), 0u);
  EXPECT_EQ(Read("\\:save\\main.ini"), "");

  const std::string text = "[Main]\r\nDay=3\r\nName=Сохранение\r\n";
  WriteMember(text);
  EXPECT_EQ(MembersOf("saves/one.sav", "secret"), std::vector<std::string>{"main.ini"});
  EXPECT_THROW(MembersOf("saves/one.sav", ""), EZipException);
  EXPECT_EQ(Read("\\:save\\main.ini"), text);

  // A second save object on the same file shows that the text reached the disk, and that member
  // names are matched without regard to case.
  EXPECT_EQ(TGameSave::Create("saves\\one.sav", "secret")->GetFile("MAIN.INI", {})->ReadAll(), text);
  try {
    TGameSave::Create("saves\\one.sav", "another");
    ADD_FAILURE() << "the wrong password opened the save";
  } catch (const EZipException& e) {
    EXPECT_NE(e.Message().find("Not a zip archive"), std::string::npos) << e.Message();
  }
}

TEST_F(GameSaveTest, ASaveWithoutPasswordIsAPlainZip) {
  MountSave("saves\\plain.sav", "");
  WriteMember("[Main]\r\nDay=1\r\n");
  int status = 0;
  // The division binds before the plus, so the path is built first and then joined to the command.
  const std::string output = RunTool("unzip -t " + FDir / "Data/saves/plain.sav", status);
  EXPECT_EQ(status, 0) << output;
  // The member name follows the path in the same string and reaches the tool as an argument of its
  // own.
  EXPECT_EQ(RunTool("unzip -p " + FDir / "Data/saves/plain.sav main.ini", status), "[Main]\r\nDay=1\r\n");
}

TEST_F(GameSaveTest, SavingLeavesOnlyTheWrittenMember) {
  WriteArchive("saves/full.sav", "key", {{"main.ini", "old"}, {"history.dat", "events"}, {"Other.ini", "other"}});
  const auto save = MountSave("saves\\full.sav", "key");
  std::vector<std::string> names;
  save->GetFileList(names);
  // The list keeps the archive's order and the members' own spelling.
  EXPECT_EQ(names, (std::vector<std::string>{"main.ini", "history.dat", "Other.ini"}));
  EXPECT_EQ(Read("\\:save\\history.dat"), "events");

  WriteMember("new");
  EXPECT_EQ(MembersOf("saves/full.sav", "key"), std::vector<std::string>{"main.ini"});
  names.clear();
  save->GetFileList(names);
  EXPECT_EQ(names, std::vector<std::string>{"main.ini"});
  // This member was read through the manager before the save, so the manager must also stop
  // finding it once the archive has dropped it.
  EXPECT_EQ(Read("\\:save\\history.dat"), "<none>");
  EXPECT_EQ(Read("\\:save\\main.ini"), "new");
}

TEST_F(GameSaveTest, WritableCopiesStartWithTheMemberAndChangeNothingUntilCommitted) {
  WriteArchive("saves/two.sav", "", {{"main.ini", "old text"}});
  const std::string before = FDir.ReadFile("Data/saves/two.sav");
  MountSave("saves\\two.sav", "");
  {
    auto stream = Manager().GetFileStream("\\:save\\main.ini", {soNeedWrite});
    auto* copy = dynamic_cast<TGameSaveStream*>(stream.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->Changed());
    EXPECT_EQ(copy->Position(), 0);
    EXPECT_EQ(copy->ReadAll(), "old text");
    CommitStream(*stream);  // unchanged: nothing is written
    EXPECT_EQ(FDir.ReadFile("Data/saves/two.sav"), before);
    // Reading has moved the position to the end. The text written from here on is lost, because
    // the stream is freed without a commit.
    stream->SetPosition(0);
    stream->WriteString("dropped");
  }
  EXPECT_EQ(FDir.ReadFile("Data/saves/two.sav"), before);
  // A commit keeps what was written up to the position, not the old tail.
  {
    auto stream = Manager().GetFileStream("\\:save\\main.ini", {soNeedWrite});
    // Writing starts at position 0 over "old text". The commit cuts at position 3, so the member
    // becomes "new" and not "new text".
    stream->WriteString("new");
    CommitStream(*stream);
  }
  EXPECT_EQ(Read("\\:save\\main.ini"), "new");
}

// Lets writes of this process grow no file beyond a limit for a scope, failing them with
// EFBIG instead of ending the process.
class TFileSizeLimit {
public:
  // The signal is ignored before the limit is lowered, as a write beyond the limit would otherwise
  // end the process. The soft limit alone changes: without special rights a process could not
  // raise a lowered hard limit again.
  explicit TFileSizeLimit(rlim_t ALimit) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &FSignal);
    getrlimit(RLIMIT_FSIZE, &FLimit);
    rlimit limit = FLimit;
    limit.rlim_cur = ALimit;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    // Goes back in reverse order, so the signal stays ignored for as long as the low limit is in
    // force. Both settings belong to the whole process, which is why the tests keep the scope down
    // to the one failing call.
    setrlimit(RLIMIT_FSIZE, &FLimit);
    sigaction(SIGXFSZ, &FSignal, nullptr);
  }

private:
  rlimit FLimit{};
  struct sigaction FSignal {};
};

TEST_F(GameSaveTest, AFailedSaveLeavesThePreviousSaveWhole) {
  WriteArchive("saves/keep.sav", "key", {{"main.ini", "the previous game"}});
  const std::string before = FDir.ReadFile("Data/saves/keep.sav");
  MountSave("saves\\keep.sav", "key");

  // A hexadecimal digit carries four bits, so 400000 of them need about 200000 bytes even when
  // packed, well beyond the limit of 65536 bytes set below.
  const std::string big = HexNoise(400000);
  auto stream = Manager().GetFileStream("\\:save\\main.ini", {soNeedWrite});
  stream->WriteString(big);
  {
    TFileSizeLimit limit(64 * 1024);
    EXPECT_THROW(CommitStream(*stream), EStreamError);
  }
  EXPECT_EQ(FDir.ReadFile("Data/saves/keep.sav"), before);
  // A partly written file must not stay beside the save.
  EXPECT_EQ(Siblings(), std::vector<std::string>{"keep.sav"});
  EXPECT_EQ(Read("\\:save\\main.ini"), "the previous game");

  // The written copy is still there to be saved again once the disk takes it.
  EXPECT_TRUE(dynamic_cast<TGameSaveStream&>(*stream).Changed());
  // A commit keeps the text up to the position, so it is put back at the end; otherwise the retry
  // could store a shortened text.
  stream->SetPosition(static_cast<std::int64_t>(big.size()));
  CommitStream(*stream);
  EXPECT_EQ(Read("\\:save\\main.ini"), big);
  EXPECT_EQ(Siblings(), std::vector<std::string>{"keep.sav"});
}

TEST_F(GameSaveTest, ASaveHoldsNoMoreThanASaveMayEitherWay) {
  // Repetitive lines pack tightly: the archive is small, what it unpacks to is not.
  std::string tooBig = "[Main]\r\n";
  while (static_cast<std::int64_t>(tooBig.size()) <= TGameSave::kMaxSaveBytes) tooBig += "Day=1\r\n";
  // The loop adds seven bytes at a time and stops at the first size above the limit, so the text
  // exceeds it by seven bytes at most. What counts is the unpacked size, not the small archive.
  WriteArchive("saves/bomb.sav", "key", {{"main.ini", tooBig}});
  try {
    TGameSave::Create("saves\\bomb.sav", "key");
    ADD_FAILURE() << "the save was read";
  } catch (const EZipException& e) {
    EXPECT_NE(e.Message().find("main.ini is too large"), std::string::npos) << e.Message();
  }

  // Nor is a save written that could not be read back; the previous one stays.
  WriteArchive("saves/keep.sav", "key", {{"main.ini", "the previous game"}});
  const std::string before = FDir.ReadFile("Data/saves/keep.sav");
  MountSave("saves\\keep.sav", "key");
  auto stream = Manager().GetFileStream("\\:save\\main.ini", {soNeedWrite});
  stream->WriteString(tooBig);
  // The commit refuses the text for its size with EZipException, unlike the EStreamError of a disk
  // that takes no more.
  EXPECT_THROW(CommitStream(*stream), EZipException);
  EXPECT_EQ(FDir.ReadFile("Data/saves/keep.sav"), before);
  EXPECT_EQ(Read("\\:save\\main.ini"), "the previous game");
  // The refused copy is still usable. It is emptied and filled with exactly kMaxSaveBytes, which
  // is accepted, so the limit is inclusive.
  stream->SetSize(0);
  stream->WriteString(tooBig.substr(0, static_cast<std::size_t>(TGameSave::kMaxSaveBytes)));
  CommitStream(*stream);
  EXPECT_EQ(Read("\\:save\\main.ini").size(), static_cast<std::size_t>(TGameSave::kMaxSaveBytes));
}

TEST_F(GameSaveTest, ASaveOpenedToBeLookedAtIsReadWithItsPasswordAndNothingOnDiskChanges) {
  // Written before the file manager looks at the folder: it caches what it saw.
  std::string tooBig = "[Main]\r\n";
  while (static_cast<std::int64_t>(tooBig.size()) <= TSaveArchive::kMaxSaveBytes) tooBig += "Day=1\r\n";
  WriteArchive("saves/bomb.sav", "", {{"main.ini", tooBig}});
  WriteArchive("saves/coded.sav", "key", {{"main.ini", "[Scenario]\r\nStep=2\r\n"}});
  const std::string coded = FDir.ReadFile("Data/saves/coded.sav");
  // This question answers false for a wrong password or an absent file, where Open raises on the
  // wrong password.
  EXPECT_TRUE(TSaveArchive::StartsAsArchive("saves\\coded.sav", "key"));
  EXPECT_FALSE(TSaveArchive::StartsAsArchive("saves\\coded.sav", "other"));
  EXPECT_FALSE(TSaveArchive::StartsAsArchive("saves\\absent.sav", "key"));
  EXPECT_THROW(TSaveArchive::Open("saves\\coded.sav", "other"), EZipException);
  const auto archive = TSaveArchive::Open("saves\\coded.sav", "key");
  Manager().ConnectAddOnAs(archive, "\\:look\\");
  EXPECT_EQ(Read("\\:look\\main.ini"), "[Scenario]\r\nStep=2\r\n");
  Manager().DisconnectAddOn(archive, "\\:look\\");

  // A save found nowhere stays so; a bomb is refused as when the game loads it.
  EXPECT_FALSE(TSaveArchive::Open("saves\\absent.sav", "")->FileExist("main.ini"));
  EXPECT_THROW(TSaveArchive::Open("saves\\bomb.sav", ""), EZipException);
  EXPECT_EQ(Siblings(), (std::vector<std::string>{"bomb.sav", "coded.sav"}));
  EXPECT_EQ(FDir.ReadFile("Data/saves/coded.sav"), coded);
}

TEST_F(GameSaveTest, ASaveThatCannotBeWrittenFailsWhenCreated) {
  Write("blocker", "a file where the save's folder should be");
  // The parent of the save is a plain file. The error has to come from Create, before a game is
  // played that could not be saved.
  EXPECT_THROW(TGameSave::Create("blocker\\game.sav", "key"), EFileManagerException);
}

TEST_F(GameSaveTest, AnotherArchiveBehindThePathReloadsTheSave) {
  fs::create_directories(FDir.Path() / "Data/first");
  Manager().ConnectDirectoryAs("first", "\\:saves");
  // The save's own path is virtual and goes through the layers, so which archive it means depends
  // on the folders connected at \:saves.
  MountSave("\\:saves\\game.sav", "");
  EXPECT_TRUE(fs::exists(FDir.Path() / "Data/first/game.sav"));
  EXPECT_EQ(Read("\\:save\\main.ini"), "");

  fs::create_directories(FDir.Path() / "Data/second");
  WriteArchive("second/game.sav", "", {{"main.ini", "from the second folder"}});
  // The newer folder now answers for game.sav. The save stays mounted as the same object, and its
  // next read has to give this archive's content instead of the empty text read before.
  Manager().ConnectDirectoryAs("second", "\\:saves");
  EXPECT_EQ(Read("\\:save\\main.ini"), "from the second folder");
}

TEST_F(GameSaveTest, ASaveWrittenThroughTheIniCacheHoldsOnlyMainIni) {
  WriteArchive("saves/game.sav", "secret", {{"main.ini", "[Old]\r\nX=1\r\n"}, {"history.dat", "events"}});
  MountSave("saves\\game.sav", "secret");
  {
    TIniWriter writer("\\:save\\main.ini");
    writer.BeginBlock("Main");
    writer.WriteValue("Day", 12);
    writer.WriteValue("Name", "Сохранение");
    writer.EndBlock();
  }
  // The writer's values reach the archive through the ini cache here; the old section's member and
  // history.dat are replaced by the new main.ini.
  SaveCache("\\:save\\main.ini");
  EXPECT_EQ(MembersOf("saves/game.sav", "secret"), std::vector<std::string>{"main.ini"});

  // Mounted under another name, so the reader takes the values from the archive on disk and not
  // from what the cache holds for \:save\main.ini.
  Manager().ConnectAddOnAs(TGameSave::Create("saves\\game.sav", "secret"), "\\:loaded\\");
  TIniReader reader("\\:loaded\\main.ini");
  reader.BeginBlock("Main");
  EXPECT_EQ(reader.ReadInt("Day", 0), 12);
  EXPECT_EQ(reader.ReadStrWithDefault("Name", ""), "Сохранение");
  EXPECT_THROW(TGameSave::Create("saves\\game.sav", "not the password"), EZipException);
}

TEST_F(GameSaveTest, AFailedSaveThroughTheIniCacheLeavesThePreviousSave) {
  WriteArchive("saves/keep.sav", "key", {{"main.ini", "[Main]\r\nDay=1\r\n"}});
  const std::string before = FDir.ReadFile("Data/saves/keep.sav");
  MountSave("saves\\keep.sav", "key");
  const std::string blob = HexNoise(400000);
  {
    TIniWriter writer("\\:save\\main.ini");
    writer.BeginBlock("Main");
    writer.WriteValue("Blob", blob);
    writer.EndBlock();
  }
  {
    TFileSizeLimit limit(64 * 1024);
    // The disk error has to pass through the ini cache to the caller, or a game would take the
    // save for done.
    EXPECT_THROW(SaveCache("\\:save\\main.ini"), EStreamError);
  }
  EXPECT_EQ(FDir.ReadFile("Data/saves/keep.sav"), before);
  EXPECT_EQ(Siblings(), std::vector<std::string>{"keep.sav"});
}

TEST_F(GameSaveTest, ASaveLetsGoOfTheFileManagerWhicheverGoesFirst) {
  WriteArchive("saves/kept.sav", "", {{"main.ini", "kept"}});
  // The returned pointer is dropped, so this save is destroyed while the manager is going down and
  // has to let go of it at that moment.
  MountSave("saves\\only_mounted.sav", "");  // held by the layers alone
  const auto held = MountSave("saves\\kept.sav", "");
  Close();  // the manager goes first and drops its layers
  // The held save answers from what it has already read, with no global manager left to ask.
  // TearDown calls Close again, which does nothing on an empty pointer.
  EXPECT_TRUE(held->FileExist("main.ini"));
  std::vector<std::string> names;
  held->GetFileList(names);
  EXPECT_EQ(names, std::vector<std::string>{"main.ini"});
}

}  // namespace
