// Our reader of Windows bitmaps: 1, 4 and 8-bit palettes, 16 bits (5-5-5 or masks), 24 and
// 32 bits, bottom-up or top-down, uncompressed or with bit masks. Every bitmap decodes to
// 24-bit colour; the fourth byte of 32-bit pixels is ignored, as many writers leave it 0.
#include <bit>
#include <cstring>
#include <string>

#include "platform/PictureDecoders.h"
#include "core/Format.h"

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int64_t kCoreHeaderSize = 12;
constexpr std::int64_t kInfoHeaderSize = 40;
constexpr std::int64_t kOS2HeaderSize = 64;  // its compression 3 is not bit masks

[[noreturn]] void InvalidBmp(std::string_view AReason) {
  throw EInvalidGraphic("Bitmap image is not valid: " + std::string(AReason));
}

// Little-endian fields of the file at checked positions.
class TBytes {
public:
  // Keeps a view, not a copy: the file's bytes must outlive this object.
  explicit TBytes(std::string_view AData) : FData(AData) {}
  std::int64_t Size() const { return static_cast<std::int64_t>(FData.size()); }
  // Subtracting from the size, rather than adding APos and ACount, cannot overflow. A position
  // past the end makes the right side negative and fails even for a count of 0.
  bool Has(std::int64_t APos, std::int64_t ACount) const { return APos >= 0 && ACount >= 0 && ACount <= Size() - APos; }
  // No bounds check here or in the readers below; the caller must have passed Has for the range
  // first.
  std::uint8_t U8(std::int64_t APos) const { return static_cast<std::uint8_t>(FData[static_cast<std::size_t>(APos)]); }
  std::uint16_t U16(std::int64_t APos) const { return static_cast<std::uint16_t>(U8(APos) | U8(APos + 1) << 8); }
  // The upper half is widened to unsigned before the shift, so a set top bit never lands in the
  // sign of an int.
  std::uint32_t U32(std::int64_t APos) const { return U16(APos) | static_cast<std::uint32_t>(U16(APos + 2)) << 16; }
  const std::uint8_t* At(std::int64_t APos) const {
    return reinterpret_cast<const std::uint8_t*>(FData.data()) + APos;
  }

private:
  std::string_view FData;
};

// One colour component of a bit-field pixel, scaled to 0..255.
class TMask {
public:
  TMask() = default;
  // A zero mask needs its own case, as countr_zero would give 32 and a 32-bit value cannot be
  // shifted that far. FMax is computed from FShift, so FShift must stay declared before it. Mask
  // 0x7C00 gives shift 10 and maximum 31.
  explicit TMask(std::uint32_t AMask)
      : FMask(AMask), FShift(AMask ? std::countr_zero(AMask) : 0), FMax(AMask >> FShift) {}
  std::uint8_t operator()(std::uint32_t APixel) const {
    // A component without a mask reads as 0, which also avoids the division by zero below.
    if (FMax == 0) return 0;
    const std::uint64_t value = (APixel & FMask) >> FShift;
    // Adding half of FMax rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and 31 gives
    // 255. The 64-bit arithmetic leaves room for a mask of all 32 bits times 255.
    return static_cast<std::uint8_t>((value * 255 + FMax / 2) / FMax);
  }

private:
  std::uint32_t FMask = 0;
  int FShift = 0;
  std::uint64_t FMax = 0;
};

struct TBitmapHeader {
  std::int64_t HeaderSize = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // negative: rows stored top first
  int BitCount = 0;
  std::uint32_t Compression = BI_RGB;
  std::uint32_t ColorsUsed = 0;
  std::uint32_t Masks[3] = {};  // red, green, blue
};

TBitmapHeader ReadHeader(const TBytes& ABytes) {
  TBitmapHeader header;
  // These 18 bytes also cover the pixel offset at position 10, which DecodeBitmap reads without
  // another check.
  if (!ABytes.Has(0, kFileHeaderSize + 4) || ABytes.U8(0) != 'B' || ABytes.U8(1) != 'M')
    InvalidBmp("no bitmap file header");
  header.HeaderSize = ABytes.U32(kFileHeaderSize);
  const std::int64_t info = kFileHeaderSize;
  // Sizes 12 and 40 upwards pass; the fields read below end at byte 36 of the header, so 40 is
  // enough for them.
  if (header.HeaderSize != kCoreHeaderSize && header.HeaderSize < kInfoHeaderSize)
    InvalidBmp(Format("unknown header size %d", header.HeaderSize));
  if (!ABytes.Has(info, header.HeaderSize)) InvalidBmp("the header is truncated");
  if (header.HeaderSize == kCoreHeaderSize) {
    // The core header stores unsigned 16-bit sides, so its rows are always bottom-up. Compression
    // and ColorsUsed keep their defaults.
    header.Width = ABytes.U16(info + 4);
    header.Height = ABytes.U16(info + 6);
    header.BitCount = ABytes.U16(info + 10);
    return header;
  }
  header.Width = static_cast<std::int32_t>(ABytes.U32(info + 4));
  // The cast to a signed type is what reveals a top-down bitmap: 0xFFFFFFFE becomes -2, two rows
  // stored top first.
  header.Height = static_cast<std::int32_t>(ABytes.U32(info + 8));
  header.BitCount = ABytes.U16(info + 14);
  header.Compression = ABytes.U32(info + 16);
  header.ColorsUsed = ABytes.U32(info + 32);
  if (header.Compression == BI_BITFIELDS && header.HeaderSize == kOS2HeaderSize)
    InvalidBmp("OS/2 compressed bitmaps are not supported");
  if (header.Compression == BI_BITFIELDS) {
    // Version 2 and later headers hold the masks; after the plain header they follow it.
    const std::int64_t masks = info + kInfoHeaderSize;
    // Checked separately, because after a 40-byte header the masks lie outside the range already
    // tested.
    if (!ABytes.Has(masks, 12)) InvalidBmp("the colour masks are truncated");
    for (int i = 0; i < 3; ++i) header.Masks[i] = ABytes.U32(masks + 4 * i);
  }
  return header;
}

}  // namespace

TPictureFile DecodeBitmap(std::string_view AData, const TPictureLimits& ALimits) {
  const TBytes bytes(AData);
  const TBitmapHeader header = ReadHeader(bytes);
  const int bits = header.BitCount;
  const bool paletted = bits == 1 || bits == 4 || bits == 8;
  if (!paletted && bits != 16 && bits != 24 && bits != 32)
    throw EInvalidGraphic(Format("Bitmap with %d bits per pixel is not supported", bits));
  if (header.Compression != BI_RGB && !(header.Compression == BI_BITFIELDS && (bits == 16 || bits == 32)))
    throw EInvalidGraphic(Format("Bitmap compression %d is not supported", header.Compression));

  const bool topDown = header.Height < 0;
  const std::int64_t width = header.Width;
  // Negating in 64 bits keeps even the lowest 32-bit height, -2147483648, from overflowing.
  const std::int64_t height = topDown ? -header.Height : header.Height;
  // Three bytes a pixel is the decoded size, whatever the file's depth, and it is checked before
  // the picture is allocated.
  CheckPictureSize(width, height, 3, ALimits);

  std::int64_t tableStart = kFileHeaderSize + header.HeaderSize;
  // Larger headers count the masks in their own size, so only the plain one needs the extra 12
  // bytes.
  if (header.Compression == BI_BITFIELDS && header.HeaderSize == kInfoHeaderSize) tableStart += 12;
  const std::uint32_t offBits = bytes.U32(10);
  std::uint8_t palette[256][3] = {};  // red, green, blue; entries past the table stay black
  std::int64_t tableEnd = tableStart;
  if (paletted) {
    const std::int64_t entrySize = header.HeaderSize == kCoreHeaderSize ? 3 : 4;
    // The depth sets the upper bound, so a larger ColorsUsed cannot write past the 256 palette
    // entries.
    std::int64_t colors = std::int64_t{1} << bits;
    if (header.ColorsUsed != 0) colors = std::min<std::int64_t>(colors, header.ColorsUsed);
    // Writers of short tables place the pixels right after them.
    if (offBits > tableStart) colors = std::min<std::int64_t>(colors, (offBits - tableStart) / entrySize);
    if (!bytes.Has(tableStart, colors * entrySize)) InvalidBmp("the colour table is truncated");
    for (std::int64_t i = 0; i < colors; ++i) {
      const std::uint8_t* entry = bytes.At(tableStart + i * entrySize);
      // Entries are stored blue first; a fourth byte, where present, is skipped.
      palette[i][0] = entry[2], palette[i][1] = entry[1], palette[i][2] = entry[0];
    }
    tableEnd += colors * entrySize;
  }

  // An offset of 0 means the pixels directly follow the headers and colour table.
  const std::int64_t pixelStart = offBits != 0 ? offBits : tableEnd;
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 15 bytes and take 16.
  const std::int64_t stride = (width * bits + 31) / 32 * 4;
  // The last row may lack its padding.
  const std::int64_t needed = stride * (height - 1) + (width * bits + 7) / 8;
  // This one check covers every source byte the loops below read, since At does not check. Two
  // rows of that example need 16 + 15 = 31 bytes.
  if (!bytes.Has(pixelStart, needed)) InvalidBmp("the pixel data is truncated");

  TMask red, green, blue;
  if (header.Compression == BI_BITFIELDS) {
    red = TMask(header.Masks[0]), green = TMask(header.Masks[1]), blue = TMask(header.Masks[2]);
  } else if (bits == 16) {
    red = TMask(0x7C00), green = TMask(0x03E0), blue = TMask(0x001F);
  } else {
    // 24 and 32 bits share these masks, because both are assembled with blue in the lowest byte;
    // the masks drop the fourth.
    red = TMask(0xFF0000), green = TMask(0xFF00), blue = TMask(0xFF);
  }

  TPicture picture(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), TPixelForm::pfRGB);
  for (std::int64_t y = 0; y < height; ++y) {
    // The picture is filled from the top, so a bottom-up file is read from its last stored row
    // backwards.
    const std::uint8_t* source = bytes.At(pixelStart + stride * (topDown ? y : height - 1 - y));
    std::uint8_t* target = picture.Row(static_cast<std::int32_t>(y));
    for (std::int64_t x = 0; x < width; ++x, target += 3) {
      if (paletted) {
        const std::int64_t bit = x * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and shifts
        // byte 1 by 4; x = 3 starts at bit 12 and shifts it by 0.
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        const int index = source[bit / 8] >> shift & ((1 << bits) - 1);
        std::memcpy(target, palette[index], 3);
        continue;
      }
      std::uint32_t pixel;
      if (bits == 16) {
        pixel = static_cast<std::uint32_t>(source[2 * x] | source[2 * x + 1] << 8);
      } else if (bits == 24) {
        pixel = static_cast<std::uint32_t>(source[3 * x] | source[3 * x + 1] << 8 | source[3 * x + 2] << 16);
      } else {
        // Each byte is widened to unsigned first, as a fourth byte of 128 or more shifted by 24
        // would not fit an int.
        pixel = static_cast<std::uint32_t>(source[4 * x]) | static_cast<std::uint32_t>(source[4 * x + 1]) << 8 |
                static_cast<std::uint32_t>(source[4 * x + 2]) << 16 |
                static_cast<std::uint32_t>(source[4 * x + 3]) << 24;
      }
      target[0] = red(pixel), target[1] = green(pixel), target[2] = blue(pixel);
    }
  }
  return StillPictureFile(std::move(picture));
}
