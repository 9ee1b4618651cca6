// The entry-point loader over the fake driver: which groups count as present, and the text
// of the flags.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLLoader.h"
#include "tests/OpenGLTools/FakeGL.h"

namespace {

// The flags in Extensions are shared by the whole program and outlive a test, so the fixture
// empties them before and after each one. GoogleTest builds a new fixture per test, so each test
// also starts with its own Fake, sets the version and strings it needs, and only then loads.
class LoaderTest : public testing::Test {
protected:
  void SetUp() override { Extensions.Reset(); }
  void TearDown() override { Extensions.Reset(); }

  // Walks the table by index, so the result is in the order of the enum; the expected lists below
  // must be written in that order to compare equal.
  std::vector<TExtensions> GroupsWith(TExtensionInitializationEnum AFlag) {
    std::vector<TExtensions> groups;
    for (std::size_t i = 0; i < ExtensionsCount; ++i)
      if (Extensions[static_cast<TExtensions>(i)].Contains(AFlag))
        groups.push_back(static_cast<TExtensions>(i));
    return groups;
  }

  TFakeGL Fake;
};

using enum TExtensions;

TEST_F(LoaderTest, OpenGL21WithOnlyNonPowerOfTwoTexturesReadsAsTheFlagsSay) {
  Fake.Version = "2.1 Fake";
  // The wanted name stands between two others, so it has to be found inside the list. The
  // rectangle extension is not named, which is why its brackets stay empty below.
  Fake.ExtensionString = "GL_EXT_bgra GL_ARB_texture_non_power_of_two GL_EXT_blend_color";
  const TExtensionInitialization wgl = InitializeAll();
  EXPECT_TRUE(wgl.Empty()) << "no WGL here: a non-null address alone proves nothing";
  // Each group has a line even when it has no flags, and each line starts with its line break, so
  // the text begins with one.
  EXPECT_EQ(GetInitializationStatistic(),
            "\r\nGL_VERSION_1_2 [Functions ]"
            "\r\nGL_VERSION_1_3 [Functions ]"
            "\r\nGL_VERSION_1_4 [Functions ]"
            "\r\nGL_VERSION_1_5 [Functions ]"
            "\r\nGL_VERSION_2_0 [Functions ]"
            "\r\nGL_VERSION_2_1 [Functions ]"
            "\r\nGL_ARB_texture_non_power_of_two [ExtensionString]"
            "\r\nGL_ARB_texture_rectangle []"
            "\r\nWGL_ARB_create_context []");
}

// The version is compared as numbers, part by part: 10.0 gives all six groups, though as text
// "10.0" sorts before "2.1". Text after the number is ignored, while a string that does not start
// with major.minor, such as the ES one or a bare "2", gives no group.
TEST_F(LoaderTest, AVersionGroupNeedsTheDriversVersionEvenWhenEveryAddressIsHandedOut) {
  // The fake lookup, like GLX, answers every name: only GL_VERSION can tell.
  struct TCase {
    const char* Version;
    std::vector<TExtensions> Present;
  };
  const std::vector<TExtensions> all = {extGL_VERSION_1_2, extGL_VERSION_1_3, extGL_VERSION_1_4,
                                        extGL_VERSION_1_5, extGL_VERSION_2_0, extGL_VERSION_2_1};
  const TCase cases[] = {
      {"1.4 Mesa 22.3.6", {extGL_VERSION_1_2, extGL_VERSION_1_3, extGL_VERSION_1_4}},
      {"2.0", {extGL_VERSION_1_2, extGL_VERSION_1_3, extGL_VERSION_1_4, extGL_VERSION_1_5,
               extGL_VERSION_2_0}},
      {"4.5 (Compatibility Profile) Mesa 22.3.6", all},
      {"10.0", all},
      {"OpenGL ES 3.2 Mesa 22.3.6", {}},
      {"", {}},
      {"2", {}},
  };
  for (const TCase& c : cases) {
    // Flags survive a new load, so without this reset the groups of the 4.5 case would still be
    // present in the ES case, which expects none.
    Extensions.Reset();
    Fake.Version = c.Version;
    InitializeAll();
    EXPECT_EQ(GroupsWith(TExtensionInitializationEnum::Functions), c.Present) << c.Version;
  }
}

TEST_F(LoaderTest, AMissingEntryPointEmptiesItsPointerAndTakesFunctionsFromItsGroupOnly) {
  // One missing name out of the six of 2.1 is enough to take Functions from that group; its other
  // pointers are still stored, and 2.0 is not touched.
  Fake.MissingEntryPoints = {"glUniformMatrix2x3fv"};
  InitializeAll();
  EXPECT_EQ(GL.glUniformMatrix2x3fv, nullptr);
  EXPECT_NE(GL.glUniformMatrix3x2fv, nullptr);
  EXPECT_TRUE(Extensions[extGL_VERSION_2_1].Empty());
  EXPECT_TRUE(Extensions[extGL_VERSION_2_0].Contains(TExtensionInitializationEnum::Functions));
}

// Version 1.1 lies below every version group, so only the extension string can speak for one here.
// 1.2 is named and gets Functions; 1.3, which is not named, stays without it although its
// addresses are handed out too.
TEST_F(LoaderTest, AGroupNamedInTheExtensionStringCountsWithoutTheVersion) {
  Fake.Version = "1.1";
  Fake.ExtensionString = "GL_VERSION_1_2 WGL_ARB_create_context";
  const TExtensionInitialization wgl = InitializeAll();
  EXPECT_TRUE(wgl.Contains(TExtensionInitializationEnum::Functions));
  EXPECT_TRUE(wgl.Contains(TExtensionInitializationEnum::ExtensionString));
  EXPECT_EQ(GroupsWith(TExtensionInitializationEnum::Functions),
            (std::vector<TExtensions>{extGL_VERSION_1_2, extWGL_ARB_create_context}));
}

TEST_F(LoaderTest, EachGroupAsksForTheEntryPointsItsVersionAdds) {
  struct TCase {
    TExtensionInitialization (*Load)(TOptionalExtensionString);
    std::size_t Count;
    const char* Example;
  };
  const TCase cases[] = {
      {InitializeGL_VERSION_1_2, 4, "glDrawRangeElements"},
      {InitializeGL_VERSION_1_3, 46, "glMultTransposeMatrixd"},
      {InitializeGL_VERSION_1_4, 47, "glBlendEquation"},
      {InitializeGL_VERSION_1_5, 19, "glGetBufferPointerv"},
      {InitializeGL_VERSION_2_0, 93, "glVertexAttribPointer"},
      {InitializeGL_VERSION_2_1, 6, "glUniformMatrix4x3fv"},
      {InitializeGL_ARB_texture_non_power_of_two, 0, nullptr},
      {InitializeGL_ARB_texture_rectangle, 0, nullptr},
      {InitializeWGL_ARB_create_context, 1, "wglCreateContextAttribsARB"},
  };
  for (const TCase& c : cases) {
    // The fake gathers names over all loads, so the list is emptied to count one group at a time.
    // The set gives the distinct names and the list the total; both equal to Count means no name
    // was asked for twice.
    Fake.LookedUp.clear();
    c.Load(std::string_view());
    const std::set<std::string> names(Fake.LookedUp.begin(), Fake.LookedUp.end());
    EXPECT_EQ(names.size(), c.Count) << (c.Example ? c.Example : "texture extension");
    EXPECT_EQ(Fake.LookedUp.size(), c.Count) << "each name once";
    if (c.Example) {
      EXPECT_TRUE(names.count(c.Example)) << c.Example;
    }
  }
}

// A given string replaces the driver's: the first call finds nothing although the driver names the
// extension. It also runs while the group has no flag yet.
TEST_F(LoaderTest, AGroupReadsTheExtensionStringOnlyWhenNoneIsGiven) {
  Fake.ExtensionString = "GL_ARB_texture_rectangle";
  EXPECT_TRUE(InitializeGL_ARB_texture_rectangle(std::string_view("GL_EXT_other")).Empty());
  EXPECT_TRUE(InitializeGL_ARB_texture_rectangle()
                  .Contains(TExtensionInitializationEnum::ExtensionString));
}

TEST_F(LoaderTest, LoadingAgainStoresPointersAnewButKeepsTheFlags) {
  Fake.ExtensionString = "GL_ARB_texture_rectangle";
  InitializeAll();
  const std::string first = GetInitializationStatistic();

  // On a fresh table these settings would leave every version group without Functions. The
  // unchanged statistic shows that a load only adds flags, while glCreateShader is overwritten
  // with null; after a second load a flag therefore does not prove that the pointer is set.
  Fake.Version = "1.1";
  Fake.ExtensionString = "";
  Fake.MissingEntryPoints = {"glCreateShader"};
  InitializeAll();
  EXPECT_EQ(GetInitializationStatistic(), first);
  EXPECT_EQ(GL.glCreateShader, nullptr);
}

}  // namespace
