#pragma once
// Small picture files for the decoder tests: bitmaps, PNGs and GIFs written byte by byte, so
// every header field is under the test's control, and pictures made by ImageMagick's
// "convert" as an independent encoder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Picture.h"

// A Windows bitmap; pixels top row first.
struct TBmpSpec {
  std::int32_t HeaderSize = 40;  // 12 (core), 40, 108 or 124
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // negative: rows stored top first
  int Bits = 24;
  std::uint32_t Compression = 0;       // 0 plain, 3 bit masks
  std::vector<std::uint32_t> Masks;    // red, green, blue
  std::vector<std::uint32_t> Palette;  // 0xRRGGBB
  std::vector<std::uint32_t> Pixels;   // palette index, or the stored value (24 bits: 0xRRGGBB);
                                       // none: the file ends after its tables
};
std::string MakeBmp(const TBmpSpec& ASpec);

// A PNG; samples top row first, channels interleaved, at the file's bit depth.
struct TPngSpec {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  int BitDepth = 8;
  int ColorType = 2;
  bool Interlaced = false;
  std::vector<std::uint16_t> Samples;
  std::vector<std::uint32_t> Palette;  // 0xRRGGBB, colour type 3
  std::string Transparency;            // contents of a tRNS chunk, none when empty
};
std::string MakePng(const TPngSpec& ASpec);
// The PNG chunk AType with AData and its CRC.
std::string PngChunk(const std::string& AType, const std::string& AData);

// One frame of a GIF: palette indexes as digits, rows concatenated (with fewer digits than
// pixels the data stops early).
struct TGifFrame {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Indexes;
  int Disposal = 0;
  int DelayCs = 0;  // hundredths of a second
  int Transparent = -1;
  bool Interlaced = false;
  bool Control = true;                      // writes a graphic control extension
  std::vector<std::uint32_t> LocalPalette;  // 0xRRGGBB
};
struct TGifSpec {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Palette;  // global, 0xRRGGBB; none when empty
  int Background = 0;
  std::vector<TGifFrame> Frames;
  bool Trailer = true;
};
std::string MakeGif(const TGifSpec& ASpec);

// Runs convert on an RGB or RGBA picture (AChannels 3 or 4, rows top first) with AOptions,
// writing AOutput (such as "PNG24:out.png"); the bytes of the file written.
std::string ConvertPixels(int AWidth, int AHeight, int AChannels, const std::vector<std::uint8_t>& APixels,
                          const std::vector<std::string>& AOptions, const std::string& AOutput);

// The message of the EInvalidGraphic that decoding AFile raises; a failure and "" when none is.
std::string DecodeError(const std::string& AFile, TPictureKind AKind);
// Expects decoding AFile to raise EInvalidGraphic AMessage; a message ending in ": " is a
// prefix that the library's reason follows.
void ExpectDecodeError(const std::string& AFile, TPictureKind AKind, std::string_view AMessage);

// The picture's pixels as 0xRRGGBB (grey repeated; alpha dropped).
std::vector<std::uint32_t> Colours(const TPicture& APicture);
// The alpha of each pixel (255 for forms without alpha).
std::vector<std::uint8_t> Alphas(const TPicture& APicture);
