/*
 * Checks the typed reads and writes that TGameStream builds over a few virtual primitives, using
 * two streams. TMapStream keeps values as texts in a map and records missing names, so a test can
 * plant a text, read it back typed and see what was reported. TDebugResourceWriter only writes,
 * one line per value, and refuses reads. Compile-time checks guard overload choice, and the last
 * tests cover list splitting, message joining and the pair comparer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/GameStream.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "tests/support/TestSupport.h"

namespace {

// A named form in memory: values by "block.name" as texts, missing values recorded.
class TMapStream : public TGameStream {
public:
  // Keyed by the full dotted path, such as "Block.Count". Tests also fill it directly to plant
  // texts that a typed write would not produce.
  std::map<std::string, std::string> Values;
  // Holds paths in the order they were reported, repeats included, so a test can count reports as
  // well as name them.
  std::vector<std::string> Missing;

  void ErrorValueNotExists(std::string_view AName) override { Missing.push_back(Key(AName)); }
  bool HasValue(std::string_view AName) override { return Values.contains(Key(AName)); }
  // Returns the default without recording anything; reporting a missing value is left to
  // ErrorValueNotExists.
  std::string ReadStrWithDefault(std::string_view AName, std::string_view ADefault) override {
    const auto found = Values.find(Key(AName));
    return found == Values.end() ? std::string(ADefault) : found->second;
  }
  void BeginBlock(std::string_view ABlockName) override { FBlocks.emplace_back(ABlockName); }
  // Needs a matching BeginBlock before it, since pop_back on an empty vector is undefined.
  void EndBlock() override { FBlocks.pop_back(); }
  bool HasBlock(std::string_view) override { return true; }
  std::string CurrentBlock() override { return JoinStrings(FBlocks, "."); }
  std::vector<std::string> BlockAsArray(std::string_view) override { return {}; }

protected:
  void DoWriteString(std::string_view AName, std::string_view AValue) override { Values[Key(AName)] = AValue; }
  void DoWriteBool(std::string_view AName, bool AValue) override { Values[Key(AName)] = AValue ? "True" : "False"; }
  void DoWriteInt64(std::string_view AName, std::int64_t AValue) override { Values[Key(AName)] = IntToStr(AValue); }
  // The default stands in only for an absent key. A text that is present but does not parse still
  // raises EConvertError, which the block test relies on.
  std::int32_t DoReadInt(std::string_view AName, std::int32_t ADefault) override {
    return HasValue(AName) ? StrToInt(ReadStrWithDefault(AName, {})) : ADefault;
  }
  std::int64_t DoReadInt64(std::string_view AName, std::int64_t ADefault) override {
    return HasValue(AName) ? StrToInt64(ReadStrWithDefault(AName, {})) : ADefault;
  }
  bool DoReadBool(std::string_view AName, bool ADefault) override {
    return HasValue(AName) ? SameText(ReadStrWithDefault(AName, {}), "True") : ADefault;
  }
  float DoReadReal(std::string_view AName, float ADefault) override {
    return HasValue(AName) ? static_cast<float>(StrToFloat(ReadStrWithDefault(AName, {}))) : ADefault;
  }

private:
  // Depends on the blocks open at the moment of the call: with A and B open, "N" becomes "A.B.N",
  // and with none open it stays "N".
  std::string Key(std::string_view AName) {
    const std::string block = CurrentBlock();
    return block.empty() ? std::string(AName) : block + "." + std::string(AName);
  }
  // Open blocks, outermost first; JoinStrings turns them into the path prefix.
  std::vector<std::string> FBlocks;
};

// The calls that would convert silently refuse to compile.
template <class T>
concept CWritable = requires(TGameStream& AStream, T AValue) { AStream.WriteValue("Name", AValue); };
// A pointer converts to bool by a standard conversion, which C++ ranks above the user-defined
// conversion to string_view. Without care in the overloads, a literal would be written as True, so
// texts must be accepted here while other pointers are refused.
static_assert(CWritable<const char*> && CWritable<std::string> && CWritable<std::string_view>);
static_assert(CWritable<bool> && CWritable<std::int32_t> && CWritable<std::int64_t> && CWritable<std::uint32_t>);
static_assert(CWritable<float> && CWritable<std::vector<std::string>>);
static_assert(!CWritable<int*> && !CWritable<const void*>, "a pointer must not become a Boolean");
static_assert(!CWritable<double>, "a double must not be narrowed silently");
static_assert(!CWritable<char> && !CWritable<std::uint64_t>);
template <class T>
concept CBoolDefault = requires(TGameStream& AStream, T ADefault) { AStream.ReadBool("Name", ADefault); };
// Refusing int shows that the default must be a real bool, with no implicit conversion to it.
static_assert(CBoolDefault<bool> && !CBoolDefault<int>);
// Two literals must resolve to the block-and-name form; the second one must not decay to a true
// default.
static_assert(std::same_as<decltype(std::declval<TGameStream&>().ReadBool("Block", "Name")), bool>);

// Runs the overload choices that the assertions above only check for compiling. The dump shows
// that "text" stays a text, that the block form prints just the inner name, and that a braced list
// is joined with commas.
TEST(GameStream, TextLiteralsAreWrittenAsTexts) {
  TDebugResourceWriter dump;
  dump.WriteValue("Name", "text");
  dump.WriteValue("Block", "Other", "more");
  dump.WriteValue("Flag", true);
  dump.WriteValue("Items", {"a", "b"});
  EXPECT_EQ(dump.ResultString(), "Name = text\rOther = more\rFlag = True\rItems = a,b\r");

  TMapStream map;
  map.Values["Block.Name"] = "True";
  EXPECT_TRUE(map.ReadBool("Block", "Name"));  // the block form, not a default of "Name"
  EXPECT_TRUE(map.Missing.empty());
}

// Reads without a default report the name and give zero, an empty text or false.
TEST(GameStream, RequiredReadsReportMissingValuesAndGiveZero) {
  TMapStream map;
  EXPECT_EQ(map.ReadInt("Count"), 0);
  EXPECT_EQ(map.ReadStr("Name"), "");
  EXPECT_FALSE(map.ReadBool("Done"));
  EXPECT_EQ(map.ReadReal("Rate"), 0.0f);
  EXPECT_EQ(map.ReadInt64("Id"), 0);
  EXPECT_EQ(map.Missing, (std::vector<std::string>{"Count", "Name", "Done", "Rate", "Id"}));

  std::int32_t kept = 17;
  // Also a required read, so it adds the sixth entry to Missing, but the variable keeps 17 instead
  // of being zeroed.
  map.ProcessValue("Count", kept, true);
  EXPECT_EQ(kept, 17);  // a missing value leaves the variable
  EXPECT_EQ(map.ReadInt("Count", 5), 5);  // a default is silent
  EXPECT_EQ(map.Missing.size(), 6u);
}

// A block left open after an exception would prefix every later key, so CurrentBlock must be empty
// again after a failed read and after a failed write.
TEST(GameStream, BlocksAreLeftEvenWhenTheReadOrWriteFails) {
  TMapStream map;
  map.Values["Block.Count"] = "not a number";
  EXPECT_THROW(map.ReadInt("Block", "Count"), EConvertError);
  EXPECT_EQ(map.CurrentBlock(), "");
  EXPECT_THROW(map.WriteValue("Block", "Rate", 1.5f), EAbstractError);  // no real writer here
  EXPECT_EQ(map.CurrentBlock(), "");
  // Replaces the bad text under "Block.Count", which works only if both failures above left the
  // path clean.
  map.WriteValue("Block", "Count", 3);
  EXPECT_EQ(map.ReadInt("Block", "Count"), 3);
}

// One Process routine serves saving and loading, with the flag giving the direction, so the two
// cannot drift apart in names or types.
TEST(GameStream, ProcessValueRunsOneRoutineBothWays) {
  struct TRecord {
    std::int32_t Count = 0;
    std::int64_t Id = 0;
    std::string Name;
    bool Done = false;
    void Process(TGameStream& AStream, bool ADoRead) {
      AStream.ProcessValue("Count", Count, ADoRead);
      AStream.ProcessValue("Id", Id, ADoRead);
      AStream.ProcessValue("Name", Name, ADoRead);
      AStream.ProcessValue("Done", Done, ADoRead);
    }
  };
  // The Id lies outside 32 bits, so a path that narrowed it would be caught on loading.
  TRecord saved{-5, -9000000000LL, "Кордон", true};
  TMapStream map;
  saved.Process(map, false);
  EXPECT_EQ(map.Values["Count"], "-5");
  TRecord loaded;
  loaded.Process(map, true);
  EXPECT_EQ(loaded.Count, -5);
  EXPECT_EQ(loaded.Id, -9000000000LL);
  EXPECT_EQ(loaded.Name, "Кордон");
  EXPECT_TRUE(loaded.Done);
}

// An empty list is stored as an empty text and must come back with no items, not with one empty
// item. The space inside "b c" survives, since only commas split.
TEST(GameStream, StringArraysAreCommaJoinedTexts) {
  TMapStream map;
  map.WriteValue("Empty", std::vector<std::string>{});
  map.WriteValue("Three", std::vector<std::string>{"a", "b c", "d"});
  EXPECT_EQ(map.Values["Empty"], "");
  EXPECT_EQ(map.Values["Three"], "a,b c,d");
  EXPECT_TRUE(map.ReadStrArray("Empty").empty());
  EXPECT_EQ(map.ReadStrArray("Three"), (std::vector<std::string>{"a", "b c", "d"}));
}

// The blank before 2 in "1, 2,3" is tolerated, but one bad item makes the whole read raise; there
// is no partial result.
TEST(GameStream, IntArraysConvertEveryItem) {
  TMapStream map;
  map.Values["Good"] = "1, 2,3";
  map.Values["Bad"] = "1,x";
  map.Values["Empty"] = "";
  EXPECT_EQ(map.ReadIntArray("Good"), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_THROW(map.ReadIntArray("Bad"), EConvertError);
  EXPECT_TRUE(map.ReadIntArray("Empty").empty());
}

// Blank or absent means null. Anything else is compared untrimmed: "true" in any case shown and
// "1" are true, while " 1" with its leading blank is false, as is "yes".
TEST(GameStream, NullableBooleans) {
  struct TCase {
    const char* Text;
    TNullableBool Expected;
  };
  const TCase cases[] = {{"TRUE", TNullableBool::nbTrue},  {"true", TNullableBool::nbTrue},
                         {"1", TNullableBool::nbTrue},     {" 1", TNullableBool::nbFalse},
                         {"0", TNullableBool::nbFalse},    {"yes", TNullableBool::nbFalse},
                         {"   ", TNullableBool::nbNull},   {"", TNullableBool::nbNull}};
  for (const TCase& c : cases) {
    TMapStream map;
    map.Values["Value"] = c.Text;
    EXPECT_EQ(map.ReadNullableBool("Value"), c.Expected) << '"' << c.Text << '"';
  }
  TMapStream absent;
  EXPECT_EQ(absent.ReadNullableBool("Value"), TNullableBool::nbNull);
}

// Blocks leave no trace in the dump: "Done" is printed without "Inner", and BeginBlock and
// EndBlock add no line.
TEST(DebugResourceWriter, WritesOneLinePerValueAndRefusesToRead) {
  TDebugResourceWriter dump;
  dump.WriteValue("Count", 3);
  dump.BeginBlock("Inner");
  dump.WriteValue("Done", true);
  dump.EndBlock();
  dump.WriteValue("Delta", std::int64_t{-42});
  std::string name = "Кордон";
  dump.ProcessValue("Name", name, false);
  EXPECT_EQ(dump.GetString(), "Count = 3\rDone = True\rDelta = -42\rName = Кордон\r");

  // Reads with a default are refused too, so the default cannot hide that the stream has nothing
  // to read from.
  const std::vector<std::function<void()>> reads = {
      [&] { dump.ReadInt("Count", 0); },        [&] { dump.ReadInt64("Count", 0); },
      [&] { dump.ReadStrWithDefault("A", ""); }, [&] { dump.ReadBool("Done", false); },
      [&] { dump.ReadReal("A", 0.0f); },          [&] { dump.ReadStrArray("A"); },
      [&] { dump.ReadInt("Count"); },             [&] { dump.ReadNullableBool("A"); },
  };
  for (const auto& read : reads) EXPECT_RAISES_MSG(read(), ENotSupportedException, "Read");
  EXPECT_THROW(dump.WriteValue("Rate", 1.0f), EAbstractError);
}

// Empty pieces are dropped before trimming, not after. So "a,,b" gives two items, while the blank
// piece in "a, ,b" survives the drop and is then trimmed to an empty item.
TEST(GameStreamHelpers, ConvertToStrArray) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {{"a,,b", {"a", "b"}},       {"a, ,b", {"a", "", "b"}}, {"", {}},
                         {" x , y ", {"x", "y"}},    {",,,", {}},               {"single", {"single"}}};
  for (const TCase& c : cases) EXPECT_EQ(ConvertToStrArray(c.Text), c.Expected) << '"' << c.Text << '"';
}

// The separator appears only between two non-empty texts, so messages can be gathered from an
// empty start without a leading line break.
TEST(GameStreamHelpers, AddMessage) {
  EXPECT_EQ(AddMessage("", "b", "\n"), "b");
  EXPECT_EQ(AddMessage("a", "", "\n"), "a");
  EXPECT_EQ(AddMessage("", "", "\n"), "");
  EXPECT_EQ(AddMessage("a", "b", "\n"), "a\nb");
}

TEST(PairValueComparer, SortsPairsByValueLargestFirst) {
  std::vector<std::pair<std::string, std::int32_t>> shares = {{"anarchy", 10}, {"order", 55}, {"science", 35}};
  const TPairValueComparer<std::string, std::int32_t> comparer;
  // A negative result puts A first, and Compare gives that when A has the larger value: order with
  // 55 comes before science with 35.
  std::sort(shares.begin(), shares.end(), [&](const auto& A, const auto& B) { return comparer.Compare(A, B) < 0; });
  EXPECT_EQ(shares[0].first, "order");
  EXPECT_EQ(shares[1].first, "science");
  EXPECT_EQ(shares[2].first, "anarchy");
  // Only the values count: different keys with equal values compare as equal.
  EXPECT_EQ(comparer({"a", 1}, {"b", 1}), 0);
}

}  // namespace
