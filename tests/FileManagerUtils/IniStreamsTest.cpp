/*
 * Exercises the streams that sit on top of ini files: a reader, a writer, a writer held in memory,
 * and settings that lay a user file over a default one, along with the one-call ReadSettings
 * functions. BeginBlock and EndBlock maintain a dotted path that calls without a section name work
 * in, while calls that name a section ignore it. Writes change the cached file, and SaveCache
 * brings them to disk. Missing values are reported to the error box, which the fixture records in
 * FErrors, so the tests can also check that nothing was reported.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FileManagerUtils/IniStreams.h"
#include "core/TextEncoding.h"
#include "tests/FileManagerUtils/IniFixture.h"

namespace {

using TLines = std::vector<std::string>;

class IniStreamsTest : public IniTest {
protected:
  void SetUp() override {
    IniTest::SetUp();
    // Key A stands in both Main and Main.Sounds with different values, so a read shows which
    // section answered. The hexadecimal count, the decimal comma and the line without an equals
    // sign are there for the parsing checks.
    Write("default/game.ini",
          "[Main]\r\nA=main\r\nEmpty=\r\nCount=0x10\r\nBig=-9000000000\r\nOn=TRUE\r\nRate=2,5\r\n"
          "[Main.Sounds]\r\nA=sounds\r\nList=a, b,,c\r\nclick.wav\r\n"
          "[Other]\r\n");
    Mount();
  }
};

TEST_F(IniStreamsTest, NestedBlocksAreDottedSectionsAndFullNamesIgnoreTheOpenBlock) {
  TIniReader reader(":active:\\game.ini");
  reader.BeginBlock("Main");
  EXPECT_EQ(reader.ReadStr("A"), "main");
  reader.BeginBlock("Sounds");
  EXPECT_EQ(reader.CurrentBlock(), "Main.Sounds");
  EXPECT_EQ(reader.ReadStr("A"), "sounds");
  // The stored text is "a, b,,c": pieces are split at commas, trimmed, and dropped when empty.
  EXPECT_EQ(reader.ReadStrArray("List"), (TLines{"a", "b", "c"}));
  // HasBlock wants the full dotted name even while Main.Sounds is open; the short name finds
  // nothing.
  EXPECT_FALSE(reader.HasBlock("Sounds"));
  EXPECT_TRUE(reader.HasBlock("main.SOUNDS"));
  EXPECT_EQ(reader.BlockAsArray("Main.Sounds"), (TLines{"A=sounds", "List=a, b,,c", "click.wav"}));
  EXPECT_TRUE(reader.BlockAsArray("Sounds").empty());
  EXPECT_TRUE(reader.ValueExists("Main", "Count"));
  reader.EndBlock();
  EXPECT_EQ(reader.CurrentBlock(), "Main");
  reader.EndBlock();
  EXPECT_EQ(reader.CurrentBlock(), "");
  EXPECT_EQ(reader.GetBlocksList(), (TLines{"Main", "Main.Sounds", "Other"}));
}

TEST_F(IniStreamsTest, ValuesReadThroughTheStreamSlots) {
  TIniReader reader(":active:\\game.ini");
  reader.BeginBlock("Main");
  EXPECT_EQ(reader.ReadInt("Count", 0), 16);
  EXPECT_EQ(reader.ReadInt("Missing", 7), 7);
  EXPECT_EQ(reader.ReadInt64("Big", 0), -9000000000LL);
  EXPECT_TRUE(reader.ReadBool("On", false));
  EXPECT_FLOAT_EQ(reader.ReadReal("Rate", 0.0f), 2.5f);
  // A key that is present but empty gives the empty text; the default serves only when the key is
  // absent.
  EXPECT_EQ(reader.ReadStrWithDefault("Empty", "default"), "");
  EXPECT_EQ(reader.ReadStrWithDefault("Missing", "default"), "default");
  EXPECT_TRUE(reader.HasValue("empty"));
  EXPECT_FALSE(reader.HasValue("Missing"));
  EXPECT_TRUE(FErrors.empty());
  // Without a default the read still returns 0 but also reports the missing key. The reads above
  // that were given a default reported nothing.
  EXPECT_EQ(reader.ReadInt("Missing"), 0);
  EXPECT_EQ(FErrors, TLines{"В файле :active:\\game.ini в секции Main не найден параметр Missing"});
}

TEST_F(IniStreamsTest, AReaderRefusesEveryWriteAndNoIniStreamWritesASingle) {
  TIniReader reader(":active:\\game.ini");
  EXPECT_RAISES_MSG(reader.WriteValue("k", std::string_view("v")), ENotSupportedException, "Write");
  EXPECT_RAISES_MSG(reader.WriteValue("k", true), ENotSupportedException, "Write");
  EXPECT_RAISES_MSG(reader.WriteValue("k", 5), ENotSupportedException, "Write");
  EXPECT_RAISES_MSG(reader.WriteValue("k", TLines{"a"}), ENotSupportedException, "Write");
  // Single-precision values fail differently from the refusals above: the writer and the layered
  // settings, which accept other types, raise the same EAbstractError.
  EXPECT_THROW(reader.WriteValue("k", 1.5f), EAbstractError);
  TIniWriter writer(":active:\\game.ini");
  EXPECT_THROW(writer.WriteValue("k", 1.5f), EAbstractError);
  TOverridedSettings layered("\\:userData\\s.ini", ":active:\\game.ini");
  EXPECT_THROW(layered.WriteValue("k", 1.5f), EAbstractError);
}

TEST_F(IniStreamsTest, AWriterWritesTheFormsOfEachValueIntoItsBlock) {
  TIniWriter writer("\\:userData\\save\\main.ini");
  writer.BeginBlock("Game");
  writer.WriteValue("Flag", true);
  writer.WriteValue("Off", false);
  writer.WriteValue("Day", -12);
  // Gives 1099511627776, which needs more than 32 bits.
  writer.WriteValue("Id", std::int64_t{1} << 40);
  // A list is joined with bare commas, and the space inside "b c" is kept.
  writer.WriteValue("Names", TLines{"a", "b c"});
  // The nested block becomes a section of its own, [Game.Zone], not lines inside [Game].
  writer.BeginBlock("Zone");
  writer.WriteValue("Owner", std::string_view("Freedom"));
  writer.EndBlock();
  writer.EndBlock();
  // The value can be read back before any save, because the writer and its reads share the cached
  // file.
  EXPECT_TRUE(writer.ReadBool("Game", "Flag"));
  SaveCache("\\:userData\\save\\main.ini");
  EXPECT_EQ(UserFile("save/main.ini"),
            "\xEF\xBB\xBF[Game]\r\nFlag=True\r\nOff=False\r\nDay=-12\r\nId=1099511627776\r\nNames=a,b c\r\n\r\n"
            "[Game.Zone]\r\nOwner=Freedom\r\n\r\n");
}

// Write patterns where the file's text is not the writes in their order: a block written
// again after a nested one, a key written again in another letter case, a block opened again
// later, and texts with line breaks.
TEST_F(IniStreamsTest, AWriterInMemoryHoldsTheTextAWriterOfANewFileWrites) {
  struct TCase {
    const char* Name;
    // Takes the common base class, so the very same calls drive both the file writer and the
    // memory writer.
    std::function<void(TGameStream&)> Write;
  };
  const std::vector<TCase> cases = {
      {"nested", [](TGameStream& AWriter) {
         AWriter.BeginBlock("Event-1");
         AWriter.WriteValue("Class", std::string_view("TMove"));
         AWriter.BeginBlock("Army");
         AWriter.WriteValue("Count", 3);
         AWriter.EndBlock();
         // Army is closed by now, so this line belongs to [Event-1] and comes before
         // [Event-1.Army] in the text, although it was written later.
         AWriter.WriteValue("After", true);
         AWriter.EndBlock();
       }},
      {"repeatedkey", [](TGameStream& AWriter) {
         AWriter.BeginBlock("Event-2");
         AWriter.WriteValue("Zone", 4);
         AWriter.WriteValue("Other", false);
         // Matches Zone despite the letter case, so it replaces the 4 instead of adding a third
         // entry.
         AWriter.WriteValue("ZONE", std::int64_t{1} << 40);
         AWriter.EndBlock();
       }},
      {"blockagain", [](TGameStream& AWriter) {
         AWriter.WriteValue("A", "Key", std::string_view("first"));
         AWriter.WriteValue("B", "Key", TLines{"x", "y z"});
         // Lands in the existing [A], ahead of [B], and its line break is stored as two spaces.
         AWriter.WriteValue("a", "More", std::string_view("line\r\nbreak"));
       }},
  };
  for (const TCase& c : cases) {
    const std::string file = std::string("\\:userData\\") + c.Name + ".ini";
    {
      TIniWriter writer(file);
      c.Write(writer);
    }
    SaveCache(file);
    TMemoryIniWriter memory(c.Name);
    c.Write(memory);
    // GetText gives plain text, so it is encoded in the file's own encoding before it is compared
    // with the bytes that SaveCache put on disk.
    EXPECT_EQ(EncodeText(memory.File().GetText(), memory.File().Encoding()), UserFile(std::string(c.Name) + ".ini"))
        << c.Name;
  }
  // Named like a file, it still keeps everything to itself.
  TMemoryIniWriter memory("\\:userData\\memory.ini");
  memory.WriteValue("Main", "On", true);
  EXPECT_TRUE(memory.ReadBool("Main", "On"));
  EXPECT_EQ(memory.ReadInt("Main", "Missing"), 0);
  EXPECT_EQ(FErrors, TLines{"В файле \\:userData\\memory.ini в секции Main не найден параметр Missing"});
  EXPECT_FALSE(Manager().FileExists("\\:userData\\memory.ini"));
}

TEST_F(IniStreamsTest, TheUserFileAnswersForTheKeysItHolds) {
  Write("user/custom.ini", "[Other]\r\nKept=1\r\n[Main]\r\nOn=False\r\n");
  TOverridedSettings settings("\\:userData\\custom.ini", ":active:\\game.ini");
  settings.BeginBlock("Main");
  EXPECT_FALSE(settings.ReadBool("On", true));  // the user's value
  EXPECT_EQ(settings.ReadStrWithDefault("A", ""), "main");  // only in the default file
  settings.WriteValue("A", std::string_view("mine"));
  EXPECT_EQ(settings.ReadStrWithDefault("A", ""), "mine");
  // A section is taken whole from one file, not merged: the user file has [Main], so the default's
  // Count and the rest are absent. It has no [Main.Sounds], so the next check gets the three lines
  // of the default file.
  EXPECT_EQ(settings.BlockAsArray("Main"), (TLines{"On=False", "A=mine"}));
  EXPECT_EQ(settings.BlockAsArray("Main.Sounds").size(), 3u);
  // Layered settings answer true for names that neither file holds, so these two calls cannot tell
  // whether something exists. A read without a default stays silent here too.
  EXPECT_TRUE(settings.HasValue("Nothing"));
  EXPECT_TRUE(settings.HasBlock("Nothing"));
  settings.ReadInt("Nothing");
  EXPECT_TRUE(FErrors.empty());
  settings.EndBlock();

  // Empties the user file except for the section named, matched without regard to letter case.
  // [Main] goes, so its values come from the default file again, while [Other] survives into the
  // saved file.
  settings.ResetCustomFile("other");
  settings.BeginBlock("Main");
  EXPECT_EQ(settings.ReadStrWithDefault("A", ""), "main");
  EXPECT_TRUE(settings.ReadBool("On", false));
  settings.EndBlock();
  SaveCache("\\:userData\\custom.ini");
  EXPECT_EQ(UserFile("custom.ini"), "[Other]\r\nKept=1\r\n\r\n");
}

TEST_F(IniStreamsTest, WithoutAUserFileTheDefaultAnswersAndTheFirstWriteCreatesIt) {
  TOverridedSettings settings("\\:userData\\fresh.ini", ":active:\\game.ini");
  settings.BeginBlock("Main");
  EXPECT_EQ(settings.ReadInt("Count", 0), 16);
  // Reading through to the default must not leave an empty user file behind; the write below
  // creates it at once, with no SaveCache needed.
  EXPECT_FALSE(Manager().FileExists("\\:userData\\fresh.ini"));
  settings.WriteValue("Count", 3);
  settings.EndBlock();
  EXPECT_TRUE(Manager().FileExists("\\:userData\\fresh.ini"));
  EXPECT_EQ(settings.ReadInt("Main", "Count"), 3);
}

TEST_F(IniStreamsTest, SingleValueReadersReportWhatIsMissingOnlyWithoutADefault) {
  const std::string file = ":active:\\game.ini";
  EXPECT_TRUE(ReadSettingsBool(file, "Main", "On"));
  EXPECT_EQ(ReadSettingsStr(file, "Main", "A"), "main");
  EXPECT_DOUBLE_EQ(ReadSettingsReal(file, "Main", "Rate"), 2.5);
  EXPECT_TRUE(FErrors.empty());

  // The missing section is reported by itself, without a second message about the key.
  EXPECT_FALSE(ReadSettingsBool(file, "Nowhere", "On"));
  EXPECT_EQ(ReadSettingsStr(file, "Main", "Nothing"), "");
  EXPECT_DOUBLE_EQ(ReadSettingsReal(file, "Main", "Nothing"), 0.0);
  EXPECT_EQ(FErrors, (TLines{"В файле :active:\\game.ini не найдена секция Nowhere",
                             "В файле :active:\\game.ini в секции Main не найден параметр Nothing",
                             "В файле :active:\\game.ini в секции Main не найден параметр Nothing"}));
  // Cleared so that the final check covers only the variants with a default, which must stay
  // silent even when the section is missing.
  FErrors.clear();

  EXPECT_TRUE(ReadSettingsBoolWithDefault(file, "Nowhere", "On", true));
  EXPECT_EQ(ReadSettingsIntWithDefault(file, "Main", "Count", 0), 16);
  EXPECT_EQ(ReadSettingsIntWithDefault(file, "Main", "Nothing", 9), 9);
  EXPECT_EQ(ReadSettingsStrWithDefault(file, "Main", "Nothing", "d"), "d");
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(IniStreamsTest, ReadingExceptTheDefaultTellsWhetherAnotherValueStands) {
  TIniReader reader(":active:\\game.ini");
  std::string value = "untouched";
  // False covers two cases, a missing key and, on the next line, a stored value equal to the
  // default. In both, the output variable must keep its old content.
  EXPECT_FALSE(TryReadSettingsStrExceptDefault(reader, "Main", "Missing", "d", value));
  EXPECT_FALSE(TryReadSettingsStrExceptDefault(reader, "Main.Sounds", "A", "sounds", value));
  EXPECT_EQ(value, "untouched");
  EXPECT_TRUE(TryReadSettingsStrExceptDefault(reader, "Main", "A", "d", value));
  EXPECT_EQ(value, "main");
  // The form that names a section leaves no block open behind it.
  EXPECT_EQ(reader.CurrentBlock(), "");
  // A dotted name opens the nested section in one step, and the shorter form below reads from that
  // open block.
  reader.BeginBlock("Main.Sounds");
  EXPECT_TRUE(TryReadSettingsStrExceptDefault(reader, "A", "", value));
  EXPECT_EQ(value, "sounds");
}

}  // namespace
