/*
 * Checks the ini text model by itself, with no cache or file manager behind it. Text enters
 * through SetText, or as raw bytes through LoadFromStream, is read and changed by section and key,
 * and leaves through GetText or UpdateFile. Section and key names match regardless of letter case,
 * the order of the file is kept, and each section is written with a blank line after it. The later
 * tests cover how values are parsed and how the stored encoding survives a round trip.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileManagerUtils/IniFiles.h"
#include "FileManagerUtils/StreamCommit.h"
#include "core/Streams.h"

namespace {

using TLines = std::vector<std::string>;

// A stream that hands its bytes out when UpdateFile frees it.
struct TCapture : TMemoryStream {
  // Borrowed: the string must outlive the stream, since the destructor writes to it.
  std::string* Into;
  explicit TCapture(std::string* AInto) : Into(AInto) {}
  ~TCapture() override { *Into = DataString(); }
};

// The bytes UpdateFile writes.
std::string Written(TFixedIniFile& AFile) {
  // Filled only when the stream is destroyed. UpdateFile takes ownership of it, so the bytes are
  // there once the call is over.
  std::string bytes;
  AFile.UpdateFile(std::make_unique<TCapture>(&bytes));
  return bytes;
}

void Load(TFixedIniFile& AFile, const std::string& ABytes) {
  TMemoryStream in(ABytes);
  AFile.LoadFromStream(in);
}

TEST(IniFormat, ReadsSectionsEntriesAndSkipsWhatIsNotAnEntry) {
  TFixedIniFile file;
  file.SetText(
      "orphan=before any section\r\n"
      "  [ Main ]  \r\n"
      "; a comment\r\n"
      "\r\n"
      "  Key1 =  spaced value  \r\n"
      "Url=http://host/?a=b=c\r\n"
      "Empty=\r\n"
      "bare line\r\n"
      "[Other]\r\n"
      "x=1\r\n");
  EXPECT_EQ(file.ReadSections(), (TLines{"Main", "Other"}));
  EXPECT_EQ(file.ReadString("main", "KEY1", "?"), "spaced value");
  // Only the first equals sign splits a line, so the later ones stay in the value.
  EXPECT_EQ(file.ReadString("Main", "Url", "?"), "http://host/?a=b=c");
  EXPECT_EQ(file.ReadString("Main", "Empty", "?"), "");
  EXPECT_EQ(file.ReadString("Main", "bare line", "?"), "?");
  EXPECT_EQ(file.ReadString("Main", "orphan", "?"), "?");
  EXPECT_FALSE(file.ValueExists("Main", "; a comment"));
  // A line without an equals sign is kept as part of its section but cannot be read as a value.
  // Comments and blank lines are not kept, nor is the entry that stood before any section.
  EXPECT_EQ(file.SectionAsArray("MAIN"), (TLines{"Key1=spaced value", "Url=http://host/?a=b=c", "Empty=", "bare line"}));
  EXPECT_TRUE(file.SectionAsArray("Missing").empty());
}

TEST(IniFormat, RepeatedSectionsAndKeysAreKeptButTheFirstAnswers) {
  TFixedIniFile file;
  file.SetText("[A]\r\nk=1\r\nK=2\r\n[B]\r\nk=b\r\n[a]\r\nk=3\r\nz=4\r\n");
  EXPECT_EQ(file.ReadSections(), (TLines{"A", "B", "a"}));
  EXPECT_EQ(file.ReadString("A", "k", ""), "1");
  EXPECT_FALSE(file.ValueExists("A", "z"));  // only in the second [a]
  file.WriteString("A", "k", "one");
  // Only the first k changes; K=2 and the second [a] pass through untouched.
  EXPECT_EQ(file.GetText(), "[A]\r\nk=one\r\nK=2\r\n\r\n[B]\r\nk=b\r\n\r\n[a]\r\nk=3\r\nz=4\r\n\r\n");
  file.EraseSection("a");  // the first of the two
  EXPECT_EQ(file.ReadSections(), (TLines{"B", "a"}));
  // With the first section erased, the second [a] answers to the name A, so k is now 3.
  EXPECT_EQ(file.ReadString("A", "k", ""), "3");
  file.DeleteKey("B", "K");
  // Deleting the last key leaves an empty section, which still exists.
  EXPECT_EQ(file.SectionAsArray("B"), TLines{});
  EXPECT_TRUE(file.SectionExists("b"));
}

TEST(IniFormat, WritingKeepsTheFileOrderAndAddsAtTheEnd) {
  TFixedIniFile file;
  file.SetText("[Zeta]\r\nb=1\r\na=2\r\n[Alpha]\r\n");
  file.WriteString("Zeta", "c", "3");
  file.WriteString("New", "key", "v");
  // Goes into the existing [Alpha], which therefore stays ahead of [New] although [New] was
  // written to first.
  file.WriteString("alpha", "x", "y");
  file.WriteBool("Zeta", "on", true);
  file.WriteBool("Zeta", "off", false);
  EXPECT_EQ(file.GetText(),
            "[Zeta]\r\nb=1\r\na=2\r\nc=3\r\non=True\r\noff=False\r\n\r\n"
            "[Alpha]\r\nx=y\r\n\r\n"
            "[New]\r\nkey=v\r\n\r\n");
}

// Writes go to the section written last without looking it up again: each way a section can
// go must send the next write to the file's sections as they now stand.
TEST(IniFormat, AWriteAfterTheSectionWrittenLastWentLandsInTheFileAsItNowIs) {
  // Remove takes the section away, or leaves it in the last case, and Text is the whole file
  // expected after one more write to A.
  struct TCase {
    const char* Name;
    void (*Remove)(TFixedIniFile&);
    const char* Text;
  };
  const TCase cases[] = {
      {"erased", [](TFixedIniFile& AFile) { AFile.EraseSection("a"); }, "[B]\r\nk=b\r\n\r\n[A]\r\nk=2\r\n\r\n"},
      {"cleared", [](TFixedIniFile& AFile) { AFile.Clear(); }, "[A]\r\nk=2\r\n\r\n"},
      {"reloaded", [](TFixedIniFile& AFile) { AFile.SetText("[C]\r\n[a]\r\nz=0\r\n"); },
       "[C]\r\n\r\n[a]\r\nz=0\r\nk=2\r\n\r\n"},
      {"erased another", [](TFixedIniFile& AFile) { AFile.EraseSection("B"); }, "[A]\r\nk=1\r\nk2=2\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixedIniFile file;
    file.WriteString("A", "k", "1");
    file.WriteString("B", "k", "b");
    file.WriteString("A", "k", "1");  // A is the section written last
    c.Remove(file);
    // When only B was erased, A is still there, so a second key shows that k=1 survived next to
    // the new entry. The other cases write k again: after "erased", A is created anew behind B,
    // and after "reloaded" the write joins the new [a] below z=0.
    file.WriteString("A", std::string(c.Name) == "erased another" ? "k2" : "k", "2");
    EXPECT_EQ(file.GetText(), c.Text);
  }
}

TEST(IniFormat, ALineBreakInsideAValueCannotAddLines) {
  TFixedIniFile file;
  // Written as it stands, this value would come back as a [Main] section with its own entry. CR
  // and LF each become a space, hence the double spaces expected below.
  file.WriteString("Stats", "Nickname-Player-1", "Bob\r\n[Main]\r\nDebug=1");
  TFixedIniFile again;
  again.SetText(file.GetText());
  EXPECT_EQ(again.ReadSections(), TLines{"Stats"});
  EXPECT_EQ(again.ReadString("Stats", "Nickname-Player-1", ""), "Bob  [Main]  Debug=1");
}

TEST(IniValues, BooleansIntegersAndRealsReadAsTheFormSays) {
  TFixedIniFile file;
  file.SetText(
      "[V]\r\nt1=1\r\nt2=TRUE\r\nt3=true\r\nf1=yes\r\nf2=0\r\nf3=\r\nf4=false\r\n"
      "r1=1.5\r\nr2=1,5\r\nr3=1,000.5\r\nr4=abc\r\n"
      "i1=0x1F\r\ni2=0X1f\r\ni3=0x\r\ni4=12abc\r\ni5=-42\r\ni6=99999999999\r\n"
      "l1=-9000000000\r\nl2=x\r\n");
  struct {
    const char* Key;
    bool Expected;
  } bools[] = {{"t1", true}, {"t2", true}, {"t3", true}, {"f1", false}, {"f2", false}, {"f3", false}, {"f4", false}};
  // The default passed is the opposite of the expected result, so a pass proves that the stored
  // text decided. Only 1 and true, in any letter case, count as true; other text, even an empty
  // value, is false, and the default serves just for a missing key.
  for (const auto& c : bools) EXPECT_EQ(file.ReadBool("V", c.Key, !c.Expected), c.Expected) << c.Key;
  EXPECT_TRUE(file.ReadBool("V", "missing", true));
  EXPECT_FALSE(file.ReadBool("V", "missing", false));

  struct {
    const char* Key;
    double Expected;
  } reals[] = {{"r1", 1.5}, {"r2", 1.5}, {"r3", -7}, {"r4", -7}, {"missing", -7}};
  // A comma works as the decimal sign, so 1,5 gives 1.5, but 1,000.5 does not parse and gives the
  // default.
  for (const auto& c : reals) EXPECT_DOUBLE_EQ(file.ReadFloat("V", c.Key, -7), c.Expected) << c.Key;

  struct {
    const char* Key;
    std::int32_t Expected;
  } ints[] = {{"i1", 31}, {"i2", 31}, {"i3", -7}, {"i4", -7}, {"i5", -42}, {"i6", -7}, {"missing", -7}};
  // Text must be a whole number that fits 32 bits: 0x has no digits, 12abc has a tail and
  // 99999999999 is too large, so each gives -7 instead of a partial or wrapped number.
  for (const auto& c : ints) EXPECT_EQ(file.ReadInteger("V", c.Key, -7), c.Expected) << c.Key;
  EXPECT_EQ(file.ReadInt64("V", "l1", 0), -9000000000LL);
  EXPECT_EQ(file.ReadInt64("V", "l2", 5), 5);
}

TEST(IniEncoding, EachStoredFormIsReadAndWrittenBackTheSameWay) {
  const std::string written = "[Main]\r\nName=\xD0\x98\xD0\xBC\xD1\x8F\r\n\r\n";  // Имя
  // Bytes may hold zero bytes, so the UTF-16 LE case passes its length, 32, explicitly; a plain
  // literal would end at the first zero.
  struct {
    const char* Name;
    std::string Bytes;
    TTextEncoding Encoding;
    std::string Rewritten;
  } cases[] = {
      {"UTF-8 with mark, CR LF", "\xEF\xBB\xBF[Main]\r\nName=\xD0\x98\xD0\xBC\xD1\x8F\r\n", TTextEncoding::teUTF8BOM,
       "\xEF\xBB\xBF" + written},
      {"UTF-8 without mark, LF", "[Main]\nName=\xD0\x98\xD0\xBC\xD1\x8F\n", TTextEncoding::teUTF8, written},
      {"Windows-1251, CR", "[Main]\rName=\xC8\xEC\xFF\r", TTextEncoding::teWindows1251,
       "[Main]\r\nName=\xC8\xEC\xFF\r\n\r\n"},
      {"UTF-16 LE, LF", std::string("\xFF\xFE[\0M\0a\0i\0n\0]\0\n\0N\0a\0m\0e\0=\0\x18\x04\x3C\x04\x4F\x04", 32),
       TTextEncoding::teUTF16LE, EncodeText(written, TTextEncoding::teUTF16LE)},
      {"UTF-16 BE, CR LF", EncodeText("[Main]\r\nName=\xD0\x98\xD0\xBC\xD1\x8F", TTextEncoding::teUTF16BE),
       TTextEncoding::teUTF16BE, EncodeText(written, TTextEncoding::teUTF16BE)},
  };
  for (const auto& c : cases) {
    TFixedIniFile file;
    Load(file, c.Bytes);
    EXPECT_EQ(Written(file), c.Rewritten) << c.Name;
    EXPECT_EQ(file.Encoding(), c.Encoding) << c.Name;
    // Values are handed out as UTF-8 whatever the stored form, so the same six bytes are expected
    // in each case.
    EXPECT_EQ(file.ReadString("main", "name", ""), "\xD0\x98\xD0\xBC\xD1\x8F") << c.Name;
  }
}

TEST(IniEncoding, ANewFileIsUTF8WithAMarkAndWindows1251GivesWayToIt) {
  TFixedIniFile fresh;
  Load(fresh, "");
  fresh.WriteString("A", "k", "1");
  EXPECT_EQ(Written(fresh), "\xEF\xBB\xBF[A]\r\nk=1\r\n\r\n");

  TFixedIniFile cyrillic;
  // The byte C8 followed by CR is not valid UTF-8, so the file is taken as Windows-1251 and stays
  // so while its characters fit.
  Load(cyrillic, "[A]\r\nk=\xC8\r\n");
  EXPECT_EQ(Written(cyrillic), "[A]\r\nk=\xC8\r\n\r\n");
  cyrillic.WriteString("A", "k", "\xE4\xB8\xAD");  // a character Windows-1251 lacks
  EXPECT_EQ(Written(cyrillic), "\xEF\xBB\xBF[A]\r\nk=\xE4\xB8\xAD\r\n\r\n");
  EXPECT_EQ(cyrillic.Encoding(), TTextEncoding::teUTF8BOM);
}

TEST(IniEncoding, UpdateFileCommitsAStreamThatKeepsItsWrites) {
  struct TCommitting : TMemoryStream, ICommitStream {
    std::string* Committed;
    explicit TCommitting(std::string* ACommitted) : Committed(ACommitted) {}
    void Commit() override { *Committed = DataString(); }
  };
  TFixedIniFile file;
  file.SetText("[A]\r\nk=1\r\n");
  // Still "nothing" afterwards if UpdateFile frees the stream without calling Commit.
  std::string committed = "nothing";
  file.UpdateFile(std::make_unique<TCommitting>(&committed));
  EXPECT_EQ(committed, "\xEF\xBB\xBF[A]\r\nk=1\r\n\r\n");
}

TEST(IniEncoding, UpdateFileReplacesALongerContent) {
  TFixedIniFile file;
  file.SetText("[A]\r\nk=1\r\n");
  std::string bytes;
  auto stream = std::make_unique<TCapture>(&bytes);
  // Leaves 100 bytes in the stream and its position at the end. UpdateFile must start from the
  // beginning and cut the rest, since the new content is only 15 bytes.
  stream->WriteString(std::string(100, 'x'));
  file.UpdateFile(std::move(stream));
  EXPECT_EQ(bytes, "\xEF\xBB\xBF[A]\r\nk=1\r\n\r\n");
}

}  // namespace
