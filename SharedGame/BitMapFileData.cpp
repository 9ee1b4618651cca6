/*
 * Loads and saves a raster whose pixels hold area numbers, with a table giving one centre point
 * per area, and traces the outline of an area. Loading runs header, optional centre table, then
 * plain or packed pixels; a version 1 stream has no table, so the centres are computed once the
 * raster is in place. For that, the raster is scanned for each area's first pixel, PathArea walks
 * round the outline from there, TAreaSizeCalculator turns the reported points into a box, and
 * FindAreaCenter picks a pixel from it. Area 0 means no area, and it is also the answer for
 * positions outside the raster.
 */
#include "SharedGame/BitMapFileData.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "core/Checked.h"
#include "core/Streams.h"

namespace {

constexpr const char* WrongFormatText = "Не верный формат карты!";
constexpr const char* WrongVersionText = "Не поддерживаемая версия карты!";
constexpr const char* CorruptedText = "bt file corrupted";
constexpr const char* UnprocessedAreasText = "Необработаны все зоны";

bool IsPixelWidth(std::int64_t ABytes) { return ABytes == 1 || ABytes == 2 || ABytes == 4; }
// A centre record is two coordinates of equal width, so 1, 2 or 4 bytes each give 2, 4 or 8.
bool IsRecordSize(std::int64_t ABytes) { return ABytes == 2 || ABytes == 4 || ABytes == 8; }

// Lowest byte first, whatever the byte order of the machine: the bytes 2C 01 give 0x012C, which is
// 300. ABytes may be at most 4, and 0 gives 0.
std::uint32_t ReadLE(const std::uint8_t* AData, int ABytes) {
  std::uint32_t value = 0;
  for (int i = ABytes - 1; i >= 0; --i) value = (value << 8) | AData[i];
  return value;
}

// Bytes of AValue above ABytes are dropped silently, so the caller must pick a width that holds
// the value.
void WriteLE(std::uint8_t* AData, std::uint32_t AValue, int ABytes) {
  for (int i = 0; i < ABytes; ++i) AData[i] = static_cast<std::uint8_t>(AValue >> (8 * i));
}

void AppendLE(std::vector<std::uint8_t>& AOut, std::uint32_t AValue, int ABytes) {
  for (int i = 0; i < ABytes; ++i) AOut.push_back(static_cast<std::uint8_t>(AValue >> (8 * i)));
}

// Buffers sized from outside data: a failed allocation is our error, not a stray bad_alloc.
std::vector<std::uint8_t> AllocateBytes(std::int64_t ASize) {
  try {
    // The new bytes are all zero, and RecreateProcessedData relies on that to see which centres
    // are still unset. ASize must not be negative: the cast would turn it into a huge size.
    return std::vector<std::uint8_t>(static_cast<std::size_t>(ASize));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

// A header that announces more bytes than the stream still holds is refused before anything
// is allocated, with the same error the read itself would raise.
void RequireBytes(TStream& AStream, std::int64_t ACount) {
  if (ACount > AStream.Size() - AStream.Position()) throw EReadError();
}

// Decodes field by field from fixed offsets, so struct padding and machine byte order do not
// matter. A stored width or height above 0x7FFFFFFF comes out negative here and is refused by
// LoadFromStream.
TBMHeader ReadHeader(TStream& AStream) {
  std::uint8_t raw[TBMHeader::Size];
  AStream.ReadBuffer(raw, sizeof raw);
  TBMHeader header;
  std::memcpy(header.Sign, raw, 4);
  header.Width = static_cast<std::int32_t>(ReadLE(raw + 4, 4));
  header.Height = static_cast<std::int32_t>(ReadLE(raw + 8, 4));
  header.bpp = raw[12];
  header.Version = raw[13];
  return header;
}

TBMExtended ReadExtended(TStream& AStream) {
  std::uint8_t raw[TBMExtended::Size];
  AStream.ReadBuffer(raw, sizeof raw);
  TBMExtended extended;
  extended.ProcessedBPP = raw[0];
  extended.IsRLE = raw[1];
  // The count sits at the odd-looking offset 2, straight after two single bytes; SaveToStream
  // writes it at the same place.
  extended.AreasCount = static_cast<std::int32_t>(ReadLE(raw + 2, 4));
  return extended;
}

// The sign is the text before its first zero byte, so "GBM" must be followed by one.
bool IsValidSign(const TBMHeader& AHeader) {
  const auto length = static_cast<std::size_t>(std::find(AHeader.Sign, AHeader.Sign + 4, '\0') - AHeader.Sign);
  return std::string_view(AHeader.Sign, length) == "GBM";
}

// Decodes the packed pixels that fill the rest of AStream. The blocks are checked against the
// pixel count and the data present before the raster is allocated.
std::vector<std::uint8_t> ReadPacked(TStream& AStream, std::int64_t APixels, int ABytesPerPixel) {
  const std::int64_t available = std::max<std::int64_t>(0, AStream.Size() - AStream.Position());
  std::vector<std::uint8_t> packed = AllocateBytes(available);
  AStream.ReadBuffer(packed.data(), available);

  // A control word is as wide as a pixel: its top bit marks a run, the remaining bits hold the
  // pixel count less one. With one-byte pixels, 83 05 is four pixels of value 5, and 02 is
  // followed by three literal pixels. An unusual pixel width gets here only with no pixels to
  // decode, when the loop below never runs.
  const std::uint32_t runFlag = IsPixelWidth(ABytesPerPixel) ? std::uint32_t{1} << (8 * ABytesPerPixel - 1) : 0;
  auto forEachBlock = [&](auto&& AOnBlock) {
    std::int64_t at = 0;
    std::int64_t filled = 0;
    while (filled < APixels) {
      // The control word and the payload are each checked against the bytes present before they
      // are touched, since both passes read straight from the buffer.
      if (at + ABytesPerPixel > available) throw EReadError();
      const std::uint32_t control = ReadLE(packed.data() + at, ABytesPerPixel);
      at += ABytesPerPixel;
      const bool isRun = (control & runFlag) != 0;
      const std::int64_t count = static_cast<std::int64_t>(control & (runFlag - 1)) + 1;
      // A block may not run past the last pixel; this bound keeps the second pass inside the
      // raster.
      if (count > APixels - filled) throw EBitMapFileError(CorruptedText);
      const std::int64_t payload = isRun ? ABytesPerPixel : count * ABytesPerPixel;
      if (at + payload > available) throw EReadError();
      AOnBlock(filled, count, isRun, packed.data() + at);
      at += payload;
      filled += count;
    }
    // The packed pixels must end exactly where the stream ends, so even one byte left over refuses
    // the load. SaveToStream cuts the stream after its data for the same reason.
    if (at != available) throw EBitMapFileError(CorruptedText);
  };

  // A dry run with an empty handler makes all the checks; the second pass repeats the same walk
  // and copies.
  forEachBlock([](std::int64_t, std::int64_t, bool, const std::uint8_t*) {});
  std::vector<std::uint8_t> raster = AllocateBytes(APixels * ABytesPerPixel);
  forEachBlock([&](std::int64_t AFirst, std::int64_t ACount, bool AIsRun, const std::uint8_t* APayload) {
    std::uint8_t* out = raster.data() + AFirst * ABytesPerPixel;
    if (!AIsRun) {
      std::memcpy(out, APayload, static_cast<std::size_t>(ACount * ABytesPerPixel));
      return;
    }
    for (std::int64_t i = 0; i < ACount; ++i, out += ABytesPerPixel) std::memcpy(out, APayload, ABytesPerPixel);
  });
  return raster;
}

// Bytes needed for a coordinate below AExtent: base-256 digits, three rounded up to four.
int CoordinateBytes(std::int32_t AExtent) {
  if (AExtent <= 0xFF) return 1;
  if (AExtent <= 0xFFFF) return 2;
  return 4;
}

// A pixel at the end of a run gets 2, the next one inwards 3, and so on. Zero stays free to mean
// "not of the area", which the searches in FindAreaCenter test with >= 2.
std::uint16_t DeepValue(std::int32_t AStepsFromEdge) {
  const std::int32_t value = CheckedAdd(AStepsFromEdge, 2);
  if (value > std::numeric_limits<std::uint16_t>::max()) RaiseRangeError();
  return static_cast<std::uint16_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------------------

void MoveByDirection(std::int32_t& X, std::int32_t& Y, TDirection ADirection) {
  switch (ADirection) {
    case dRight: X = CheckedAdd(X, 1); break;
    case dBottom: Y = CheckedAdd(Y, 1); break;
    case dLeft: X = CheckedSub(X, 1); break;
    case dUp: Y = CheckedSub(Y, 1); break;
  }
}

// A plain difference, so it counts columns only when Right is one past the last one;
// FindAreaCenter adds that 1 to Right and Bottom before asking.
std::int32_t TAreaSizeCalculator::Width() const { return CheckedSub(Right, Left); }
std::int32_t TAreaSizeCalculator::Height() const { return CheckedSub(Bottom, Top); }

void TAreaSizeCalculator::Initialize(std::int32_t AWidth, std::int32_t AHeight) {
  // The box starts inside out, so the first reported point sets all four edges. Outline points lie
  // between -1 and the extent, so extent + 1 and -1 never survive a report.
  Left = CheckedAdd(AWidth, 1);
  Top = CheckedAdd(AHeight, 1);
  Right = -1;
  Bottom = -1;
}

// Widens the box by each point the walk reports and never stops the walk early. The outer types
// measure the ring of pixels around the area, the inner type the area's own pixels; only
// astOuterWithUnbound also asks for points beyond the raster edge. Initialize must come first, or
// the old box is merely extended.
void TAreaSizeCalculator::CalculateAreaSize(std::int32_t X, std::int32_t Y, TAreaSizeType SizeType,
                                            const TPathAreaMethod& APathMethod) {
  APathMethod(X, Y, SizeType == astOuterWithUnbound, [this, SizeType](std::int32_t AX, std::int32_t AY, TDirection ADirection) {
    // The reported point lies outside; one step to the walker's right is the area's own pixel.
    if (SizeType == astInner) MoveByDirection(AX, AY, RotateRight(ADirection));
    Left = std::min(Left, AX);
    Top = std::min(Top, AY);
    Right = std::max(Right, AX);
    Bottom = std::max(Bottom, AY);
    return true;
  });
}

// ---------------------------------------------------------------------------------------

void TBitMapFileData::LoadFromStream(TStream& AStream) {
  const TBMHeader header = ReadHeader(AStream);
  if (!IsValidSign(header)) throw EBitMapFileError(WrongFormatText);
  if (header.Version > CurrentVersion) throw EBitMapFileError(WrongVersionText);
  // Multiplied in 64 bits so that the product of two 32-bit sizes cannot wrap before it is
  // checked. A raster without pixels is accepted with any pixel width.
  const std::int64_t pixels = static_cast<std::int64_t>(header.Width) * header.Height;
  if (header.Width < 0 || header.Height < 0 || (pixels > 0 && !IsPixelWidth(header.bpp)))
    throw EBitMapFileError(WrongFormatText);

  // Built aside and taken over whole, so a failed load leaves the object as it was.
  TBitMapFileData loaded;
  loaded.FWidth = header.Width;
  loaded.FHeight = header.Height;
  loaded.FBytesPerPixel = header.bpp;

  bool packed = false;
  if (header.Version == 2) {
    const TBMExtended extended = ReadExtended(AStream);
    if (extended.AreasCount < 0 || (extended.AreasCount > 0 && !IsRecordSize(extended.ProcessedBPP)))
      throw EBitMapFileError(WrongFormatText);
    loaded.FProcessedBytesPerArea = extended.ProcessedBPP;
    loaded.FAreasCount = extended.AreasCount;
    // The table lies between the extended header and the pixels, so it must be read in full before
    // either raster form.
    const std::int32_t tableSize = CheckedMul(extended.AreasCount, extended.ProcessedBPP);
    RequireBytes(AStream, tableSize);
    loaded.FProcessedData = AllocateBytes(tableSize);
    AStream.ReadBuffer(loaded.FProcessedData.data(), tableSize);
    packed = extended.IsRLE != 0;
  }

  // Worked out for packed data too, so a raster whose size in bytes does not fit 32 bits is
  // refused before unpacking starts.
  const std::int32_t rasterSize = CheckedMul(CheckedMul(header.Width, header.Height), header.bpp);
  if (packed) {
    loaded.FBitMap = ReadPacked(AStream, pixels, header.bpp);
  } else {
    RequireBytes(AStream, rasterSize);
    loaded.FBitMap = AllocateBytes(rasterSize);
    AStream.ReadBuffer(loaded.FBitMap.data(), rasterSize);
  }

  // Needs the raster, the sizes and the pixel width already in place, as the centres are found by
  // reading pixels.
  if (header.Version == 1) loaded.RecreateProcessedData();
  TBitMapFileData::operator=(std::move(loaded));
}

void TBitMapFileData::SaveToStream(TStream& AStream, bool AUseRLE) const {
  // The record size is stored in a single header byte.
  if (FProcessedBytesPerArea < 0 || FProcessedBytesPerArea > 255) RaiseRangeError();
  std::uint8_t head[TBMHeader::Size + TBMExtended::Size] = {'G', 'B', 'M', 0};
  WriteLE(head + 4, static_cast<std::uint32_t>(FWidth), 4);
  WriteLE(head + 8, static_cast<std::uint32_t>(FHeight), 4);
  head[12] = FBytesPerPixel;
  head[13] = CurrentVersion;
  head[14] = static_cast<std::uint8_t>(FProcessedBytesPerArea);
  head[15] = AUseRLE ? 255 : 0;
  WriteLE(head + 16, static_cast<std::uint32_t>(FAreasCount), 4);
  // Everything is gathered in memory and written with one call, so an exception while encoding
  // leaves the stream untouched.
  std::vector<std::uint8_t> out(std::begin(head), std::end(head));
  out.insert(out.end(), FProcessedData.begin(), FProcessedData.end());

  const std::int64_t pixels = static_cast<std::int64_t>(FWidth) * FHeight;
  if (!AUseRLE || pixels == 0) {
    out.insert(out.end(), FBitMap.begin(), FBitMap.end());
  } else {
    const int bpp = FBytesPerPixel;
    // The longest block one control word can describe. With one-byte pixels it is 128: the stored
    // count less one is then 127, which just fits below the flag bit.
    const std::int64_t limit = std::int64_t{1} << (8 * bpp - 1);  // also the run flag
    auto value = [&](std::int64_t AIndex) { return ReadLE(FBitMap.data() + AIndex * bpp, bpp); };
    auto putPixels = [&](std::int64_t AFirst, std::int64_t ALast) {
      out.insert(out.end(), FBitMap.begin() + AFirst * bpp, FBitMap.begin() + (ALast + 1) * bpp);
    };
    auto putRun = [&](std::int64_t AFirst, std::int64_t ACount) {
      AppendLE(out, static_cast<std::uint32_t>((ACount - 1) | limit), bpp);
      putPixels(AFirst, AFirst);
    };
    auto putLiteral = [&](std::int64_t AFirst, std::int64_t ACount) {
      AppendLE(out, static_cast<std::uint32_t>(ACount - 1), bpp);
      putPixels(AFirst, AFirst + ACount - 1);
    };

    // The pixels from start up to, but not including, i are waiting to be written, as a run if
    // isRun, else as literals. For one-byte pixels 5 7 7 7, the second 7 writes the literal 00 05
    // and moves start to index 1; the end of the loop writes the run 82 07.
    std::int64_t start = 0;
    std::uint32_t previous = value(0);
    bool isRun = false;
    for (std::int64_t i = 1; i < pixels; ++i) {
      const std::uint32_t current = value(i);
      if (current != previous) {
        if (isRun) {
          putRun(start, i - start);
          start = i;
          isRun = false;
        } else if (i - start >= limit) {
          putLiteral(start, i - start);
          start = i;
        }
        previous = current;
      } else if (isRun) {
        // A full run is closed although the value goes on. The next equal pixel finds a waiting
        // block of one and simply turns it into a new run.
        if (i - start >= limit) {
          putRun(start, i - start);
          start = i;
          isRun = false;
        }
      } else {
        // Two equal neighbours end the literal block before them and start a run.
        if (i - start >= 2) {
          // The last waiting pixel equals the current one, so it is left out of the literal and
          // becomes the first of the run. With only one pixel waiting there is nothing to write
          // and start already fits.
          putLiteral(start, i - start - 1);
          start = i - 1;
        }
        isRun = true;
      }
    }
    // The last block is always still waiting here, with at least one pixel, because start never
    // passes the last index.
    if (isRun)
      putRun(start, pixels - start);
    else
      putLiteral(start, pixels - start);
  }

  AStream.WriteBuffer(out.data(), static_cast<std::int64_t>(out.size()));
  // Drops whatever an older, longer content left behind the new data; a packed raster would not
  // load with such a tail.
  AStream.SetSize(AStream.Position());
}

void TBitMapFileData::RecreateProcessedData() {
  // A raster without pixels may still claim millions of empty rows.
  const std::int64_t pixels = static_cast<std::int64_t>(FWidth) * FHeight;
  const std::int32_t rows = pixels > 0 ? FHeight : 0;
  std::int32_t highest = 0;
  for (std::int32_t y = 0; y < rows; ++y)
    for (std::int32_t x = 0; x < FWidth; ++x) highest = std::max(highest, GetAreaAt({x, y}));
  // Every area from 1 to the highest needs a pixel of its own; a raster with fewer pixels
  // cannot hold them all, and its table is never allocated.
  if (highest > pixels) throw EBitMapFileError(UnprocessedAreasText);

  // Both coordinates take the width the larger side needs: a 300 by 200 raster uses two bytes
  // each, so four per record.
  const std::int32_t recordSize = 2 * std::max(CoordinateBytes(FWidth), CoordinateBytes(FHeight));
  FProcessedData = AllocateBytes(CheckedMul(highest, recordSize));
  FProcessedBytesPerArea = recordSize;
  FAreasCount = highest;

  // One work buffer serves all areas, which saves an allocation for each area that needs the depth
  // search.
  std::vector<std::uint16_t> deep;
  for (std::int32_t y = 0; y < rows; ++y)
    for (std::int32_t x = 0; x < FWidth; ++x) {
      const std::int32_t area = GetAreaAt({x, y});
      // A zero record means "no centre yet", so the outline is traced from the first pixel in row
      // order and the area's later pixels are normally skipped. Four-byte values with the top bit
      // set read as negative and are passed over.
      if (area > 0 && GetAreaCenter(area) == TPoint{}) FindAreaCenter(area, x, y, deep);
    }

  // Catches gaps in the numbering: with areas 1 and 3 but no pixel of area 2, record 2 is still
  // zero and the load fails.
  for (std::int32_t area = 1; area <= highest; ++area)
    if (GetAreaCenter(area) == TPoint{}) throw EBitMapFileError(UnprocessedAreasText);
}

// Tries three choices in turn: the centre of the bounding box, the middle of a tall vertical run
// far from the sides, then any pixel of the area. AX, AY must be a pixel of AArea, and the table
// must already have its record.
void TBitMapFileData::FindAreaCenter(std::int32_t AArea, std::int32_t AX, std::int32_t AY,
                                     std::vector<std::uint16_t>& ADeep) {
  TAreaSizeCalculator box;
  box.Initialize(FWidth, FHeight);
  box.CalculateAreaSize(AX, AY, astOuterWithUnbound,
                        [this](std::int32_t X, std::int32_t Y, bool UseAround, const TPathAreaCallback& ACallback) {
                          PathArea(X, Y, UseAround, ACallback);
                        });
  // The outline points form a margin of one pixel round the traced shape; adding 1 makes the far
  // edges exclusive. For columns 10 to 14 the points span 9 to 15, Right becomes 16, the width is
  // 7 and the centre column is 9 + 3 = 12. The margin also lets runs of the traced shape end
  // before the loops below do.
  box.Right = CheckedAdd(box.Right, 1);
  box.Bottom = CheckedAdd(box.Bottom, 1);
  const std::int32_t width = box.Width();
  const std::int32_t height = box.Height();
  TV_ASSERT(width > 0 && height > 0, "an area's outline gave no box");

  auto centreInside = [&] { return GetAreaAt(GetAreaCenter(AArea)) == AArea; };
  // Stored first and tested afterwards, since centreInside reads the record back. For a ring or a
  // crescent the box centre can fall outside the area.
  SetAreaCenter(AArea, CheckedAdd(box.Left, width / 2), CheckedAdd(box.Top, height / 2));
  if (centreInside()) return;

  // Depth of each pixel of the area within its horizontal run: 1 + the distance to the run's end.
  ADeep.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  auto deep = [&](std::int32_t ARow, std::int32_t AColumn) -> std::uint16_t& {
    return ADeep[static_cast<std::size_t>(ARow) * static_cast<std::size_t>(width) + static_cast<std::size_t>(AColumn)];
  };
  std::int32_t maxDeep = 0;
  for (std::int32_t row = 0; row < height; ++row) {
    std::int32_t runStart = -1;
    for (std::int32_t column = 0; column < width; ++column) {
      if (Belongs(box.Left + column, box.Top + row, AArea)) {
        if (runStart < 0) runStart = column;
        continue;
      }
      if (runStart < 0) continue;
      const std::int32_t length = column - runStart;
      // The two loops fill the run from its ends towards the middle, the right half taking the odd
      // pixel: a run of 5 becomes 2 3 4 3 2.
      for (std::int32_t k = 0; k < (length + 1) / 2; ++k) deep(row, column - 1 - k) = DeepValue(k);
      for (std::int32_t k = 0; k < length / 2; ++k) deep(row, runStart + k) = DeepValue(k);
      maxDeep = std::max(maxDeep, length / 2);
      runStart = -1;
    }
  }

  // The middle of the tallest, deepest vertical run wins; a clear winner ends the search.
  const std::int32_t deep2 = CheckedMul(maxDeep, maxDeep) / 2;
  const std::int32_t deep1 = deep2 / 2 + 1;
  std::int32_t best = 0;
  for (std::int32_t column = 0; column < width; ++column) {
    std::int32_t length = 0;
    for (std::int32_t row = 0; row < height; ++row) {
      if (deep(row, column) >= 2) {
        ++length;
        continue;
      }
      if (length > 0) {
        // The run ended at row - 1, so for a length of 5 ending before row 9 the middle is row 7.
        // A run of one pixel gives half 0 and score 0, so it never wins, and its middle, which
        // would lie outside the run, is not used.
        const std::int32_t half = length / 2;
        const std::int32_t middle = row - half;
        const std::int32_t score = CheckedMul(deep(middle, column), half);
        if (score > deep2) {
          SetAreaCenter(AArea, box.Left + column, box.Top + middle);
          return;
        }
        if (score > deep1 && score > best) {
          SetAreaCenter(AArea, box.Left + column, box.Top + middle);
          best = score;
        }
      }
      length = 0;
    }
  }
  // If no run scored high enough, the record still holds the box centre that was already found to
  // lie outside, and the search goes on.
  if (centreInside()) return;

  // Last resort: the topmost pixel of the rightmost column that holds the area.
  for (std::int32_t column = 0; column < width; ++column)
    for (std::int32_t row = 0; row < height; ++row)
      if (deep(row, column) >= 2) {
        // The break leaves only the row loop, so every later column that holds the area overwrites
        // this choice.
        SetAreaCenter(AArea, box.Left + column, box.Top + row);
        break;
      }
}

std::int32_t TBitMapFileData::GetAreaAt(const TPoint& Pos) const {
  // Any position may be asked for; outside the raster the answer is 0. Neighbour tests at the
  // edges depend on this.
  if (Pos.X < 0 || Pos.X >= FWidth || Pos.Y < 0 || Pos.Y >= FHeight || FBitMap.empty()) return 0;
  const std::uint8_t* pixel =
      FBitMap.data() + (static_cast<std::int64_t>(Pos.Y) * FWidth + Pos.X) * FBytesPerPixel;
  switch (FBytesPerPixel) {
    case 1: return pixel[0];
    case 2: return static_cast<std::int32_t>(ReadLE(pixel, 2));
    case 4: return static_cast<std::int32_t>(ReadLE(pixel, 4));
    default: return 0;
  }
}

TPoint TBitMapFileData::GetAreaCenter(std::int32_t Area) const {
  // An unknown area, or a table without usable records, answers the default point instead of
  // raising.
  if (FProcessedData.empty() || Area <= 0 || Area > FAreasCount || !IsRecordSize(FProcessedBytesPerArea)) return {};
  const int half = FProcessedBytesPerArea / 2;
  const std::uint8_t* record = FProcessedData.data() + static_cast<std::size_t>(Area - 1) * FProcessedBytesPerArea;
  const std::uint32_t x = ReadLE(record, half);
  const std::uint32_t y = ReadLE(record + half, half);
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

void TBitMapFileData::SetAreaCenter(std::int32_t Area, std::int32_t X, std::int32_t Y) {
  TV_ASSERT(Area >= 1 && Area <= FAreasCount && IsRecordSize(FProcessedBytesPerArea), "no centre record for the area");
  const int half = FProcessedBytesPerArea / 2;
  std::uint8_t* record = FProcessedData.data() + static_cast<std::size_t>(Area - 1) * FProcessedBytesPerArea;
  // Only the low bytes of each coordinate are kept. The record size RecreateProcessedData chooses
  // is wide enough for every position inside the raster.
  WriteLE(record, static_cast<std::uint32_t>(X), half);
  WriteLE(record + half, static_cast<std::uint32_t>(Y), half);
}

const std::uint8_t* TBitMapFileData::GetScanLine(std::int32_t Y) const {
  TV_ASSERT(Y >= 0 && Y < FHeight, "raster row out of range");
  // Rows follow one another without padding. The pointer goes into the object's own buffer, so it
  // must not be used after the raster is replaced.
  return FBitMap.data() + static_cast<std::int64_t>(Y) * FBytesPerPixel * FWidth;
}

bool TBitMapFileData::Belongs(std::int32_t X, std::int32_t Y, std::int32_t AArea) const {
  return GetAreaAt({X, Y}) == AArea;
}

// Walks the outline with the outside on its left hand and calls Callback for each outside pixel
// found there, until it is back at the start facing right. At an inner corner the same outside
// pixel may be reported more than once. Callback returning false ends the walk.
void TBitMapFileData::PathArea(std::int32_t X, std::int32_t Y, bool UseAround, const TPathAreaCallback& Callback) const {
  // Outside the raster there is no area to go round.
  if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight) return;
  const std::int32_t area = GetAreaAt({X, Y});
  // Needed beside Belongs because positions outside the raster read as 0: when area 0 itself is
  // traced, Belongs alone would lead the walk off the raster.
  auto inRaster = [&](std::int32_t AX, std::int32_t AY) { return AX >= 0 && AX < FWidth && AY >= 0 && AY < FHeight; };

  // The start has no pixel of the area above it or to its left.
  std::int32_t x = X;
  std::int32_t y = Y;
  // Climbs, then goes left, and repeats until neither moves. Both coordinates only ever fall, so
  // this ends.
  while (true) {
    const std::int32_t oldX = x;
    const std::int32_t oldY = y;
    while (y > 0 && Belongs(x, y, area)) --y;
    // The climb stopped either on a foreign pixel, which is stepped back from, or on row 0 still
    // inside the area, where nothing is to be undone.
    if (!Belongs(x, y, area)) ++y;
    while (x > 0 && Belongs(x, y, area)) --x;
    if (!Belongs(x, y, area)) ++x;
    if (x == oldX && y == oldY) break;
  }
  const std::int32_t startX = x;
  const std::int32_t startY = y;

  // Each state (pixel of the area, direction) comes once in a round; more steps would mean a loop.
  const std::int64_t maxSteps = 4 * static_cast<std::int64_t>(FWidth) * FHeight;
  // Facing right at a pixel with nothing of the area above it puts the outside on the left hand
  // from the first step, as the walk requires.
  TDirection direction = dRight;
  for (std::int64_t steps = 0;; ++steps) {
    TV_ASSERT(steps <= maxSteps, "outline tracing does not come back to its start");
    std::int32_t sideX = x;
    std::int32_t sideY = y;
    MoveByDirection(sideX, sideY, RotateLeft(direction));
    const bool sideInRaster = inRaster(sideX, sideY);
    // The area goes on to the left, so the walk turns and moves there in one step; otherwise it
    // would cut across the shape and lose the outline.
    if (sideInRaster && Belongs(sideX, sideY, area)) {
      direction = RotateLeft(direction);
      x = sideX;
      y = sideY;
    } else {
      // Points beyond the raster are passed on only with UseAround, and may then be -1 or equal to
      // the width or height.
      if ((sideInRaster || UseAround) && !Callback(sideX, sideY, direction)) return;
      std::int32_t aheadX = x;
      std::int32_t aheadY = y;
      MoveByDirection(aheadX, aheadY, direction);
      if (!inRaster(aheadX, aheadY) || !Belongs(aheadX, aheadY, area)) {
        // Blocked ahead, the walker turns on the spot and looks at its new left side in the next
        // step. A single pixel is handled by four such turns, reporting the pixels above, right,
        // below and left.
        direction = RotateRight(direction);
      } else {
        x = aheadX;
        y = aheadY;
      }
    }
    // The direction counts as well as the place: the outline may pass the start pixel facing
    // another way, as in a strip one pixel wide, before the round is complete.
    if (x == startX && y == startY && direction == dRight) return;
  }
}
