// The ".agr" reader over arbitrary bytes, with frames whose kind and size follow their names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Picture.h"
#include "platform/PictureAgr.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  std::size_t loaded = 0;
  auto loader = [&](std::size_t AIndex, const std::string& AFileName) {
    if (AIndex != loaded++ || !IsValidUTF8(AFileName)) std::abort();
    // A name starting with "!" is an animation; the size changes with the name's length.
    const bool still = AFileName.empty() || AFileName[0] != '!';
    return TAgrFramePicture{still, static_cast<std::int32_t>(AFileName.size() % 3), 8};
  };
  try {
    const TAgrAnimation animation =
        ReadAgrAnimation(std::string_view(reinterpret_cast<const char*>(AData), ASize), loader);
    if (animation.FrameFiles.empty() || animation.FrameFiles.size() != animation.Delays.size() ||
        animation.FrameFiles.size() != loaded)
      std::abort();
  } catch (const EInvalidGraphic&) {
  } catch (const EConvertError&) {
  } catch (const ERangeError&) {
  }
  return 0;
}
