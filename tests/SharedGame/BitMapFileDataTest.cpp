/*
 * Tests TBitMapFileData, which loads and saves area maps, and the direction and box helpers that
 * go with it, against files built in memory byte by byte. TGbm and the drawing helpers make the
 * stored bytes, Load and Save carry them through a memory stream, and Raster, PixelData and
 * Centres take out the part a test compares. The version chosen for a file decides what is
 * exercised: version 0 gives a raster without centres, version 1 makes the loader work the centres
 * out, and version 2 carries a centre table and may be packed. The later tests walk round areas
 * with PathArea and feed that walk to TAreaSizeCalculator. The tests share no objects, and the
 * bundled-maps test is the one that reads from disk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "SharedGame/BitMapFileData.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Emits the low byte first: Le(300, 2) gives 2C 01. Negative arguments convert modulo 2^32, so -5
// is stored as FB FF FF FF. ABytes must not exceed 4, since shifting a 32-bit value by 32 or more
// is undefined.
std::string Le(std::uint32_t AValue, int ABytes) {
  std::string out;
  for (int i = 0; i < ABytes; ++i) out += static_cast<char>(AValue >> (8 * i));
  return out;
}

// The bytes of one file, field by field, so a test can break any of them.
struct TGbm {
  // The explicit length keeps the closing zero byte, which a plain C string would lose, shifting
  // every later field by one.
  std::string Sign{"GBM\0", 4};
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint8_t Bpp = 1;
  std::uint8_t Version = 2;
  // Size in bytes of one centre record, holding x and then y, each in half of it.
  std::uint8_t ProcessedBPP = 2;
  // 0 stands for raw pixels; the tests pass 255 for packed ones, the value the writer also stores.
  std::uint8_t IsRLE = 0;
  std::int32_t AreasCount = 0;
  std::string Table;  // centre records as stored
  std::string Data;   // raw or packed pixels as stored

  // Fields are written as they stand, with no check that they agree, which is what lets a test
  // declare nine pixels and supply eight. The header takes 4 + 4 + 4 + 1 + 1 = 14 bytes.
  std::string Bytes() const {
    std::string out = Sign + Le(Width, 4) + Le(Height, 4) + static_cast<char>(Bpp) + static_cast<char>(Version);
    // The six-byte extension and the table exist in version 2 alone; with another version the
    // pixels start right at byte 14, and ProcessedBPP, IsRLE, AreasCount and Table are ignored.
    if (Version == 2)
      out += std::string{static_cast<char>(ProcessedBPP), static_cast<char>(IsRLE)} + Le(AreasCount, 4) + Table;
    return out + Data;
  }
};

// Pixels of ABytes each, little-endian.
std::string Pixels(const std::vector<std::uint32_t>& AValues, int ABytes) {
  std::string out;
  for (const std::uint32_t v : AValues) out += Le(v, ABytes);
  return out;
}

// A version-1 file with one-byte pixels drawn as text: '.' is 0, '1'..'9' the area.
std::string DrawnFile(const std::vector<std::string>& ARows) {
  // Version 1 stores no centres, so loading such a file makes the loader count the areas and find
  // their centres. The first row sets the width, so there must be at least one row and the rows
  // must be equally long. The areas used must run from 1 without a gap, or the load fails.
  TGbm file;
  file.Version = 1;
  file.Width = static_cast<std::int32_t>(ARows.front().size());
  file.Height = static_cast<std::int32_t>(ARows.size());
  for (const std::string& row : ARows)
    for (const char ch : row) file.Data += static_cast<char>(ch == '.' ? 0 : ch - '0');
  return file.Bytes();
}

// A version-1 file of one area covering the whole raster.
std::string FilledFile(std::int32_t AWidth, std::int32_t AHeight) {
  TGbm file;
  file.Version = 1;
  file.Width = AWidth;
  file.Height = AHeight;
  // The cast comes before the product, so the multiplication is done in size_t and not in 32 bits.
  file.Data.assign(static_cast<std::size_t>(AWidth) * AHeight, '\1');
  return file.Bytes();
}

// Exceptions from the loader pass through to the caller, which the error tests depend on.
TBitMapFileData Load(const std::string& ABytes) {
  TMemoryStream stream(ABytes);
  TBitMapFileData map;
  map.LoadFromStream(stream);
  return map;
}

// The stream starts empty, so the returned string is the whole file and fixed offsets such as 13
// or 14 can be read from it.
std::string Save(const TBitMapFileData& AMap, bool AUseRLE) {
  TMemoryStream stream;
  AMap.SaveToStream(stream, AUseRLE);
  return stream.DataString();
}

// The stored bytes after the header, the extension and the centre table.
std::string PixelData(const std::string& AFile, std::int32_t AAreas, int ARecordSize) {
  // Valid for version 2 files, which is what SaveToStream writes. With no areas it skips 14 + 6 =
  // 20 bytes.
  return AFile.substr(TBMHeader::Size + TBMExtended::Size + static_cast<std::size_t>(AAreas) * ARecordSize);
}

// Joins the rows without padding, so the result can be compared directly with the raw pixel bytes
// a file was built from. ScanLine must give Width * BytesPerPixel readable bytes for each row.
std::string Raster(const TBitMapFileData& AMap) {
  std::string out;
  for (std::int32_t y = 0; y < AMap.Height(); ++y)
    out.append(reinterpret_cast<const char*>(AMap.ScanLine(y)), static_cast<std::size_t>(AMap.Width()) * AMap.BytesPerPixel());
  return out;
}

// Areas are numbered from 1, so the centre of area n ends up at index n - 1.
std::vector<TPoint> Centres(const TBitMapFileData& AMap) {
  std::vector<TPoint> out;
  for (std::int32_t area = 1; area <= AMap.AreasCount(); ++area) out.push_back(AMap.GetAreaCenter(area));
  return out;
}

// ---------------------------------------------------------------------------------------

TEST(BitMapFileData, BrokenFilesRaiseTheirErrors) {
  const std::string wrongFormat = "Не верный формат карты!";
  // Builds a version 2 file with an empty centre table; the callers then spoil one field, or
  // switch the version, for their own case.
  auto v2 = [](std::int32_t W, std::int32_t H, std::uint8_t Bpp, std::string AData, std::uint8_t AIsRLE = 0) {
    TGbm file;
    file.Width = W;
    file.Height = H;
    file.Bpp = Bpp;
    file.IsRLE = AIsRLE;
    file.Data = std::move(AData);
    return file;
  };
  TGbm fourthLetter = v2(1, 1, 1, "\1");
  fourthLetter.Sign = "GBMX";
  TGbm lowerCase = v2(1, 1, 1, "\1");
  lowerCase.Sign = std::string("gbm\0", 4);
  TGbm twoLetters = v2(1, 1, 1, "\1");
  twoLetters.Sign = std::string("GB\0\0", 4);
  TGbm version3 = v2(1, 1, 1, "\1");
  version3.Version = 3;
  TGbm version255 = version3;
  version255.Version = 255;
  // The product of -2 and -3 is 6, and six pixels are supplied, so a check of the raster size
  // alone would let this file through. The signs have to be tested separately.
  TGbm negativeWidth = v2(-2, -3, 1, std::string(6, '\1'));
  TGbm negativeAreas = v2(1, 1, 1, "\1");
  negativeAreas.AreasCount = -1;
  TGbm oddRecord = v2(1, 1, 1, "\1");
  oddRecord.ProcessedBPP = 3;
  oddRecord.AreasCount = 1;
  oddRecord.Table = "\1\1\1";
  // Two records of 4 bytes need 8 bytes and 5 are present, so the data ends inside the second
  // record.
  TGbm shortTable = v2(1, 1, 1, "");
  shortTable.ProcessedBPP = 4;
  shortTable.AreasCount = 2;
  shortTable.Table = std::string("\1\0\1\0\1", 5);
  // The header promises 100000000 * 8 = 800000000 bytes of table in a file of a few bytes. The
  // expected result is the ordinary read error, not a failed allocation.
  TGbm hugeTable = v2(1, 1, 1, "\1");
  hugeTable.ProcessedBPP = 8;
  hugeTable.AreasCount = 100000000;
  // Nine pixels are declared and eight supplied.
  TGbm version1Short = v2(3, 3, 1, std::string(8, '\1'));
  version1Short.Version = 1;
  // The highest area is 4 but no pixel belongs to 3. Version 1 matters here, because that is where
  // the loader has to find a centre for each number up to the highest.
  TGbm gapInAreas = v2(4, 1, 1, "\1\2\4\1");
  gapInAreas.Version = 1;
  // A single pixel claims the largest 32-bit area number, so nearly all numbers below it have no
  // pixel. The load has to end with the error and not try to hold a centre for each.
  TGbm oneHugeArea = v2(1, 1, 4, Le(0x7FFFFFFF, 4));
  oneHugeArea.Version = 1;

  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* ClassName;
    std::string Message;
  };
  // Packed data is a row of blocks, each led by a control value as wide as a pixel. Its top bit
  // marks a run, and the other bits hold the pixel count less one: 81 01 is two pixels of 1, while
  // 02 needs three literal pixels after it. Blocks must fill the raster exactly: too few give a
  // read error, too many or a spare byte give the corruption error. Among the sizes, 65536 * 32767
  // = 2147418112 still fits a signed 32-bit number and fails on reading, while 65536 * 65536
  // overflows.
  const std::vector<TCase> cases = {
      {"sign with a fourth letter", fourthLetter.Bytes(), "EBitMapFileError", wrongFormat},
      {"lower-case sign", lowerCase.Bytes(), "EBitMapFileError", wrongFormat},
      {"sign of two letters", twoLetters.Bytes(), "EBitMapFileError", wrongFormat},
      {"version 3", version3.Bytes(), "EBitMapFileError", "Не поддерживаемая версия карты!"},
      {"version 255", version255.Bytes(), "EBitMapFileError", "Не поддерживаемая версия карты!"},
      {"empty stream", "", "EReadError", "Stream read error"},
      {"header cut at 13 bytes", v2(1, 1, 1, "\1").Bytes().substr(0, 13), "EReadError", "Stream read error"},
      {"extension cut short", v2(1, 1, 1, "").Bytes().substr(0, 17), "EReadError", "Stream read error"},
      {"centre table cut short", shortTable.Bytes(), "EReadError", "Stream read error"},
      {"centre table larger than the file", hugeTable.Bytes(), "EReadError", "Stream read error"},
      {"raw pixels cut short", version1Short.Bytes(), "EReadError", "Stream read error"},
      {"raw raster larger than the file", v2(65536, 32767, 1, std::string(10, '\1')).Bytes(), "EReadError",
       "Stream read error"},
      {"raster size beyond 32 bits", v2(65536, 65536, 1, "\1").Bytes(), "EIntOverflow", "Integer overflow"},
      {"negative width and height", negativeWidth.Bytes(), "EBitMapFileError", wrongFormat},
      {"three bytes per pixel", v2(1, 1, 3, "\1\1\1").Bytes(), "EBitMapFileError", wrongFormat},
      {"no bytes per pixel", v2(1, 1, 0, "").Bytes(), "EBitMapFileError", wrongFormat},
      {"negative areas count", negativeAreas.Bytes(), "EBitMapFileError", wrongFormat},
      {"centre records of 3 bytes", oddRecord.Bytes(), "EBitMapFileError", wrongFormat},
      {"packed control cut short", v2(2, 1, 2, "\1", 255).Bytes(), "EReadError", "Stream read error"},
      {"packed run without its value", v2(2, 1, 1, "\x81", 255).Bytes(), "EReadError", "Stream read error"},
      {"packed literal cut short", v2(3, 1, 1, std::string("\2\1\2", 3), 255).Bytes(), "EReadError",
       "Stream read error"},
      {"packed blocks end before the raster", v2(4, 1, 1, "\x81\1", 255).Bytes(), "EReadError", "Stream read error"},
      {"packed huge raster with a few pixels", v2(16384, 16384, 4, Pixels({0x80000009, 1}, 4), 255).Bytes(),
       "EReadError", "Stream read error"},
      {"packed data with one spare byte", v2(2, 1, 1, std::string("\x81\1\0", 3), 255).Bytes(), "EBitMapFileError",
       "bt file corrupted"},
      {"packed run past the last pixel", v2(2, 1, 1, "\x82\1", 255).Bytes(), "EBitMapFileError", "bt file corrupted"},
      {"packed literal past the last pixel", v2(2, 1, 1, "\2\1\1\1", 255).Bytes(), "EBitMapFileError",
       "bt file corrupted"},
      {"packed pixels for an empty raster", v2(0, 5, 1, std::string("\0\1", 2), 255).Bytes(), "EBitMapFileError",
       "bt file corrupted"},
      {"area 3 missing", gapInAreas.Bytes(), "EBitMapFileError", "Необработаны все зоны"},
      {"one pixel of area 2147483647", oneHugeArea.Bytes(), "EBitMapFileError", "Необработаны все зоны"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Class name and message are both compared, since several cases differ in just one of them. A
    // load that succeeds is recorded as a failure without leaving the loop, so the remaining cases
    // still run.
    try {
      Load(c.Bytes);
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), c.ClassName);
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(BitMapFileData, FailedLoadKeepsWhatTheObjectHeld) {
  TBitMapFileData map = Load(DrawnFile({"...", ".12", ".33"}));
  // A raw save holds the size, the centre table and the pixels, so comparing it covers the whole
  // visible state of the map.
  const std::string before = Save(map, false);
  // The two files fail at different stages. The row "14" has all its pixels, but areas 2 and 3 are
  // missing when the centres are worked out. The 20-byte string is a 5 by 5 header with an
  // extension promising one centre, and ends before the table.
  for (const std::string& broken : {DrawnFile({"14"}), std::string("GBM\0\5\0\0\0\5\0\0\0\1\2\2\0\1\0\0\0", 20)}) {
    TMemoryStream stream(broken);
    EXPECT_THROW(map.LoadFromStream(stream), Exception);
    EXPECT_EQ(Save(map, false), before);
  }
}

TEST(BitMapFileData, VersionZeroLoadsTheRasterWithoutCentres) {
  TGbm file;
  file.Version = 0;
  file.Width = 3;
  file.Height = 2;
  file.Data = std::string("\1\2\2\0\1\3", 6);
  // The map already holds two centres, so the test also shows that loading a version 0 file drops
  // the old table.
  TBitMapFileData map = Load(DrawnFile({"11", "22"}));
  ASSERT_EQ(map.AreasCount(), 2);
  TMemoryStream stream(file.Bytes());
  map.LoadFromStream(stream);
  EXPECT_EQ(map.AreasCount(), 0);
  // Area 1 does occur in the pixels, yet it has no centre: version 0 skips that work, and an
  // unknown area yields a default point.
  EXPECT_EQ(map.GetAreaCenter(1), TPoint());
  EXPECT_EQ(map.Width(), 3);
  EXPECT_EQ(map.Height(), 2);
  EXPECT_EQ(map.GetAreaAt({2, 1}), 3);
  EXPECT_EQ(map.GetAreaAt({0, 1}), 0);
}

TEST(BitMapFileData, PixelWidthsAndTheRasterEdges) {
  struct TCase {
    std::uint8_t Bpp;
    std::vector<std::uint32_t> Values;  // a raster 2 wide and 2 high
    std::int32_t Expected[4];
  };
  // One-byte and two-byte pixels are read as unsigned, so FE is 254 and FFFF is 65535, while
  // four-byte pixels are signed, so FFFFFFFF is -1.
  const std::vector<TCase> cases = {
      {1, {0xFE, 0, 7, 1}, {254, 0, 7, 1}},
      {2, {0x1234, 0xFFFF, 0, 2}, {0x1234, 0xFFFF, 0, 2}},
      {4, {0xFFFFFFFF, 0x80000001, 0x7FFFFFFF, 3}, {-1, -2147483647, 2147483647, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Bpp));
    TGbm file;
    // Version 0 leaves the pixel values free; under version 1 these gaps between area numbers
    // would make the load fail.
    file.Version = 0;
    file.Width = 2;
    file.Height = 2;
    file.Bpp = c.Bpp;
    file.Data = Pixels(c.Values, c.Bpp);
    const TBitMapFileData map = Load(file.Bytes());
    EXPECT_EQ(map.BytesPerPixel(), c.Bpp);
    EXPECT_EQ(map.GetAreaAt({0, 0}), c.Expected[0]);
    EXPECT_EQ(map.GetAreaAt({1, 0}), c.Expected[1]);
    EXPECT_EQ(map.GetAreaAt({0, 1}), c.Expected[2]);
    EXPECT_EQ(map.GetAreaAt({1, 1}), c.Expected[3]);
    // The second row starts 2 * Bpp bytes into the data, as the raster is two pixels wide.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.ScanLine(1)), 2 * c.Bpp), file.Data.substr(2 * c.Bpp));
    // Each axis needs its own check. With a plain y * Width + x index, (2, 0) would land on pixel
    // (0, 1), which is not zero in these rasters.
    for (const TPoint outside : {TPoint(-1, 0), TPoint(2, 0), TPoint(0, -1), TPoint(0, 2)})
      EXPECT_EQ(map.GetAreaAt(outside), 0);
  }
  EXPECT_EQ(TBitMapFileData().GetAreaAt({0, 0}), 0);
}

TEST(BitMapFileData, CentreRecordsOfEachSize) {
  struct TCase {
    std::uint8_t RecordSize;
    std::string Record;
    TPoint Expected;
    TPoint Stored;  // after SetAreaCenter(1, 70000, -3): truncated to the coordinate width
  };
  // A coordinate takes half the record. One and two bytes are unsigned, four bytes are signed.
  // Storing 70000 therefore leaves 112 in one byte and 4464 in two, and -3 comes back as 253 or
  // 65533; the 8-byte record keeps both values.
  const std::vector<TCase> cases = {
      {2, "\xC8\x64", {200, 100}, {70000 & 0xFF, 0xFD}},
      {4, Le(300, 2) + Le(60000, 2), {300, 60000}, {70000 & 0xFFFF, 0xFFFD}},
      {8, Le(static_cast<std::uint32_t>(-5), 4) + Le(70000, 4), {-5, 70000}, {70000, -3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.RecordSize));
    TGbm file;
    file.Width = 1;
    file.Height = 1;
    // The single pixel belongs to area 1 although the table lists two areas: in version 2 the
    // count and centres come from the file and are not checked against the pixels.
    file.Data = "\1";
    file.ProcessedBPP = c.RecordSize;
    file.AreasCount = 2;
    file.Table = c.Record + std::string(c.RecordSize, '\0');
    TBitMapFileData map = Load(file.Bytes());
    EXPECT_EQ(map.AreasCount(), 2);
    EXPECT_EQ(map.GetAreaCenter(1), c.Expected);
    EXPECT_EQ(map.GetAreaCenter(2), TPoint());
    // Area numbers below 1 and above the count give a default point, not an error.
    EXPECT_EQ(map.GetAreaCenter(0), TPoint());
    EXPECT_EQ(map.GetAreaCenter(3), TPoint());
    map.SetAreaCenter(1, 70000, -3);
    EXPECT_EQ(map.GetAreaCenter(1), c.Stored);
  }
  EXPECT_EQ(TBitMapFileData().GetAreaCenter(1), TPoint());
}

TEST(BitMapFileData, PackingWritesTheExpectedBlocks) {
  std::vector<std::uint32_t> alternating(130);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2;
  // With no two equal neighbours the 130 pixels form literals alone. The first takes the limit of
  // 128 pixels, control 7F, and the second holds the remaining two, 0 and 1, behind control 01.
  std::string literals = "\x7F" + Pixels(std::vector<std::uint32_t>(alternating.begin(), alternating.begin() + 128), 1);
  literals += std::string("\1\0\1", 3);
  struct TCase {
    const char* Name;
    std::uint8_t Bpp;
    std::vector<std::uint32_t> Values;  // one row
    std::string Packed;
  };
  // Long runs are split at the largest count the control can hold. For one byte, 300 = 128 + 128 +
  // 44, and 44 - 1 = 2B with the top bit set is AB. For two bytes, 65541 = 2 * 32768 + 5, so the
  // last control is 8004. Two equal neighbours are enough to end a literal and start a run.
  const std::vector<TCase> cases = {
      {"equal neighbours end a literal", 1, {1, 2, 3, 3}, "\x01\x01\x02\x81\x03"},
      {"run then a single pixel", 1, {1, 1, 2}, std::string("\x81\x01\x00\x02", 4)},
      {"single pixel then a run", 1, {1, 2, 2}, std::string("\x00\x01\x81\x02", 4)},
      {"one pixel", 1, {4}, std::string("\x00\x04", 2)},
      {"runs of at most 128 one-byte pixels", 1, std::vector<std::uint32_t>(300, 7), "\xFF\x07\xFF\x07\xAB\x07"},
      {"literals of at most 128 one-byte pixels", 1, alternating, literals},
      {"runs of at most 32768 two-byte pixels", 2, std::vector<std::uint32_t>(65541, 5),
       Pixels({0xFFFF, 5, 0xFFFF, 5, 0x8004, 5}, 2)},
      {"four-byte run", 4, {9, 9, 9}, Pixels({0x80000002, 9}, 4)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGbm file;
    // No centres are computed, so the saved table is empty and PixelData can be called with zero
    // areas.
    file.Version = 0;
    file.Bpp = c.Bpp;
    file.Width = static_cast<std::int32_t>(c.Values.size());
    file.Height = 1;
    file.Data = Pixels(c.Values, c.Bpp);
    const TBitMapFileData map = Load(file.Bytes());
    const std::string saved = Save(map, true);
    EXPECT_EQ(PixelData(saved, 0, 0), c.Packed);
    // Unpacking the saved file checks that reader and writer agree, beyond the exact bytes above.
    EXPECT_EQ(Raster(Load(saved)), file.Data);
  }
}

TEST(BitMapFileData, SavedFilesLoadBackTheSame) {
  // Areas 1..5 in stripes and blocks, with runs and literal stretches for the packer.
  std::vector<std::string> rows;
  for (int y = 0; y < 24; ++y) {
    std::string row;
    // The left 20 columns are area 1 in the upper twelve rows and area 2 below, which gives runs.
    // On the right (x + y) % 3 steps through areas 3 to 5, so neighbours in a row differ and
    // literals result.
    for (int x = 0; x < 40; ++x) row += static_cast<char>('1' + (x < 20 ? (y < 12 ? 0 : 1) : (x + y) % 3 + 2));
    rows.push_back(row);
  }
  const TBitMapFileData drawn = Load(DrawnFile(rows));
  ASSERT_EQ(drawn.AreasCount(), 5);

  for (const std::uint8_t bpp : {1, 2, 4}) {
    // The same areas at a wider pixel width.
    TGbm wide;
    wide.Version = 1;
    wide.Bpp = bpp;
    wide.Width = drawn.Width();
    wide.Height = drawn.Height();
    for (std::int32_t y = 0; y < drawn.Height(); ++y)
      for (std::int32_t x = 0; x < drawn.Width(); ++x) wide.Data += Le(drawn.GetAreaAt({x, y}), bpp);
    const TBitMapFileData original = Load(wide.Bytes());
    // Centres depend on the shape of the areas and not on the pixel width, so each wider copy must
    // give the same ones.
    ASSERT_EQ(Centres(original), Centres(drawn));
    for (const bool packed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "bpp " << int(bpp) << (packed ? " packed" : " raw"));
      const std::string saved = Save(original, packed);
      // Offset 13 is the version, and saving writes 2 although the source was version 1. Offset 15
      // is the packing flag.
      EXPECT_EQ(saved[13], 2);
      EXPECT_EQ(static_cast<std::uint8_t>(saved[15]), packed ? 255 : 0);
      if (packed) {
        // The whole packed file, header and centre table included, is compared with the bare
        // pixels.
        EXPECT_LT(saved.size(), wide.Data.size());
      }
      const TBitMapFileData loaded = Load(saved);
      EXPECT_EQ(loaded.Width(), original.Width());
      EXPECT_EQ(loaded.Height(), original.Height());
      EXPECT_EQ(loaded.BytesPerPixel(), bpp);
      EXPECT_EQ(loaded.AreasCount(), 5);
      EXPECT_EQ(Centres(loaded), Centres(original));
      EXPECT_EQ(Raster(loaded), wide.Data);
      // Saving what was loaded must repeat the same bytes, so nothing changes over repeated load
      // and save cycles.
      EXPECT_EQ(Save(loaded, packed), saved);
    }
  }

  // A raster without centres and an empty one round-trip too.
  TGbm bare;
  bare.Version = 0;
  bare.Width = 2;
  bare.Height = 1;
  bare.Data = "\1\2";
  for (const TBitMapFileData& map : {Load(bare.Bytes()), TBitMapFileData()})
    for (const bool packed : {false, true}) {
      const std::string saved = Save(map, packed);
      EXPECT_EQ(Save(Load(saved), packed), saved);
    }
}

TEST(BitMapFileData, StreamPositionsAroundAFile) {
  const TBitMapFileData map = Load(DrawnFile({"1122", "3344"}));
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed);
    // Saving cuts off what the stream held beyond the file.
    TMemoryStream stream(std::string(1000, 'x'));
    // Three bytes are left in front so that the test can tell writing at the current position from
    // writing at the start.
    stream.SetPosition(3);
    map.SaveToStream(stream, packed);
    const std::int64_t end = stream.Position();
    // The stream held 1000 bytes, so equal size and position prove that the leftover tail was
    // removed.
    EXPECT_EQ(stream.Size(), end);
    EXPECT_EQ(stream.DataString().substr(0, 3), "xxx");

    // Loading starts at the stream's position; raw pixels may be followed by anything.
    if (!packed) stream.WriteString("trailing");
    // Nothing is appended in the packed case, because any byte after the last block counts as
    // corrupt data.
    stream.SetPosition(3);
    TBitMapFileData loaded;
    loaded.LoadFromStream(stream);
    // The loader must stop right behind the last pixel, leaving the appended text unread.
    EXPECT_EQ(stream.Position(), end);
    EXPECT_EQ(Save(loaded, packed), Save(map, packed));
  }
}

TEST(BitMapFileData, CentresOfDrawnAreas) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Rows;
    std::int32_t Area;
    TPoint Centre;
  };
  // With an even extent the later of the two middle pixels is taken: columns 5 and 6 give 6. When
  // the middle of the box is not on the area, a centre has to be found elsewhere on it, as the
  // shapes below show.
  const std::vector<TCase> cases = {
      {"one pixel", {"........", "........", "........", "........", "........", ".....1..", "........"}, 1, {5, 5}},
      {"two pixels of one row", {"........", "........", "........", "........", "........", ".....11.", "........"}, 1,
       {6, 5}},
      // The box middle (5, 5) lies in the opening; the left bar is the thickest part.
      {"C shape",
       {"..........",
        ".11111111.",
        ".11111111.",
        ".111......",
        ".111......",
        ".111......",
        ".111......",
        ".11111111.",
        ".11111111.",
        ".........."},
       1,
       {2, 5}},
      // No vertical stretch is deep enough: the topmost pixel of the rightmost column.
      {"thin corner",
       {"............",
        ".111111111..",
        ".1..........",
        ".1..........",
        ".1..........",
        ".1..........",
        "............"},
       1,
       {9, 1}},
      {"area at the raster's corner", {"22.", "2..", "..1"}, 2, {0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBitMapFileData map = Load(DrawnFile(c.Rows));
    EXPECT_EQ(map.GetAreaCenter(c.Area), c.Centre);
    // Whatever way the centre was found, it must be a pixel of its own area.
    EXPECT_EQ(map.GetAreaAt(map.GetAreaCenter(c.Area)), c.Area);
  }
}

TEST(BitMapFileData, CentreRecordSizeFollowsTheRasterSize) {
  struct TCase {
    std::int32_t Width;
    std::int32_t Height;
    std::uint8_t RecordSize;
    TPoint Centre;
  };
  // The larger side decides the record: 200 fits one byte per coordinate, 300 needs two, and 70000
  // needs four. The 200 by 300 case shows that height counts as well as width.
  const std::vector<TCase> cases = {
      {200, 200, 2, {100, 100}},
      {300, 200, 4, {150, 100}},
      {200, 300, 4, {100, 150}},
      {70000, 1, 8, {35000, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Width);
    const TBitMapFileData map = Load(FilledFile(c.Width, c.Height));
    EXPECT_EQ(map.AreasCount(), 1);
    EXPECT_EQ(map.GetAreaCenter(1), c.Centre);
    // Offset 14 is the first byte of the extension, the size of a centre record.
    EXPECT_EQ(Save(map, true)[14], c.RecordSize);
  }
}

TEST(BitMapFileData, NegativePixelsAreNoAreas) {
  TGbm file;
  file.Version = 1;
  file.Bpp = 4;
  file.Width = 3;
  file.Height = 1;
  // As signed numbers these are -1, 1 and -2147483648. Read as unsigned, the outer two would stand
  // for billions of areas, and the load would fail on the missing ones.
  file.Data = Pixels({0xFFFFFFFF, 1, 0x80000000}, 4);
  const TBitMapFileData map = Load(file.Bytes());
  EXPECT_EQ(map.AreasCount(), 1);
  EXPECT_EQ(map.GetAreaCenter(1), TPoint(1, 0));
}

TEST(BitMapFileData, BundledMapsLoadWithTheirZones) {
  const std::filesystem::path root = SourceDir();
  const std::vector<std::pair<const char*, std::int32_t>> maps = {{"ferro", 10}, {"vurn", 40}};
  for (const auto& [name, zones] : maps) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = root / "data" / "maps" / name / "map.bt";
    // ASSERT leaves the whole test when a map is missing, as there would be nothing to read.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string bytes = ReadFileToString(path.string());
    const TBitMapFileData map = Load(bytes);
    // The zone counts are tied to the map files, so changing the zones of a map means changing its
    // number in the list above.
    EXPECT_EQ(map.AreasCount(), zones);
    for (std::int32_t area = 1; area <= zones; ++area) EXPECT_EQ(map.GetAreaAt(map.GetAreaCenter(area)), area);
    // The files are packed the way this writer packs them.
    EXPECT_EQ(Save(map, true), bytes);
  }
}

// ---------------------------------------------------------------------------------------

TEST(BitMapFileData, DirectionSteps) {
  struct TCase {
    TDirection Direction;
    TPoint Step;
    TDirection Left;
    TDirection Right;
  };
  // The y axis points down, so dBottom adds 1 to y, and a left turn from dRight leads to dUp.
  const std::vector<TCase> cases = {
      {dRight, {1, 0}, dUp, dBottom},
      {dBottom, {0, 1}, dRight, dLeft},
      {dLeft, {-1, 0}, dBottom, dUp},
      {dUp, {0, -1}, dLeft, dRight},
  };
  for (const TCase& c : cases) {
    // The start is away from zero, and with x unlike y, so a step on the wrong axis or in the
    // wrong direction shows in the difference.
    std::int32_t x = 10;
    std::int32_t y = 20;
    MoveByDirection(x, y, c.Direction);
    EXPECT_EQ(TPoint(x - 10, y - 20), c.Step);
    EXPECT_EQ(RotateLeft(c.Direction), c.Left);
    EXPECT_EQ(RotateRight(c.Direction), c.Right);
  }
  // One step right of the largest 32-bit value must raise an error and not wrap round to a
  // negative x.
  std::int32_t x = 2147483647;
  std::int32_t y = 0;
  EXPECT_THROW(MoveByDirection(x, y, dRight), EIntOverflow);
}

using TTrace = std::vector<std::tuple<std::int32_t, std::int32_t, TDirection>>;

// The point is recorded before the callback decides whether to go on, so a stop after 3 returns
// exactly three entries. The default of 1000 ends a walk that would otherwise circle without end.
TTrace Trace(const TBitMapFileData& AMap, TPoint AStart, bool AUseAround, std::size_t AStopAfter = 1000) {
  TTrace out;
  AMap.PathArea(AStart.X, AStart.Y, AUseAround, [&](std::int32_t X, std::int32_t Y, TDirection ADirection) {
    out.emplace_back(X, Y, ADirection);
    return out.size() < AStopAfter;
  });
  return out;
}

TEST(BitMapFileData, PathAreaGoesRoundClockwiseFromAnyPixel) {
  const TBitMapFileData map = Load(DrawnFile({"....", ".11.", ".11.", "...."}));
  // The reported points lie just outside the area, and the direction is that of the walk, with the
  // area on its right hand. (1, 0) going right is the point above pixel (1, 1). The order is the
  // same for each starting pixel, beginning above the left end of the top row.
  const TTrace expected = {{1, 0, dRight}, {2, 0, dRight}, {3, 1, dBottom}, {3, 2, dBottom},
                           {2, 3, dLeft},  {1, 3, dLeft},  {0, 2, dUp},     {0, 1, dUp}};
  for (const TPoint start : {TPoint(1, 1), TPoint(2, 1), TPoint(1, 2), TPoint(2, 2)}) {
    SCOPED_TRACE(testing::Message() << start.X << "," << start.Y);
    EXPECT_EQ(Trace(map, start, false), expected);
  }
  // A false result from the callback ends the walk at once.
  EXPECT_EQ(Trace(map, {1, 1}, false, 3), TTrace(expected.begin(), expected.begin() + 3));
  // A start outside the raster reports nothing, even when outside points are asked for.
  EXPECT_TRUE(Trace(map, {-1, 0}, true).empty());
  EXPECT_TRUE(Trace(map, {4, 4}, true).empty());
}

TEST(BitMapFileData, PathAreaAtTheEdgeReportsOutsidePointsOnlyWhenAsked) {
  const TBitMapFileData map = Load(DrawnFile({"11.", "11.", "..2"}));
  // The area touches the top and left edges, so four of its eight outline points lie outside the
  // raster and are left out here.
  EXPECT_EQ(Trace(map, {1, 1}, false), (TTrace{{2, 0, dBottom}, {2, 1, dBottom}, {1, 2, dLeft}, {0, 2, dLeft}}));
  EXPECT_EQ(Trace(map, {1, 1}, true), (TTrace{{0, -1, dRight},
                                               {1, -1, dRight},
                                               {2, 0, dBottom},
                                               {2, 1, dBottom},
                                               {1, 2, dLeft},
                                               {0, 2, dLeft},
                                               {-1, 1, dUp},
                                               {-1, 0, dUp}}));
  // Pixels of no area are traced within the raster like any other; a point may come twice.
  const TBitMapFileData corner = Load(DrawnFile({"..", ".1"}));
  // (1, 1) comes twice because it borders the traced pixels on two sides: it lies below (1, 0),
  // passed going left, and to the right of (0, 1), passed going down.
  EXPECT_EQ(Trace(corner, {0, 0}, true), (TTrace{{0, -1, dRight},
                                                 {1, -1, dRight},
                                                 {2, 0, dBottom},
                                                 {1, 1, dLeft},
                                                 {1, 1, dBottom},
                                                 {0, 2, dLeft},
                                                 {-1, 1, dUp},
                                                 {-1, 0, dUp}}));
  // An area with a hole: the walk keeps to the outer outline.
  const TBitMapFileData ring = Load(DrawnFile({"111", "1.1", "111"}));
  const TTrace around = Trace(ring, {0, 0}, false);
  // The ring fills the raster to its edges, so its outer outline lies wholly outside. The pixel in
  // the hole is inside the raster and would appear here if the walk touched it.
  EXPECT_TRUE(around.empty());
  // Four sides of three points each make 12.
  EXPECT_EQ(Trace(ring, {2, 2}, true).size(), 12u);
}

TEST(BitMapFileData, AreaSizeBoxes) {
  const TBitMapFileData map = Load(DrawnFile({"11.", "11.", "..2"}));
  // Wraps the member function in the callable type the calculator takes, so the calculator needs
  // no knowledge of the map.
  const TPathAreaMethod trace = [&](std::int32_t X, std::int32_t Y, bool UseAround, const TPathAreaCallback& ACallback) {
    map.PathArea(X, Y, UseAround, ACallback);
  };
  struct TCase {
    TAreaSizeType SizeType;
    std::int32_t Left, Top, Right, Bottom;
  };
  // The inner box spans the pixels of area 1. The outer one spans the outline points within the
  // raster, reaching 2, and the last takes in the points outside it too, reaching -1.
  const std::vector<TCase> cases = {
      {astInner, 0, 0, 1, 1},
      {astOuter, 0, 0, 2, 2},
      {astOuterWithUnbound, -1, -1, 2, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.SizeType));
    TAreaSizeCalculator box;
    box.Initialize(3, 3);
    // The empty box is inside out, with left and top beyond the raster and right and bottom before
    // it, so the first point added sets all four sides.
    EXPECT_EQ(std::tie(box.Left, box.Top, box.Right, box.Bottom), std::make_tuple(4, 4, -1, -1));
    box.CalculateAreaSize(0, 0, c.SizeType, trace);
    EXPECT_EQ(std::tie(box.Left, box.Top, box.Right, box.Bottom), std::tie(c.Left, c.Top, c.Right, c.Bottom));
    // Width is the plain difference of the sides and not a pixel count: the inner box covers
    // columns 0 and 1 and has a width of 1.
    EXPECT_EQ(box.Width(), c.Right - c.Left);
    EXPECT_EQ(box.Height(), c.Bottom - c.Top);
  }
  // A box keeps what it held: area 2 widens the box of area 1.
  TAreaSizeCalculator box;
  // Initialize is called once for both areas, since calling it again would empty the box.
  box.Initialize(3, 3);
  box.CalculateAreaSize(0, 0, astInner, trace);
  box.CalculateAreaSize(2, 2, astInner, trace);
  EXPECT_EQ(std::tie(box.Left, box.Top, box.Right, box.Bottom), std::make_tuple(0, 0, 2, 2));
}

}  // namespace
