/*
 * Races lookups, reads and subscriptions against layer switching on one file manager. Reader
 * threads pick random files of :active: and check what they read, while the test thread connects
 * and disconnects the top folder and the add-on inside a batch. After each batch the test thread
 * raises pause, waits for the readers to park and compares the cached links with the layers of
 * that moment. The readers hold the test's local variables by reference, so they are joined before
 * the final checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "FileManagerUtils/FileManager.h"
#include "tests/FileManagerUtils/FileManagerFixture.h"
#include "tests/FileManagerUtils/TestAddOn.h"

namespace {

constexpr int kFiles = 40;
constexpr int kStressReaders = 4;

std::string FileName(int AIndex) { return ":active:\\f" + std::to_string(AIndex) + ".ini"; }

// Counts what one reader thread hears.
struct TCounter {
  std::atomic<int> Updated{0};
  std::atomic<int> Deleted{0};
  static void OnUpdated(void* AUserValue) { ++static_cast<TCounter*>(AUserValue)->Updated; }
  static void OnDeleted(void* AUserValue) { ++static_cast<TCounter*>(AUserValue)->Deleted; }
};

// Readers look files up, read and subscribe on four threads while the test thread connects and
// disconnects a layer and an add-on in batches. Every lookup must find the file, read one of
// the layers' contents, and when all is quiet every cached link must name the right layer.
TEST_F(FileManagerTest, LookupsAndSubscriptionsRaceSafelyWithBatches) {
  const auto pack = TTestAddOn::Make({});
  for (int i = 0; i < kFiles; ++i) {
    Write("base/f" + std::to_string(i) + ".ini", "base");
    // Even numbers alone get a top copy, written with a capital F, so the lookup of f4.ini has to
    // find F4.ini whatever its case. Odd numbers read "base" under either set of layers.
    if (i % 2 == 0) Write("top/F" + std::to_string(i) + ".ini", "top");
    pack->Put("p" + std::to_string(i) + ".ini", "pack");
  }
  // This call also makes the manager. The fixture creates it on first use without a lock, so that
  // has to happen before a reader starts.
  Manager().ConnectDirectoryAs("base", ":active:\\");

  std::atomic<bool> stop{false};
  std::atomic<bool> pause{false};
  std::atomic<int> parked{0};
  std::atomic<int> failures{0};
  std::atomic<int> lookups{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < kStressReaders; ++t) {
    readers.emplace_back([&, t] {
      TCounter counter;
      const TObjectContainer container{&counter, &TCounter::OnUpdated, &TCounter::OnDeleted};
      // The seeds run from 1, since this generator treats 0 as 1 and two readers would then draw
      // the same sequence.
      std::minstd_rand random(static_cast<unsigned>(t + 1));
      std::vector<TFileLinkRef> subscribed;
      for (int round = 0; !stop.load(); ++round) {
        if (pause.load()) {
          ++parked;
          while (pause.load()) std::this_thread::yield();
          --parked;
        }
        const int index = static_cast<int>(random() % kFiles);
        const auto link = Manager().GetFileLink(FileName(index));
        ++lookups;
        if (!link) {
          ++failures;
          continue;
        }
        const std::string content = ReadLink(link);
        // Either layer may answer while a switch is under way, so an even number may read "top" or
        // "base", but an odd one has no top copy to read.
        if (content != "base" && !(content == "top" && index % 2 == 0)) ++failures;
        // A link is remembered after a successful Subscribe, so each entry has one Unsubscribe
        // due.
        if (link->Subscribe(container)) subscribed.push_back(link);
        if (subscribed.size() > 8) {
          subscribed.front()->Unsubscribe(container);
          subscribed.erase(subscribed.begin());
        }
        Manager().FileExists(":pack:\\p" + std::to_string(index) + ".ini");
        if (round % 16 == 0) {
          std::vector<std::string> list;
          // The base folder stays connected and top repeats its names, so the union counts 40
          // files at every moment.
          if (Manager().GetFilesInDir(":active:", "*.ini", ftFiles, list) != kFiles) ++failures;
        }
      }
      // The container points at the counter on this thread's stack, so no subscription may outlive
      // the lambda.
      for (const auto& link : subscribed) link->Unsubscribe(container);
    });
  }

  // With the readers parked, every link still cached must name the file of the current layers.
  int staleLinks = 0;
  auto checkCachedLinks = [&](bool ATopConnected) {
    pause = true;
    while (parked.load() < kStressReaders) std::this_thread::yield();
    for (int i = 0; i < kFiles; ++i) {
      // Asks the cache under the normalized name instead of calling GetFileLink; a null answer is
      // passed over.
      const auto link = Manager().Cache()->GetFileCache(Manager().TranslateFileName(FileName(i)));
      if (link && ReadLink(link) != (ATopConnected && i % 2 == 0 ? "top" : "base")) ++staleLinks;
    }
    pause = false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int rounds = 0;
  auto switchTop = [&](bool AConnect) {
    TFileManagerBatchConnection batch;
    batch.BeginUpdate(Manager());
    if (AConnect) {
      Manager().ConnectDirectoryAs("top", ":active:\\");
      Manager().ConnectAddOnAs(pack, ":pack:\\");
    } else {
      Manager().DisconnectDirectory("top", ":active:\\");
      Manager().DisconnectAddOn(pack, ":pack:\\");
    }
    batch.EndUpdate();
    checkCachedLinks(AConnect);
  };
  // Runs for 1.5 seconds and on until 1000 lookups are done, so a slow machine still gets a real
  // race.
  while (std::chrono::steady_clock::now() < deadline || lookups.load() < 1000) {
    switchTop(true);
    switchTop(false);
    ++rounds;
  }
  // The last check left pause lowered, so parked readers leave their wait and see stop.
  stop = true;
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(staleLinks, 0);
  EXPECT_GT(rounds, 1);
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(Read(FileName(i)), "base") << i;
  Manager().ConnectDirectoryAs("top", ":active:\\");
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(Read(FileName(i)), i % 2 == 0 ? "top" : "base") << i;
}

}  // namespace
