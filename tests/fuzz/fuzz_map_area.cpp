// Map area files come with mods and downloaded maps: no file may crash the reader, allocate
// beyond what it holds, or load into an object that does not save and load back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SharedGame/BitMapFileData.h"
#include "core/Streams.h"
#include "core/SysUtils.h"

namespace {

// A few bytes of packed data may truthfully describe a raster of up to 2 GB; such inputs test
// memory size, not the reader.
bool DescribesHugePackedRaster(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize < 16 || AData[13] != 2 || AData[15] == 0) return false;
  auto le32 = [&](std::size_t AAt) {
    return static_cast<std::int32_t>(AData[AAt] | AData[AAt + 1] << 8 | AData[AAt + 2] << 16 |
                                     static_cast<std::uint32_t>(AData[AAt + 3]) << 24);
  };
  const std::int64_t limit = std::int64_t{64} << 10;
  const std::int64_t pixels = static_cast<std::int64_t>(le32(4)) * le32(8);
  return pixels > limit || (pixels > 0 && pixels * AData[12] > limit);
}

std::string Save(const TBitMapFileData& AMap, bool AUseRLE) {
  TMemoryStream stream;
  AMap.SaveToStream(stream, AUseRLE);
  return stream.DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (DescribesHugePackedRaster(AData, ASize)) return 0;
  TMemoryViewStream input(AData, static_cast<std::int64_t>(ASize));
  TBitMapFileData map;
  try {
    map.LoadFromStream(input);
  } catch (const Exception&) {
    return 0;
  }

  const std::int32_t width = map.Width();
  const std::int32_t height = map.Height();
  if (width < 0 || height < 0 || map.AreasCount() < 0) std::abort();
  for (const TPoint at : {TPoint(0, 0), TPoint(width - 1, height - 1), TPoint(width, 0), TPoint(-1, height / 2)})
    map.GetAreaAt(at);
  for (std::int32_t area = -1; area <= map.AreasCount() + 1 && area < 64; ++area) map.GetAreaCenter(area);
  if (height > 0 && width > 0) {
    volatile std::uint8_t last = map.ScanLine(height - 1)[static_cast<std::size_t>(width) * map.BytesPerPixel() - 1];
    (void)last;
  }

  for (const bool packed : {false, true}) {
    const std::string saved = Save(map, packed);
    TMemoryViewStream again(saved.data(), static_cast<std::int64_t>(saved.size()));
    TBitMapFileData reloaded;
    reloaded.LoadFromStream(again);  // must not raise: we wrote it
    if (Save(reloaded, packed) != saved) std::abort();
  }

  std::int64_t reported = 0;
  map.PathArea(width / 2, height / 2, true, [&](std::int32_t, std::int32_t, TDirection) { return ++reported < 100000; });
  try {
    map.RecreateProcessedData();
  } catch (const EBitMapFileError&) {
    // an area without a pixel of its own
  }
  return 0;
}
