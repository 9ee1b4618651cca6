/*
 * Checks what happens to file links, and to those subscribed to them, while folders and add-ons
 * are connected and disconnected under virtual roots. A test takes a link for a path, subscribes
 * recorders to it, changes the layers, and then compares the events heard with what the link now
 * reads. The recorders of a test write "name:updated" or "name:deleted" into one shared log, so
 * the order between them is checked too. Since closing the manager tells whoever is still
 * subscribed, tests unsubscribe their recorders from surviving links before the recorders go out
 * of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "FileManagerUtils/FileManager.h"
#include "services/DebugUtils.h"
#include "tests/FileManagerUtils/FileManagerFixture.h"
#include "tests/FileManagerUtils/TestAddOn.h"

namespace {

using TLog = std::vector<std::string>;

// "default" and "mod" both over ":active:\", the mod connected last.
class FileLinksTest : public FileManagerTest {
protected:
  void SetUp() override {
    // rules.ini exists in both layers and units.ini only in the default one. Taking away a layer
    // therefore either moves a link down or leaves it without a file.
    Write("default/rules.ini", "default rules");
    Write("default/units.ini", "default units");
    Write("mod/rules.ini", "mod rules");
    Manager().ConnectDirectoryAs("default", ":active:\\");
    Manager().ConnectDirectoryAs("mod", ":active:\\");
  }
  // A failed lookup is recorded but does not stop the test, so callers may receive null; Watch
  // checks for it.
  TFileLinkRef Link(const std::string& APath) {
    auto link = Manager().GetFileLink(APath);
    EXPECT_NE(link, nullptr) << APath;
    return link;
  }
  // The link of APath with ARecorder subscribed.
  TFileLinkRef Watch(const std::string& APath, TRecorder& ARecorder) {
    auto link = Link(APath);
    if (link) {
      EXPECT_TRUE(link->Subscribe(ARecorder.Container())) << APath;
    }
    return link;
  }
};

TEST_F(FileLinksTest, SubscribingTwiceKeepsOneAndUnsubscribingAStrangerDoesNothing) {
  TLog log;
  TRecorder a{&log, "a"}, b{&log, "b"};
  const auto link = Link(":active:\\rules.ini");
  EXPECT_TRUE(link->Subscribe(a.Container()));
  // A repeated subscription also succeeds, but the single event below shows that it was not added
  // twice.
  EXPECT_TRUE(link->Subscribe(a.Container()));
  link->Unsubscribe(b.Container());
  EXPECT_TRUE(link->HasSubscribers());
  Manager().DisconnectDirectory("mod", ":active:\\");
  EXPECT_EQ(log, TLog{"a:updated"});
  link->Unsubscribe(a.Container());
  EXPECT_FALSE(link->HasSubscribers());
}

TEST_F(FileLinksTest, DisconnectingTheTopLayerMovesASubscribedLinkDown) {
  TLog log;
  TRecorder reader{&log, "reader"};
  const auto link = Watch(":active:\\rules.ini", reader);
  EXPECT_EQ(ReadLink(link), "mod rules");
  Manager().DisconnectDirectory("mod", ":active:\\");
  EXPECT_EQ(log, TLog{"reader:updated"});
  EXPECT_EQ(ReadLink(link), "default rules");
  // The link moved in place: a new lookup returns the same object, so holders need not fetch it
  // again.
  EXPECT_EQ(Manager().GetFileLink(":active:\\rules.ini"), link);
  link->Unsubscribe(reader.Container());
}

TEST_F(FileLinksTest, ALinkWhoseFileIsGoneEverywhereHearsDeletedOnceAndGoes) {
  TLog log;
  TRecorder reader{&log, "reader"};
  const auto link = Watch(":active:\\units.ini", reader);
  Manager().DisconnectDirectory("default", ":active:\\");
  EXPECT_EQ(log, TLog{"reader:deleted"});
  EXPECT_TRUE(link->IsDropped());
  EXPECT_FALSE(link->HasSubscribers());
  // A dropped link takes no new subscribers, and its path no longer resolves.
  EXPECT_FALSE(link->Subscribe(reader.Container()));
  EXPECT_EQ(Manager().GetFileLink(":active:\\units.ini"), nullptr);
  // The remaining layer goes as well, but the link has already said its last word.
  Manager().DisconnectDirectory("mod", ":active:\\");
  EXPECT_EQ(log, TLog{"reader:deleted"});
}

TEST_F(FileLinksTest, ConnectingMovesSubscribedLinksAndDropsTheOthers) {
  Write("patch/units.ini", "patched units");
  TLog log;
  TRecorder reader{&log, "reader"};
  const auto watched = Link(":active:\\units.ini");
  const auto unwatched = Link(":active:\\rules.ini");
  // Only this link gets a subscriber, and that decides its fate when the layers change: it is
  // moved and told, the other one is dropped.
  ASSERT_TRUE(watched->Subscribe(reader.Container()));
  Manager().ConnectDirectoryAs("patch", ":active:\\");
  EXPECT_EQ(log, TLog{"reader:updated"});
  EXPECT_EQ(ReadLink(watched), "patched units");
  // Dropped although its file is still there; the next lookup resolves it anew.
  EXPECT_TRUE(unwatched->IsDropped());
  const auto again = Link(":active:\\rules.ini");
  EXPECT_NE(again, unwatched);
  EXPECT_EQ(ReadLink(again), "mod rules");
  // A dropped link held by a caller still reads what its path names.
  EXPECT_EQ(ReadLink(unwatched), "mod rules");
  watched->Unsubscribe(reader.Container());
}

TEST_F(FileLinksTest, SubscribersHearFromTheLastSubscribedToTheFirst) {
  TLog log;
  TRecorder first{&log, "first"}, second{&log, "second"}, third{&log, "third"};
  const auto link = Link(":active:\\rules.ini");
  // Subscribed in this order and told in reverse, for updates and deletions alike.
  for (TRecorder* recorder : {&first, &second, &third}) ASSERT_TRUE(link->Subscribe(recorder->Container()));
  Manager().DisconnectDirectory("mod", ":active:\\");
  EXPECT_EQ(log, (TLog{"third:updated", "second:updated", "first:updated"}));
  log.clear();
  Manager().DisconnectDirectory("default", ":active:\\");
  EXPECT_EQ(log, (TLog{"third:deleted", "second:deleted", "first:deleted"}));
}

TEST_F(FileLinksTest, ASubscriberMayUnsubscribeOthersOrFreeItselfWhileBeingTold) {
  TLog log;
  TRecorder early{&log, "early"};
  // On the heap, because it deletes itself while handling its event.
  auto* selfFreeing = new TRecorder{&log, "self"};
  const auto link = Link(":active:\\units.ini");
  TRecorder late{&log, "late"};
  // Told first, as the last to subscribe, it removes "early" before its turn; "early" therefore
  // hears nothing.
  late.OnEvent = [&](const std::string&) { link->Unsubscribe(early.Container()); };
  ASSERT_TRUE(link->Subscribe(early.Container()));
  ASSERT_TRUE(link->Subscribe(selfFreeing->Container()));
  ASSERT_TRUE(link->Subscribe(late.Container()));
  // The lambda is stored in the recorder it deletes, so the delete has to be its last statement
  // and nothing captured may be used afterwards. It unsubscribes first, so that the link keeps no
  // entry for a freed object.
  selfFreeing->OnEvent = [selfFreeing, link](const std::string&) {
    link->Unsubscribe(selfFreeing->Container());
    delete selfFreeing;
  };
  Manager().DisconnectDirectory("default", ":active:\\");
  EXPECT_EQ(log, (TLog{"late:deleted", "self:deleted"}));
}

TEST_F(FileLinksTest, AFailingSubscriberLeavesNoOtherLinkStale) {
  Write("patch/rules.ini", "patched rules");
  Write("patch/units.ini", "patched units");
  TLog log;
  TRecorder failing{&log, "failing"}, quiet{&log, "quiet"}, other{&log, "other"};
  failing.OnEvent = [](const std::string&) { throw EFileManagerException("handler failed"); };
  const auto rules = Link(":active:\\rules.ini");
  const auto units = Watch(":active:\\units.ini", quiet);
  // Subscribed after "quiet" and so told before it, which shows that the error does not cut off
  // the remaining subscribers.
  ASSERT_TRUE(units->Subscribe(failing.Container()));
  ASSERT_TRUE(rules->Subscribe(other.Container()));

  TFileManagerBatchConnection batch;
  batch.BeginUpdate(Manager());
  Manager().ConnectDirectoryAs("patch", ":active:\\");
  // The error is held back until every link has been examined, and only then reaches the caller.
  EXPECT_RAISES_MSG(batch.EndUpdate(), EFileManagerException, "handler failed");
  // Files are visited from the last to the first: units (failing, then quiet), then rules.
  EXPECT_EQ(log, (TLog{"failing:updated", "quiet:updated", "other:updated"}));
  EXPECT_EQ(ReadLink(rules), "patched rules");
  EXPECT_EQ(ReadLink(units), "patched units");
  // The monitor was released although the replay raised.
  std::thread([&] { EXPECT_EQ(Manager().DebugSettings().empty(), false); }).join();
  for (TRecorder* recorder : {&quiet, &failing}) units->Unsubscribe(recorder->Container());
  rules->Unsubscribe(other.Container());
}

TEST_F(FileLinksTest, ErrorsAReplayDoesNotRaiseGoToTheLogWithTheLayers) {
  Write("patch/rules.ini", "patched rules");
  Write("patch/units.ini", "patched units");
  const std::string logName = (FDir.Path() / "OpenGL.log").string();
  SetLogger(std::make_shared<TLogger>(logName, 1 << 20));
  TLog log;
  TRecorder first{&log, "first"}, second{&log, "second"};
  first.OnEvent = [](const std::string&) { throw EFileManagerException("first failed"); };
  second.OnEvent = [](const std::string&) { throw EFileManagerException("second failed"); };
  const auto units = Watch(":active:\\units.ini", first);
  const auto rules = Watch(":active:\\rules.ini", second);
  // Both handlers throw. units.ini is visited first, so its error is the one raised, and the later
  // one can only go to the log.
  EXPECT_RAISES_MSG(Manager().ConnectDirectoryAs("patch", ":active:\\"), EFileManagerException, "first failed");
  // Lets go of the logger before its file is read.
  SetLogger(nullptr);
  const std::string written = FDir.ReadFile("OpenGL.log");
  // The raised error is not logged as well; the caller already has it.
  EXPECT_EQ(written.find("first failed"), std::string::npos);
  EXPECT_NE(written.find("second failed"), std::string::npos);
  EXPECT_NE(written.find("Root: " + Manager().RootDirectory()), std::string::npos);
  EXPECT_EQ(ReadLink(rules), "patched rules");
  units->Unsubscribe(first.Container());
  rules->Unsubscribe(second.Container());
}

TEST_F(FileLinksTest, ABatchReplaysOnlyAtItsOutermostEndInAFixedOrder) {
  Write("one/y.ini", "one");
  Write("two/z.ini", "two");
  Write("three/z.ini", "three");
  Write("three/new.ini", "new");
  const auto pack = TTestAddOn::Make({{"x.ini", "pack"}});
  Manager().ConnectAddOnAs(pack, ":pack:\\");
  Manager().ConnectDirectoryAs("one", ":r:\\");
  // "two" serves z.ini until "three" is connected above it, so z is updated where x and y lose
  // their only file.
  Manager().ConnectDirectoryAs("two", ":c:\\");
  TLog log;
  TRecorder x{&log, "x"}, y{&log, "y"}, z{&log, "z"};
  const auto xLink = Link(":pack:\\x.ini");
  const auto yLink = Link(":r:\\y.ini");
  const auto zLink = Link(":c:\\z.ini");
  ASSERT_TRUE(xLink->Subscribe(x.Container()));
  ASSERT_TRUE(yLink->Subscribe(y.Container()));
  ASSERT_TRUE(zLink->Subscribe(z.Container()));

  TFileManagerBatchConnection outer, inner;
  outer.BeginUpdate(Manager());
  Manager().ConnectDirectoryAs("three", ":c:\\");
  inner.BeginUpdate(Manager());
  Manager().DisconnectAddOn(pack, ":pack:\\");
  Manager().DisconnectDirectory("one", ":r:\\");
  // Ending the inner batch replays nothing, as the outer one is still open.
  inner.EndUpdate();
  EXPECT_TRUE(log.empty());
  // Lookups already see the new layers while the batch is open.
  EXPECT_TRUE(Manager().FileExists(":c:\\new.ini"));
  outer.EndUpdate();
  // The order does not follow the calls: the connection that updates z was made first but is told
  // last, after the add-on and folder removals.
  EXPECT_EQ(log, (TLog{"x:deleted", "y:deleted", "z:updated"}));
  EXPECT_EQ(ReadLink(zLink), "three");
  zLink->Unsubscribe(z.Container());
}

TEST_F(FileLinksTest, DisconnectingAndReconnectingOneRootInABatchExaminesItOnceAtTheEnd) {
  TLog log;
  TRecorder reader{&log, "reader"};
  const auto link = Watch(":active:\\rules.ini", reader);
  {
    TFileManagerBatchConnection batch;
    batch.BeginUpdate(Manager());
    Manager().DisconnectDirectory("mod", ":active:\\");
    Manager().DisconnectDirectory("default", ":active:\\");
    // No layer serves the file at this moment, but links are not examined before the batch ends.
    EXPECT_FALSE(link->IsDropped());
    Manager().ConnectDirectoryAs("default", ":active:\\");
    Manager().ConnectDirectoryAs("mod", ":active:\\");
    batch.EndUpdate();
  }
  // Examined once through all layers: the same file, so nothing to tell.
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(link->IsDropped());
  EXPECT_EQ(ReadLink(link), "mod rules");
  link->Unsubscribe(reader.Container());
}

TEST_F(FileLinksTest, BatchesEndedOutOfOrderRaise) {
  TFileManagerBatchConnection outer, inner;
  outer.BeginUpdate(Manager());
  inner.BeginUpdate(Manager());
  outer.EndUpdate();
  // Ending the outer batch first passes without an error; the inner one raises, and does so again
  // on a second try.
  EXPECT_RAISES_MSG(inner.EndUpdate(), EFileManagerException, "Error Message");
  EXPECT_RAISES_MSG(inner.EndUpdate(), EFileManagerException, "Error Message");
  // Run on another thread, because this one could enter the manager's monitor again even while
  // holding it. Were it still held, the join would never return.
  std::thread([&] { Manager().ConnectDirectoryAs("default", ":other:\\"); }).join();
}

TEST_F(FileLinksTest, ABatchLeftOpenByAnErrorIsEndedAndReplayed) {
  TLog log;
  TRecorder reader{&log, "reader"};
  const auto link = Watch(":active:\\units.ini", reader);
  // EndUpdate is never called here. The batch's destructor ends it while the exception unwinds,
  // and the replay happens then.
  try {
    TFileManagerBatchConnection batch;
    batch.BeginUpdate(Manager());
    Manager().DisconnectDirectory("default", ":active:\\");
    throw std::runtime_error("work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(log, TLog{"reader:deleted"});
}

TEST_F(FileLinksTest, AFileAndAFolderCannotShareAName) {
  Write("flat/v/x", "a file named x");
  Write("deep/v/x/y", "a file inside a folder named x");
  Manager().ConnectDirectoryAs("deep", ":t:\\");
  // Under one root, x is now a file in one layer and a folder in the other. Whichever is looked up
  // first settles what the name means, and the other kind then raises.
  Manager().ConnectDirectoryAs("flat", ":t:\\");
  ASSERT_NE(Manager().GetFileLink(":t:\\v\\x"), nullptr);
  EXPECT_RAISES_MSG(Manager().GetFileLink(":t:\\v\\x\\y"), EFileManagerException,
                    "Есть файл с названием: v\\x. Нельзя создать папку с таким же названием.");

  // Drops the manager with the names it has resolved, so the second half can look up the folder
  // first.
  Close();
  Manager().ConnectDirectoryAs("deep", ":t:\\");
  Manager().ConnectDirectoryAs("flat", ":t:\\");
  ASSERT_NE(Manager().GetFileLink(":t:\\v\\x\\y"), nullptr);
  EXPECT_RAISES_MSG(Manager().GetFileLink(":t:\\v\\x"), EFileManagerException,
                    "Есть каталог с названием: :t:\\v\\x. Нельзя создать файл с таким же названием.");

  // A second link made by hand for a path that already has one; the cache refuses it and does not
  // replace the first.
  const auto stray = std::make_shared<TFileLink>(nullptr, ":t:\\v\\x\\y", &Manager());
  EXPECT_RAISES_MSG(Manager().Cache()->AddFileLink(":t:\\v\\x\\y", stray), EFileManagerException,
                    "Уже есть файл с названием: :t:\\v\\x\\y");
}

TEST_F(FileLinksTest, UpdatingOrRemovingAnAddOnReexaminesTheFilesItServes) {
  const auto pack = TTestAddOn::Make({{"a.ini", "a1"}, {"b.ini", "b1"}});
  Manager().ConnectAddOnAs(pack, ":pack:\\");
  // The same add-on under two roots gives two separate links, each with its own subscribers.
  Manager().ConnectAddOnAs(pack, ":copy:\\");
  TLog log;
  TRecorder a{&log, "a"}, b{&log, "b"}, copy{&log, "copy"};
  const auto aLink = Link(":pack:\\a.ini");
  const auto bLink = Link(":pack:\\b.ini");
  const auto copyLink = Link(":copy:\\a.ini");
  ASSERT_TRUE(aLink->Subscribe(a.Container()));
  ASSERT_TRUE(bLink->Subscribe(b.Container()));
  ASSERT_TRUE(copyLink->Subscribe(copy.Container()));

  pack->Remove("b.ini");
  // The manager looks again at the files this add-on serves. b.ini is gone and is told so; a.ini
  // is still there under both roots, so its subscribers hear nothing.
  Manager().UpdateAddOn(pack);
  EXPECT_EQ(log, TLog{"b:deleted"});
  EXPECT_EQ(ReadLink(aLink), "a1");

  log.clear();
  // Removes the add-on from this root only, and the link under ":copy:" goes on reading.
  Manager().DisconnectAddOn(pack, ":pack:\\");
  EXPECT_EQ(log, TLog{"a:deleted"});
  EXPECT_FALSE(copyLink->IsDropped());
  EXPECT_EQ(ReadLink(copyLink), "a1");
  // Without an add-on to name, the call disconnects nothing.
  Manager().DisconnectAddOn(nullptr, ":copy:\\");
  EXPECT_FALSE(copyLink->IsDropped());
  copyLink->Unsubscribe(copy.Container());
}

TEST_F(FileLinksTest, DestroyingTheManagerTellsEveryRemainingSubscriber) {
  Write("top.ini", "directly in the data root");
  TLog log;
  TRecorder a{&log, "a"}, b{&log, "b"};
  const auto rules = Link(":active:\\rules.ini");
  // A path with no virtual root is looked up in the data root itself.
  const auto top = Link("top.ini");
  ASSERT_TRUE(rules->Subscribe(a.Container()));
  ASSERT_TRUE(top->Subscribe(b.Container()));
  Close();
  // The order between different links is not part of this check, so the log is sorted first.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (TLog{"a:deleted", "b:deleted"}));
  // The caller's reference keeps the link object alive past its manager, but there is no file left
  // to read.
  EXPECT_EQ(ReadLink(top), "<none>");
}

}  // namespace
