// The bitmap reader over arbitrary bytes: a picture or EInvalidGraphic, nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/PictureFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  try {
    CheckPictureFile(DecodePicture(std::string_view(reinterpret_cast<const char*>(AData), ASize),
                                   TPictureKind::pkBitmap, kFuzzLimits));
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
