#pragma once
// The map's area bitmap, stored in "GBM" files: a raster whose pixels hold area (zone) numbers,
// and one centre point per area.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/SysUtils.h"
#include "core/Types.h"

class TStream;

// A broken area bitmap file, or a raster whose areas cannot all be given a centre.
TV_DECLARE_EXCEPTION(EBitMapFileError, Exception);

// Screen directions; Y grows downwards.
enum TDirection : std::uint8_t { dRight = 0, dBottom = 1, dLeft = 2, dUp = 3 };

// Which box CalculateAreaSize measures.
enum TAreaSizeType : std::uint8_t {
  astInner = 0,             // the area's own border pixels
  astOuter = 1,             // the pixels around it that lie in the raster
  astOuterWithUnbound = 2,  // the pixels around it, also beyond the raster's edge
};

// The 14 bytes every file starts with.
struct TBMHeader {
  static constexpr int Size = 14;
  char Sign[4] = {'G', 'B', 'M', '\0'};
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint8_t bpp = 0;
  std::uint8_t Version = 0;
};

// The 6 bytes that version 2 adds after the header.
struct TBMExtended {
  static constexpr int Size = 6;
  std::uint8_t ProcessedBPP = 0;  // bytes of one centre record
  std::uint8_t IsRLE = 0;         // non-zero: the pixels are packed
  std::int32_t AreasCount = 0;
};

// The version every written file carries.
inline constexpr std::uint8_t CurrentVersion = 2;

// Told of each point the outline tracing passes; false stops the tracing.
using TPathAreaCallback = std::function<bool(std::int32_t X, std::int32_t Y, TDirection ADirection)>;
// A tracing operation with the shape of TBitMapFileData::PathArea, bound to its object.
using TPathAreaMethod =
    std::function<void(std::int32_t X, std::int32_t Y, bool UseAround, const TPathAreaCallback& Callback)>;

// One step in ADirection.
void MoveByDirection(std::int32_t& X, std::int32_t& Y, TDirection ADirection);
constexpr TDirection RotateLeft(TDirection ADirection) { return static_cast<TDirection>((ADirection + 3) % 4); }
constexpr TDirection RotateRight(TDirection ADirection) { return static_cast<TDirection>((ADirection + 1) % 4); }

// A bounding box grown point by point; Right and Bottom are inclusive until the caller says otherwise.
struct TAreaSizeCalculator {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  std::int32_t Width() const;
  std::int32_t Height() const;
  // An empty box for a raster of that size.
  void Initialize(std::int32_t AWidth, std::int32_t AHeight);
  // Widens the box by the outline that APathMethod traces from (X, Y).
  void CalculateAreaSize(std::int32_t X, std::int32_t Y, TAreaSizeType SizeType, const TPathAreaMethod& APathMethod);
};

// The area raster and the centre table, read from and written to GBM files.
class TBitMapFileData {
public:
  TBitMapFileData() = default;
  TBitMapFileData(const TBitMapFileData&) = default;
  TBitMapFileData(TBitMapFileData&&) noexcept = default;
  TBitMapFileData& operator=(const TBitMapFileData&) = default;
  TBitMapFileData& operator=(TBitMapFileData&&) noexcept = default;
  virtual ~TBitMapFileData() = default;

  // Reads one file from AStream's position. On any error the object keeps what it held before.
  void LoadFromStream(TStream& AStream);
  // Writes a version-2 file, packed when AUseRLE, and cuts AStream off after it.
  void SaveToStream(TStream& AStream, bool AUseRLE) const;
  // Computes the record size, the count and every centre from the raster.
  void RecreateProcessedData();

  // The area under the pixel; 0 outside the raster.
  std::int32_t GetAreaAt(const TPoint& Pos) const;
  // The area's centre; (0, 0) when it has none.
  TPoint GetAreaCenter(std::int32_t Area) const;
  // Stores the centre truncated to the record's coordinate width; 1 <= Area <= AreasCount.
  void SetAreaCenter(std::int32_t Area, std::int32_t X, std::int32_t Y);
  // The first byte of row Y; 0 <= Y < Height.
  const std::uint8_t* GetScanLine(std::int32_t Y) const;
  // Reports to Callback every pixel that borders the area under (X, Y) from outside, going
  // round it clockwise; points beyond the raster's edge only when UseAround.
  void PathArea(std::int32_t X, std::int32_t Y, bool UseAround, const TPathAreaCallback& Callback) const;

  std::int32_t AreasCount() const { return FAreasCount; }
  std::int32_t Height() const { return FHeight; }
  std::int32_t Width() const { return FWidth; }
  std::uint8_t BytesPerPixel() const { return FBytesPerPixel; }
  const std::uint8_t* ScanLine(std::int32_t Y) const { return GetScanLine(Y); }

private:
  bool Belongs(std::int32_t X, std::int32_t Y, std::int32_t AArea) const;
  void FindAreaCenter(std::int32_t AArea, std::int32_t AX, std::int32_t AY, std::vector<std::uint16_t>& ADeep);

  std::int32_t FHeight = 0;
  std::int32_t FWidth = 0;
  std::uint8_t FBytesPerPixel = 0;
  std::vector<std::uint8_t> FBitMap;         // rows from the top, little-endian pixels
  std::int32_t FProcessedBytesPerArea = 0;   // 2, 4 or 8: X then Y of half that size each
  std::int32_t FAreasCount = 0;
  std::vector<std::uint8_t> FProcessedData;  // the record of area N at (N - 1) * size
};
