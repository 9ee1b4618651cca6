// JPEG pictures through libjpeg: grey stays grey, colour (YCbCr, RGB, CMYK) becomes RGB.
//
// libjpeg reports errors by a long jump out of its error handler. The functions that set
// the jump target hold only the C record TJpegRead, so no C++ object is skipped; the text
// travels out in the record and is raised as our exception after the jump has landed.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include "platform/PictureDecoders.h"

namespace {

// More scans than any encoder writes only make a short file decode for a long time.
constexpr int kMaxScans = 500;

// Everything libjpeg touches while a jump target is set; plain C data only.
struct TJpegRead {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Error;
  jpeg_progress_mgr Progress;
  std::jmp_buf Jump;
  bool Created;
  char Message[JMSG_LENGTH_MAX];
};

TJpegRead* ReadOf(j_common_ptr AInfo) {
  return reinterpret_cast<TJpegRead*>(reinterpret_cast<char*>(AInfo) - offsetof(TJpegRead, Info));
}

void JpegErrorExit(j_common_ptr AInfo) {
  TJpegRead* read = ReadOf(AInfo);
  (*AInfo->err->format_message)(AInfo, read->Message);
  std::longjmp(read->Jump, 1);
}

// Warnings about damaged data: the picture is shown as far as it decodes, as viewers do.
void JpegEmitMessage(j_common_ptr, int) {}

void JpegProgress(j_common_ptr AInfo) {
  TJpegRead* read = ReadOf(AInfo);
  if (read->Info.input_scan_number > kMaxScans) {
    std::snprintf(read->Message, sizeof read->Message, "more than %d scans", kMaxScans);
    std::longjmp(read->Jump, 1);
  }
}

// Creates the decompressor and reads the header; nothing is allocated for the pixels yet.
bool JpegReadHeader(TJpegRead* ARead, const unsigned char* AData, unsigned long ASize, long AMaxMemory) {
  ARead->Info.err = jpeg_std_error(&ARead->Error);
  ARead->Error.error_exit = JpegErrorExit;
  ARead->Error.emit_message = JpegEmitMessage;
  if (setjmp(ARead->Jump)) return false;
  jpeg_create_decompress(&ARead->Info);
  ARead->Created = true;
  // Without a backing store, a progressive picture larger than this is refused by libjpeg.
  ARead->Info.mem->max_memory_to_use = AMaxMemory;
  ARead->Progress.progress_monitor = JpegProgress;
  ARead->Info.progress = &ARead->Progress;
  jpeg_mem_src(&ARead->Info, AData, ASize);
  jpeg_read_header(&ARead->Info, TRUE);
  const J_COLOR_SPACE space = ARead->Info.jpeg_color_space;
  ARead->Info.out_color_space =
      space == JCS_GRAYSCALE ? JCS_GRAYSCALE : space == JCS_CMYK || space == JCS_YCCK ? JCS_CMYK : JCS_RGB;
  return true;
}

bool JpegReadRows(TJpegRead* ARead, unsigned char* APixels, std::size_t ARowSize, JDIMENSION AWidth,
                  JDIMENSION AHeight, int AComponents) {
  if (setjmp(ARead->Jump)) return false;
  jpeg_start_decompress(&ARead->Info);
  if (ARead->Info.output_width != AWidth || ARead->Info.output_height != AHeight ||
      ARead->Info.output_components != AComponents) {
    std::snprintf(ARead->Message, sizeof ARead->Message, "unexpected output size");
    return false;
  }
  while (ARead->Info.output_scanline < AHeight) {
    JSAMPROW row = APixels + ARead->Info.output_scanline * ARowSize;
    jpeg_read_scanlines(&ARead->Info, &row, 1);
  }
  return true;
}

[[noreturn]] void RaiseJpeg(const TJpegRead& ARead) {
  throw EInvalidGraphic("JPEG image is not valid: " + std::string(ARead.Message));
}

// Frees the decompressor however decoding ends.
struct TJpegGuard {
  TJpegRead& Read;
  ~TJpegGuard() {
    if (Read.Created) jpeg_destroy_decompress(&Read.Info);
  }
};

// Four-component rows to three in place; Adobe files store the inks inverted.
void CmykToRgb(TPicture& APicture, const unsigned char* ACmyk, bool AInverted) {
  const std::size_t count = static_cast<std::size_t>(APicture.Width()) * APicture.Height();
  std::uint8_t* target = APicture.Row(0);
  for (std::size_t i = 0; i < count; ++i, ACmyk += 4, target += 3) {
    const unsigned k = AInverted ? ACmyk[3] : 255u - ACmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = AInverted ? ACmyk[c] : 255u - ACmyk[c];
      target[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
  }
}

}  // namespace

TPictureFile DecodeJpeg(std::string_view AData, const TPictureLimits& ALimits) {
  TJpegRead read{};
  TJpegGuard guard{read};
  if (!JpegReadHeader(&read, reinterpret_cast<const unsigned char*>(AData.data()),
                      static_cast<unsigned long>(AData.size()), static_cast<long>(ALimits.MaxBytes)))
    RaiseJpeg(read);
  const JDIMENSION width = read.Info.image_width;
  const JDIMENSION height = read.Info.image_height;
  const bool grey = read.Info.out_color_space == JCS_GRAYSCALE;
  const bool cmyk = read.Info.out_color_space == JCS_CMYK;
  const int components = grey ? 1 : cmyk ? 4 : 3;
  CheckPictureSize(width, height, cmyk ? 3 + 4 : components, ALimits);  // inks are decoded beside the colours

  TPicture picture(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                   grey ? TPixelForm::pfGrey : TPixelForm::pfRGB);
  if (!cmyk) {
    if (!JpegReadRows(&read, picture.Row(0), picture.RowSize(), width, height, components)) RaiseJpeg(read);
    return StillPictureFile(std::move(picture));
  }
  std::vector<unsigned char> inks(static_cast<std::size_t>(width) * height * 4);
  if (!JpegReadRows(&read, inks.data(), static_cast<std::size_t>(width) * 4, width, height, components))
    RaiseJpeg(read);
  CmykToRgb(picture, inks.data(), read.Info.saw_Adobe_marker);
  return StillPictureFile(std::move(picture));
}
