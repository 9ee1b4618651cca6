/*
 * Checks how message texts get from csv lines to the caller: a line is split into key and text, a
 * dictionary keeps them by key, and the lookups ask the locale's files first and the default file
 * last. A key found nowhere comes back in angle brackets. The locale's files are read again on
 * ReloadMessages, while the default file follows whatever its path leads to. The logger and the
 * goods title resolver are set for the whole program, so the tests that set them also take them
 * out.
 */
#include <gtest/gtest.h>

#include "FileManagerUtils/Messages.h"
#include "services/DebugUtils.h"
#include "tests/FileManagerUtils/IniFixture.h"

namespace {

using TLines = std::vector<std::string>;

// A semicolon inside quotes belongs to the field, and a doubled quote stands for one. Quotes may
// end before the field does, so "ab"cd gives abcd, and an open quote runs to the end of the line.
// A trailing semicolon makes an empty second field, while an empty line has no fields at all.
TEST(MessagesLine, SplitsAtSemicolonsHonouringQuotes) {
  struct {
    std::string Line;
    TLines Fields;
  } cases[] = {
      {"key;text", {"key", "text"}},
      {"key; text with blanks ", {"key", " text with blanks "}},
      {"key;\"a;b\"", {"key", "a;b"}},
      {"key;\"say \"\"hi\"\"\";extra", {"key", "say \"hi\"", "extra"}},
      {"\"quoted key\";x", {"quoted key", "x"}},
      {"key;\"open quote;never closed", {"key", "open quote;never closed"}},
      {"key;\"ab\"cd;x", {"key", "abcd", "x"}},
      {"key;", {"key", ""}},
      {";text", {"", "text"}},
      {"lonely", {"lonely"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitMessagesLine(c.Line), c.Fields) << c.Line;
}

// For ruru and ukua the last digits decide: 21 and 101 end in 1 and take One, 22 ends in 2 and
// takes Few, but 11, 12, 14 and 111 have no form of their own. English knows One for 1 alone, so
// 21 has none there. The sign and the case of the language name do not count.
TEST(PluralForms, ACountTakesTheFormOfItsLanguage) {
  struct {
    const char* Language;
    std::int64_t Count;
    std::string_view Form;
  } cases[] = {
      {"enus", 1, "One"},   {"enus", 0, ""},     {"enus", 2, ""},     {"enus", 21, ""},   {"enus", -1, "One"},
      {"", 1, "One"},       {"dede", 11, ""},    {"ruru", 1, "One"},  {"ruru", 21, "One"}, {"ruru", 101, "One"},
      {"ruru", 11, ""},     {"ruru", 111, ""},   {"ruru", 2, "Few"},  {"ruru", 4, "Few"},  {"ruru", 22, "Few"},
      {"ruru", 12, ""},     {"ruru", 14, ""},    {"ruru", 5, ""},     {"ruru", 0, ""},     {"ruru", 25, ""},
      {"RURU", 3, "Few"},   {"ukua", 23, "Few"}, {"ruru", -2, "Few"},
  };
  for (const auto& c : cases) EXPECT_EQ(PluralForm(c.Language, c.Count), c.Form) << c.Language << " " << c.Count;
}

class MessagesTest : public IniTest {
protected:
  void SetUp() override {
    IniTest::SetUp();
    // The "||" is turned into a line break when the text is read. Zone_1 stands in both files with
    // different texts, which shows the file asked first.
    Write("locale/enus/messages.csv", "[Menu].Title;Game||Menu\r\n[Menu].Only;english\r\n[Map].Zone_1;map in messages\r\n");
    Write("locale/enus/mapmessages.csv", "[Map].Zone_1;map file\r\n[Map].Zone_2;second zone\r\n");
    // The file opens with a UTF-8 byte order mark. Were it taken as part of the first key,
    // [Menu].Title could not be found here.
    Write("locale/ruru/messages.csv",
          "\xEF\xBB\xBF[Menu].Title;\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\r\n[Menu].Default;fallback\r\n[Map].Zone_3;default zone\r\n");
  }
  // Kept out of SetUp so that a test can replace the csv files before they are mounted.
  void MountLocales() {
    Mount();
    Manager().ConnectDirectoryAs("locale/enus", ":active:\\loc\\");
    Manager().ConnectDirectoryAs("locale/ruru", ":active:\\defloc\\");
  }
};

TEST_F(MessagesTest, TheLocaleAnswersBeforeTheDefaultAndMapTextsHaveTheirOwnFile) {
  MountLocales();
  EXPECT_EQ(TEngineSettings::GetMessagesStr("[Menu].Title"), "<[Menu].Title>");  // not loaded yet
  TEngineSettings::InitMessages();
  // Zone_1 shows that messages.csv goes before the map file, even for a map text. Zone_2 is in the
  // map file alone, so the plain lookup does not find it. Zone_3 comes from the default file for
  // both lookups, and [menu].ONLY shows that the case of a key does not matter.
  struct {
    const char* Key;
    std::string Text;
    std::string MapText;
  } cases[] = {
      {"[Menu].Title", "Game\r\nMenu", "Game\r\nMenu"},
      {"[menu].ONLY", "english", "english"},
      {"[Menu].Default", "fallback", "fallback"},
      {"[Map].Zone_1", "map in messages", "map in messages"},
      {"[Map].Zone_2", "<[Map].Zone_2>", "second zone"},
      {"[Map].Zone_3", "default zone", "default zone"},
      {"[Menu].Unknown", "<[Menu].Unknown>", "<[Menu].Unknown>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TEngineSettings::GetMessagesStr(c.Key), c.Text) << c.Key;
    EXPECT_EQ(TEngineSettings::GetMapMessagesStr(c.Key), c.MapText) << c.Key;
  }
  // The object behind the static lookup answers an unknown key with an empty text; the brackets
  // are added above it.
  EXPECT_EQ(TEngineSettings::Messages().GetMessagesStr("[Menu].Unknown"), "");
  EXPECT_EQ(GetTextFromFile("[Menu].Only"), "english");
}

// "1 fighter deserted", "2 fighters deserted": a count's form where the texts have one, else the
// key's own text (the locale here is none, which counts as English).
TEST_F(MessagesTest, ATextThatTellsACountTakesTheFormOfTheCount) {
  // The form is looked up as the key with ".One" or ".Few" behind it. English never asks for Few,
  // so a count of 2 gets the text of the bare key. The "%d" stays in the result, as filling in the
  // number is left to the caller.
  Write("locale/enus/messages.csv", "[Log].Left;%d fighters left.\r\n[Log].Left.One;%d fighter left.\r\n"
                                    "[Log].Left.Few;never in English\r\n[Log].Plain;%d points\r\n");
  MountLocales();
  TEngineSettings::InitMessages();
  struct {
    const char* Key;
    std::int64_t Count;
    std::string Text;
  } cases[] = {
      {"[Log].Left", 1, "%d fighter left."},  {"[Log].Left", 2, "%d fighters left."},
      {"[Log].Left", 0, "%d fighters left."}, {"[Log].Plain", 1, "%d points"},
      {"[Log].None", 1, "<[Log].None>"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetCountTextFromFile(c.Key, c.Count), c.Text) << c.Key << " " << c.Count;
}

TEST_F(MessagesTest, TheDefaultFileFollowsItsPathWhileTheLocaleFilesWaitForAReload) {
  MountLocales();
  TEngineSettings::InitMessages();
  Write("patch/loc/messages.csv", "[Menu].Only;patched\r\n");
  Write("patch/defloc/messages.csv", "[Menu].Default;patched default\r\n");
  Manager().ConnectDirectoryAs("patch/loc", ":active:\\loc\\");
  Manager().ConnectDirectoryAs("patch/defloc", ":active:\\defloc\\");
  // The default file is found at its new place without a reload, while the locale's text below is
  // still the one loaded before.
  EXPECT_EQ(TEngineSettings::GetMessagesStr("[Menu].Default"), "patched default");
  EXPECT_EQ(TEngineSettings::GetMessagesStr("[Menu].Only"), "english");
  TEngineSettings::ReloadMessages();
  EXPECT_EQ(TEngineSettings::GetMessagesStr("[Menu].Only"), "patched");
  // The patch file takes the place of the whole locale file instead of adding to it, and the
  // patched default file has no title either.
  EXPECT_EQ(TEngineSettings::GetMessagesStr("[Menu].Title"), "<[Menu].Title>");

  Manager().DisconnectDirectory("patch/defloc", ":active:\\defloc\\");
  // With the patch gone the older default file shows again, and it answers the title that the
  // loaded locale file lacks.
  EXPECT_EQ(TEngineSettings::GetMessagesStr("[Menu].Title"), "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0");
  Manager().DisconnectDirectory("locale/ruru", ":active:\\defloc\\");
  EXPECT_EQ(TEngineSettings::GetMessagesStr("[Menu].Default"), "<[Menu].Default>");
}

TEST_F(MessagesTest, BadLinesAreLoggedWithTheirPlaceAndLoadingGoesOn) {
  // Blank lines are passed over but counted: the line without a separator is number 3 and the
  // repeated key number 4. Keys that differ only in case are the same key, so two entries remain
  // of five lines.
  Write("locale/enus/messages.csv",
        "[A].One;first\r\n"
        "   \r\n"
        "no separator here\r\n"
        "[a].ONE;second\r\n"
        "[A].Two;\"quoted; text\"\r\n");
  const TTempDir logFolder;
  SetLogger(std::make_shared<TLogger>(logFolder / "test.log", 1 << 20));
  MountLocales();
  TTextDictionary dictionary(":active:\\loc\\Messages.csv", false);
  // The logger is taken out before the log is read and before its folder goes out of scope.
  SetLogger(nullptr);
  EXPECT_EQ(dictionary.Count(), 2u);
  std::string text;
  ASSERT_TRUE(dictionary.TryGetValue("[A].One", text));
  EXPECT_EQ(text, "first");
  ASSERT_TRUE(dictionary.TryGetValue("[A].Two", text));
  EXPECT_EQ(text, "quoted; text");
  const std::string log = logFolder.ReadFile("test.log");
  EXPECT_NE(log.find("TTextDictionary.Update: :active:\\loc\\Messages.csv, line 3: no \";\" between the key and the text"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(":active:\\loc\\Messages.csv, line 4: the key [a].ONE is repeated; the first text is kept"),
            std::string::npos)
      << log;
}

TEST_F(MessagesTest, ADictionaryOfAMissingFileIsEmptyAndADeletedOneEmpties) {
  MountLocales();
  TTextDictionary missing(":active:\\loc\\Nothing.csv", true);
  EXPECT_EQ(missing.Count(), 0u);
  TTextDictionary watched(":active:\\defloc\\Messages.csv", true);
  // The three keys are Title, Default and Zone_3. After the folder is disconnected, the same
  // object counts none, with no call to reload it.
  EXPECT_EQ(watched.Count(), 3u);
  Manager().DisconnectDirectory("locale/ruru", ":active:\\defloc\\");
  EXPECT_EQ(watched.Count(), 0u);
}

// The goods names are compared with regard to case: "Money" has a text of its own, while "money"
// is treated as ordinary goods and goes through NotEnoughResource. "Comands" is the spelling that
// leads to NotEnoughCommands.
TEST_F(MessagesTest, AShortageNamesItsOwnTextOrTheGoodsTitle) {
  Write("locale/enus/messages.csv",
        "[Common_Strings].NotEnoughMoney;money\r\n[Common_Strings].NotEnoughCommands;commands\r\n"
        "[Common_Strings].NotEnoughNovice;novice\r\n[Common_Strings].NotEnoughSkilled;skilled\r\n"
        "[Common_Strings].NotEnoughVeteran;veteran\r\n[Common_Strings].NotEnoughMaster;master\r\n"
        "[Common_Strings].NotEnoughResource;not enough %s\r\n");
  MountLocales();
  TEngineSettings::InitMessages();
  SetGoodTitleResolver([](std::string_view AGoods) { return "title of " + std::string(AGoods); });
  struct {
    const char* Goods;
    const char* Text;
  } cases[] = {{"Money", "money"},     {"Comands", "commands"},     {"Novice", "novice"},
               {"Skilled", "skilled"}, {"Veteran", "veteran"},       {"Master", "master"},
               {"Food", "not enough title of Food"}, {"money", "not enough title of money"}};
  for (const auto& c : cases) EXPECT_EQ(GetNotEnoughMessage(c.Goods), c.Text) << c.Goods;
  // Without a resolver the name of the goods itself is put into the text.
  SetGoodTitleResolver(nullptr);
  EXPECT_EQ(GetNotEnoughMessage("Food"), "not enough Food");
  // A translation that does not fit its argument is shown, never raised on the caller's thread.
  Write("locale/enus/messages.csv", "[Common_Strings].NotEnoughResource;not enough %d\r\n");
  TEngineSettings::ReloadMessages();
  // The result is the text as it stands, a blank and the argument, so the player still learns what
  // is short.
  EXPECT_EQ(GetNotEnoughMessage("Food"), "not enough %d Food");
}

}  // namespace
