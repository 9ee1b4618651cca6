/*
 * Cuts a map picture into overlapping texture tiles and draws them with zone highlights and icons.
 * Load prepares tile layout, pixel blocks and area bounds in memory and makes no GL call; the next
 * UpdateImage runs the queued releases, finds no textures and uploads the blocks through
 * InitContext. Each frame draws a tile, then the highlights on it, and the icons after all tiles.
 * Objects taken out of use go into a release list instead of being freed at once, because a frame
 * may still use them. FLock guards the shared lists and is taken again by nested calls, so it must
 * be re-entrant.
 */
#include "UnitsWindow/MapRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "OpenGLTools/GLFunctions.h"
#include "SharedGame/MapInfo.h"
#include "core/BitHelpers.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "platform/Picture.h"

namespace {

constexpr const char* kClass = "TGlobalMapOpenGL";

// The smallest power of two greater than AValue (1 <= AValue < 2^30).
std::int32_t PowerOfTwoAbove(std::int32_t AValue) {
  // The result is strictly greater: 5 has its highest bit at index 2 and gives 8, and 4 gives 8 as
  // well.
  return std::int32_t{1} << (GetMaxIndexOfSetBit(static_cast<std::uint32_t>(AValue)) + 1);
}

// How one direction of the map is cut: the tile size, the number of tiles, and the last
// tile's pixels and texture size.
struct TTileAxis {
  // Neighbouring tiles share two pixels, so each tile starts TileSize - 2 pixels after the one
  // before it.
  std::int32_t TileSize = 0;
  std::int32_t Count = 0;
  // Pixels the last tile reads, including the one it shares on its inner side for filtering.
  std::int32_t Tail = 0;
  std::int32_t TailTexSize = 0;
};

// For 1000 pixels and tiles of 256 the step is 254: 998 / 254 = 3 full tiles, and the tail is 1000
// - 762 = 238 pixels. That makes four tiles, the last in a texture of 256.
TTileAxis CalculateAxis(std::int32_t ASize, std::int32_t ATileSize) {
  TTileAxis axis{ATileSize, 0, 0, 0};
  if (ASize <= 0) return axis;
  // One or two pixels: the general rule would give no tile at all.
  if (ASize < 3) return {ATileSize, 1, ASize, PowerOfTwoAbove(ASize)};
  std::int32_t& size = axis.TileSize;
  if (ASize < size) {
    // A small map takes half the power of two above it when that leaves a short tail.
    const std::int32_t half = PowerOfTwoAbove(ASize) / 2;
    // A size of 3 gives half 2, and the step half - 2 below would divide by zero.
    if (half > 2) {
      const std::int32_t n = (ASize - 2) / (half - 2);
      const std::int32_t rest = ASize - (half - 2) * n;
      // 260 pixels with tiles of 1024 have half 256 and rest 6, so they take textures of 256 and 8
      // instead of one of 512. 400 pixels have rest 146, not below 128, and stay in a single
      // texture of 512.
      if (half / 2 > rest) size = half;
    }
  }
  axis.Count = (ASize - 2) / (size - 2);
  axis.Tail = ASize - (size - 2) * axis.Count;
  // A tail of 2 is just the overlap, already held by the tile before it. 510 pixels with tiles of
  // 256 give a count of 2 and a tail of 2: no tile is added, and the second full tile is the last
  // one, reading pixels 254 to 509.
  if (axis.Tail <= 2) {
    axis.Tail = size;
    axis.TailTexSize = size;
  } else {
    ++axis.Count;
    axis.TailTexSize = PowerOfTwoAbove(axis.Tail);
  }
  return axis;
}

float Fraction(std::int32_t ATexels, std::int32_t ATexSize) {
  return static_cast<float>(ATexels) / static_cast<float>(ATexSize);
}

// Index AIndex of the uniform list, which the generated program must have.
template <class T>
std::vector<T>& UniformAt(std::vector<TUniformValue<T>>& AUniforms, std::size_t AIndex) {
  if (AIndex >= AUniforms.size()) throw ERangeError();
  return *AUniforms[AIndex].Value;
}

void SetFloats(TBilboard& ABilboard, std::size_t AIndex, std::initializer_list<float> AValues) {
  std::vector<float>& values = UniformAt(ABilboard.ShaderBlock.FloatUniforms(), AIndex);
  // Copies no more than the shorter side holds: surplus values are dropped, and uniform elements
  // without a new value keep their old one.
  std::copy_n(AValues.begin(), std::min(AValues.size(), values.size()), values.begin());
}

TBilboard MakeBilboard(const std::string& AVertex, const std::string& AFragment, std::size_t AUnits) {
  TBilboard bilboard;
  bilboard.ShaderBlock = ProgramGenerator().Generate(AVertex, AFragment).GenerateShaderBlock();
  // The texture names stay 0 here. The drawing code puts the tile's texture, and for highlights
  // the palette, into these blocks before each draw.
  for (std::size_t unit = 0; unit < AUnits; ++unit)
    bilboard.Textures.Textures().push_back(
        TTextureBlock{static_cast<std::uint32_t>(GL_TEXTURE0 + unit), TOGLTexture{GL_TEXTURE_2D, 0}});
  return bilboard;
}

}  // namespace

// ---- TTextureBatch ----

namespace {

// One direction of a tile: position and size on the map, the texture's first map pixel, its
// size and filled texels, and the drawn range.
struct TBatchAxis {
  // The members refer into one batch, so the four fill functions below write the tile itself and
  // serve both directions. A TBatchAxis must not outlive its batch.
  std::int32_t& Pos;
  std::int32_t& Size;
  std::int32_t& TexPos;
  std::int32_t& TexSize;
  std::int32_t& RealTexSize;
  float& First;
  float& Last;
};

TBatchAxis XAxis(TTextureBatch& B) {
  return {B.X, B.Width, B.TexX, B.TexWidth, B.RealTexWidth, B.TexParam.Left, B.TexParam.Right};
}
TBatchAxis YAxis(TTextureBatch& B) {
  return {B.Y, B.Height, B.TexY, B.TexHeight, B.RealTexHeight, B.TexParam.Top, B.TexParam.Bottom};
}

// An inner tile at APos.
void FillDefault(const TBatchAxis& A, std::int32_t APos, std::int32_t ATexSize) {
  // APos 255 with a texture of 256 loads map pixels 254 to 509 and draws 255 to 508. The outer
  // texel on each side belongs to a neighbour and is there so that linear filtering finds the
  // right colour at the seam.
  A.Pos = APos;
  A.TexPos = APos - 1;
  A.Size = ATexSize - 2;
  A.TexSize = A.RealTexSize = ATexSize;
  A.First = Fraction(1, ATexSize);
  A.Last = Fraction(ATexSize - 1, ATexSize);
}

// The first of several tiles.
void FillFirst(const TBatchAxis& A, std::int32_t ATexSize) {
  // No neighbour lies before this tile, so drawing starts at texel 0 and holds back just the last
  // one. A texture of 256 draws pixels 0 to 254, and the next tile starts at 255.
  A.Pos = A.TexPos = 0;
  A.Size = ATexSize - 1;
  A.TexSize = A.RealTexSize = ATexSize;
  A.First = 0;
  A.Last = Fraction(ATexSize - 1, ATexSize);
}

// The only tile, ASize pixels.
void FillOnly(const TBatchAxis& A, std::int32_t ATexSize, std::int32_t ASize) {
  // Without neighbours nothing is held back: all ASize pixels are drawn, and the range stops
  // before the unfilled texels.
  A.Pos = A.TexPos = 0;
  A.Size = A.RealTexSize = ASize;
  A.TexSize = ATexSize;
  A.First = 0;
  A.Last = Fraction(ASize, ATexSize);
}

// The last of several tiles at APos, ASize pixels.
void FillLast(const TBatchAxis& A, std::int32_t APos, std::int32_t ATexSize, std::int32_t ASize) {
  A.Pos = APos;
  A.TexPos = APos - 1;
  // ASize counts the shared first pixel too, so the drawn part is one less. The tile at 763 with
  // 238 pixels loads 762 to 999 and draws 763 to 999, which is 237 pixels.
  A.Size = A.RealTexSize = ASize;
  A.TexSize = ATexSize;
  A.First = Fraction(1, ATexSize);
  A.Last = Fraction(ASize, ATexSize);
}

}  // namespace

void TTextureBatch::FillXDefault(std::int32_t AX, std::int32_t ATexSize) { FillDefault(XAxis(*this), AX, ATexSize); }
void TTextureBatch::FillXFromLeft(std::int32_t ATexSize) { FillFirst(XAxis(*this), ATexSize); }
void TTextureBatch::FillXFromLeft(std::int32_t ATexSize, std::int32_t AWidth) { FillOnly(XAxis(*this), ATexSize, AWidth); }
void TTextureBatch::FillXOnRight(std::int32_t AX, std::int32_t ATexSize, std::int32_t AWidth) {
  FillLast(XAxis(*this), AX, ATexSize, AWidth);
}
void TTextureBatch::FillYDefault(std::int32_t AY, std::int32_t ATexSize) { FillDefault(YAxis(*this), AY, ATexSize); }
void TTextureBatch::FillYFromTop(std::int32_t ATexSize) { FillFirst(YAxis(*this), ATexSize); }
void TTextureBatch::FillYFromTop(std::int32_t ATexSize, std::int32_t AHeight) { FillOnly(YAxis(*this), ATexSize, AHeight); }
void TTextureBatch::FillYOnBottom(std::int32_t AY, std::int32_t ATexSize, std::int32_t AHeight) {
  FillLast(YAxis(*this), AY, ATexSize, AHeight);
}

// The texture height comes before the width here, while the position is given as X, then Y.
TTextureBatch TTextureBatch::Create(std::int32_t AX, std::int32_t AY, std::int32_t ATexSizeH, std::int32_t ATexSizeW) {
  TTextureBatch batch;
  batch.FillXDefault(AX, ATexSizeW);
  batch.FillYDefault(AY, ATexSizeH);
  batch.TexParam.AttributeIndex = 1;
  return batch;
}

// Recovers the pixel count from the texture fractions, since Width of a last tile includes the
// shared pixel. Rounding takes out the float error: (238/256 - 1/256) * 256 gives 237.
std::int32_t TTextureBatch::DrawnWidth() const {
  return static_cast<std::int32_t>(std::lround((TexParam.Right - TexParam.Left) * static_cast<float>(TexWidth)));
}

std::int32_t TTextureBatch::DrawnHeight() const {
  return static_cast<std::int32_t>(std::lround((TexParam.Bottom - TexParam.Top) * static_cast<float>(TexHeight)));
}

std::vector<TTextureBatch> CalculateBatches(std::int32_t AWidth, std::int32_t AHeight, std::int32_t ATileSize,
                                            std::int32_t& AColumns) {
  // The lower limit keeps the step, tile size minus 2, above zero; the upper one keeps
  // PowerOfTwoAbove within its range.
  TV_ASSERT(ATileSize >= 4 && ATileSize <= (1 << 30), "The map's tile size (Max3dTextureSize) is not known");
  const TTileAxis columns = CalculateAxis(AWidth, ATileSize);
  const TTileAxis rows = CalculateAxis(AHeight, ATileSize);
  AColumns = columns.Count;
  // A map without width or height has a count of 0 in that direction and gives an empty list.
  std::vector<TTextureBatch> batches(static_cast<std::size_t>(columns.Count) * static_cast<std::size_t>(rows.Count));
  for (std::int32_t row = 0; row < rows.Count; ++row)
    for (std::int32_t column = 0; column < columns.Count; ++column) {
      // Tiles are stored row by row: with 4 columns, row 2, column 1 is entry 9.
      TTextureBatch& batch = batches[static_cast<std::size_t>(row) * columns.Count + column];
      const std::int32_t tw = columns.TileSize, th = rows.TileSize;
      // An inner or last tile starts at (tw - 2) * column + 1, right after the last pixel its
      // neighbour draws: with 256 the starts are 0, 255, 509 and so on.
      if (columns.Count < 2) batch.FillXFromLeft(columns.TailTexSize, columns.Tail);
      else if (column == 0) batch.FillXFromLeft(tw);
      else if (column == columns.Count - 1)
        batch.FillXOnRight(CheckedAdd(CheckedMul(tw - 2, column), 1), columns.TailTexSize, columns.Tail);
      else batch.FillXDefault(CheckedAdd(CheckedMul(tw - 2, column), 1), tw);
      if (rows.Count < 2) batch.FillYFromTop(rows.TailTexSize, rows.Tail);
      else if (row == 0) batch.FillYFromTop(th);
      else if (row == rows.Count - 1)
        batch.FillYOnBottom(CheckedAdd(CheckedMul(th - 2, row), 1), rows.TailTexSize, rows.Tail);
      else batch.FillYDefault(CheckedAdd(CheckedMul(th - 2, row), 1), th);
      batch.TexParam.AttributeIndex = 1;
    }
  return batches;
}

// The entry's index is the area number, and right and bottom are exclusive: an area with the
// pixels (3, 5) and (7, 2) gets the box 3, 2, 8, 6. Areas that do not occur keep an empty box.
std::vector<TRect> CalculateAreaBounds(const TBitMapFileData& AAreas) {
  const int bytes = AAreas.BytesPerPixel();
  if (bytes != 1 && bytes != 2) return {};
  std::vector<TRect> bounds(bytes == 1 ? 256 : 65536, TRect());
  for (std::int32_t y = 0; y < AAreas.Height(); ++y) {
    const std::uint8_t* row = AAreas.ScanLine(y);
    for (std::int32_t x = 0; x < AAreas.Width(); ++x) {
      // Two-byte areas have the low byte first: 44 followed by 1 is area 44 + 256 = 300.
      const std::size_t area = bytes == 1 ? row[x] : static_cast<std::size_t>(row[2 * x] | row[2 * x + 1] << 8);
      TRect& box = bounds[area];
      if (box.IsEmpty()) box = TRect(x, y, x + 1, y + 1);
      else box = TRect(std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1));
    }
  }
  return bounds;
}

TPicture ScaleToMapSpace(const TPicture& APicture, std::int32_t AWidth, std::int32_t AHeight) {
  if (APicture.Width() == AWidth && APicture.Height() == AHeight) return APicture;
  // Comes before the allocation, so a size outside the limits is refused before memory is taken
  // for it.
  CheckPictureSize(AWidth, AHeight, APicture.PixelSize(), TPictureLimits{});
  TPicture result(AWidth, AHeight, APicture.PixelForm());
  if (APicture.Width() <= 0 || APicture.Height() <= 0) return result;
  // Each target pixel's centre mapped into the source, blended from the four nearest pixels.
  struct TTap {
    std::int32_t First, Second;
    float Weight;  // of the second
  };
  auto taps = [](std::int32_t ATarget, std::int32_t ASource) {
    std::vector<TTap> result(static_cast<std::size_t>(ATarget));
    for (std::int32_t i = 0; i < ATarget; ++i) {
      // From 2 source pixels to 4, target pixel 1 maps to 1.5 * 2 / 4 - 0.5 = 0.25: pixel 0 with a
      // quarter of pixel 1. Target pixel 0 maps to -0.25 and takes pixel 0 alone.
      const double at = (i + 0.5) * ASource / ATarget - 0.5;
      const double floor = std::floor(at);
      const auto first = static_cast<std::int32_t>(std::clamp(floor, 0.0, ASource - 1.0));
      const float weight = at < 0 ? 0.0f : static_cast<float>(at - floor);
      // At the far edge both taps are the last pixel, so the weight has no effect and no read goes
      // past the row.
      result[static_cast<std::size_t>(i)] = {first, std::min(first + 1, ASource - 1), weight};
    }
    return result;
  };
  // The positions depend on the column or the row alone, so they are worked out once and not for
  // every pixel.
  const std::vector<TTap> columns = taps(AWidth, APicture.Width());
  const std::vector<TTap> rows = taps(AHeight, APicture.Height());
  const int channels = APicture.PixelSize();
  for (std::int32_t y = 0; y < AHeight; ++y) {
    const TTap& row = rows[static_cast<std::size_t>(y)];
    const std::uint8_t* upper = APicture.Row(row.First);
    const std::uint8_t* lower = APicture.Row(row.Second);
    std::uint8_t* target = result.Row(y);
    for (std::int32_t x = 0; x < AWidth; ++x) {
      const TTap& column = columns[static_cast<std::size_t>(x)];
      for (int c = 0; c < channels; ++c) {
        auto at = [&](const std::uint8_t* ARow, std::int32_t AX) { return static_cast<float>(ARow[AX * channels + c]); };
        // Blends along the two rows first, then between them. The weights lie between 0 and 1, so
        // the result stays within the range of the source bytes and fits the cast.
        const float top = at(upper, column.First) + (at(upper, column.Second) - at(upper, column.First)) * column.Weight;
        const float bottom = at(lower, column.First) + (at(lower, column.Second) - at(lower, column.First)) * column.Weight;
        target[x * channels + c] = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * row.Weight));
      }
    }
  }
  return result;
}

void BindLookupTexture(std::uint32_t ATarget, std::uint32_t ATexture) {
  GL.glBindTexture(ATarget, ATexture);
  // Limits the texture to level 0. With no other levels uploaded it would otherwise depend on the
  // filter whether it counts as complete.
  GL.glTexParameteri(ATarget, GL_TEXTURE_BASE_LEVEL, 0);
  GL.glTexParameteri(ATarget, GL_TEXTURE_MAX_LEVEL, 0);
  // The texels are area numbers or palette entries. A blend of areas 3 and 5 would read as area 4,
  // so no filtering between texels is allowed.
  GL.glTexParameteri(ATarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  GL.glTexParameteri(ATarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  GL.glTexParameteri(ATarget, GL_TEXTURE_WRAP_S, GL_CLAMP);
  GL.glTexParameteri(ATarget, GL_TEXTURE_WRAP_T, GL_CLAMP);
  // The callers' rows have no padding. The default alignment of 4 would skip bytes after a row
  // whose length is not a multiple of 4.
  GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// ---- TGlobalMapOpenGL ----

TGlobalMapOpenGL::~TGlobalMapOpenGL() {
  try {
    TMonitorLock lock(FLock);
    for (std::unique_ptr<TBacklightBase>& item : FBacklightList) DisposeBacklight(std::move(item));
    FBacklightList.clear();
    // The index must not outlive the list it points into.
    FAutoBacklight = -1;
    ClearUniqueObjects();
    // Comes after the disposals above, because those merely queue their releases and this call
    // runs them.
    FreeContextList();
  } catch (const std::exception& e) {
    // A destructor cannot report: the log keeps the failure.
    LogOutput(kClass, "Destroy", e.what());
  }
}

void TGlobalMapOpenGL::Load(const TPicture& AMap, const TMapInfo* ABitMap, std::int32_t AOutWidth,
                            std::int32_t AOutHeight) {
  TV_ASSERT(ABitMap != nullptr, "A map needs its area bitmap");
  const std::int32_t width = ABitMap->Width(), height = ABitMap->Height();
  // The area bitmap's size is the map's: a picture of another size is scaled to it, so every
  // tile reads only pixels both of them have.
  TPicture scaled;
  const TPicture* picture = &AMap;
  if (AMap.Width() != width || AMap.Height() != height) {
    scaled = ScaleToMapSpace(AMap, width, height);
    picture = &scaled;
  }
  // Everything up to the lock works on local data, so a frame is not held up by the slow part, and
  // an exception here leaves the current map in place.
  std::int32_t columns = 0;
  std::vector<TTextureBatch> batches = CalculateBatches(width, height, Max3dTextureSize, columns);
  std::vector<TRect> bounds = CalculateAreaBounds(*ABitMap);
  const TTextureParameters params = TTexture2D(*picture).GenerateParameters();
  std::vector<std::vector<std::uint8_t>> blocks(batches.size());
  for (std::size_t i = 0; i < batches.size(); ++i) {
    const TTextureBatch& batch = batches[i];
    const std::size_t row = static_cast<std::size_t>(batch.RealTexWidth) * static_cast<std::size_t>(params.pixelSize);
    // Holds just the filled texels, row after row without padding. InitContext uploads it with the
    // same sizes.
    blocks[i].resize(row * static_cast<std::size_t>(batch.RealTexHeight));
    for (std::int32_t j = 0; j < batch.RealTexHeight; ++j)
      params.scaner(*picture, batch.TexY + j, batch.TexX, blocks[i].data() + row * static_cast<std::size_t>(j),
                    batch.RealTexWidth);
  }

  TMonitorLock lock(FLock);
  // Comes before the list is cleared, so that FAutoBacklight is reset while its index is still
  // valid.
  StopBacklight();
  for (std::unique_ptr<TBacklightBase>& item : FBacklightList) DisposeBacklight(std::move(item));
  FBacklightList.clear();
  ClearUniqueObjects();
  // The old tiles may still be drawn by the frame in progress: they go at the next one.
  AddToFreeContext([this] { FreeBatches(); });
  // Takes the pointer, not a copy. InitBacklight reads the bitmap again when the tiles are
  // uploaded, so it must still exist then.
  FMap = ABitMap;
  SetBitMap(ABitMap);
  SetMapSize(width, height);
  FBatches = std::move(batches);
  FAreaBounds = std::move(bounds);
  // Waits here for the next UpdateImage. The release queued above empties FTextures there, and
  // that makes UpdateImage upload these blocks.
  FMapBlocks = std::move(blocks);
  FTexParams = params;
  SetOutWidth(AOutWidth);
  SetOutHeight(AOutHeight);
}

float TGlobalMapOpenGL::ConvertToCurrentScale(float Value) const {
  return static_cast<float>(Value * ScaleCoefficient());
}

float TGlobalMapOpenGL::ConvertToDefaultScale(float Value) const {
  return static_cast<float>(Value / ScaleCoefficient());
}

void TGlobalMapOpenGL::InitContext() {
  FBilboard = MakeBilboard("#120ScreenIv2IOt2o{X}", "#120It2Um2{Ftex2}", 1);
  FTextures.assign(FBatches.size(), 0);
  GL.glGenTextures(static_cast<GLsizei>(FTextures.size()), FTextures.data());
  // The tile buffers hold their rows without padding.
  GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (std::size_t i = 0; i < FBatches.size(); ++i) {
    const TTextureBatch& batch = FBatches[i];
    GL.glEnable(GL_TEXTURE_2D);
    GL.glBindTexture(GL_TEXTURE_2D, FTextures[i]);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Reserves the whole texture without data, and the next call fills the part the map covers.
    // The texels left over have no defined content, and the tile's texture range ends before them.
    GL.glTexImage2D(GL_TEXTURE_2D, 0, FTexParams.internalFormat, batch.TexWidth, batch.TexHeight, 0,
                    FTexParams.pixelFormat, FTexParams.pixelType, nullptr);
    GL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, batch.RealTexWidth, batch.RealTexHeight, FTexParams.pixelFormat,
                       FTexParams.pixelType, FMapBlocks[i].data());
    // Each block is freed as soon as it is uploaded. After the textures are released, the tiles
    // can therefore come back only through another Load.
    FMapBlocks[i] = {};
    LogOutputAllErrors(kClass, Format("InitContext map %d", static_cast<std::int32_t>(i)));
  }
  FMapBlocks.clear();
  // Records the filter set above, so UpdateImage changes the textures just when the scale calls
  // for another one.
  FTileFilter = GL_LINEAR;
  LogOutputAllErrors(kClass, "InitContext map all");
  InitBacklight();
  LogOutputAllErrors(kClass, "InitContext backlight data");
}

void TGlobalMapOpenGL::InitBacklight() {
  const std::int32_t bytes = FMap->BytesPerPixel();
  if (bytes != 1 && bytes != 2) throw ENotSupportedException(Format("Такие большие карты не поддерживаются: %d", bytes));
  // Luminance (and alpha for the high byte) is what OpenGL 2.1 guarantees for one- and
  // two-byte texels.
  const GLint internal = bytes == 1 ? GL_LUMINANCE8 : GL_LUMINANCE8_ALPHA8;
  const GLenum format = bytes == 1 ? GL_LUMINANCE : GL_LUMINANCE_ALPHA;
  FBacklightTextures.assign(FBatches.size(), 0);
  GL.glGenTextures(static_cast<GLsizei>(FBacklightTextures.size()), FBacklightTextures.data());
  std::vector<std::uint8_t> texels;
  for (std::size_t i = 0; i < FBatches.size(); ++i) {
    const TTextureBatch& batch = FBatches[i];
    // Protects the ScanLine reads below, which take the tile's position and size without further
    // checks.
    TV_ASSERT(batch.TexX + batch.RealTexWidth <= FMap->Width() && batch.TexY + batch.RealTexHeight <= FMap->Height(),
              "A tile reaches beyond the area bitmap");
    // The texels beyond the map repeat its last column and row, so an area along the right or
    // bottom edge is outlined there no more than along the left or top one, at every zoom.
    const std::size_t pixel = static_cast<std::size_t>(bytes);
    // Rows are as long as the texture, not as the filled part, so the whole texture is uploaded in
    // one call.
    const std::size_t row = static_cast<std::size_t>(batch.TexWidth) * pixel;
    const std::size_t filled = static_cast<std::size_t>(batch.RealTexWidth) * pixel;
    texels.resize(row * static_cast<std::size_t>(batch.TexHeight));
    for (std::int32_t j = 0; j < batch.TexHeight; ++j) {
      std::uint8_t* target = texels.data() + row * static_cast<std::size_t>(j);
      // Rows below the map read its last row again: with 6 filled rows in a texture of 8, rows 6
      // and 7 use row 5.
      const std::uint8_t* source =
          FMap->ScanLine(batch.TexY + std::min(j, batch.RealTexHeight - 1)) + static_cast<std::size_t>(batch.TexX) * pixel;
      std::copy_n(source, filled, target);
      // The source is the last filled pixel: with 2-byte areas, 6 filled pixels and a width of 8,
      // bytes 10 and 11 are copied to 12 and 14.
      for (std::size_t x = filled; x < row; x += pixel) std::copy_n(target + filled - pixel, pixel, target + x);
    }
    GL.glEnable(GL_TEXTURE_2D);
    BindLookupTexture(GL_TEXTURE_2D, FBacklightTextures[i]);
    GL.glTexImage2D(GL_TEXTURE_2D, 0, internal, batch.TexWidth, batch.TexHeight, 0, format, GL_UNSIGNED_BYTE,
                    texels.data());
  }
  FBacklightBilboard = MakeBilboard(
      "#120ScreenIv2IOt2o{X}",
      std::string("#120Um2texSizeogetTex") + (bytes == 1 ? "UpalgetColor1" : "Up2getColor2") + "It2{Fbacklight}", 2);
  // Float uniforms: Screen, Offsets, uTexSize, alphaChanel; samplers: Map, Palette.
  SetFloats(FBacklightBilboard, 3, {1.0f, 0.25f});
  // The first sampler reads the tile's area numbers from unit 0, the second the palette from unit
  // 1, in the order of the texture blocks.
  UniformAt(FBacklightBilboard.ShaderBlock.IntegerUniforms(), 0)[0] = 0;
  UniformAt(FBacklightBilboard.ShaderBlock.IntegerUniforms(), 1)[0] = 1;
}

void TGlobalMapOpenGL::UpdateImage() {
  TMonitorLock lock(FLock);
  // Must come before the test of FTextures: after a Load, the queued release deletes the old tiles
  // here and leaves the list empty, which starts the upload.
  FreeContextList();
  if (FBatches.empty()) return;
  if (FTextures.empty()) {
    // Released and not loaded again: nothing to upload.
    if (FMapBlocks.empty()) return;
    InitContext();
  }
  // At full size every texel lands on one pixel's centre, where linear filtering gives the
  // texel itself: nearest sampling draws the same frame at less cost.
  const GLint filter = ScaleCoefficient() == 1.0L ? GL_NEAREST : GL_LINEAR;
  // Changes the picture tiles alone. The area number textures must keep nearest sampling at every
  // scale.
  if (filter != FTileFilter) {
    for (const std::uint32_t texture : FTextures) {
      GL.glBindTexture(GL_TEXTURE_2D, texture);
      GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    FTileFilter = filter;
  }
  const auto scale = static_cast<float>(ScaleCoefficient());
  const std::initializer_list<float> offsets{static_cast<float>(FOffsetX), static_cast<float>(FOffsetY), scale};
  SetFloats(FBilboard, 1, offsets);
  // The area textures must match the tiles one to one, since DrawHighlights looks them up by tile
  // index.
  const bool highlights = FBacklightTextures.size() == FBatches.size() && !FBacklightList.empty();
  if (highlights) SetFloats(FBacklightBilboard, 1, offsets);
  // An opaque picture blended over the frame gives itself: it is drawn without blending.
  GLint blending = GL_FALSE;
  // For other pixel formats the value stays GL_FALSE, so the loop leaves the blending state
  // untouched.
  if (FTexParams.pixelFormat == GL_RGB || FTexParams.pixelFormat == GL_LUMINANCE) GL.glGetIntegerv(GL_BLEND, &blending);
  for (std::size_t i = 0; i < FBatches.size(); ++i) {
    const TTextureBatch& batch = FBatches[i];
    // The rectangle stays in map pixels relative to the current position; offset and scale reach
    // the shader through the uniforms set above.
    const auto left = static_cast<float>(CheckedSub(batch.X, CurrX()));
    const auto top = static_cast<float>(CheckedSub(batch.Y, CurrY()));
    const TBilboardRect rect{left, top, left + static_cast<float>(batch.DrawnWidth()),
                             top + static_cast<float>(batch.DrawnHeight())};
    FBilboard.Textures.Textures()[0].Texture.Texture = FTextures[i];
    if (blending) GL.glDisable(GL_BLEND);
    DrawBilboard(rect, FBilboard, std::span(&batch.TexParam, 1));
    // Turned on again before the highlights, whose opacity needs it.
    if (blending) GL.glEnable(GL_BLEND);
    LogOutputAllErrors(kClass, "UpdateImage");
    // The drawn parts of tiles do not overlap, so a later tile does not cover this tile's
    // highlights.
    if (highlights) DrawHighlights(batch, i, rect);
  }
  // Runs after all tiles, because an icon may reach across a tile's edge and would be partly
  // covered by the next one.
  for (auto& [key, object] : FUniqueObjects)
    if (auto* unique = dynamic_cast<TUniqueObjectOpenGL*>(object.get())) unique->Draw(*this);
}

void TGlobalMapOpenGL::DrawHighlights(const TTextureBatch& ABatch, std::size_t AIndex, const TBilboardRect& ARect) {
  std::vector<TTextureBlock>& units = FBacklightBilboard.Textures.Textures();
  units[0].Texture = TOGLTexture{GL_TEXTURE_2D, FBacklightTextures[AIndex]};
  SetFloats(FBacklightBilboard, 2, {static_cast<float>(ABatch.TexWidth), static_cast<float>(ABatch.TexHeight)});
  // In map coordinates like the highlight's bounds, while ARect is already relative to the current
  // position.
  const TRect tile = Bounds(ABatch.X, ABatch.Y, ABatch.DrawnWidth(), ABatch.DrawnHeight());
  for (const std::unique_ptr<TBacklightBase>& item : FBacklightList) {
    auto* highlight = dynamic_cast<TBacklightOpenGLBase*>(item.get());
    if (!highlight) continue;
    // The palette is uploaded at its first draw. This has to come before Bounds is read, because
    // InitContext computes it.
    if (highlight->Texture().Target == 0) highlight->InitContext(*this);
    // Only the part of the tile that holds coloured areas: everything else would be discarded.
    const TRect& coloured = highlight->Bounds();
    const TRect part(std::max(tile.Left, coloured.Left), std::max(tile.Top, coloured.Top),
                     std::min(tile.Right, coloured.Right), std::min(tile.Bottom, coloured.Bottom));
    if (part.IsEmpty()) continue;
    const float left = ARect.Left + static_cast<float>(part.Left - tile.Left);
    const float top = ARect.Top + static_cast<float>(part.Top - tile.Top);
    // Has the size of the common part and is shifted by its distance from the tile's corner, so
    // the tint lies exactly over the picture.
    const TBilboardRect rect{left, top, left + static_cast<float>(part.Width()), top + static_cast<float>(part.Height())};
    // Texture fractions count from TexX, not X: in the tile at 255 with TexX 254 and a texture of
    // 256, a part starting at 300 begins at 46/256.
    const TTexturesParameters texels = TTexturesParameters::Create(
        1, Fraction(part.Left - ABatch.TexX, ABatch.TexWidth), Fraction(part.Top - ABatch.TexY, ABatch.TexHeight),
        Fraction(part.Right - ABatch.TexX, ABatch.TexWidth), Fraction(part.Bottom - ABatch.TexY, ABatch.TexHeight));
    // Replaces the target along with the name, because a palette for 1-byte areas is
    // one-dimensional.
    units[1].Texture = highlight->Texture();
    SetFloats(FBacklightBilboard, 3, {highlight->BorderAlpha(), highlight->FillAlpha()});
    DrawBilboard(rect, FBacklightBilboard, std::span(&texels, 1));
  }
}

void TGlobalMapOpenGL::FreeContext(TCGContextBase* AContext) {
  TMonitorLock lock(FLock);
  // Runs the queued releases first, so highlights and objects already taken off the map are
  // released too.
  FreeContextList();
  for (const std::unique_ptr<TBacklightBase>& item : FBacklightList)
    if (auto* highlight = dynamic_cast<TBacklightOpenGLBase*>(item.get())) highlight->FreeContext();
  for (auto& [key, object] : FUniqueObjects)
    if (auto* unique = dynamic_cast<TUniqueObjectOpenGL*>(object.get())) unique->FreeContext(AContext);
  FreeBatches();
}

void TGlobalMapOpenGL::FreeBatches() {
  TMonitorLock lock(FLock);
  if (!FTextures.empty()) GL.glDeleteTextures(static_cast<GLsizei>(FTextures.size()), FTextures.data());
  if (!FBacklightTextures.empty())
    GL.glDeleteTextures(static_cast<GLsizei>(FBacklightTextures.size()), FBacklightTextures.data());
  // Empty lists tell UpdateImage that nothing is uploaded, and they make a second call delete
  // nothing.
  FTextures.clear();
  FBacklightTextures.clear();
}

void TGlobalMapOpenGL::FreeContextList() {
  TMonitorLock lock(FLock);
  // Releases queued while these run wait for the next run.
  std::vector<std::function<void()>> list;
  list.swap(FFreeContextList);
  std::exception_ptr error;
  for (std::function<void()>& release : list) {
    try {
      release();
    } catch (...) {
      // Keeps the first failure and goes on, so one failing release does not stop the others.
      if (!error) error = std::current_exception();
    }
  }
  // Destroys the entries with the highlights and objects they hold; for an entry from
  // RemoveObjects this is the actual release. It comes before the rethrow, so a failure does not
  // delay it.
  list.clear();
  if (error) std::rethrow_exception(error);
}

void TGlobalMapOpenGL::AddToFreeContext(std::function<void()> ARelease) {
  TMonitorLock lock(FLock);
  FFreeContextList.push_back(std::move(ARelease));
}

std::vector<TColor> TGlobalMapOpenGL::GetAreasColor() const {
  switch (FMap ? FMap->BytesPerPixel() : 0) {
    // The entries start at zero, and with opacity 0 they are not drawn.
    case 1: return std::vector<TColor>(256);
    case 2: return std::vector<TColor>(65536);
    default: return {};
  }
}

TRect TGlobalMapOpenGL::AreaBounds(std::int32_t Area) const {
  // A number outside the table gives an empty rectangle, the same answer as for an area that does
  // not occur on the map.
  if (Area < 0 || static_cast<std::size_t>(Area) >= FAreaBounds.size()) return {};
  return FAreaBounds[static_cast<std::size_t>(Area)];
}

// The result still belongs to FBacklightList and must not be used after StopBacklight.
TBacklightOpenGLAuto* TGlobalMapOpenGL::AutoBacklight() const {
  if (FAutoBacklight < 0) return nullptr;
  return dynamic_cast<TBacklightOpenGLAuto*>(FBacklightList[static_cast<std::size_t>(FAutoBacklight)].get());
}

void TGlobalMapOpenGL::SetBacklight(const TPoint& Pos, TColor Color) {
  TMonitorLock lock(FLock);
  const std::int32_t area = GetAreaAt(Pos);
  // Area 0 counts as no zone, so pointing at it removes the highlight.
  if (area == 0) {
    StopBacklight();
    return;
  }
  // Moving within one area keeps the palette and its texture. A different Color takes effect only
  // after the highlight has been stopped or the area has changed.
  if (const TBacklightOpenGLAuto* current = AutoBacklight(); current && current->Area() == area) return;
  StopBacklight();
  std::unique_ptr<TBacklightOpenGLAuto> highlight = FBacklightGenerator ? FBacklightGenerator() : nullptr;
  // Covers both a missing generator and one that returns nothing.
  if (!highlight) highlight = std::make_unique<TBacklightOpenGLAuto>();
  // Taken before the pointer is moved into the list; the object itself stays where it is, so the
  // reference remains valid.
  TBacklightOpenGLAuto& built = *highlight;
  FBacklightList.push_back(std::move(highlight));
  FAutoBacklight = static_cast<std::int32_t>(FBacklightList.size()) - 1;
  built.BuildArea(*this, area, Color);
}

void TGlobalMapOpenGL::StopBacklight() {
  TMonitorLock lock(FLock);
  if (FAutoBacklight < 0) return;
  // Moved out before the erase, which would otherwise destroy the highlight at once instead of
  // queuing its release.
  std::unique_ptr<TBacklightBase> item = std::move(FBacklightList[static_cast<std::size_t>(FAutoBacklight)]);
  FBacklightList.erase(FBacklightList.begin() + FAutoBacklight);
  FAutoBacklight = -1;
  DisposeBacklight(std::move(item));
}

void TGlobalMapOpenGL::DeleteCustomBacklight(std::int32_t Index) {
  TMonitorLock lock(FLock);
  // The base does the work; the lock around it keeps the list from changing while UpdateImage
  // walks through it.
  TGlobalMapBase::DeleteCustomBacklight(Index);
}

void TGlobalMapOpenGL::DisposeBacklight(std::unique_ptr<TBacklightBase> Item) {
  if (!Item) return;
  // The frame in progress may still draw its palette: it goes at the start of the next one.
  std::shared_ptr<TBacklightBase> held(std::move(Item));
  // std::function needs a callable that can be copied, which a captured unique_ptr would prevent,
  // hence the shared pointer. The highlight lives until its entry is destroyed.
  AddToFreeContext([held] {
    if (auto* highlight = dynamic_cast<TBacklightOpenGLBase*>(held.get())) highlight->FreeContext();
  });
}

void TGlobalMapOpenGL::RemoveObjects(std::unique_ptr<TObject> Item) {
  if (!Item) return;
  // Freed with the queued entry, at the start of the next frame; the picture then goes to the
  // scene's deferred-free list.
  std::shared_ptr<TObject> held(std::move(Item));
  // The body is empty on purpose: the capture alone keeps the object alive until the entry is
  // destroyed.
  AddToFreeContext([held] {});
}

void TGlobalMapOpenGL::SetUniqueObject(std::int32_t X, std::int32_t Y, TCGBilboard* ABilboard, const std::string& ID) {
  TMonitorLock lock(FLock);
  // Upper case makes the keys independent of case. A new key creates an empty slot, for which the
  // cast below gives null, so an object is made.
  std::unique_ptr<TObject>& slot = FUniqueObjects[AnsiUpperCase(ID)];
  auto* object = dynamic_cast<TUniqueObjectOpenGL*>(slot.get());
  if (object) {
    object->SetPosition(X, Y);
  } else {
    slot = std::make_unique<TUniqueObjectOpenGL>(X, Y);
    object = static_cast<TUniqueObjectOpenGL*>(slot.get());
  }
  // Runs for new and existing objects alike, so an existing key gets both the new place and the
  // new picture.
  object->SetGraphic(ABilboard, FScene);
}

void TGlobalMapOpenGL::DeleteUniqueObject(const std::string& ID) {
  TMonitorLock lock(FLock);
  // An unknown key changes nothing. A known one destroys its object here, whose destructor passes
  // the picture to the scene it remembers.
  FUniqueObjects.erase(AnsiUpperCase(ID));
}

TUniqueObjectOpenGL* TGlobalMapOpenGL::FindUniqueObject(const std::string& ID) const {
  TMonitorLock lock(FLock);
  const auto found = FUniqueObjects.find(AnsiUpperCase(ID));
  // The object still belongs to the map, and the lock ends with this call, so the pointer holds
  // only until the key is deleted or the map is loaded again.
  return found == FUniqueObjects.end() ? nullptr : dynamic_cast<TUniqueObjectOpenGL*>(found->second.get());
}
