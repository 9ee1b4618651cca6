// The rating's bar: the background whole, the foreground over its share of the width from the
// left with the same share of its own pixels, and bars with a picture missing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "OpenGLTools/OpenGLUtils.h"
#include "OpenGLTools/RatingImage.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "platform/FakePlatform.h"
#include "tests/OpenGLTools/FakeGL.h"
#include "tests/OpenGLTools/FakeTextures.h"
#include "tests/support/TestSupport.h"

using testing::ElementsAreArray;

namespace {

// The members are built before the constructor body and destroyed after the destructor body, so
// patterns are registered and the shared generator is emptied while the fake GL and the fake
// platform still exist.
class RatingImageTest : public testing::Test {
protected:
  RatingImageTest() {
    RegisterBackendPatterns(ProgramGenerator());
    SetViewPortSize(640, 480);
  }
  ~RatingImageTest() override {
    // The compiled programs go first, then the generator itself. The view port size is global too,
    // so later tests get 1920 x 1080 back.
    ProgramGenerator().FreeContext();
    FinalizeProgramGenerator();
    SetViewPortSize(1920, 1080);
  }

  static TRef<TBilboardObject> Picture(std::int32_t AWidth, std::int32_t AHeight) {
    return MakeRef<TBilboardObject>(new TFakePicture(AWidth, AHeight), TTexturingOptions{});
  }
  // The vertices of one quad from (L, T) to (R, B) with texture x from 0 to U.
  static std::vector<std::string> Quad(float L, float T, float R, float B, float U) {
    // The default stream format drops trailing zeros, so 110.0f gives 110 and 0.4f gives 0.4. The
    // strings have to equal the recorded calls to the character.
    const auto f = [](float A) {
      std::ostringstream out;
      out << A;
      return out.str();
    };
    // Attribute 1 comes before attribute 0 at each corner, because in OpenGL setting attribute 0
    // emits the vertex with the values current at that moment. The corners run top left, bottom
    // left, top right, bottom right.
    return {"glVertexAttrib2f(1,0,0)",       "glVertexAttrib2f(0," + f(L) + "," + f(T) + ")",
            "glVertexAttrib2f(1,0,1)",       "glVertexAttrib2f(0," + f(L) + "," + f(B) + ")",
            "glVertexAttrib2f(1," + f(U) + ",0)", "glVertexAttrib2f(0," + f(R) + "," + f(T) + ")",
            "glVertexAttrib2f(1," + f(U) + ",1)", "glVertexAttrib2f(0," + f(R) + "," + f(B) + ")"};
  }

  TFakeGL Fake;
  TFakePlatform Platform;
  // Declared after Platform because it refers to it, and so destroyed before it.
  TPlatformScope Scope{Platform};
};

TEST_F(RatingImageTest, TheForegroundCoversItsShareOfTheBarFromTheLeft) {
  struct TCase {
    std::int32_t Position;
    std::int32_t Kept;    // the position the bar keeps
    float ForegroundEnd;  // right edge of the foreground's quad; 0 for none drawn
    float TextureEnd;     // its texture's right edge, a share of the picture
  };
  // With the bar drawn from x = 10 and 100 wide, position 40 ends the foreground at 10 + 100 * 40
  // / 100 = 50 and its texture at 0.4. 150 is cut to 100 and -5 to 0, and at 0 no second quad is
  // expected.
  const TCase cases[] = {{40, 40, 50, 0.4f}, {100, 100, 110, 1}, {150, 100, 110, 1}, {0, 0, 0, 0}, {-5, 0, 0, 0},
                         {1, 1, 11, 0.01f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Position);
    // The pictures are 200 x 20 but drawn at 100 x 10 below, so a share taken from the picture's
    // width instead of the drawn width would show.
    TRef<TRatingImage> bar = MakeRef<TRatingImage>(Picture(200, 20), Picture(200, 20), c.Position);
    EXPECT_EQ(bar->Position(), c.Kept);
    EXPECT_EQ(bar->GetWidth(), 200);
    EXPECT_EQ(bar->GetHeight(), 20);
    bar->InitContext();
    // Drops the calls made by InitContext, so that the next TakeCalls returns those of the drawing
    // alone.
    Fake.TakeCalls();
    bar->DrawWithSize(TPoint(10, 5), TSize(100, 10));
    // The background's quad has to come first, or it would cover the foreground.
    std::vector<std::string> expected = Quad(10, 5, 110, 15, 1);
    if (c.ForegroundEnd > 0) {
      const std::vector<std::string> share = Quad(10, 5, c.ForegroundEnd, 15, c.TextureEnd);
      expected.insert(expected.end(), share.begin(), share.end());
    }
    EXPECT_THAT(Matching(Fake.TakeCalls(), "glVertexAttrib2f"), ElementsAreArray(expected));
    bar->FreeContext(nullptr);
  }
}

TEST_F(RatingImageTest, ABarWithAPictureMissingDrawsWhatItHasAndOneWithoutAnyNothing) {
  TRef<TRatingImage> noBackground = MakeRef<TRatingImage>(TRef<TBilboardObject>(), Picture(50, 10), 50);
  EXPECT_EQ(noBackground->GetWidth(), 50) << "the foreground's size stands in";
  TRef<TRatingImage> noForeground = MakeRef<TRatingImage>(Picture(80, 10), TRef<TBilboardObject>(), 50);
  TRef<TRatingImage> none = MakeRef<TRatingImage>(TRef<TBilboardObject>(), TRef<TBilboardObject>(), 50);
  EXPECT_EQ(none->GetWidth(), 0);
  EXPECT_EQ(none->GetHeight(), 0);
  for (TRatingImage* bar : {noBackground.Get(), noForeground.Get(), none.Get()}) bar->InitContext();
  Fake.TakeCalls();
  noBackground->DrawWithSize(TPoint(0, 0), TSize(100, 10));
  // The share still applies without a background: position 50 of a 100 wide bar ends at x = 50 and
  // at half the texture.
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glVertexAttrib2f"), ElementsAreArray(Quad(0, 0, 50, 10, 0.5f)));
  noForeground->DrawWithSize(TPoint(0, 0), TSize(100, 10));
  EXPECT_THAT(Matching(Fake.TakeCalls(), "glVertexAttrib2f"), ElementsAreArray(Quad(0, 0, 100, 10, 1)));
  none->DrawWithSize(TPoint(0, 0), TSize(100, 10));
  EXPECT_TRUE(Matching(Fake.TakeCalls(), "glVertexAttrib2f").empty());
  for (TRatingImage* bar : {noBackground.Get(), noForeground.Get(), none.Get()}) bar->FreeContext(nullptr);
}

TEST_F(RatingImageTest, ABarIsNoFigure) {
  TRef<TRatingImage> bar = MakeRef<TRatingImage>(Picture(20, 20), Picture(20, 20), 10);
  const TPoint points[] = {{0, 0}, {0, 5}, {5, 0}, {5, 5}};
  // A plain try block lets the message be checked as well as the type. The failure line is reached
  // when nothing was thrown.
  try {
    bar->DrawFigure(TPoint(), points);
    ADD_FAILURE() << "a figure was drawn";
  } catch (const ENotImplemented& e) {
    EXPECT_EQ(e.Message(), "TRatingImage.DrawFigure");
  }
}

}  // namespace
