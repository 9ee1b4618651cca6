/*
 * Sets several reader threads against one changing thread and checks that a read gives only values
 * belonging to a layer that was mounted or to a value that was written. The fixture writes ini and
 * message files in layers and mounts them. A test then hands RaceReaders a reader that says
 * whether what it saw is allowed, and a changer that gets the round number. The sum of bad reads
 * comes back and must be 0.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/Messages.h"
#include "tests/FileManagerUtils/IniFixture.h"

namespace {

constexpr int kIniReaders = 3;
constexpr int kRounds = 150;

// Runs AReader on kIniReaders threads while AChanger runs kRounds times on this thread; the
// readers count what they saw that they should not have.
template <class TReader, class TChanger>
int RaceReaders(TReader AReader, TChanger AChanger) {
  std::atomic<bool> stop{false};
  // Shared by the readers through reference captures, so both flags are atomic, and the threads
  // have to be joined before this function returns.
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < kIniReaders; ++i)
    readers.emplace_back([&] {
      while (!stop.load()) {
        try {
          if (!AReader()) ++wrong;
        } catch (...) {
          // An exception that left a thread's function would end the whole process, so it counts
          // as a wrong read instead.
          ++wrong;
        }
      }
    });
  for (int round = 0; round < kRounds; ++round) AChanger(round);
  stop.store(true);
  for (auto& reader : readers) reader.join();
  return wrong.load();
}

// The layers hold the same keys with different values, so a value tells which layer answered.
// Folders a and d are mounted here; mod, b and e are left for the changers.
class IniThreadsTest : public IniTest {
protected:
  void SetUp() override {
    IniTest::SetUp();
    Write("default/game.ini", "[Main]\r\nLevel=1\r\n[Main.Sub]\r\nName=default\r\n");
    Write("mod/game.ini", "[Main]\r\nLevel=2\r\n[Main.Sub]\r\nName=mod\r\n");
    Write("locale/a/messages.csv", "[Menu].Title;A\r\n");
    Write("locale/b/messages.csv", "[Menu].Title;B\r\n");
    Write("locale/d/messages.csv", "[Menu].Title;D\r\n[Menu].Back;d\r\n");
    Write("locale/e/messages.csv", "[Menu].Title;E\r\n[Menu].Back;e\r\n");
    Mount();
    Manager().ConnectDirectoryAs("locale/a", ":active:\\loc\\");
    Manager().ConnectDirectoryAs("locale/d", ":active:\\defloc\\");
  }
};

TEST_F(IniThreadsTest, ReadersSeeWholeFilesWhileTheCacheIsClearedAndLayersChange) {
  const int wrong = RaceReaders(
      [] {
        TIniReader reader(":active:\\game.ini");
        reader.BeginBlock("Main");
        const std::int32_t level = reader.ReadInt("Level", 0);
        reader.BeginBlock("Sub");
        const std::string name = reader.ReadStrWithDefault("Name", "");
        // Level and Name are judged apart: a layer may change while the reader works, and each
        // value only has to come from one of the two files.
        return (level == 1 || level == 2) && (name == "default" || name == "mod");
      },
      [&](int ARound) {
        // Even rounds mount the mod layer and odd ones take it away; the last round, 149, leaves
        // it unmounted.
        if (ARound % 2 == 0)
          Manager().ConnectDirectoryAs("mod", ":active:\\");
        else
          Manager().DisconnectDirectory("mod", ":active:\\");
        if (ARound % 3 == 0) ClearCache();
        if (ARound % 5 == 0) RemoveCache(":active:\\game.ini");
      });
  EXPECT_EQ(wrong, 0);
}

TEST_F(IniThreadsTest, SettingsReadersAndWritersShareTheStreamWithoutLeakingBlocks) {
  Write("engine_settings.ini", "[Main]\r\nVideo=1\r\n[Stats]\r\nVideo=7\r\n");
  const int wrong = RaceReaders(
      [] {
        const std::int32_t main = GetVideoSettingsInt();
        // The changer writes 1 to 150 and the file starts with 1, so a read before the first write
        // passes too. Both sections have a key Video; a block left open by another thread would
        // show as something other than 7 for Stats.
        return main >= 1 && main < 1 + kRounds && GetEngineSettingsInt("Stats", "Video") == 7;
      },
      [](int ARound) {
        WriteVideoSettingsInt(ARound + 1);
        if (ARound % 10 == 0) SaveGameSettingsFile();
      });
  EXPECT_EQ(wrong, 0);
}

TEST_F(IniThreadsTest, TextReadersNeverSeeAHalfLoadedDictionary) {
  // Has to come before the readers start, since a text asked for earlier is only its key in angle
  // brackets.
  TEngineSettings::InitMessages();
  const int wrong = RaceReaders(
      [] {
        const std::string text = TEngineSettings::GetMessagesStr("[Menu].Title");
        const std::string fallback = TEngineSettings::GetMessagesStr("[Menu].Back");
        return (text == "A" || text == "B") && (fallback == "d" || fallback == "e");
      },
      [&](int ARound) {
        if (ARound % 2 == 0)
          Manager().ConnectDirectoryAs("locale/b", ":active:\\loc\\");
        else
          Manager().DisconnectDirectory("locale/b", ":active:\\loc\\");
        TEngineSettings::ReloadMessages();
        if (ARound % 3 == 0) {
          // Folder e lies on top just between these two calls, so readers may get "d" or "e", but
          // never an unknown key.
          Manager().ConnectDirectoryAs("locale/e", ":active:\\defloc\\");
          Manager().DisconnectDirectory("locale/e", ":active:\\defloc\\");
        }
        if (ARound % 7 == 0) TEngineSettings::InitMessages();
      });
  EXPECT_EQ(wrong, 0);
}

}  // namespace
