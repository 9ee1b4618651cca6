/*
 * Turns decoded pictures held in memory into GL textures and draws them as four-cornered strips. A
 * picture's pixel form is mapped to GL upload formats, its rows are taken over by the data object,
 * and InnerActualize uploads them: once for a still picture, frame by frame for a GIF. A text
 * animation holds no pixels and passes its calls on to shared still pictures. The draw methods
 * look at the target of the billboard's first texture, because texture coordinates depend on it.
 * MaxTextureSize and UseRectangleTextures are read at upload, so a change affects only textures
 * made afterwards.
 */
#include "OpenGLTools/TextureData.h"

#include <bit>
#include <cstring>

#include "OpenGLTools/GLFunctions.h"
#include "platform/Picture.h"
#include "core/Format.h"

std::int32_t MaxTextureSize = 0;
std::int32_t Max3dTextureSize = 0;
std::int32_t MaxCombinetTexturesCount = 0;
bool UseRectangleTextures = false;

namespace {

// The first texture decides for the whole billboard; a billboard without textures counts as 2D.
bool IsRectangle(const TBilboard& AActual) {
  const auto& textures = AActual.Textures.Textures();
  return !textures.empty() && textures.front().Texture.Target == GL_TEXTURE_RECTANGLE;
}

}  // namespace

// The sign test must stay: -2147483648 cast to unsigned has exactly one bit set and would pass as
// a power of two.
bool IsPowerOfTwo(std::int32_t AValue) { return AValue > 0 && std::has_single_bit(static_cast<std::uint32_t>(AValue)); }

std::vector<TPointF> FloatPoints(std::span<const TPoint> APoints) {
  std::vector<TPointF> points;
  for (const TPoint& point : APoints) points.push_back({static_cast<float>(point.X), static_cast<float>(point.Y)});
  return points;
}

void TTextureData::DrawBilboard(const TRect& Bilboard, const TRect& TexCoord, TBilboard& AActual) {
  DrawBilboard(FloatRect(Bilboard), FloatRect(TexCoord), AActual);
}

void TTextureData::DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord,
                                TBilboard& AActual) {
  TTexturesParameters texture = TTexturesParameters::Create(1, TexCoord.Left, TexCoord.Top, TexCoord.Right,
                                                            TexCoord.Bottom);
  // A 2D texture needs fractions of the picture: pixel 32 of a picture 128 wide becomes 0.25. The
  // pixel coordinates set above stay in force for a rectangle texture.
  if (!IsRectangle(AActual)) {
    const auto width = static_cast<float>(FWidth);
    const auto height = static_cast<float>(FHeight);
    texture = TTexturesParameters::Create(1, TexCoord.Left / width, TexCoord.Top / height,
                                          TexCoord.Right / width, TexCoord.Bottom / height);
  }
  ::DrawBilboard(Bilboard, AActual, std::span<const TTexturesParameters>(&texture, 1));
}

void TTextureData::DrawFigure(TPoint Pos, std::span<const TPoint> APonts, TBilboard& AActual) {
  DrawFigure(TPointF{static_cast<float>(Pos.X), static_cast<float>(Pos.Y)}, FloatPoints(APonts), AActual);
}

void TTextureData::DrawFigure(TPointF Pos, std::span<const TPointF> APonts, TBilboard& AActual) {
  // The far corner of the whole picture is (FWidth, FHeight) for a rectangle texture and (1, 1)
  // for a 2D one.
  const bool rectangle = IsRectangle(AActual);
  const TTexturesParameters texture = TTexturesParameters::Create(
      1, 0, 0, rectangle ? static_cast<float>(FWidth) : 1, rectangle ? static_cast<float>(FHeight) : 1);
  DrawFourPoints(Pos, APonts, AActual, std::span<const TTexturesParameters>(&texture, 1));
}

void DrawFourPoints(TPointF Pos, std::span<const TPointF> APonts, TBilboard& AActual,
                    std::span<const TTexturesParameters> ALayers) {
  // Corners below indexes points 0 to 3, so the count has to be checked before anything is drawn.
  TV_ASSERT(APonts.size() == 4, "Поддерживается только 4 точки");
  std::vector<TUniformValue<float>>& floats = AActual.ShaderBlock.FloatUniforms();
  // The first float uniform is overwritten with the viewport size before the block is prepared, so
  // a shader block without one cannot be drawn.
  if (floats.empty()) throw ERangeError();
  GetViewPortSize(floats[0].Value);
  AActual.ShaderBlock.PrepareToDraw();
  AActual.Textures.Activate();
  struct TCorner {
    std::size_t Point;
    bool Right, Bottom;
  };
  // The points run around the outline, but a strip needs them in zigzag: 0, 1, 3, 2 gives the
  // triangles 0-1-3 and 1-3-2, which meet along the diagonal 1-3. Sent as 0, 1, 2, 3 the triangles
  // would overlap and leave part of the figure empty.
  static constexpr TCorner Corners[4] = {{0, false, false}, {1, false, true}, {3, true, false}, {2, true, true}};
  GL.glBegin(GL_TRIANGLE_STRIP);
  for (const TCorner& corner : Corners) {
    for (const TTexturesParameters& layer : ALayers)
      GL.glVertexAttrib2f(static_cast<GLuint>(layer.AttributeIndex), corner.Right ? layer.Right : layer.Left,
                          corner.Bottom ? layer.Bottom : layer.Top);
    const TPointF& point = APonts[corner.Point];
    // Setting attribute 0 between glBegin and glEnd emits the vertex with the attributes current
    // at that moment, so the texture corners of all layers must be sent first.
    GL.glVertexAttrib2f(0, Pos.X + point.X, Pos.Y + point.Y);
  }
  GL.glEnd();
}

std::int32_t TAnimatedTextureData::GetActualFrameIndex(std::int32_t ALastFrame, std::uint32_t& ALastTime,
                                                       std::uint32_t ACurrentTime) const {
  return ActualFrameIndex(FDelays, ALastFrame, ALastTime, ACurrentTime);
}

// ---- TTexture2D ----

TTextureParameters TTexture2D::GenerateParameters() const {
  GLenum format = GL_RGB;
  switch (FValue->PixelForm()) {
    // Grey samples as (l, l, l, 1); a one-channel red texture would show it red.
    case TPixelForm::pfGrey: format = GL_LUMINANCE; break;
    case TPixelForm::pfGreyAlpha: format = GL_LUMINANCE_ALPHA; break;
    case TPixelForm::pfRGB: format = GL_RGB; break;
    case TPixelForm::pfRGBA: format = GL_RGBA; break;
  }
  // The format serves as both internal and row format, and the row copier is the same for every
  // form because only pixelSize differs.
  return {static_cast<std::int32_t>(format), format, GL_UNSIGNED_BYTE, FValue->PixelSize(), &PictureScanLine};
}

void TTexture2D::PictureScanLine(const TPicture& AGraphic, std::int32_t AY, std::int32_t AOffset, std::uint8_t* AData,
                                 std::int32_t AWidth) {
  // The right edge is tested by subtraction, so a large AOffset cannot overflow a sum. In a
  // picture 16 wide, 6 pixels from offset 10 just fit (10 <= 10).
  TV_ASSERT(AY >= 0 && AY < AGraphic.Height() && AOffset >= 0 && AWidth >= 0 && AOffset <= AGraphic.Width() - AWidth,
            "Row copy outside the picture");
  const auto pixelSize = static_cast<std::size_t>(AGraphic.PixelSize());
  std::memcpy(AData, AGraphic.Row(AY) + static_cast<std::size_t>(AOffset) * pixelSize,
              static_cast<std::size_t>(AWidth) * pixelSize);
}

// ---- TTextureData ----

std::vector<std::uint8_t> HalveMipLevel(const std::uint8_t* ASource, std::int32_t AWidth, std::int32_t AHeight,
                                        std::int32_t APixelSize) {
  // An odd side rounds down, so its last row or column adds nothing to the smaller level: 5
  // columns become 2, made from columns 0 to 3.
  const std::int32_t width = std::max(AWidth / 2, 1);
  const std::int32_t height = std::max(AHeight / 2, 1);
  const auto pixel = static_cast<std::size_t>(APixelSize);
  std::vector<std::uint8_t> result(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * pixel);
  std::uint8_t* target = result.data();
  for (std::int32_t y = 0; y < height; ++y) {
    // This is 1 only when the source is a single row high; the columns below work the same way.
    // The mean is then taken over 2 pixels instead of 4.
    const std::int32_t rows = std::min(2, AHeight - 2 * y);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t columns = std::min(2, AWidth - 2 * x);
      const unsigned count = static_cast<unsigned>(rows * columns);
      for (std::size_t c = 0; c < pixel; ++c) {
        unsigned sum = 0;
        for (std::int32_t dy = 0; dy < rows; ++dy)
          for (std::int32_t dx = 0; dx < columns; ++dx)
            sum += ASource[(static_cast<std::size_t>(2 * y + dy) * static_cast<std::size_t>(AWidth) +
                            static_cast<std::size_t>(2 * x + dx)) * pixel + c];
        *target++ = static_cast<std::uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return result;
}

void TTextureData::InnerActualize(TOGLTexture& AContext, const TTextureParameters& ATexParams,
                                  const std::vector<std::uint8_t>& ARaw) const {
  // Pictures loaded before the context told its limit are checked here, before the driver
  // is handed a size it cannot hold.
  if (MaxTextureSize > 0 && (FWidth > MaxTextureSize || FHeight > MaxTextureSize)) {
    std::string message = Format("Picture of %d x %d is larger than the limit of %d", FWidth, FHeight, MaxTextureSize);
    if (!FFileName.empty()) message += " File: " + FFileName;
    throw EInvalidGraphic(message);
  }
  // With rectangle textures on, 640 x 512 becomes a rectangle because of its width, while 512 x
  // 256 stays 2D.
  const GLenum target =
      UseRectangleTextures && (!IsPowerOfTwo(FWidth) || !IsPowerOfTwo(FHeight)) ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
  GLuint name = 0;
  GL.glGenTextures(1, &name);
  GL.glEnable(target);
  GL.glBindTexture(target, name);
  if (target == GL_TEXTURE_2D) {
    GL.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    GL.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    GL.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
  } else {
    // A rectangle texture has a single level and accepts neither mipmap filters nor repeat
    // wrapping, so it needs its own settings.
    GL.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    GL.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    GL.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Edge texels, not the border colour, at the rim of a stretched picture.
    GL.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  GL.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Rows are not padded to four bytes.
  GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GL.glTexImage2D(target, 0, ATexParams.internalFormat, FWidth, FHeight, 0, ATexParams.pixelFormat,
                  ATexParams.pixelType, ARaw.data());
  if (target == GL_TEXTURE_2D) {
    // The smaller levels are made here rather than by the driver's mipmap generation, which a
    // software renderer runs as a draw per level with shaders it must compile first.
    std::vector<std::uint8_t> level;
    const std::uint8_t* source = ARaw.data();
    std::int32_t width = FWidth;
    std::int32_t height = FHeight;
    // The mipmap filter needs the full chain down to 1 x 1, or the texture is incomplete and does
    // not sample. A 4 x 2 picture adds 2 x 1 and 1 x 1; a 1 x 1 picture adds nothing.
    for (GLint index = 1; width > 1 || height > 1; ++index) {
      std::vector<std::uint8_t> next = HalveMipLevel(source, width, height, ATexParams.pixelSize);
      width = std::max(width / 2, 1);
      height = std::max(height / 2, 1);
      GL.glTexImage2D(target, index, ATexParams.internalFormat, width, height, 0, ATexParams.pixelFormat,
                      ATexParams.pixelType, next.data());
      // source may point into level, so the old level is replaced only after next has been
      // computed from it.
      level = std::move(next);
      source = level.data();
    }
  }
  AContext = TOGLTexture{target, name};
}

// ---- TStaticTextureData ----

namespace {

// APicture in AForm, which has the same colour as APicture's form and no alpha.
TPicture WithoutAlpha(const TPicture& APicture, TPixelForm AForm) {
  TPicture opaque(APicture.Width(), APicture.Height(), AForm);
  const auto colour = static_cast<std::size_t>(opaque.PixelSize());
  const std::size_t pixels = static_cast<std::size_t>(APicture.Width()) * static_cast<std::size_t>(APicture.Height());
  const std::uint8_t* from = APicture.Row(0);
  std::uint8_t* to = opaque.Row(0);
  // Alpha is the last component, so each step copies the colour bytes and jumps over one more:
  // RGBA moves 4 bytes to write 3, grey with alpha moves 2 to write 1. Both pictures are walked as
  // one unpadded block from row 0.
  for (std::size_t i = 0; i < pixels; ++i, from += colour + 1, to += colour) std::memcpy(to, from, colour);
  return opaque;
}

// The colour of the bottom-left pixel is transparent, every other colour opaque.
void KeyBottomLeftColour(TPicture& APicture) {
  std::uint8_t key[3];
  std::memcpy(key, APicture.Row(APicture.Height() - 1), 3);
  const std::size_t pixels = static_cast<std::size_t>(APicture.Width()) * static_cast<std::size_t>(APicture.Height());
  std::uint8_t* pixel = APicture.Row(0);
  // Steps of 4 bytes require an RGBA picture. The decoded alpha is discarded: a pixel gets 0 if
  // its three colour bytes equal the key exactly and 255 otherwise.
  for (std::size_t i = 0; i < pixels; ++i, pixel += 4) pixel[3] = std::memcmp(pixel, key, 3) == 0 ? 0 : 255;
}

}  // namespace

TPicture TStaticTextureData::PrepareImage(TPictureFile&& AFile) {
  // Only the first frame is moved out, so PngColourType can still be read below; a file without
  // frames throws here.
  TPicture picture = std::move(AFile.Frames.at(0));
  // Past this point the picture has alpha, so colour types 0 and 2 arrive only with a transparency
  // chunk.
  if (!picture.HasAlpha()) return picture;
  switch (AFile.PngColourType) {
    case 0:  // grey with a transparency chunk
    case 4:  // grey with alpha
      return WithoutAlpha(picture, TPixelForm::pfGrey);
    case 2:  // RGB with a transparency chunk
      return WithoutAlpha(picture, TPixelForm::pfRGB);
    case 3:  // a palette with transparency
      KeyBottomLeftColour(picture);
      return picture;
    default:
      return picture;
  }
}

// The size and the upload parameters are read before TakePixels empties the picture. Members
// initialise in declaration order, so FTexParams must stay declared ahead of FRaw.
TStaticTextureData::TStaticTextureData(TPicture&& APicture)
    : TTextureData(APicture.Width(), APicture.Height()), FTexParams(TTexture2D(APicture).GenerateParameters()),
      FRaw(APicture.TakePixels()) {}

TStaticTextureData::~TStaticTextureData() { FContextData.FreeContext(); }

// FRaw is kept after the upload, so a texture freed with its context can be made again from
// memory.
void TStaticTextureData::InnerInitContext() { InnerActualize(FContextData, FTexParams, FRaw); }

void TStaticTextureData::InnerFreeContext(TCGContextBase* AContext) { FContextData.FreeContext(); }

// ---- TTXTAnimatedTextureData ----

TTXTAnimatedTextureData::TTXTAnimatedTextureData(std::int32_t AWidth, std::int32_t AHeight,
                                                 std::vector<std::uint32_t> ADelays,
                                                 std::vector<TRef<TStaticTextureData>> AFrames)
    : TAnimatedTextureData(AWidth, AHeight, std::move(ADelays)), FFrames(std::move(AFrames)),
      FInitialized(FFrames.size(), false) {}

TTXTAnimatedTextureData::~TTXTAnimatedTextureData() {
  // The frames are shared pictures: give back the uses this animation took before letting go.
  InnerFreeContext(nullptr);
}

// The flags pair each InitContext made here with one FreeContext, so a second call does nothing,
// and a picture that stands at two indexes is given back twice, once for each use.
void TTXTAnimatedTextureData::InnerFreeContext(TCGContextBase* AContext) {
  for (std::size_t i = 0; i < FFrames.size(); ++i)
    if (FInitialized[i]) {
      FInitialized[i] = false;
      FFrames[i]->FreeContext(AContext);
    }
}

TOGLTexture TTXTAnimatedTextureData::GetFrame(std::int32_t AIndex) {
  // The index wraps around the frame count, so index 7 of 3 frames is frame 1; there must be at
  // least one frame. The result has Target 0 until that frame has been initialised.
  return FFrames.at(static_cast<std::size_t>(AIndex) % FFrames.size())->ContextData();
}

void TTXTAnimatedTextureData::ActualizeFrameContext(std::int32_t AFrameIndex) {
  const std::size_t index = static_cast<std::size_t>(AFrameIndex) % FFrames.size();
  if (!FInitialized[index]) {
    FFrames[index]->InitContext();
    // Set only after InitContext returns, so a failed upload is not counted as a use to give back.
    FInitialized[index] = true;
  }
  FFrames[index]->ActualizeContext();
}

// ---- TGIFAnimatedTextureData ----

TGIFAnimatedTextureData::TGIFAnimatedTextureData(TPictureFile&& AFile)
    : TAnimatedTextureData(AFile.Frames.at(0).Width(), AFile.Frames.at(0).Height(), std::move(AFile.Delays)),
      FTexParams(TTexture2D(AFile.Frames[0]).GenerateParameters()), FAnimationContextData(AFile.Frames.size()) {
  TV_ASSERT(FDelays.size() == AFile.Frames.size(), "A delay for every frame");
  // The size and format of frame 0 are used to upload every frame, so all frames must share them.
  for (TPicture& frame : AFile.Frames) FFrames.push_back(frame.TakePixels());
}

TGIFAnimatedTextureData::~TGIFAnimatedTextureData() { InnerFreeContext(nullptr); }

void TGIFAnimatedTextureData::InnerFreeContext(TCGContextBase* AContext) {
  for (TOGLTexture& frame : FAnimationContextData) frame.FreeContext();
}

TOGLTexture TGIFAnimatedTextureData::GetFrame(std::int32_t AIndex) {
  return FAnimationContextData.at(static_cast<std::size_t>(AIndex) % FAnimationContextData.size());
}

void TGIFAnimatedTextureData::ActualizeFrameContext(std::int32_t AFrameIndex) {
  const std::size_t index = static_cast<std::size_t>(AFrameIndex) % FAnimationContextData.size();
  // Target 0 marks a frame not yet uploaded, so a frame costs texture memory only once it is asked
  // for.
  if (FAnimationContextData[index].Target == 0) InnerActualize(FAnimationContextData[index], FTexParams, FFrames[index]);
}
