/*
 * Checks the typed accessors for settings, achievements and the interface description against
 * small ini files written for each test. A test writes its files, calls Mount, and then reads
 * through the accessors. Settings come from the user's value first, then the shipped
 * engine_settings.ini, then a default in code; a written value is readable at once, but reaches
 * the user file only when SaveGameSettingsFile runs. Earned achievements are the exception and are
 * stored straight away. Problems that are reported and not raised collect in FErrors, which the
 * tests compare as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "FileManagerUtils/ColorNames.h"
#include "FileManagerUtils/IniStreams.h"
#include "core/StrUtils.h"
#include "tests/FileManagerUtils/IniFixture.h"
#include "tests/FileManagerUtils/TestAddOn.h"

namespace {

using TLines = std::vector<std::string>;

// These overloads turn each accessor's result into a string, so that one table can hold bool,
// integer and text settings. An accessor returning const char* would land in this one, since
// pointer to bool is a standard conversion and beats building a std::string.
std::string Text(bool AValue) { return AValue ? "true" : "false"; }
std::string Text(std::int32_t AValue) { return IntToStr(AValue); }
std::string Text(const std::string& AValue) { return AValue; }

// One accessor: where its value stands, what it gives when no file has the key, and what it
// gives for the value written in the shipped file.
struct TSettingCase {
  const char* Accessor;
  std::function<std::string()> Read;
  const char* Section;
  const char* Key;
  // Written as Text gives it. For the colour keys it is empty, and there it means that the read
  // raises, not that it returns an empty text.
  std::string Default;
  const char* Stored;
  // Differs from Stored where the accessor converts: "1" reads as "true", "clRed" as "255".
  std::string Expected;
};

// Makes one row from an accessor's name: #AFunction is the label shown on failure, and the lambda
// calls the accessor later, once the files are mounted. The remaining arguments follow the member
// order of TSettingCase, so the two must change together.
#define SETTING(AFunction, ASection, AKey, ADefault, AStored, ARead) \
  TSettingCase { #AFunction, [] { return Text(AFunction()); }, ASection, AKey, ADefault, AStored, ARead }

const std::vector<TSettingCase>& SettingCases() {
  // Built once and shared by the two tests that walk it. A new row needs a stored value that reads
  // differently from its default, which is why EventsAnimationReturn, with default true, is stored
  // as 0. Colours are given as signed decimals: $00FF00 is 65280, and the system colour clBtnFace,
  // $FF00000F, is -16777201.
  static const std::vector<TSettingCase> cases = {
      SETTING(GetDebugStatus, "Main", "Debug", "false", "1", "true"),
      SETTING(GetAutoMoveToZoneBool, "Main", "AutoMoveToZone", "false", "True", "true"),
      SETTING(GetManualMoveToZoneBool, "Main", "ManualMoveToZone", "false", "true", "true"),
      SETTING(GetGameVersionForMenuStr, "Main", "Version", "", "1.2.3", "1.2.3"),
      SETTING(GetCheckUpdateBool, "Main", "CheckUpdate", "false", "1", "true"),
      SETTING(GetGameLogPriorityInt, "Main", "GameLogPriority", "0", "3", "3"),
      SETTING(GetNotificationsCenterLevelInt, "Main", "NotificationCenterLevel", "0", "2", "2"),
      SETTING(GetScaleStatusInt, "Main", "ScaleStatus", "0", "1", "1"),
      SETTING(GetShowOrNoGameLogIfClickEndRoundBool, "Main", "ShowGameLogIfClickEndRound", "false", "1", "true"),
      SETTING(GetBackgroundMainMenuRandomBool, "Main", "BackgroundMainMenuRandom", "false", "1", "true"),
      SETTING(GetBackgroundMainMenuRandomTimerInt, "Main", "BackgroundMainMenuRandomTimer", "0", "30", "30"),
      SETTING(GetTutorialPassedBool, "Stats", "TutorialPassed", "false", "1", "true"),
      SETTING(GetGlobalMapSettingsFillAlphaInt, "GlobalMap", "FillAlphaChanel", "0", "128", "128"),
      SETTING(GetGlobalMapSettingsBorderAlphaInt, "GlobalMap", "BorderAlphaChanel", "0", "200", "200"),
      SETTING(GetGlobalMapSettingsBorderOtherTerritoriesShowBool, "GlobalMap", "BorderOtherTerritoriesShow", "false", "1",
              "true"),
      SETTING(GetGlobalMapSettingsFixOpenGLBool, "GlobalMap", "FixOpenGL", "false", "1", "true"),
      SETTING(GetGameNewFontBool, "Main", "NewFont", "false", "1", "true"),
      SETTING(GetPopupMessageTime, "MultiPlayer", "ChatTimer", "0", "5000", "5000"),
      SETTING(GetVideoSettingsInt, "Main", "Video", "0", "2", "2"),
      SETTING(GetEventsAnimationsInt, "Main", "EventsAnimations", "0", "1", "1"),
      SETTING(GetEventsAnimationReturnBool, "Main", "EventsAnimationReturn", "true", "0", "false"),
      SETTING(GetBattlesAnimationsInt, "Main", "BattlesAnimations", "0", "2", "2"),
      SETTING(GetLastestIPLocalAdressForConnectStr, "Stats", "LatestIPLocalConnect", "", "10.0.0.1:27170",
              "10.0.0.1:27170"),
      SETTING(GetGlobalMapSettingsFillingColorHoverMouseColor, "GlobalMap", "FillingColor-HoverMouse", "", "clRed", "255"),
      SETTING(GetGlobalMapSettingsBorderOtherTerritoriesColor, "GlobalMap", "BorderColor-OtherTerritories", "", "$00FF00",
              "65280"),
      SETTING(GetGlobalMapSettingsFillingColorFromTerritoryMoveColor, "GlobalMap", "FillingColor-FromTerritoryMove", "",
              "clskyblue", "15780518"),
      SETTING(GetGlobalMapSettingsFillingColorWayTerritoriesCanMovePlayerColor, "GlobalMap",
              "FillingColor-WayTerritoriesCanMove-Player", "", "12345", "12345"),
      SETTING(GetGlobalMapSettingsFillingColorWayTerritoriesCanMoveAlliesColor, "GlobalMap",
              "FillingColor-WayTerritoriesCanMove-Allies", "", "clWhite", "16777215"),
      SETTING(GetGlobalMapSettingsFillingColorTargetCanAtackTerritoriesColor, "GlobalMap",
              "FillingColor-TargetCanAtackTerritories", "", "clBtnFace", "-16777201"),
  };
  return cases;
}

#undef SETTING

class EngineSettingsTest : public IniTest {
protected:
  // The shipped layer. The tests write it before Mount, and even one that needs no values writes a
  // bare [Main], because reading settings without this file raises.
  void WriteDefaults(const std::string& AText) { Write("engine_settings.ini", AText); }
};

TEST_F(EngineSettingsTest, EveryAccessorReadsItsSectionAndKeyAndFallsBackToItsDefault) {
  // Each section once, its keys in table order; every stored value differs from the default,
  // so an accessor that looks elsewhere gives itself away.
  std::vector<std::pair<std::string, std::string>> sections;
  for (const TSettingCase& c : SettingCases()) {
    // Rows of one section are not all adjacent: GetGameNewFontBool stands after GlobalMap rows,
    // yet its key has to join the [Main] text begun earlier.
    auto section = std::find_if(sections.begin(), sections.end(), [&](const auto& AItem) { return AItem.first == c.Section; });
    // The insertion may move the vector's storage, so the iterator is taken anew from its result.
    if (section == sections.end()) section = sections.insert(sections.end(), {c.Section, ""});
    section->second += std::string(c.Key) + "=" + c.Stored + "\r\n";
  }
  std::string shipped;
  for (const auto& [name, keys] : sections) shipped += "[" + name + "]\r\n" + keys;
  WriteDefaults(shipped);
  Mount();
  for (const TSettingCase& c : SettingCases()) {
    // Guards the table: a row whose stored value read like the default would pass even if the
    // accessor never found its key.
    EXPECT_NE(c.Expected, c.Default) << c.Accessor;
    EXPECT_EQ(c.Read(), c.Expected) << c.Accessor;
  }
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(EngineSettingsTest, WithoutTheKeyEveryAccessorGivesItsDefault) {
  WriteDefaults("[Main]\r\n");
  Mount();
  for (const TSettingCase& c : SettingCases()) {
    // A colour has no default number; the empty text goes on to the conversion, which raises. The
    // key's name has to be tested too, since text settings such as Version also default to empty
    // but return it normally.
    if (c.Default.empty() && std::string_view(c.Key).find("Color") != std::string_view::npos) {
      EXPECT_RAISES_MSG(c.Read(), EConvertError, "'' is not a valid integer value");
      continue;
    }
    EXPECT_EQ(c.Read(), c.Default) << c.Accessor;
  }
}

TEST_F(EngineSettingsTest, SectionReadersTakeTheKeyAsTheirArgument) {
  WriteDefaults("[Multiplayer]\r\nPlayerTimer=90\r\nName=host\r\n[Stats]\r\nNickname-Player-1=Ann\r\n");
  Mount();
  EXPECT_EQ(GetMultiplayerSettingsEngineInt("PlayerTimer"), 90);
  // An absent number reads as 0 and, below, an absent text as empty.
  EXPECT_EQ(GetMultiplayerSettingsEngineInt("StartTimer"), 0);
  EXPECT_EQ(GetMultiplayerSettingsEngineStr("Name"), "host");
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-1"), "Ann");
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-2"), "");
  EXPECT_EQ(GetEngineSettingsInt("Multiplayer", "PlayerTimer"), 90);
  // The file has no [Main] at all, so the default passed by the caller comes back.
  EXPECT_TRUE(GetEngineSettingsBool("Main", "Sound", true));
}

TEST_F(EngineSettingsTest, TheUserFileOverridesKeyByKeyUntilItIsReset) {
  WriteDefaults("[Main]\r\nCheckUpdate=1\r\n");
  Mount();
  EXPECT_TRUE(GetCheckUpdateBool());
  // Reading alone does not create the user file.
  EXPECT_FALSE(Manager().FileExists("\\:userData\\settings.ini"));

  // Both writes show in the reads that follow, before anything is saved.
  TEngineSettings::WriteEngineSettings("Main", "CheckUpdate", false);
  WriteTutorialPassedBool(true);
  EXPECT_FALSE(GetCheckUpdateBool());
  EXPECT_TRUE(GetTutorialPassedBool());
  SaveGameSettingsFile();
  // A newly created file starts with the UTF-8 byte order mark, spells bools True and False, and
  // ends each section with an empty line. It holds the two written keys only, not a copy of the
  // shipped values.
  EXPECT_EQ(UserFile("settings.ini"), "\xEF\xBB\xBF[Main]\r\nCheckUpdate=False\r\n\r\n[Stats]\r\nTutorialPassed=True\r\n\r\n");

  // The argument names the section that survives: [Stats] stays, while [Main] goes and CheckUpdate
  // returns to the shipped 1.
  TEngineSettings::ResetEngineSettings("Stats");
  SaveGameSettingsFile();
  EXPECT_EQ(UserFile("settings.ini"), "\xEF\xBB\xBF[Stats]\r\nTutorialPassed=True\r\n\r\n");
  EXPECT_TRUE(GetCheckUpdateBool());
  EXPECT_TRUE(GetTutorialPassedBool());

  // The settings still take new values after a reset.
  WriteVideoSettingsInt(3);
  TEngineSettings::WriteEngineSettings("Stats", "Nickname-Player-1", "Ann");
  EXPECT_EQ(GetVideoSettingsInt(), 3);
  EXPECT_EQ(GetStatsSettingsEngineStr("Nickname-Player-1"), "Ann");
}

TEST_F(EngineSettingsTest, AMissingShippedFileIsAnErrorAtTheFirstReadThatNeedsIt) {
  // Nothing was written for this test, and mounting alone does not complain; the error comes with
  // the first read.
  Mount();
  EXPECT_RAISES_MSG(GetDebugStatus(), EFileNotFoundException, "Файл Engine_Settings.ini не найден!");
  // The interface description falls back the same way when ":active:" has no copy.
  EXPECT_RAISES_MSG(GetFontEngine(), EFileNotFoundException, "Файл default\\interface.ini не найден!");
}

// A value is tried in turn from the user, from the shipped file and from the fallback, and the
// first one that is a number within the range wins. For GameLogPriority the user's 4 is taken,
// while 5, 0 and "two" all give the shipped 3. For BattlesAnimations both -3 and the shipped 12
// are out of range, which leaves 0.
TEST_F(EngineSettingsTest, AValueOutsideItsRangeReadsAsTheShippedOneOrTheFallback) {
  WriteDefaults("[Main]\r\nGameLogPriority=3\r\nNotificationCenterLevel=1\r\nScaleStatus=2\r\nVideo=1\r\n"
                "EventsAnimations=4\r\nBattlesAnimations=12\r\n[MultiPlayer]\r\nMessageTimer=70000\r\n");
  Mount();
  struct {
    std::function<std::int32_t()> Read;
    const char* Section;
    const char* Key;
    const char* User;  // the user's value
    std::int32_t Expected;
  } cases[] = {
      {GetGameLogPriorityInt, "Main", "GameLogPriority", "4", 4},
      {GetGameLogPriorityInt, "Main", "GameLogPriority", "5", 3},
      {GetGameLogPriorityInt, "Main", "GameLogPriority", "0", 3},
      {GetGameLogPriorityInt, "Main", "GameLogPriority", "two", 3},
      {GetNotificationsCenterLevelInt, "Main", "NotificationCenterLevel", "2", 2},
      {GetNotificationsCenterLevelInt, "Main", "NotificationCenterLevel", "-1", 1},
      {GetScaleStatusInt, "Main", "ScaleStatus", "3", 2},
      {GetVideoSettingsInt, "Main", "Video", "7", 7},
      {GetVideoSettingsInt, "Main", "Video", "8", 1},
      {GetEventsAnimationsInt, "Main", "EventsAnimations", "10", 10},
      {GetEventsAnimationsInt, "Main", "EventsAnimations", "11", 4},
      // The shipped value is out of range too: the fallback.
      {GetBattlesAnimationsInt, "Main", "BattlesAnimations", "-3", 0},
      {GetMultiplayerMessageTimerInt, "MultiPlayer", "MessageTimer", "60000", 60000},
      {GetMultiplayerMessageTimerInt, "MultiPlayer", "MessageTimer", "99999999999", 0},
  };
  for (const auto& c : cases) {
    // Written as text, so that a row can hold what a typed writer could not, such as "two" or
    // 99999999999, which does not fit 32 bits. Each row replaces the value an earlier row left
    // under the same key.
    TEngineSettings::WriteEngineSettings(c.Section, c.Key, c.User);
    EXPECT_EQ(c.Read(), c.Expected) << c.Key << "=" << c.User;
  }
  WriteVideoSettingsInt(5);
  EXPECT_EQ(GetVideoSettingsInt(), 5);
  // The fallback is returned as it is, even though 7 lies outside the range 1 to 2.
  EXPECT_EQ(TEngineSettings::GetEngineSettingsIntInRange("Main", "Missing", 1, 2, 7), 7);
}

TEST_F(EngineSettingsTest, TheRecentAddressesKeepFiveNewestFirstEachOnce) {
  WriteDefaults("[Stats]\r\nLatestIPLocalAddresses= a , ,b,c,d,e\r\n");
  Mount();
  // Spaces around an address are trimmed and the blank entry is dropped, which leaves exactly
  // five.
  EXPECT_EQ(GetLastestIPLocalAdresses(), (TLines{"a", "b", "c", "d", "e"}));
  struct {
    const char* Added;
    TLines After;
  } steps[] = {
      {"f", {"f", "a", "b", "c", "d"}},
      {"c", {"c", "f", "a", "b", "d"}},
      {"c", {"c", "f", "a", "b", "d"}},
      {"d", {"d", "c", "f", "a", "b"}},
  };
  // Each step starts from the list the one before left. The new "f" pushes out "e"; "c", already
  // listed, moves to the front without costing another entry; adding "c" again changes nothing.
  for (const auto& step : steps) {
    WriteNewAddressForLocal(step.Added);
    EXPECT_EQ(GetLastestIPLocalAdresses(), step.After) << step.Added;
  }
  // The whole list lives in one key, joined by commas without spaces.
  EXPECT_EQ(GetStatsSettingsEngineStr("LatestIPLocalAddresses"), "d,c,f,a,b");
}

TEST_F(EngineSettingsTest, AShortListGrowsToFive) {
  WriteDefaults("[Main]\r\n");
  Mount();
  // There is no list to begin with. The sixth address makes the first one fall off the end.
  for (const char* address : {"1", "2", "3", "4", "5", "6"}) WriteNewAddressForLocal(address);
  EXPECT_EQ(GetLastestIPLocalAdresses(), (TLines{"6", "5", "4", "3", "2"}));
}

TEST_F(EngineSettingsTest, TheNetworkSavePasswordNeverReachesAFile) {
  WriteDefaults("[Stats]\r\nLastSecretKey=shipped\r\n");
  Write("user/settings.ini", "[Stats]\r\nLastSecretKey=old-secret\r\nNickname-Player-1=Ann\r\n");
  Mount();
  // Both files hold a value for this key, and neither is used.
  EXPECT_EQ(GetStatsSettingsEngineStr("LastSecretKey"), "");
  // From here on the value exists in memory only, for as long as the settings stay loaded.
  TEngineSettings::WriteEngineSettings("Stats", "LastSecretKey", "hunter2");
  EXPECT_EQ(GetStatsSettingsEngineStr("LastSecretKey"), "hunter2");
  // Section and key are matched without regard to case, so another spelling finds the same value
  // and not the default "x".
  EXPECT_EQ(TEngineSettings::GetEngineSettingsStr("stats", "lastsecretkey", "x"), "hunter2");
  SaveGameSettingsFile();
  // The save removes the old entry and does not store the new one, while the neighbouring key is
  // kept. This file had no byte order mark, and none is added.
  EXPECT_EQ(UserFile("settings.ini"), "[Stats]\r\nNickname-Player-1=Ann\r\n\r\n");
  // Saving does not clear the value held in memory.
  EXPECT_EQ(GetStatsSettingsEngineStr("LastSecretKey"), "hunter2");
}

// No setting is written between Mount and the save, so the removal alone causes the rewrite. Every
// occurrence goes, in any letter case and in repeated sections too; a section emptied this way
// keeps its header.
TEST_F(EngineSettingsTest, AnOldPasswordLeavesTheUserFileWhereverItStands) {
  const struct {
    const char* Case;
    std::string Old;
    std::string Saved;  // the user file after the next save
  } cases[] = {
      {"once", "[Stats]\r\nLastSecretKey=a\r\nN=1\r\n", "[Stats]\r\nN=1\r\n\r\n"},
      {"repeated key", "[Stats]\r\nLastSecretKey=a\r\nN=1\r\nlastsecretkey=b\r\n", "[Stats]\r\nN=1\r\n\r\n"},
      {"repeated section", "[Stats]\r\nN=1\r\n[Main]\r\nV=2\r\n[stats]\r\nLastSecretKey=c\r\n",
       "[Stats]\r\nN=1\r\n\r\n[Main]\r\nV=2\r\n\r\n[stats]\r\n\r\n"},
      // Nothing to remove: the file is not rewritten, so its comment stays.
      {"none", "; mine\r\n[Stats]\r\nN=1\r\n", "; mine\r\n[Stats]\r\nN=1\r\n"},
  };
  WriteDefaults("[Main]\r\n");
  for (const auto& c : cases) {
    Write("user/settings.ini", c.Old);
    Mount();
    SaveGameSettingsFile();
    EXPECT_EQ(UserFile("settings.ini"), c.Saved) << c.Case;
    // Ends this round's manager, so that the next Mount starts from the user file of the next
    // case.
    Close();
  }
}

TEST_F(EngineSettingsTest, AchievementDefinitionsReportGapsAndTheEarnedStateIsSavedAtOnce) {
  Write("default/achievements.ini", "[Achiv-3]\r\nName=First\r\nCount=5\r\nHidden=1\r\n");
  Mount();
  EXPECT_EQ(GetParamAchivStr(3, "Name"), "First");
  EXPECT_EQ(GetParamAchivInt(3, "Count"), 5);
  EXPECT_TRUE(GetParamAchivBool(3, "Hidden"));
  EXPECT_TRUE(FErrors.empty());
  // The integer reader gives 0 for an absent key without reporting it; the text and bool readers
  // below do report.
  EXPECT_EQ(GetParamAchivInt(3, "Missing"), 0);
  EXPECT_TRUE(FErrors.empty());
  EXPECT_EQ(GetParamAchivStr(4, "Name"), "");
  EXPECT_FALSE(GetParamAchivBool(3, "Missing"));
  // One message for each failed read: an absent section is named as such, and a key is named only
  // when its section exists.
  EXPECT_EQ(FErrors, (TLines{"В файле :active:\\Achievements.ini не найдена секция Achiv-4",
                             "В файле :active:\\Achievements.ini в секции Achiv-3 не найден параметр Missing"}));

  EXPECT_FALSE(GetStatusAchivBool("A1"));
  SaveAchivStatus("A1");
  // On disk without a call to SaveGameSettingsFile.
  EXPECT_EQ(UserFile("data.ini"), "\xEF\xBB\xBF[data]\r\nA1=True\r\n\r\n");
  // The name was saved as "A1"; the lookup ignores case.
  EXPECT_TRUE(GetStatusAchivBool("a1"));
  EXPECT_FALSE(GetStatusAchivBool("A2"));
}

TEST_F(EngineSettingsTest, TheInterfaceDescriptionIsTheActiveFileOverTheDefaultOne) {
  Write("default/interface.ini",
        "[Graphics-In-game]\r\nMap=gfx\\map.png\r\nMini-Gold-Icon=mini.png\r\nMedium-Gold-Icon=medium.png\r\n"
        "[Graphics-RadioBTN]\r\nRadioButton_Checked=c.png\r\nRadioButton_UnChecked-Active=ua.png\r\n"
        "[Sounds]\r\nClick=click.wav\r\nSilent=  \r\n"
        "[Campanings]\r\nMain=1\r\n[Campanings-Img-Active]\r\nMain=a.png\r\n[Campanings-Img-Standart]\r\nMain=s.png\r\n"
        "[Font]\r\nBased=Arial\r\n");
  // Holds one key, so every other value below has to come from the default file, key by key.
  Write("mod/interface.ini", "[Font]\r\nBased=Mono\r\n");
  Mount();
  // Connected after Mount, which puts it above the default folder.
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  EXPECT_EQ(GetWayForStaticImg("Map"), "gfx\\map.png");
  // The short name is built into a key: "Gold" becomes Mini-Gold-Icon here and Medium-Gold-Icon
  // for the image below.
  EXPECT_EQ(GetIconResourceStr("Gold"), "mini.png");
  EXPECT_EQ(GetImgResourceStr("Gold"), "medium.png");
  // The first flag selects Checked or UnChecked, the second adds -Active to the key.
  EXPECT_EQ(GetImgForRadioBTNStr(true, false), "c.png");
  EXPECT_EQ(GetImgForRadioBTNStr(false, true), "ua.png");
  EXPECT_TRUE(GetCampaningEnabledStatusBool("Main"));
  EXPECT_FALSE(GetCampaningEnabledStatusBool("Other"));
  // 1 reads from [Campanings-Img-Active], 0 from [Campanings-Img-Standart].
  EXPECT_EQ(GetImgForCampanings(1, "Main"), "a.png");
  EXPECT_EQ(GetImgForCampanings(0, "Main"), "s.png");
  EXPECT_EQ(GetFontEngine(), "Mono");
  // The general reader returns empty for an absent key and reports nothing, as the check of
  // FErrors below confirms.
  EXPECT_EQ(GetInterfaceString("Font", "Missing"), "");
  EXPECT_EQ(GetNameSoundFile("Click"), "click.wav");
  EXPECT_TRUE(FErrors.empty());
  // The value is blanks only, which counts as no text: the result is empty and an error is
  // reported.
  EXPECT_EQ(GetNameSoundFile("Silent"), "");
  EXPECT_EQ(FErrors, TLines{"Не найден текст в файле Interface.ini раздел Sounds параметр Silent"});
}

TEST_F(EngineSettingsTest, AnInterfaceFileInsideAnArchiveIsReadWithoutAskingToWriteIt) {
  // Like a zip mod: its members cannot be opened for writing.
  struct TReadOnlyAddOn : TTestAddOn {
    using TTestAddOn::TTestAddOn;
    // Refuses any request that includes writing, so a reader that asked for more than it needs
    // would fail the test.
    std::unique_ptr<TStream> GetFile(const std::string& FileName, TStreamOptions Options) override {
      if (Options.Contains(soNeedWrite)) throw ENotSupportedException("Write to file not supported");
      return TTestAddOn::GetFile(FileName, Options);
    }
  };
  Write("default/interface.ini", "[Font]\r\nBased=Arial\r\n[Sounds]\r\nClick=click.wav\r\n");
  Mount();
  Manager().ConnectAddOnAs(std::make_shared<TReadOnlyAddOn>(std::map<std::string, std::string>{
                               {"interface.ini", "[Font]\r\nBased=Zipped\r\n"}}),
                           ":active:\\");
  // Leaves the add-on alone under ":active:". Click is still found, because the fallback reads
  // default\interface.ini by its own path and not through ":active:".
  Manager().DisconnectDirectory("default", ":active:\\");
  EXPECT_EQ(GetFontEngine(), "Zipped");
  EXPECT_EQ(GetNameSoundFile("Click"), "click.wav");
}

// Names are matched in any letter case, and the numbers keep blue in the high byte, so clNavy is
// 0x800000. Hexadecimal input may use all 32 bits and wraps to a negative number: $FF000005 gives
// -16777211, the same value as clWindow.
TEST(ColorNames, NamesAndNumbersBecomeColoursAndAnythingElseRaises) {
  struct {
    const char* Text;
    std::int32_t Color;
  } cases[] = {{"clBlack", 0},           {"CLRED", 0x0000FF},        {"clNavy", 0x800000},
               {"clMoneyGreen", 0xC0DCC0}, {"clWindow", -16777211},  {"clNone", 0x1FFFFFFF},
               {"$FF", 255},             {"0x10", 16},               {"-1", -1},
               {"$FF000005", -16777211}};
  for (const auto& c : cases) EXPECT_EQ(StringToColor(c.Text), c.Color) << c.Text;
  EXPECT_RAISES_MSG(StringToColor(""), EConvertError, "'' is not a valid integer value");
  EXPECT_RAISES_MSG(StringToColor("clReddish"), EConvertError, "'clReddish' is not a valid integer value");
}

}  // namespace
