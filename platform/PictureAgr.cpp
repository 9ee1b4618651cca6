// The ".agr" animation text: encoding, frame lines and the checks of their pictures.
#include "platform/PictureAgr.h"

#include "platform/Picture.h"
#include "services/core/StrUtils.h"
#include "services/core/SysUtils.h"

namespace {

// Windows-1251 from 0x80 on; 0x98 has no character and keeps its code, as Windows does.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

std::string Cp1251ToUTF8(std::string_view AText) {
  std::string result;
  result.reserve(AText.size() * 2);
  for (const char ch : AText) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) result += ch;
    else if (byte < 0xC0) AppendUTF8(result, kCp1251High[byte - 0x80]);
    else AppendUTF8(result, 0x0410 + (byte - 0xC0));
  }
  return result;
}

// UTF-16 bytes to UTF-8; an odd last byte is dropped.
std::string UTF16BytesToUTF8(std::string_view ABytes, bool ABigEndian) {
  std::u16string units(ABytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(ABytes[2 * i]);
    const auto second = static_cast<unsigned char>(ABytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(ABigEndian ? first << 8 | second : second << 8 | first);
  }
  return UTF16ToUTF8(units);
}

std::string DecodeText(std::string_view AData) {
  if (AData.starts_with("\xEF\xBB\xBF")) return SanitizeUTF8(AData.substr(3));
  if (AData.starts_with("\xFF\xFE")) return UTF16BytesToUTF8(AData.substr(2), false);
  if (AData.starts_with("\xFE\xFF")) return UTF16BytesToUTF8(AData.substr(2), true);
  if (IsValidUTF8(AData)) return std::string(AData);
  return Cp1251ToUTF8(AData);
}

// The delay field as it stands: optional leading spaces and sign, then decimal digits only.
std::uint32_t ReadDelay(const std::string& AField) {
  std::size_t i = AField.find_first_not_of(' ');
  if (i != std::string::npos && (AField[i] == '-' || AField[i] == '+')) ++i;
  if (i == std::string::npos || i >= AField.size() ||
      AField.find_first_not_of("0123456789", i) != std::string::npos)
    throw EConvertError("'" + AField + "' is not a valid integer value");
  const std::int32_t delay = StrToInt(AField);
  if (delay < 0) throw ERangeError();
  return static_cast<std::uint32_t>(delay);
}

std::vector<std::string> ReadAgrLines(std::string_view AData) {
  const std::string text = DecodeText(AData);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

}  // namespace

TAgrAnimation ReadAgrAnimation(std::string_view AData, const TAgrFrameLoader& ALoadFrame) {
  std::vector<std::string> lines = ReadAgrLines(AData);
  std::erase_if(lines, [](const std::string& ALine) { return ALine.empty(); });
  if (lines.empty()) throw EInvalidGraphic("Анимация не имеет кадров");

  TAgrAnimation animation;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitString(lines[i], ",");
    if (fields.size() < 2) throw ERangeError();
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
    animation.FrameFiles.push_back(fileName);
    animation.Delays.push_back(delay);
  }
  return animation;
}
