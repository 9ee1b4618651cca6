// GIF pictures through giflib, with our own composition of the frames a viewer shows: each
// frame is drawn over what the previous frames left (after their disposal), transparent
// pixels keep what lies beneath, and the canvas starts in the background colour. Frames
// are 24-bit colour: what no frame covers shows the background colour.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/PictureDecoders.h"
#include "core/Format.h"

namespace {

[[noreturn]] void InvalidGif(std::string_view AReason) {
  throw EInvalidGraphic("GIF image is not valid: " + std::string(AReason));
}

[[noreturn]] void RaiseGif(int AError) {
  const char* text = GifErrorString(AError);
  InvalidGif(text != nullptr ? text : "unknown error");
}

struct TGifInput {
  const GifByteType* Data;
  std::size_t Size;
  std::size_t Position;
};

int GifRead(GifFileType* AGif, GifByteType* AOut, int ACount) {
  auto* input = static_cast<TGifInput*>(AGif->UserData);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(ACount, 0)), input->Size - input->Position);
  std::memcpy(AOut, input->Data + input->Position, count);
  input->Position += count;
  return static_cast<int>(count);
}

struct TGifCloser {
  void operator()(GifFileType* AGif) const {
    int error = 0;
    DGifCloseFile(AGif, &error);
  }
};

using TRgb = std::array<std::uint8_t, 3>;

// A colour table widened to every index a frame can hold; indexes past the table are black.
std::array<TRgb, 256> ColourTable(const ColorMapObject& AMap) {
  std::array<TRgb, 256> table{};
  for (int i = 0; i < AMap.ColorCount && i < 256; ++i)
    table[i] = {AMap.Colors[i].Red, AMap.Colors[i].Green, AMap.Colors[i].Blue};
  return table;
}

// The part of a frame's rectangle that lies on the canvas.
struct TClip {
  std::int32_t Left, Top, Right, Bottom;
};

TClip ClipToCanvas(const GifImageDesc& AImage, const TPicture& ACanvas) {
  return {std::min(AImage.Left, ACanvas.Width()), std::min(AImage.Top, ACanvas.Height()),
          static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{AImage.Left} + AImage.Width, ACanvas.Width())),
          static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{AImage.Top} + AImage.Height, ACanvas.Height()))};
}

void Fill(TPicture& ACanvas, const TClip& AClip, const TRgb& AColour) {
  for (std::int32_t y = AClip.Top; y < AClip.Bottom; ++y)
    for (std::int32_t x = AClip.Left; x < AClip.Right; ++x) std::memcpy(ACanvas.Row(y) + 3 * x, AColour.data(), 3);
}

// Calls ARow(y, indexes) for every row of the frame in the order the file holds them
// (interlaced rows come in four passes). One row is held at a time, so a frame whose
// descriptor claims more than its data holds costs no more than a row.
template <class TRow>
void ReadRows(GifFileType& AGif, TRow&& ARow) {
  const GifImageDesc& image = AGif.Image;
  std::vector<GifPixelType> row(static_cast<std::size_t>(image.Width));
  auto readRow = [&](int AY) {
    if (DGifGetLine(&AGif, row.data(), image.Width) == GIF_ERROR) RaiseGif(AGif.Error);
    ARow(AY, row.data());
  };
  if (!image.Interlace) {
    for (int y = 0; y < image.Height; ++y) readRow(y);
  } else {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < image.Height; y += kStep[pass]) readRow(y);
  }
}

// The graphic control block before the next frame, or the defaults.
GraphicsControlBlock ReadExtension(GifFileType& AGif) {
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(&AGif, &code, &block) == GIF_ERROR) RaiseGif(AGif.Error);
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4)
    DGifExtensionToGCB(block[0], block + 1, &control);
  while (block != nullptr)
    if (DGifGetExtensionNext(&AGif, &block) == GIF_ERROR) RaiseGif(AGif.Error);
  return control;
}

}  // namespace

TPictureFile DecodeGif(std::string_view AData, const TPictureLimits& ALimits) {
  TGifInput input{reinterpret_cast<const GifByteType*>(AData.data()), AData.size(), 0};
  int error = 0;
  std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&input, GifRead, &error));
  if (!gif) RaiseGif(error);

  // The canvas being composed, and the frames taken from it.
  std::int64_t usedBytes = CheckPictureSize(gif->SWidth, gif->SHeight, 3, ALimits);
  TPicture canvas(gif->SWidth, gif->SHeight, TPixelForm::pfRGB);
  const ColorMapObject* globalMap = gif->SColorMap;
  TRgb background{};
  if (globalMap != nullptr && gif->SBackGroundColor < globalMap->ColorCount)
    background = ColourTable(*globalMap)[gif->SBackGroundColor];
  Fill(canvas, {0, 0, canvas.Width(), canvas.Height()}, background);

  TPictureFile file;
  std::optional<TPicture> saved;  // the canvas before a frame that restores it afterwards
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (bool done = false; !done;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
      if (file.Frames.empty()) RaiseGif(gif->Error);
      break;  // a file cut after a whole frame (often just its trailer) shows what it has
    }
    switch (record) {
      case EXTENSION_RECORD_TYPE: control = ReadExtension(*gif); break;
      case TERMINATE_RECORD_TYPE: done = true; break;
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) RaiseGif(gif->Error);
        const GifImageDesc& image = gif->Image;
        const ColorMapObject* map = image.ColorMap != nullptr ? image.ColorMap : globalMap;
        if (map == nullptr) InvalidGif("a frame has no colour table");
        CheckPictureSize(image.Width, image.Height, 1, ALimits, usedBytes);
        // Every frame costs its record besides its pixels, here and in giflib.
        usedBytes += CheckPictureSize(canvas.Width(), canvas.Height(), 3, ALimits, usedBytes + ALimits.FrameCost) +
                     ALimits.FrameCost;
        const std::array<TRgb, 256> colours = ColourTable(*map);

        if (control.DisposalMode == DISPOSE_PREVIOUS) {
          if (!saved) usedBytes += CheckPictureSize(canvas.Width(), canvas.Height(), 3, ALimits, usedBytes);
          saved = canvas;
        }
        const TClip clip = ClipToCanvas(image, canvas);
        ReadRows(*gif, [&](int AY, const GifPixelType* ASource) {
          const std::int64_t y = std::int64_t{image.Top} + AY;
          if (y < clip.Top || y >= clip.Bottom) return;
          std::uint8_t* target = canvas.Row(static_cast<std::int32_t>(y));
          for (std::int32_t x = clip.Left; x < clip.Right; ++x) {
            const GifPixelType index = ASource[x - image.Left];
            if (index != control.TransparentColor) std::memcpy(target + 3 * x, colours[index].data(), 3);
          }
        });
        file.Frames.push_back(canvas);
        file.Delays.push_back(static_cast<std::uint32_t>(control.DelayTime) * 10);

        if (control.DisposalMode == DISPOSE_BACKGROUND) Fill(canvas, clip, background);
        if (control.DisposalMode == DISPOSE_PREVIOUS) canvas = *saved;
        control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};  // it applies to one frame
        break;
      }
      default: InvalidGif("unknown record");
    }
  }
  if (file.Frames.empty()) InvalidGif("no frames");
  return file;
}
