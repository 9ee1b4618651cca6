/*
 * Drives the engine's game holder and the converter that carries event fields through streams. The
 * first group of tests works on a scenario and game that the fixture installs in the engine,
 * writing values to binary, debug or ini form and reading them back, then replacing, freeing and
 * stopping the game from several threads. The second group mounts scenario folders and saves, and
 * goes through the engine's own sequence of choosing, loading and leaving a campaign. The engine's
 * state is static and shared, so fixtures install and release it in a fixed order. Work queued by
 * a worker thread runs when the main thread pumps TThread::CheckSynchronize.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioSources.h"
#include "services/Global.h"
#include "audio/EngineMediaEnvironment.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/Threads.h"
#include "tests/SharedGame/GameFixture.h"
#include "tests/SharedGame/ScenarioFolderFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {

// The fields of an event, read and written by one routine.
struct TEventFields {
  TFractionData* Fraction = nullptr;
  // Stays null in the written record, as does NoZone, to cover the null form of a reference known
  // by name and of one known by number.
  TFractionData* NoFraction = nullptr;
  const TBuildInfo* Build = nullptr;
  const TIdeologyInfo* Ideology = nullptr;
  TZoneData* Zone = nullptr;
  TZoneData* NoZone = nullptr;
  const TGoodsInfo* Good = nullptr;
  const TReceipt* Receipt = nullptr;
  const TStoryEventInfo* Story = nullptr;
  const TRandomEventInfo* Random = nullptr;
  const TLeaderInfo* Leader = nullptr;  // neither named nor indexed: not carried
  TDiplomacyStatus Status = TDiplomacyStatus::dsWar;
  TTypeRecruit Rank = TTypeRecruit::trNovice;
  TRecruits Troops{};
  TFractionDiplomacyStatus Entry;
  // The length is part of the type here, while the vectors below carry theirs under a separate
  // key, such as Names-Count = 3.
  std::array<std::int32_t, 3> Fixed{};
  std::vector<std::string> Names;
  std::vector<TRecruits> Armies;
  bool Flag = false;
  std::int64_t Big = 0;
  std::string Text;

  // Both directions make the same calls in the same order, so the reader asks for a value at the
  // point where the writer put it. A new field needs one line here, plus a value in Filled and a
  // comparison in the round-trip test.
  void Process(TGameStream& AStream, bool DoRead) {
    using C = TGameDataConverter;
    C::ProcessValue(AStream, "Fraction", Fraction, DoRead);
    C::ProcessValue(AStream, "NoFraction", NoFraction, DoRead);
    C::ProcessValue(AStream, "Build", Build, DoRead);
    C::ProcessValue(AStream, "Ideology", Ideology, DoRead);
    C::ProcessValue(AStream, "Zone", Zone, DoRead);
    C::ProcessValue(AStream, "NoZone", NoZone, DoRead);
    C::ProcessValue(AStream, "Good", Good, DoRead);
    C::ProcessValue(AStream, "Receipt", Receipt, DoRead);
    C::ProcessValue(AStream, "Story", Story, DoRead);
    C::ProcessValue(AStream, "Random", Random, DoRead);
    // This call leaves no key behind: the dump holds no Leader text although Filled sets the
    // pointer, and the record read back has a null leader.
    C::ProcessClass(AStream, "Leader", Leader, DoRead);
    C::ProcessValue(AStream, "Status", Status, DoRead);
    C::ProcessEnum(AStream, "Rank", Rank, DoRead);
    // Expands to one key per rank, numbered from 1: counts {4, 3, 2, 1} give Troops-UnitsCount-1 =
    // 4 and Troops-UnitsCount-4 = 1.
    C::ProcessValue(AStream, "Troops", Troops, DoRead);
    C::ProcessValue(AStream, "Entry", Entry, DoRead);
    C::ProcessArray(AStream, "Fixed", Fixed, DoRead);
    C::ProcessArray(AStream, "Names", Names, DoRead);
    C::ProcessArray(AStream, "Armies", Armies, DoRead);
    C::ProcessValue(AStream, "Flag", Flag, DoRead);
    C::ProcessValue(AStream, "Big", Big, DoRead);
    C::ProcessValue(AStream, "Text", Text, DoRead);
  }
};

class GameEngineTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Filled takes the last story event and the first random event, so both lists must have
    // entries by the time a test calls it.
    Options.SetEnableStoryEvents(true);
    Options.SetEnableRandomEvents(true);
    InstallInEngine();
  }

  // Picks values whose written form can be told apart from a default, so a field that is skipped
  // on reading fails its comparison. The pointers come from the installed scenario and game, which
  // is where the reader looks them up again.
  TEventFields Filled() {
    TEventFields fields;
    fields.Fraction = &F("drifters");
    fields.Build = Scenario->GetBuildByName("Bunker");
    fields.Ideology = Scenario->GetIdeologyByName("science");
    fields.Zone = &Z(7);
    // The position in the list is what gets written, so this good appears in the dump as Good = 3.
    fields.Good = Scenario->Goods()[3];
    fields.Receipt = Scenario->Receipts()[0];
    fields.Story = Scenario->StoryEvents().back().get();
    fields.Random = Scenario->RandomEvents().front().get();
    fields.Leader = Scenario->GetLeaderByName("imre");
    fields.Status = TDiplomacyStatus::dsAlwaysNeutral;
    fields.Rank = TTypeRecruit::trVeteran;
    fields.Troops = TRecruits{{4, 3, 2, 1}};
    fields.Entry = TFractionDiplomacyStatus(2, TDiplomacyStatus::dsAlly);
    fields.Fixed = {7, -8, 9};
    // The comma shows that names are not joined into one separated line: the second one is written
    // whole as Names-1 = b,c.
    fields.Names = {"a", "b,c", ""};
    // Elements count from 0 and ranks from 1, so the 5 in the second army is written under
    // Armies-1-UnitsCount-4.
    fields.Armies = {TRecruits{{1, 0, 0, 0}}, TRecruits{{0, 0, 0, 5}}};
    fields.Flag = true;
    // Minus 2 to the power 40 is -1099511627776, which does not fit 32 bits, so any narrowing on
    // the way would change it.
    fields.Big = -(std::int64_t{1} << 40);
    fields.Text = "Текст";
    return fields;
  }
};

TEST_F(GameEngineTest, EventFieldsTravelAsIdentifiersIndexesAndValues) {
  TEventFields written = Filled();
  TMemoryResourceWriter writer;
  written.Process(writer, false);
  TMemoryStream& bytes = writer.GetMemory();
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  TEventFields read;
  // Set to real objects beforehand, so the test proves that reading a null reference clears the
  // pointer rather than leaving it alone.
  read.NoFraction = &F("wardens");
  read.NoZone = &Z(1);
  read.Process(reader, true);
  // The comparisons of references are by address: reading must find the very object of the running
  // game or scenario, not an equal copy.
  EXPECT_EQ(read.Fraction, written.Fraction);
  EXPECT_EQ(read.NoFraction, nullptr);
  EXPECT_EQ(read.Build, written.Build);
  EXPECT_EQ(read.Ideology, written.Ideology);
  EXPECT_EQ(read.Zone, written.Zone);
  EXPECT_EQ(read.NoZone, nullptr);
  EXPECT_EQ(read.Good, written.Good);
  EXPECT_EQ(read.Receipt, written.Receipt);
  EXPECT_EQ(read.Story, written.Story);
  EXPECT_EQ(read.Random, written.Random);
  EXPECT_EQ(read.Leader, nullptr);
  EXPECT_EQ(read.Status, written.Status);
  EXPECT_EQ(read.Rank, written.Rank);
  EXPECT_EQ(read.Troops, written.Troops);
  EXPECT_EQ(read.Entry, written.Entry);
  EXPECT_EQ(read.Fixed, written.Fixed);
  EXPECT_EQ(read.Names, written.Names);
  EXPECT_EQ(read.Armies, written.Armies);
  EXPECT_EQ(read.Flag, written.Flag);
  EXPECT_EQ(read.Big, written.Big);
  EXPECT_EQ(read.Text, written.Text);

  // The names and forms the values are written under.
  TDebugResourceWriter dump;
  // The same routine now writes readable text, which pins the keys and forms that a round trip
  // alone would not reveal. A null fraction is written with nothing after the equals sign, and a
  // null zone as -1.
  written.Process(dump, false);
  const std::string text = dump.ResultString();
  // The closing \r is part of each sought text, so Good = 3 cannot be satisfied by a longer number
  // such as 30.
  for (const std::string& line : std::vector<std::string>{
           "Fraction = drifters\r", "NoFraction = \r", "Build = " + written.Build->Identificator() + "\r", "Zone = 7\r",
           "NoZone = -1\r", "Good = 3\r", "Receipt = 0\r", "Status = 5\r", "Rank = 2\r", "Troops-UnitsCount-1 = 4\r",
           "Troops-UnitsCount-4 = 1\r", "Fixed-0 = 7\r", "Fixed-2 = 9\r", "Names-Count = 3\r", "Names-1 = b,c\r",
           "Armies-1-UnitsCount-4 = 5\r", "Big = -1099511627776\r"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("Leader"), std::string::npos);
}

TEST_F(GameEngineTest, BadReferencesAreRefused) {
  // Writes with the first function and reads the resulting bytes with the second. Exceptions pass
  // through to the caller, so each case below can plant one bad value and check how it is refused.
  const auto read = [](const std::function<void(TGameStream&)>& AWrite,
                       const std::function<void(TGameStream&)>& ARead) {
    TMemoryResourceWriter writer;
    AWrite(writer);
    TMemoryStream& bytes = writer.GetMemory();
    TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
    ARead(reader);
  };
  TFractionData* fraction = nullptr;
  EXPECT_RAISES_MSG(read([](TGameStream& S) { S.WriteValue("F", "nobody"); },
                         [&](TGameStream& S) { TGameDataConverter::ProcessClass(S, "F", fraction, true); }),
                    EGameDataException, KeyText("[Other].Exception_48", std::vector<TFormatArg>{TFormatArg("nobody")}));
  TZoneData* zone = nullptr;
  // Zero is not the mark for no zone, which is -1, so it is looked up like any number and refused
  // with that number in the message.
  EXPECT_RAISES_MSG(read([](TGameStream& S) { S.WriteValue("Z", 0); },
                         [&](TGameStream& S) { TGameDataConverter::ProcessClass(S, "Z", zone, true); }),
                    EGameDataException, "Неизвестная зона: 0");
  const TGoodsInfo* good = nullptr;
  // The count itself is the first index past the end, the nearest value that must be refused.
  EXPECT_THROW(read([&](TGameStream& S) { S.WriteValue("G", Scenario->Goods().Count()); },
                    [&](TGameStream& S) { TGameDataConverter::ProcessClass(S, "G", good, true); }),
               ERangeError);
  TDiplomacyStatus status{};
  // Status 6 is still valid and reads as dsAlwaysAlly in a later test, so 7 is just outside the
  // range.
  EXPECT_THROW(read([](TGameStream& S) { S.WriteValue("S", 7); },
                    [&](TGameStream& S) { TGameDataConverter::ProcessEnum(S, "S", status, true); }),
               ERangeError);
  std::vector<std::string> names;
  // A negative count is a range error in its own right; no element is written here, so the failure
  // comes from the count.
  EXPECT_THROW(read([](TGameStream& S) { S.WriteValue("N-Count", -1); },
                    [&](TGameStream& S) { TGameDataConverter::ProcessArray(S, "N", names, true); }),
               ERangeError);
  // A length far beyond the data ends at the data, allocating nothing ahead.
  EXPECT_THROW(read(
                   [](TGameStream& S) {
                     // Element 0 can be read, and the request for element 1 meets the end of the
                     // bytes and raises EReadError. Binary input fails here, whereas the ini
                     // reader in the next test ends the list and keeps what it has.
                     S.WriteValue("N-Count", 2000000000);
                     S.WriteValue("N-0", "only");
                   },
                   [&](TGameStream& S) { TGameDataConverter::ProcessArray(S, "N", names, true); }),
               EReadError);
  // So does a list of records, which the binary form cannot test for presence.
  std::vector<TRecruits> armies;
  EXPECT_THROW(read(
                   [](TGameStream& S) {
                     // The four ranks make element 0 complete, so the read fails on element 1 and
                     // not in the middle of a record.
                     S.WriteValue("A-Count", 2000000000);
                     for (int rank = 1; rank <= 4; ++rank) S.WriteValue("A-0-UnitsCount-" + IntToStr(rank), rank);
                   },
                   [&](TGameStream& S) { TGameDataConverter::ProcessArray(S, "A", armies, true); }),
               EReadError);
  std::vector<TFractionDiplomacyStatus> statuses;
  // With a count and no entry at all, the very first record already runs out of data.
  EXPECT_THROW(read([](TGameStream& S) { S.WriteValue("S-Count", 2000000000); },
                    [&](TGameStream& S) { TGameDataConverter::ProcessArray(S, "S", statuses, true); }),
               EReadError);

  // The kind of key must suit the type: a leader cannot be fetched by name this way, nor a
  // building by index, even though the scenario has a leader called imre.
  EXPECT_RAISES_MSG(TGameEngine::GetClassObject(typeid(TLeaderInfo), "imre"), Exception, "Error Message");
  EXPECT_RAISES_MSG(TGameEngine::GetClassObject(typeid(TBuildInfo), 0), Exception, "Error Message");
  EXPECT_EQ(TGameEngine::GetClassObject(typeid(TLeaderInfo), ""), nullptr);
  // The mark for no object is answered before the kind of key matters: index 0 was refused for a
  // building above, yet -1 gives null.
  EXPECT_EQ(TGameEngine::GetClassObject(typeid(TBuildInfo), -1), nullptr);
  EXPECT_THROW(TGameEngine::GetClassObject<const TReceipt>(Scenario->Receipts().Count()), ERangeError);
  EXPECT_THROW(
      TGameEngine::GetClassObject<const TStoryEventInfo>(static_cast<std::int32_t>(Scenario->StoryEvents().size())),
      ERangeError);
  // Fractions are found whatever the case of the letters.
  EXPECT_EQ(TGameEngine::GetClassObject<TFractionData>("WARDENS"), &F("wardens"));
  EXPECT_RAISES_MSG(TGameEngine::GetClassObject<const TIdeologyInfo>("heresy"), EGameDataException,
                    KeyText("[Other].Exception_36", std::vector<TFormatArg>{TFormatArg("heresy")}));
}

TEST_F(GameEngineTest, ACountedListEndsWithTheDataWhateverItsElements) {
  // Every count claims far more than is written: plain values, per-rank counts and status
  // records alike end at the first element of which no key is written.
  AddFile(":active:\\event.ini",
          "[e]\nNames-Count=2000000000\nNames-0=a\n"
          "Armies-Count=2000000000\nArmies-0-UnitsCount-1=4\nArmies-0-UnitsCount-2=0\n"
          "Armies-0-UnitsCount-3=0\nArmies-0-UnitsCount-4=1\nArmies-1-UnitsCount-3=2\n"
          "Statuses-Count=2000000000\nStatuses-0-DipOtherFrac=2\nStatuses-0-DipStatus=1\n"
          "Zones-Count=2000000000\nZones-0=7\n");
  Files();
  TIniReader reader(":active:\\event.ini");
  reader.BeginBlock("e");
  std::vector<std::string> names;
  TGameDataConverter::ProcessArray(reader, "Names", names, true);
  EXPECT_EQ(names, std::vector<std::string>{"a"});
  std::vector<TRecruits> armies;
  // Army 0 has its zero counts written out, and army 1 has rank 3 alone. An element counts as
  // present if any of its ranks has a key, so the list ends at army 2, which has none.
  TGameDataConverter::ProcessArray(reader, "Armies", armies, true);
  // A partly written element is read, its missing counts reported.
  EXPECT_EQ(armies, (std::vector<TRecruits>{TRecruits{{4, 0, 0, 1}}, TRecruits{{0, 0, 2, 0}}}));
  std::vector<TFractionDiplomacyStatus> statuses;
  TGameDataConverter::ProcessArray(reader, "Statuses", statuses, true);
  EXPECT_EQ(statuses, std::vector<TFractionDiplomacyStatus>{TFractionDiplomacyStatus(2, TDiplomacyStatus::dsNeutral)});
  std::vector<TZoneData*> zones;
  TGameDataConverter::ProcessArray(reader, "Zones", zones, true);
  EXPECT_EQ(zones, std::vector<TZoneData*>{&Z(7)});

  const std::vector<std::string> errors = TakeErrors();
  // Counts the errors that mention a key, so the checks below catch a key reported twice as well
  // as one not reported.
  const auto reported = [&](const std::string& AKey) {
    return std::count_if(errors.begin(), errors.end(),
                         [&](const std::string& AError) { return AError.find(AKey) != std::string::npos; });
  };
  // Ending a list costs one report, under the first key of the missing element. For armies that is
  // rank 1 of army 2; its other three ranks go unreported.
  for (const char* end : {"Names-1", "Armies-2-UnitsCount-1", "Statuses-1-DipOtherFrac", "Zones-1"})
    EXPECT_EQ(reported(end), 1) << end;
  for (const char* partial : {"Armies-1-UnitsCount-1", "Armies-1-UnitsCount-2", "Armies-1-UnitsCount-4"})
    EXPECT_EQ(reported(partial), 1) << partial;
  // Four list ends and three missing ranks of army 1 make seven. A larger number would mean that
  // reading went on past an end.
  EXPECT_EQ(errors.size(), 7U) << testing::PrintToString(errors);
}

TEST_F(GameEngineTest, AStatusSnapshotEndsAtItsFirstMissingEntry) {
  // Events carry arrays of statuses; a count far beyond the entries of an ini file must not
  // report a missing key for each.
  AddFile(":active:\\event.ini",
          "[e]\nOffer-Count=2000000000\nOffer-0-DipOtherFrac=2\nOffer-0-DipStatus=6\n");
  Files();
  TIniReader reader(":active:\\event.ini");
  reader.BeginBlock("e");
  std::vector<TFractionDiplomacyStatus> statuses;
  TGameDataConverter::ProcessArray(reader, "Offer", statuses, true);
  EXPECT_EQ(statuses, (std::vector<TFractionDiplomacyStatus>{{2, TDiplomacyStatus::dsAlwaysAlly}}));
  const std::vector<std::string> errors = TakeErrors();
  // Must stop the test on failure, because the next line takes the first error.
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_NE(errors[0].find("Offer-1-DipOtherFrac"), std::string::npos) << errors[0];
}

// A known data object that says when the game state freeing it is gone.
struct TWatchedKnownData : TFractionKnownData {
  // The flag is shared with the test, so it can still be looked at after this object is gone.
  TWatchedKnownData(TFractionData* AFraction, std::shared_ptr<bool> AFreed)
      : TFractionKnownData(AFraction), Freed(std::move(AFreed)) {}
  // Runs when the fraction that owns this object is destroyed, which makes the flag a sign that
  // the whole game state was freed.
  ~TWatchedKnownData() override { *Freed = true; }
  std::shared_ptr<bool> Freed;
};

struct TCallCounter {
  std::int32_t Calls = 0;
  void Changed(TGameData*) { ++Calls; }
};

TEST_F(GameEngineTest, QueuedNotificationsNeverReachAReplacedOrFreedGame) {
  // Declared before the owners of the game states, so it is destroyed after them and a subscribed
  // state does not outlive its subscriber.
  TCallCounter counter;
  TGameData* first = TGameEngine::Game();
  first->OnCurrentFractionChanged().Subscribe(&counter, &TCallCounter::Changed);
  // Off the main thread the notification is queued instead of run. The join ensures it is in the
  // queue before the game is replaced.
  std::thread([&] { first->SetActiveFraction(1); }).join();
  // A network client installs the state it received; what the old one queued is dropped.
  TGameDataPtr second = LoadSaveAside(SaveText(*first));
  second->OnCurrentFractionChanged().Subscribe(&counter, &TCallCounter::Changed);
  // The old state is handed back to the caller rather than freed, so first stays valid for the
  // rest of the test.
  TGameDataPtr replaced = TGameEngine::ReplaceGame(std::move(second));
  EXPECT_EQ(replaced.get(), first);
  // Repeats until the queue has nothing left to run, so a count of 0 afterwards means the
  // notification was dropped, not merely late.
  while (TThread::CheckSynchronize(0)) {
  }
  // The old state is still alive and subscribed here, so being replaced is enough to silence what
  // it had queued.
  EXPECT_EQ(counter.Calls, 0);

  // Freed on a worker while its notification is queued: neither runs on freed memory.
  auto freed = std::make_shared<bool>(false);
  TFractionData& wardens = *TGameEngine::Game()->GetFractionByName("wardens");
  wardens.SetKnownData(std::make_unique<TWatchedKnownData>(&wardens, freed));
  std::thread([] {
    TGameEngine::Game()->SetActiveFraction(2);
    TGameEngine::FreeGame();
  }).join();
  // The engine lets go of the state at once, before the object itself is destroyed.
  EXPECT_EQ(TGameEngine::Game(), nullptr);
  EXPECT_FALSE(*freed);  // the main thread frees it
  while (TThread::CheckSynchronize(0)) {
  }
  EXPECT_TRUE(*freed);
  EXPECT_EQ(counter.Calls, 0);
  // On the main thread a notification runs at once and the state goes at once.
  replaced->SetActiveFraction(0);
  EXPECT_EQ(counter.Calls, 1);
}

// The screens read which game runs between the lobby's locks, on the main thread, while a client
// that rejoins replaces it on its connection's thread: each reader sees one of the states.
TEST_F(GameEngineTest, TheRunningGameIsReadWhileAnotherThreadReplacesIt) {
  TGameData* first = TGameEngine::Game();
  TGameDataPtr second = LoadSaveAside(SaveText(*first));
  // Taken now because the owning pointer moves into the thread, and the loop below needs the
  // address to compare with.
  TGameData* const installed = second.get();
  std::atomic<bool> done{false};
  std::thread replacer([&] {
    // An even number of swaps: the first state runs again, the second goes with the thread.
    TGameDataPtr aside = std::move(second);
    // Each swap puts aside in the engine and takes back the other state: after one, aside owns the
    // first state, after two the second again. An odd limit would leave the second installed and
    // break the last check.
    for (int i = 0; i < 1000; ++i) aside = TGameEngine::ReplaceGame(std::move(aside));
    done = true;
  });
  std::int32_t strange = 0;
  // Reads without any lock of its own while the swaps go on. A null seen between two states would
  // count as strange too.
  while (!done.load())
    if (TGameData* seen = TGameEngine::Game(); seen != first && seen != installed) ++strange;
  replacer.join();
  while (TThread::CheckSynchronize(0)) {
  }
  EXPECT_EQ(strange, 0);
  EXPECT_EQ(TGameEngine::Game(), first);
}

TEST_F(GameEngineTest, StoppingAGameFreesItWhileClosingIsSet) {
  TGlobal::TProc stop;
  // Stands in for the interface: it keeps the stop procedure instead of running it, so the test
  // can look at the time between the request and the actual stop.
  TGlobal::SetStopGameUI([&](TGlobal::TProc AAfterClose) { stop = std::move(AAfterClose); });
  bool closingInside = false;
  TGameEngine::StopGame([&] { closingInside = TGameEngine::GameClosing(); });
  // The interface has not closed the screens yet.
  EXPECT_TRUE(TGameEngine::GameClosing());
  EXPECT_NE(TGameEngine::Game(), nullptr);
  ASSERT_TRUE(stop);
  stop();
  // The caller's step ran inside the stop procedure with closing still set; the flag is cleared by
  // the time that procedure returns.
  EXPECT_TRUE(closingInside);
  EXPECT_FALSE(TGameEngine::GameClosing());
  EXPECT_EQ(TGameEngine::Game(), nullptr);
  EXPECT_EQ(TGameEngine::Scenario(), nullptr);
  // A stop procedure whose own step fails still ends the closing.
  TGameEngine::StopGame([] { throw Exception("after close"); });
  // The exception reaches whoever runs the stop procedure, and the flag must still be cleared, or
  // the engine would report closing from then on.
  EXPECT_THROW(stop(), Exception);
  EXPECT_FALSE(TGameEngine::GameClosing());
  TGameEngine::SetGameLoading(true);
  EXPECT_TRUE(TGameEngine::GameLoading());
  TGameEngine::SetGameLoading(false);
  EXPECT_FALSE(TGameEngine::GameLoading());
}

// The engine holder over real scenario folders and user folders, as the game runs it.
class GameEngineCampaignTest : public ScenarioFolderTest {
 protected:
  // Points the home folder into the test's own directory. XDG_CONFIG_HOME is unset because, where
  // set, it takes the place of the .config folder under HOME and would lead out of that directory.
  GameEngineCampaignTest() : FHome("HOME", FDir / "home"), FConfig("XDG_CONFIG_HOME", std::nullopt) {}
  void SetUp() override {
    ScenarioFolderTest::SetUp();
    UseSample();
    // The file manager and then the user folders are prepared before the engine holder is created,
    // as choosing a campaign mounts files through them.
    Manager();
    TFU::InitUserFiles();
    TGameEngine::ClassCreate();
  }
  // Undoes the set-up in reverse: the campaign is left while the holder still exists, then the
  // holder goes, then the user folders and the scenario folders.
  void TearDown() override {
    TGameEngine::SetCampaign("", "");
    TGameEngine::ClassDestroy();
    TFU::Clear();
    ScenarioFolderTest::TearDown();
  }
  static void WriteSave(const std::string& AName, const std::string& AText) {
    TMemoryStream data(AText);
    TGameSave::Create("saves\\" + AName + ".qors", "")->SaveMember("main.ini", data);
  }
  // Reads main.ini as the active mount shows it, whichever of save or scenario supplies it. The
  // marker keeps a missing file apart from an empty one.
  std::string ActiveMain() {
    auto stream = Manager().GetFileStream(":active:\\main.ini", {});
    return stream ? stream->ReadAll() : "<none>";
  }

  TScopedEnv FHome;
  TScopedEnv FConfig;
};

TEST_F(GameEngineCampaignTest, ACampaignIsChosenLoadedAndNamed) {
  // The two names are joined by a zero byte, so with no names the separator alone remains. The
  // string is built by length because a literal would end at that byte.
  EXPECT_EQ(TGameEngine::GetCampaign(), std::string(1, '\0'));
  EXPECT_EQ(TGameEngine::GetCampaignReadable(), "\\");
  EXPECT_EQ(TGameEngine::ScenarioSettings(), nullptr);
  TGameEngine::SetCampaign("test", "alpha");
  EXPECT_EQ(TGameEngine::GetCampaign(), std::string("test") + '\0' + "alpha");
  EXPECT_EQ(TGameEngine::GetCampaignReadable(), "test\\alpha");
  ASSERT_NE(TGameEngine::ScenarioSettings(), nullptr);
  TDebugResourceWriter header;
  TGameEngine::SaveScenario(header);
  EXPECT_EQ(header.ResultString(), "CampaningName = test\rScenarioName = alpha\r");

  TScenarioSettings options;
  // Loading follows a fixed course: options from the campaign's defaults, then the scenario
  // object, then the game object, then the scenario's data, and the game's data last.
  options.Prepare(TGameEngine::ScenarioSettings()->NewGameDefaults());
  TGameEngine::SetGameLoading(true);
  TGameEngine::InitScenarioInfo();
  TGameEngine::InitGame();
  {
    // The inner block closes this reader before the game opens its own on the same file, so the
    // second load starts from a fresh one.
    TIniReader main(":active:\\main.ini");
    TFileManagerScenarioFiles files;
    TGameEngine::Scenario()->Load(options, *TGameEngine::ScenarioSettings(), main, files);
  }
  TIniReader main(":active:\\main.ini");
  TGameEngine::Game()->Load(true, options, main);
  TGameEngine::SetGameLoading(false);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  EXPECT_EQ(TGameEngine::Game()->GetFractionsCount(), TGameEngine::Scenario()->FractionsCount());
  EXPECT_EQ(TGameEngine::Game()->ZonesCount(), TGameEngine::Scenario()->ZonesCount());
  TGameEngine::StopGame(nullptr);  // the headless interface runs the stop procedure at once
  EXPECT_EQ(TGameEngine::Game(), nullptr);
  EXPECT_EQ(TGameEngine::Scenario(), nullptr);

  // Without a campaign nothing is mounted, but the names are kept as given.
  TGameEngine::SetCampaign("", "beta");
  EXPECT_EQ(TGameEngine::GetCampaign(), std::string(1, '\0') + "beta");
  EXPECT_EQ(TGameEngine::GetCampaignReadable(), "\\beta");
  EXPECT_EQ(TGameEngine::ScenarioSettings(), nullptr);
  EXPECT_FALSE(Manager().FileExists(":active:\\settings.ini"));
}

// The media player and the engine texts cannot reach the game model; the holder lends them
// the chosen scenario's sounds and the loaded scenario's goods.
TEST_F(GameEngineCampaignTest, TheScenarioLendsItsSoundsAndGoodsToTheLayersBelow) {
  TEngineMediaEnvironment media;
  EXPECT_EQ(media.ScenarioMusicFile(), "");
  EXPECT_EQ(media.ScenarioAmbientFile(), "");
  // With no scenario loaded the message falls back to the name it was given. After loading, FOOD
  // finds the good regardless of case and shows its own name, Food.
  EXPECT_EQ(GetNotEnoughMessage("food"), "Not enough: food.");
  TGameEngine::SetCampaign("test", "alpha");
  const TScenarioSettingsInfo& constants = *TGameEngine::ScenarioSettings();
  // Stops here if the sample has no sounds, since the membership checks below could not tell
  // anything then.
  ASSERT_TRUE(constants.HasMusic() && constants.HasAmbient());
  const auto listed = [](const std::vector<std::string>& AList, const std::string& AFile) {
    return std::find(AList.begin(), AList.end(), AFile) != AList.end();
  };
  // Any file of the list is a right answer, so membership is checked and not a particular name.
  // The sounds are available once the campaign is chosen, before the scenario is loaded.
  EXPECT_TRUE(listed(constants.Music(), media.ScenarioMusicFile()));
  EXPECT_TRUE(listed(constants.AmbientSounds(), media.ScenarioAmbientFile()));

  TScenarioSettings options;
  TGameEngine::InitScenarioInfo();
  TIniReader main(":active:\\main.ini");
  TFileManagerScenarioFiles files;
  TGameEngine::Scenario()->Load(options, constants, main, files);
  EXPECT_EQ(GetNotEnoughMessage("FOOD"), "Not enough: Food.");
  TGameEngine::FreeScenarioInfo();
  EXPECT_EQ(GetNotEnoughMessage("food"), "Not enough: food.");

  // Without the holder nothing is lent.
  TGameEngine::ClassDestroy();
  EXPECT_EQ(media.ScenarioMusicFile(), "");
  // Created again because TearDown leaves the campaign and destroys the holder itself.
  TGameEngine::ClassCreate();
}

TEST_F(GameEngineCampaignTest, TheSaveMountedLastIsReadUntilItIsDropped) {
  std::filesystem::create_directories(DataRoot() / "saves");
  WriteSave("one", "[Scenario]\r\nStep=5\r\n");
  TGameEngine::GenerateCurrentSave("saves\\one.qors", "");
  EXPECT_EQ(ActiveMain(), "[Scenario]\r\nStep=5\r\n");
  // The file is rewritten under the same name, so mounting it again must bring the new contents
  // and not those read before.
  WriteSave("one", "[Scenario]\r\nStep=6\r\n");
  TGameEngine::GenerateCurrentSave("saves\\one.qors", "");
  EXPECT_EQ(ActiveMain(), "[Scenario]\r\nStep=6\r\n");
  // Another save chosen takes the place of the one mounted.
  WriteSave("two", "[Scenario]\r\nStep=7\r\n");
  TGameEngine::GenerateCurrentSave("saves\\two.qors", "");
  EXPECT_EQ(ActiveMain(), "[Scenario]\r\nStep=7\r\n");
  // The campaign chosen from the save's header lies beneath the save.
  TGameEngine::SetCampaign("test", "alpha");
  EXPECT_EQ(ActiveMain(), "[Scenario]\r\nStep=7\r\n");
  // The save holds main.ini alone, so settings.ini shows that the campaign is mounted as well,
  // though its main.ini is hidden by the save's.
  EXPECT_TRUE(Manager().FileExists(":active:\\settings.ini"));
  // A save given up leaves the scenario's own main.ini.
  TGameEngine::DropCurrentSave();
  // Both checks are needed: the save's step must be gone, and some main.ini must still be there.
  EXPECT_EQ(ActiveMain().find("Step=7"), std::string::npos) << ActiveMain();
  EXPECT_NE(ActiveMain(), "<none>");
  // Leaving the campaign unmounts the save: nothing of either stays.
  TGameEngine::GenerateCurrentSave("saves\\one.qors", "");
  // Step 6 is what the second writing of this save left in it.
  EXPECT_EQ(ActiveMain(), "[Scenario]\r\nStep=6\r\n");
  TGameEngine::SetCampaign("", "");
  EXPECT_EQ(ActiveMain(), "<none>");
  EXPECT_FALSE(Manager().FileExists(":active:\\settings.ini"));
}

}  // namespace
