// The ".agr" animation text: encoding, frame lines and the checks of their pictures.
#include "platform/PictureAgr.h"

#include "platform/Picture.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/TextEncoding.h"

namespace {

// The delay field as it stands: optional leading spaces and sign, then decimal digits only.
std::uint32_t ReadDelay(const std::string& AField) {
  // Only the space character is skipped, so a leading tab fails the digit check below. A field of
  // nothing but spaces gives npos, which the next two tests must handle before using it as an
  // index.
  std::size_t i = AField.find_first_not_of(' ');
  if (i != std::string::npos && (AField[i] == '-' || AField[i] == '+')) ++i;
  // A lone sign ends here: "-" moves i to 1, the field's length. "40 " is refused for its trailing
  // space.
  if (i == std::string::npos || i >= AField.size() ||
      AField.find_first_not_of("0123456789", i) != std::string::npos)
    throw EConvertError("'" + AField + "' is not a valid integer value");
  const std::int32_t delay = StrToInt(AField);
  // Tested before the cast, as -1 would otherwise turn into a delay of 4294967295. "-0" passes as
  // 0.
  if (delay < 0) throw ERangeError();
  return static_cast<std::uint32_t>(delay);
}

std::vector<std::string> ReadAgrLines(std::string_view AData) {
  TTextEncoding encoding;
  const std::string text = DecodeText(AData, encoding);
  std::vector<std::string> lines;
  // Each line gets its own string, because views into the local text would dangle after the
  // return.
  for (std::string_view line : SplitTextLines(text)) lines.emplace_back(line);
  return lines;
}

}  // namespace

TAgrAnimation ReadAgrAnimation(std::string_view AData, const TAgrFrameLoader& ALoadFrame) {
  std::vector<std::string> lines = ReadAgrLines(AData);
  // Erasing first makes the index passed to the loader count frames, not file lines. A line of
  // blanks is not empty, so it stays and fails for lack of a comma.
  std::erase_if(lines, [](const std::string& ALine) { return ALine.empty(); });
  if (lines.empty()) throw EInvalidGraphic("Анимация не имеет кадров");

  TAgrAnimation animation;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitString(lines[i], ",");
    if (fields.size() < 2) throw ERangeError();
    // Parsed before the picture is requested, so a bad delay costs no load. Fields after the
    // second are ignored.
    const std::uint32_t delay = ReadDelay(fields[1]);
    const std::string fileName = Trim(fields[0]);
    const TAgrFramePicture picture = ALoadFrame(i, fileName);
    if (!picture.IsStill) throw EInvalidGraphic("Анимированные текстуры поддерживают только статические кадры");
    if (i == 0) {
      animation.Width = picture.Width;
      animation.Height = picture.Height;
    } else if (picture.Width != animation.Width || picture.Height != animation.Height) {
      throw EInvalidGraphic("Изображения в анимации должны быть одинакового размера");
    }
    // Both lists grow only once the frame has passed every check, which keeps FrameFiles[i] and
    // Delays[i] about the same frame.
    animation.FrameFiles.push_back(fileName);
    animation.Delays.push_back(delay);
  }
  return animation;
}
