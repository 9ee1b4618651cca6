/*
 * Checks file masks at two levels: which names a mask accepts, and into which elements its text is
 * compiled. Compare needs no separate Initialize call, while the test that inspects the elements
 * makes one first.
 */
#include "FileManagerUtils/FileMask.h"

#include <gtest/gtest.h>

#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

// A name has to match as a whole. For "*ab" and "aab" the star first takes nothing, the b then
// fails on the second a, and the match succeeds after the star takes one character. A star may be
// empty, as in "*?" with "x", yet "*" alone refuses an empty name.
TEST(FileMask, MatchesWholeNamesWithAlternativesAndBacktracking) {
  struct TCase {
    const char* Mask;
    const char* Value;
    bool Matches;
  } cases[] = {
      {"*.ini", "rules.ini", true},
      {"*.ini", "a.b.ini", true},
      {"*.ini", "a.ini.ini", true},
      {"*.ini", "rules.ini.bak", false},
      {"*.INI", "Rules.Ini", true},
      {"*", "x", true},
      {"*", "", false},
      {"", "", true},
      {"", "x", false},
      {"?", "x", true},
      {"?", "xy", false},
      {"?", "", false},
      {"??", "x", false},
      {"*?", "x", true},
      {"*??", "x", false},
      {"a.ini;b.ini", "a.ini", true},
      {"a.ini;b.ini", "b.ini", true},
      {"a.ini;b.ini", "c.ini", false},
      {"*.png;*.jpg", "x.jpg", true},
      {"*.png;*.jpg", "x.png", true},
      {"*.png;*.jpg", "x.gif", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXcYb", false},
      {"*ab", "aab", true},
      {"f??e.*", "file.txt", true},
      {"файл*.ini", "ФАЙЛ_1.INI", true},
      {";;a", "a", true},
  };
  for (const auto& c : cases) {
    TFileMask mask(c.Mask);
    EXPECT_EQ(mask.Compare(c.Value), c.Matches) << c.Mask << " / " << c.Value;
  }
}

TEST(FileMask, CompilesRunsOfSymbolsIntoSingleElements) {
  // Two stars become one element and two separators one reset, so eight characters give six
  // elements.
  TFileMask mask("**a?b;;*");
  mask.Initialize();
  const auto& elements = mask.Processed();
  const TMaskElementType expected[] = {metAst, metVal, metSym, metVal, metReset, metAst};
  ASSERT_EQ(elements.size(), std::size(expected));
  for (std::size_t i = 0; i < elements.size(); ++i) EXPECT_EQ(elements[i].Element, expected[i]) << i;
  EXPECT_EQ(elements[1].Value, "a");
  EXPECT_EQ(elements[3].Value, "b");
}

TEST(FileMask, CustomSymbolsWithAnEscapeTakeTheNextCharacterLiterally) {
  TFileMask mask;
  // The backslash turns the star into plain text, which leaves the value "a*b" and one wildcard
  // for %, taking the z.
  mask.CustomMask("a\\*b%", "%*|\\");
  ASSERT_EQ(mask.Processed().size(), 2u);
  EXPECT_EQ(mask.Processed()[0].Value, "a*b");
  EXPECT_TRUE(mask.Compare("a*bz"));
  EXPECT_FALSE(mask.Compare("axbz"));

  // Four symbols were accepted above; one and five are refused.
  EXPECT_RAISES_MSG(mask.CustomMask("x", "?"), ENotSupportedException, "Wrong escape symbols count");
  EXPECT_RAISES_MSG(mask.CustomMask("x", "?*;\\!"), ENotSupportedException, "Wrong escape symbols count");
}

}  // namespace
