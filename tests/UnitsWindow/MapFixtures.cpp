/*
 * Builds the inputs and the expected colours of the map drawing tests. Area bitmaps are put
 * together as a small file in memory and read by TMapInfo::LoadFromStream, so a test gets its map
 * through the loader. Highlighted and Over work out on the CPU what the blended frame should hold,
 * and Near compares two colours with a tolerance for rounding. The fixture saves the global GL
 * table and tile size before a test and puts them back last, because its own cleanup still draws
 * on them.
 */
#include "tests/UnitsWindow/MapFixtures.h"

#include <cmath>
#include <cstdlib>

#include "OpenGLTools/OpenGLUtils.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureData.h"
#include "core/Streams.h"

namespace {

// Low byte first: 0x0102 written in two bytes gives 02 01. Bytes of AValue above ABytes are
// dropped.
void PutLe(std::string& AOut, std::uint32_t AValue, int ABytes) {
  for (int i = 0; i < ABytes; ++i) AOut += static_cast<char>(AValue >> (8 * i));
}

}  // namespace

std::unique_ptr<TMapInfo> AreaMap(std::int32_t AWidth, std::int32_t AHeight, int ABytes,
                                  const std::vector<std::uint32_t>& AValues) {
  // The explicit length keeps the zero byte, which the constructor without a length would take as
  // the end of the text.
  std::string file("GBM\0", 4);
  PutLe(file, static_cast<std::uint32_t>(AWidth), 4);
  PutLe(file, static_cast<std::uint32_t>(AHeight), 4);
  file += static_cast<char>(ABytes);
  file += static_cast<char>(1);
  for (const std::uint32_t value : AValues) PutLe(file, value, ABytes);
  TMemoryStream stream(file);
  auto map = std::make_unique<TMapInfo>();
  map->LoadFromStream(stream);
  return map;
}

std::unique_ptr<TMapInfo> DrawnAreas(const std::vector<std::string>& ARows) {
  std::vector<std::uint32_t> values;
  for (const std::string& row : ARows)
    for (const char ch : row) values.push_back(ch == '.' ? 0 : static_cast<std::uint32_t>(ch - '0'));
  // The first row sets the width for the whole map, so ARows must not be empty and its rows must
  // be equally long.
  return AreaMap(static_cast<std::int32_t>(ARows.front().size()), static_cast<std::int32_t>(ARows.size()), 1, values);
}

TPicture ColourPicture(std::int32_t AWidth, std::int32_t AHeight, const std::function<std::uint32_t(int, int)>& AColour) {
  TPicture picture(AWidth, AHeight, TPixelForm::pfRGB);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const std::uint32_t colour = AColour(x, y);
      std::uint8_t* pixel = picture.Row(y) + 3 * x;
      // Red is the high byte here, whereas Over takes a TColor with red in the low byte: 0x102030
      // is stored as 10 20 30.
      pixel[0] = static_cast<std::uint8_t>(colour >> 16);
      pixel[1] = static_cast<std::uint8_t>(colour >> 8);
      pixel[2] = static_cast<std::uint8_t>(colour);
    }
  return picture;
}

TRgba PixelOf(const TPicture& APicture, int AX, int AY) {
  const std::uint8_t* p = APicture.Row(AY) + 3 * AX;
  return {p[0], p[1], p[2], 255};
}

TRgba Over(const TRgba& AUnder, TColor AColour, float AFactor) {
  const auto colour = static_cast<std::uint32_t>(AColour);
  // For 0x800000FF at factor 1 this is 128/255, so an under colour with 100 in each channel
  // becomes red 178, green 50 and blue 50. Alpha stays that of AUnder.
  const float a = static_cast<float>(colour >> 24) / 255.0f * AFactor;
  TRgba result = AUnder;
  for (int c = 0; c < 3; ++c)
    result[c] = static_cast<std::uint8_t>(
        std::lround(AUnder[c] * (1 - a) + static_cast<float>((colour >> (8 * c)) & 0xFF) * a));
  return result;
}

TRgba Highlighted(const TRgba& AUnder, const TMapInfo& AAreas, const TBacklightOpenGLBase& AHighlight, int AX, int AY) {
  const std::int32_t area = AAreas.GetAreaAt({AX, AY});
  // The area number is the index, so the highlight's palette must reach as far as the map's
  // highest area.
  const TColor colour = AHighlight.Backlight()[static_cast<std::size_t>(area)];
  if ((static_cast<std::uint32_t>(colour) >> 24) == 0) return AUnder;
  bool border = false;
  for (const TPoint d : {TPoint{0, -1}, TPoint{0, 1}, TPoint{1, 0}, TPoint{-1, 0}}) {
    const TPoint n{AX + d.X, AY + d.Y};
    if (n.X >= 0 && n.Y >= 0 && n.X < AAreas.Width() && n.Y < AAreas.Height() && AAreas.GetAreaAt(n) != area)
      border = true;
  }
  return Over(AUnder, colour, border ? AHighlight.BorderAlpha() : AHighlight.FillAlpha());
}

// ---- MapDrawFixture ----

void MapDrawFixture::SetUp() {
  FSaved = GL;
  FSavedTileSize = Max3dTextureSize;
  TMapGL::Get().Use();
  GL.glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &Max3dTextureSize);
  RegisterBackendPatterns(ProgramGenerator());
  GL.glEnable(GL_BLEND);
  // The same weighting as in Over: the source by its alpha, the frame by the rest.
  GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Clear();
}

void MapDrawFixture::TearDown() {
  ProgramGenerator().FreeContext();
  FinalizeProgramGenerator();
  EXPECT_FALSE(LogOutputAllErrors("MapDrawFixture", "TearDown")) << "a GL error is pending";
  GL.glDisable(GL_BLEND);
  SetViewPortSize(1920, 1080);
  Max3dTextureSize = FSavedTileSize;
  // Comes last because the calls above, glDisable among them, go through the table being replaced.
  GL = FSaved;
}

void MapDrawFixture::Clear() {
  GL.glClearColor(0, 0, 0, 1);
  GL.glClear(GL_COLOR_BUFFER_BIT);
}

::testing::AssertionResult Near(const TRgba& AActual, const TRgba& AExpected, int ATolerance) {
  // Alpha counts too. The unary plus in the message prints a channel as a number instead of a
  // character.
  for (std::size_t i = 0; i < 4; ++i)
    if (std::abs(AActual[i] - AExpected[i]) > ATolerance)
      return ::testing::AssertionFailure() << "(" << +AActual[0] << "," << +AActual[1] << "," << +AActual[2] << ","
                                           << +AActual[3] << ") is not (" << +AExpected[0] << "," << +AExpected[1]
                                           << "," << +AExpected[2] << "," << +AExpected[3] << ")";
  return ::testing::AssertionSuccess();
}
