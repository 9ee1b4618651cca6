// The PNG, JPEG and GIF decoders over arbitrary bytes; the first byte chooses the decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/PictureFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize == 0) return 0;
  static constexpr TPictureKind kKinds[] = {TPictureKind::pkPNG, TPictureKind::pkJPEG, TPictureKind::pkGIF};
  const TPictureKind kind = kKinds[AData[0] % 3];
  try {
    CheckPictureFile(DecodePicture(std::string_view(reinterpret_cast<const char*>(AData) + 1, ASize - 1), kind,
                                   kFuzzLimits));
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
