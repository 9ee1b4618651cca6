#pragma once
// Picture files decoded into pixel rows that upload as they stand.
//
// Pictures come from mods and are outside input: every decoder checks the declared size
// against TPictureLimits before it allocates and raises EInvalidGraphic on anything
// malformed. Rows are top first, one byte per component, no padding.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SysUtils.h"

class TStream;

// A picture file that cannot be read, or a picture the program cannot use.
TV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

// The bytes of one pixel; colour components come in the order red, green, blue.
enum class TPixelForm : std::uint8_t {
  pfGrey,       // luminance
  pfGreyAlpha,  // luminance, alpha
  pfRGB,        // red, green, blue
  pfRGBA,       // red, green, blue, alpha
};

// Bytes per pixel of AForm (1 to 4).
int PixelSizeOf(TPixelForm AForm);

// Bounds on what one picture file may decode to.
struct TPictureLimits {
  std::int32_t MaxSide = 16384;                   // widest and tallest picture: the texture-size limit
  std::int64_t MaxBytes = std::int64_t{1} << 30;  // every decoded pixel of one file together
  std::int64_t FrameCost = 256;                   // counted against MaxBytes for each frame of a GIF
};

// The pixels of one picture.
class TPicture {
public:
  TPicture() = default;
  // Zero-filled; the caller has checked the size (CheckPictureSize).
  TPicture(std::int32_t AWidth, std::int32_t AHeight, TPixelForm AForm);

  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  TPixelForm PixelForm() const { return FPixelForm; }
  int PixelSize() const { return PixelSizeOf(FPixelForm); }
  bool HasAlpha() const { return FPixelForm == TPixelForm::pfGreyAlpha || FPixelForm == TPixelForm::pfRGBA; }
  bool IsGrey() const { return FPixelForm == TPixelForm::pfGrey || FPixelForm == TPixelForm::pfGreyAlpha; }
  // Width × PixelSize.
  std::size_t RowSize() const { return static_cast<std::size_t>(FWidth) * PixelSize(); }
  // Row AY counted from the top.
  std::uint8_t* Row(std::int32_t AY) { return FPixels.data() + AY * RowSize(); }
  const std::uint8_t* Row(std::int32_t AY) const { return FPixels.data() + AY * RowSize(); }
  // Every row, top first: Height × RowSize bytes.
  const std::vector<std::uint8_t>& Pixels() const { return FPixels; }
  // Hands the rows over (the picture is empty afterwards), so an upload keeps them without a copy.
  std::vector<std::uint8_t> TakePixels();

private:
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  TPixelForm FPixelForm = TPixelForm::pfRGB;
  std::vector<std::uint8_t> FPixels;
};

// What one picture file decodes to: one still picture, or the frames of an animation as a
// viewer shows them (each composed over the ones before), all of the file's size.
struct TPictureFile {
  std::vector<TPicture> Frames;       // at least one
  std::vector<std::uint32_t> Delays;  // display time of each frame in milliseconds
  // The colour type a PNG file declares (0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB
  // with alpha); -1 for the other kinds. A transparency chunk decodes as alpha whatever the
  // type; what of it shows is the upload's business.
  std::int8_t PngColourType = -1;
  bool IsAnimated() const { return Frames.size() > 1; }
};

// The decoders, chosen by file extension.
enum class TPictureKind : std::uint8_t { pkBitmap, pkPNG, pkJPEG, pkGIF };

// "bmp", "png", "jpg", "jpeg", "gif" in any case, without the point; any other raises
// EInvalidGraphic "Unknown picture file extension (.%s)".
TPictureKind PictureKindByExt(std::string_view AExt);

// Decodes a whole picture file held in memory.
TPictureFile DecodePicture(std::string_view AData, TPictureKind AKind, const TPictureLimits& ALimits = {});
// Reads AStream from its position to its end and decodes it.
TPictureFile LoadPicture(TStream& AStream, TPictureKind AKind, const TPictureLimits& ALimits = {});
// The bytes of AStream from its position to its end; EInvalidGraphic once they pass
// ALimits.MaxBytes, so a huge file is never read whole.
std::string ReadPictureData(TStream& AStream, const TPictureLimits& ALimits = {});

// APicture as the bytes of a PNG file (8 bits per component, its own pixel form); raises
// EInvalidGraphic for an empty picture.
std::string EncodePng(const TPicture& APicture);

// Raises EInvalidGraphic unless a AWidth × AHeight picture of APixelSize-byte pixels fits
// ALimits together with the AUsedBytes already decoded from the same file; returns its bytes.
std::int64_t CheckPictureSize(std::int64_t AWidth, std::int64_t AHeight, int APixelSize,
                              const TPictureLimits& ALimits, std::int64_t AUsedBytes = 0);

// The frame of an animation due at ACurrentTime, walking on from frame ALastFrame shown
// since ALastTime (milliseconds of a 32-bit tick count that wraps); ALastTime becomes the
// start of the frame found, so the animation keeps its phase. An animation whose delays
// are all 0 stays on frame 0.
std::int32_t ActualFrameIndex(const std::vector<std::uint32_t>& ADelays, std::int32_t ALastFrame,
                              std::uint32_t& ALastTime, std::uint32_t ACurrentTime);
