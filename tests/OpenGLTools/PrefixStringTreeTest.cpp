// The prefix tree that splits pattern-code strings into codes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "OpenGLTools/PrefixStringTree.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"

using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

namespace {

// Splits AText completely; the values of the tokens, in order.
template <typename TValue>
std::vector<TValue> Split(TPrefixStringTree<TValue>& ATree, const std::string& AText) {
  // NextToken raises when no key fits, and that is the only way out of the loop for text that
  // cannot be split; IsEnd would not become true. The tree itself holds the reading position, so
  // it is taken by non-const reference.
  std::vector<TValue> tokens;
  ATree.Reset(AText);
  while (!ATree.IsEnd()) tokens.push_back(ATree.NextToken());
  return tokens;
}

// The longest key that fits wins. In "TexTextVexTex" the first Tex is followed by a capital T, so
// it ends there, while the second goes on with a small t and becomes Text. For this the longer key
// must be added first; a key that continues an existing one is refused.
TEST(PrefixStringTreeTest, AShorterKeyMayFollowTheLongerButNotPrecedeIt) {
  TPrefixStringTree<std::string> tree;
  tree.AddOrSetValue("Text", "Text");
  tree.AddOrSetValue("Tex", "Tex");
  tree.AddOrSetValue("Vex", "Vex");
  EXPECT_THAT(Split(tree, "TexTextVexTex"), ElementsAre("Tex", "Text", "Vex", "Tex"));

  TPrefixStringTree<std::string> reversed;
  reversed.AddOrSetValue("Tex", "Tex");
  EXPECT_RAISES_MSG(reversed.AddOrSetValue("Text", "Text"), EInvalidArgument,
                    "Can't create suffix: 'Text', already has 'Tex'");
  // The refusal happens before the tree is changed; a half-added branch for the last letter would
  // show up here.
  EXPECT_THAT(Split(reversed, "Tex"), ElementsAre("Tex")) << "the refused key left no trace";
}

TEST(PrefixStringTreeTest, SplittingStopsWhereNoKeyStarts) {
  TPrefixStringTree<std::string> tree;
  for (const char* key : {"Ftex2", "Fpal", "Vex"}) tree.AddOrSetValue(key, key);
  EXPECT_THAT(Split(tree, "Ftex2Vex"), ElementsAre("Ftex2", "Vex"));

  // After Vex the text follows the branch of Ftex2 up to "Ftex" and then meets X. That is no key,
  // so TryNextToken returns false, leaves its argument alone and does not reach the end.
  tree.Reset("VexFtexX");
  EXPECT_EQ(tree.NextToken(), "Vex");
  std::string token = "untouched";
  EXPECT_FALSE(tree.TryNextToken(token)) << "Ftex is only the start of a key";
  EXPECT_EQ(token, "untouched");
  EXPECT_FALSE(tree.IsEnd());
  EXPECT_RAISES_MSG(tree.NextToken(), EInvalidOpException, "No tokens");

  tree.Reset("xVex");
  EXPECT_RAISES_MSG(tree.NextToken(), EInvalidOpException, "No tokens");
  tree.Reset("");
  EXPECT_TRUE(tree.IsEnd());
}

// Adding Screen again is no new key behind Scr, so the rule against longer keys does not apply:
// the value changes from 1 to 3 and the count stays at 2.
TEST(PrefixStringTreeTest, AddingAnExistingKeyReplacesItsValue) {
  TPrefixStringTree<int> tree;
  tree.AddOrSetValue("Screen", 1);
  tree.AddOrSetValue("Scr", 2);
  tree.AddOrSetValue("Screen", 3);
  EXPECT_THAT(Split(tree, "ScreenScr"), ElementsAre(3, 2));
  EXPECT_EQ(tree.Count(), 2);
}

// Tex and texSize differ in their first letter, so neither is the start of the other and the order
// of adding does not matter for them.
TEST(PrefixStringTreeTest, KeysAreCaseSensitiveAndEmptyKeysAreRefused) {
  TPrefixStringTree<int> tree;
  tree.AddOrSetValue("Tex", 1);
  tree.AddOrSetValue("texSize", 3);
  EXPECT_THAT(Split(tree, "texSizeTex"), ElementsAre(3, 1));
  tree.Reset("TEX");
  EXPECT_RAISES_MSG(tree.NextToken(), EInvalidOpException, "No tokens");
  // An empty key would match everywhere without moving on.
  EXPECT_RAISES_MSG(tree.AddOrSetValue("", 4), EInvalidArgument, "Can't add an empty key");
}

TEST(PrefixStringTreeTest, ClearForgetsEveryKey) {
  TPrefixStringTree<int> tree;
  tree.AddOrSetValue("a", 1);
  tree.Clear();
  EXPECT_EQ(tree.Count(), 0);
  tree.Reset("a");
  int token = 0;
  EXPECT_FALSE(tree.TryNextToken(token));
  // "ab" continues the old key "a" and would be refused if Clear had left any of it behind.
  tree.AddOrSetValue("ab", 5);
  EXPECT_THAT(Split(tree, "ab"), ElementsAre(5));
}

// Random keys over a small alphabet, added in random order: every accepted key splits back
// into itself alone, and every refused key continues an accepted one.
TEST(PrefixStringTreeTest, EveryAcceptedKeySplitsBackIntoItselfProperty) {
  // A fixed seed repeats the same keys on each run with the same standard library, so a failing
  // round can be found again by its number.
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    TPrefixStringTree<std::string> tree;
    std::vector<std::string> accepted, refused;
    // Up to 24 keys of 1 to 6 characters from only three letters make repeated keys and keys that
    // start others frequent, which are the cases of interest.
    const int count = std::uniform_int_distribution<int>(1, 24)(random);
    for (int k = 0; k < count; ++k) {
      std::string key;
      const int length = std::uniform_int_distribution<int>(1, 6)(random);
      for (int c = 0; c < length; ++c) key += "abT"[std::uniform_int_distribution<int>(0, 2)(random)];
      try {
        tree.AddOrSetValue(key, key);
        // A repeated key is accepted as a replacement, so it is listed once; otherwise the
        // comparison with Keys() at the end of the round would fail.
        if (std::find(accepted.begin(), accepted.end(), key) == accepted.end())
          accepted.push_back(key);
      } catch (const EInvalidArgument&) {
        refused.push_back(key);
      }
    }
    // This holds even when a shorter accepted key starts this one, because the longest match is
    // taken.
    for (const std::string& key : accepted)
      EXPECT_THAT(Split(tree, key), ElementsAre(key)) << "round " << round;
    for (const std::string& key : refused)
      EXPECT_TRUE(std::any_of(accepted.begin(), accepted.end(), [&](const std::string& AKey) {
        // The size test asks for a strictly shorter key: an equal one would have been replaced,
        // not refused.
        return AKey.size() < key.size() && key.compare(0, AKey.size(), AKey) == 0;
      })) << key;
    EXPECT_THAT(tree.Keys(), UnorderedElementsAreArray(accepted));
  }
}

// The generator's own table: each code splits back into itself, and any sequence of codes
// written one after another splits back into that sequence.
TEST(PrefixStringTreeTest, EveryRegisteredPatternCodeSplitsBackIntoItselfProperty) {
  TProgramGenerator generator;
  // The backend's codes have to be registered before the tree is taken, or the count of 96 below
  // would not be reached.
  RegisterBackendPatterns(generator);
  TPrefixStringTree<TShaderPattern> tree = generator.KnownPattern();
  const std::vector<std::string> codes = tree.Keys();
  // The basic codes, the backend's 64 others and the 16 kinds of four-layer blends.
  ASSERT_EQ(codes.size(), 16u + 64u + 16u);
  // The snippet of each code, found without the tree.
  std::map<std::string, std::string> snippets;
  for (const std::string& code : codes) {
    const std::vector<TShaderPattern> tokens = Split(tree, code);
    // The next line reads tokens[0], so a wrong count has to stop the test here instead of only
    // being noted.
    ASSERT_EQ(tokens.size(), 1u) << code;
    snippets[code] = tokens[0].Pattern;
  }
  std::set<std::string> distinct;
  // A code returned twice by Keys() would fall together in the map and make this count smaller
  // than the list.
  for (const auto& [code, snippet] : snippets) distinct.insert(code);
  EXPECT_EQ(distinct.size(), codes.size());

  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Codes are joined without a separator, so a code must not merge with the start of its
    // neighbour. With keys Tex and Text, for example, Tex followed by a code starting with a small
    // t would be read as Text. A newly registered code that causes this can make the test fail
    // here.
    std::vector<std::string> sequence;
    std::string text;
    const int length = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < length; ++i) {
      sequence.push_back(codes[std::uniform_int_distribution<std::size_t>(0, codes.size() - 1)(random)]);
      text += sequence.back();
    }
    const std::vector<TShaderPattern> tokens = Split(tree, text);
    // Both lists are read by the same index below, so their lengths must agree first.
    ASSERT_EQ(tokens.size(), sequence.size()) << text;
    for (std::size_t i = 0; i < tokens.size(); ++i)
      EXPECT_EQ(tokens[i].Pattern, snippets[sequence[i]]) << text << " at " << i;
  }
}

}  // namespace
