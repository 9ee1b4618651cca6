#pragma once
// Picture data: one loaded picture file with its pixels in memory and, once drawn, its GL
// textures. The picture drawables reference it; the texture cache (TextureCache.h) loads it
// once per file and drops it when the file changes. Main thread, except the file-change
// notices, which may arrive on the thread that changes the file system.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CustomGraphicVCL/GraphicContext.h"
#include "OpenGLTools/ShaderGenerator.h"

class TFileLink;
class TPicture;
struct TObjectContainer;
struct TPictureFile;

// GL_MAX_TEXTURE_SIZE; 0 until the context is known. The glyph atlas is half as wide.
extern std::int32_t MaxTextureSize;
extern std::int32_t Max3dTextureSize;
extern std::int32_t MaxCombinetTexturesCount;
// Pictures whose sides are not powers of two get rectangle textures (addressed in pixels).
extern bool UseRectangleTextures;
// A side above 0 that is a power of two.
bool IsPowerOfTwo(std::int32_t AValue);

// A point and a size in pixels with float coordinates.
struct TPointF {
  float X = 0;
  float Y = 0;
};
struct TSizeF {
  float cx = 0;
  float cy = 0;
};
std::vector<TPointF> FloatPoints(std::span<const TPoint> APoints);

// Copies AWidth pixels of row AY (from the top), from pixel AOffset on, into AData.
using TScanLine = void (*)(const TPicture& AGraphic, std::int32_t AY, std::int32_t AOffset, std::uint8_t* AData,
                           std::int32_t AWidth);

// How the rows of a picture upload.
struct TTextureParameters {
  std::int32_t internalFormat = 0;
  std::uint32_t pixelFormat = 0;  // GL format of the rows
  std::uint32_t pixelType = 0;    // GL component type
  std::int32_t pixelSize = 0;     // bytes per pixel in the rows
  TScanLine scaner = nullptr;
};

// A picture seen for upload: grey as luminance, grey with alpha as luminance-alpha, colour as
// RGB or RGBA, one byte per component, rows without padding.
class TTexture2D {
public:
  explicit TTexture2D(const TPicture& AGraphic) : FValue(&AGraphic) {}
  const TPicture& Graphic() const { return *FValue; }
  TTextureParameters GenerateParameters() const;
  // The row copier of every form: the rows already have the upload's layout.
  static void PictureScanLine(const TPicture& AGraphic, std::int32_t AY, std::int32_t AOffset, std::uint8_t* AData,
                              std::int32_t AWidth);

private:
  const TPicture* FValue;
};

// The next smaller mipmap level of AWidth x AHeight pixels of APixelSize bytes (rows top first,
// unpadded): half each side (at least 1), each pixel the rounded mean of the up to 2 x 2 pixels
// it covers.
std::vector<std::uint8_t> HalveMipLevel(const std::uint8_t* ASource, std::int32_t AWidth, std::int32_t AHeight,
                                        std::int32_t APixelSize);

// One loaded picture, shared by counted references.
class TTextureData : public TObjectWithContext {
public:
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }

  // Loads the picture file of the normal form AFileName and enters it into the cache (the
  // cache's lookup calls this on a miss). EFileNotFoundException "Файл <name> не найден!" when
  // no layer has the file; any other error gets " File: <name>" appended.
  static TTextureData* LoadFromFile(const std::string& AFileName);

  // Draws the part TexCoord (picture pixels) over Bilboard with AActual's program and texture:
  // a rectangle texture samples in pixels, a 2D one in fractions of the picture.
  void DrawBilboard(const TRect& Bilboard, const TRect& TexCoord, TBilboard& AActual);
  void DrawBilboard(const TBilboardRect& Bilboard, const TBilboardRect& TexCoord, TBilboard& AActual);
  // The whole picture over four points (relative to Pos): its top-left, bottom-left,
  // bottom-right and top-right corners. Any other number of points fails an assertion.
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts, TBilboard& AActual);
  void DrawFigure(TPointF Pos, std::span<const TPointF> APonts, TBilboard& AActual);

protected:
  TTextureData(std::int32_t AWidth, std::int32_t AHeight) : FWidth(AWidth), FHeight(AHeight) {}
  // Leaves the cache and the file link.
  ~TTextureData() override;

  // Makes the GL texture of one picture or frame from its rows: a 2D texture with mipmaps,
  // or a rectangle texture when rectangle textures are in use and a side is not a power of
  // two. A side beyond MaxTextureSize raises EInvalidGraphic.
  void InnerActualize(TOGLTexture& AContext, const TTextureParameters& ATexParams,
                      const std::vector<std::uint8_t>& ARaw) const;

  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;

private:
  // The file-link subscription of this object.
  TObjectContainer GetObjectContainer();
  static void FileUpdated(void* AUserValue);
  static void FileDeleted(void* AUserValue);
  // Takes the entry out of the cache for a file notice and hands the link over; none when the
  // data has left already (or is being destroyed).
  std::shared_ptr<TFileLink> LeaveCache();

  // Both are guarded by the cache's lock: file notices arrive on other threads.
  std::shared_ptr<TFileLink> FFileLink;
  std::string FFileName;
};

// A still picture: one GL texture.
class TStaticTextureData : public TTextureData {
public:
  // Takes the picture's rows over as they upload.
  explicit TStaticTextureData(TPicture&& APicture);
  // The still picture of AFile as it is shown: a PNG's transparency shows only where the
  // picture library's table lets it, so mod pictures look as they always have. Grey and RGB
  // pictures, with a transparency chunk or not, and grey ones with alpha show opaque; a
  // palette picture with transparency is opaque but for the pixels of its bottom-left
  // pixel's colour; RGB with alpha keeps it. Every other file shows as decoded.
  static TPicture PrepareImage(TPictureFile&& AFile);
  ~TStaticTextureData() override;

  void InnerInitContext() override;
  void InnerFreeContext(TCGContextBase* AContext) override;
  void ActualizeContext() override {}
  // The picture's texture; Target 0 while its GL side does not exist.
  TOGLTexture ContextData() const { return FContextData; }

protected:
  TTextureParameters FTexParams;
  std::vector<std::uint8_t> FRaw;  // the rows, top first
  TOGLTexture FContextData;
};

// An animation: frames of the same size with their display times.
class TAnimatedTextureData : public TTextureData {
public:
  // The GL texture of frame AIndex.
  virtual TOGLTexture GetFrame(std::int32_t AIndex) = 0;
  // Makes the texture of frame AFrameIndex (modulo the frame count) when it has none.
  virtual void ActualizeFrameContext(std::int32_t AFrameIndex) = 0;

  void InnerInitContext() override { ActualizeFrameContext(0); }
  void ActualizeContext() override { ActualizeFrameContext(0); }

  // The frame due at ACurrentTime walking on from ALastFrame; ALastTime becomes its start.
  // Delays that are all 0 stay on frame 0.
  std::int32_t GetActualFrameIndex(std::int32_t ALastFrame, std::uint32_t& ALastTime,
                                   std::uint32_t ACurrentTime) const;
  const std::vector<std::uint32_t>& Delays() const { return FDelays; }

protected:
  TAnimatedTextureData(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint32_t> ADelays)
      : TTextureData(AWidth, AHeight), FDelays(std::move(ADelays)) {}

  std::vector<std::uint32_t> FDelays;  // milliseconds per frame
};

// An ".agr" animation: still pictures of the cache, each referenced while the animation lives.
class TTXTAnimatedTextureData final : public TAnimatedTextureData {
public:
  // Reads the animation's text, loading each frame through the cache (see ReadAgrAnimation
  // for its errors). A frame naming an ".agr" file is refused like any animation, without
  // loading it, so animations naming each other cannot recurse.
  static TTXTAnimatedTextureData* PrepareTXTAnimation(std::string_view AText);
  ~TTXTAnimatedTextureData() override;

  void InnerFreeContext(TCGContextBase* AContext) override;
  TOGLTexture GetFrame(std::int32_t AIndex) override;
  void ActualizeFrameContext(std::int32_t AFrameIndex) override;

private:
  TTXTAnimatedTextureData(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint32_t> ADelays,
                          std::vector<TRef<TStaticTextureData>> AFrames);

  std::vector<TRef<TStaticTextureData>> FFrames;
  std::vector<bool> FInitialized;  // frame i's GL side was initialised by this animation
};

// A GIF of several images: the frames as composed at load, each uploaded when first shown.
class TGIFAnimatedTextureData final : public TAnimatedTextureData {
public:
  // Takes the composed frames of AFile over.
  explicit TGIFAnimatedTextureData(TPictureFile&& AFile);
  ~TGIFAnimatedTextureData() override;

  void InnerFreeContext(TCGContextBase* AContext) override;
  TOGLTexture GetFrame(std::int32_t AIndex) override;
  void ActualizeFrameContext(std::int32_t AFrameIndex) override;

private:
  TTextureParameters FTexParams;
  std::vector<std::vector<std::uint8_t>> FFrames;  // the rows of each frame
  std::vector<TOGLTexture> FAnimationContextData;
};

// Draws the four points as one triangle strip (0, 1, 3, 2), each layer i sending the corner
// of its texture rectangle as attribute i + 1 before the position; used by every picture.
void DrawFourPoints(TPointF Pos, std::span<const TPointF> APonts, TBilboard& AActual,
                    std::span<const TTexturesParameters> ALayers);
