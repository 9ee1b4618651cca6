// PNG pictures through libpng: every colour type and bit depth, transparency kept as alpha.
//
// libpng reports errors by a long jump. The functions that set a jump target hold only C
// data (the TPngRead record), so no C++ object is skipped; the error text is carried out
// in the record and raised as our exception after the jump has landed.
//
// A chunk's length is a claim: libpng allocates and clears what an ancillary chunk claims
// before reading it. Only the chunks that make the picture are read (header, palette,
// transparency, data, end); every other chunk is skipped in small pieces, and libpng's own
// limits are set from the picture limits.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/PictureDecoders.h"

namespace {

// Everything libpng touches while a jump target is set; plain C data only.
struct TPngRead {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const unsigned char* Data = nullptr;
  std::size_t Size = 0;
  std::size_t Position = 0;
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  int ColourType = 0;
  int Channels = 0;
  int Passes = 0;
  std::size_t RowBytes = 0;
  char Message[256] = {};
};

void PngError(png_structp APng, png_const_charp AMessage) {
  auto* read = static_cast<TPngRead*>(png_get_error_ptr(APng));
  std::snprintf(read->Message, sizeof read->Message, "%s", AMessage);
  png_longjmp(APng, 1);
}

void PngWarning(png_structp, png_const_charp) {}  // damaged ancillary data is dropped quietly

void PngReadData(png_structp APng, png_bytep AOut, std::size_t ACount) {
  auto* read = static_cast<TPngRead*>(png_get_io_ptr(APng));
  if (ACount > read->Size - read->Position) png_error(APng, "unexpected end of file");
  std::memcpy(AOut, read->Data + read->Position, ACount);
  read->Position += ACount;
}

// Sides beyond AMaxSide end at the header; chunks other than those that make the picture are
// skipped without allocating what they claim; no buffer beyond AMaxChunk is made for a chunk.
bool PngSetLimits(TPngRead* ARead, png_uint_32 AMaxSide, png_alloc_size_t AMaxChunk) {
  if (setjmp(png_jmpbuf(ARead->Png))) return false;
  png_set_user_limits(ARead->Png, AMaxSide, AMaxSide);
  png_set_chunk_malloc_max(ARead->Png, AMaxChunk);
  png_set_chunk_cache_max(ARead->Png, 1);  // 1: no text, sPLT or unknown chunk is kept
  png_set_keep_unknown_chunks(ARead->Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  return true;
}

// The header: size only, nothing allocated for the rows yet.
bool PngReadHeader(TPngRead* ARead) {
  if (setjmp(png_jmpbuf(ARead->Png))) return false;
  png_read_info(ARead->Png, ARead->Info);
  ARead->Width = png_get_image_width(ARead->Png, ARead->Info);
  ARead->Height = png_get_image_height(ARead->Png, ARead->Info);
  ARead->ColourType = png_get_color_type(ARead->Png, ARead->Info);
  return true;
}

// Palettes, low bit depths and transparency expand to 8-bit grey, grey-alpha, RGB or RGBA.
bool PngSetTransforms(TPngRead* ARead) {
  if (setjmp(png_jmpbuf(ARead->Png))) return false;
  png_set_expand(ARead->Png);
  png_set_strip_16(ARead->Png);
  ARead->Passes = png_set_interlace_handling(ARead->Png);
  png_read_update_info(ARead->Png, ARead->Info);
  ARead->Channels = png_get_channels(ARead->Png, ARead->Info);
  ARead->RowBytes = png_get_rowbytes(ARead->Png, ARead->Info);
  return true;
}

bool PngReadRows(TPngRead* ARead, unsigned char* APixels) {
  if (setjmp(png_jmpbuf(ARead->Png))) return false;
  for (int pass = 0; pass < ARead->Passes; ++pass)
    for (png_uint_32 y = 0; y < ARead->Height; ++y) png_read_row(ARead->Png, APixels + y * ARead->RowBytes, nullptr);
  return true;
}

[[noreturn]] void RaisePng(const TPngRead& ARead) {
  throw EInvalidGraphic("PNG image is not valid: " + std::string(ARead.Message));
}

// Frees the libpng records however decoding ends.
struct TPngGuard {
  TPngRead& Read;
  ~TPngGuard() { png_destroy_read_struct(&Read.Png, Read.Info ? &Read.Info : nullptr, nullptr); }
};

// The same for writing: the encoded bytes go to a C++ string outside the jump targets.
struct TPngWrite {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::string* Out = nullptr;
  char Message[256] = {};
};

void PngWriteError(png_structp APng, png_const_charp AMessage) {
  auto* write = static_cast<TPngWrite*>(png_get_error_ptr(APng));
  std::snprintf(write->Message, sizeof write->Message, "%s", AMessage);
  png_longjmp(APng, 1);
}

void PngWriteData(png_structp APng, png_bytep AData, std::size_t ACount) {
  auto* write = static_cast<TPngWrite*>(png_get_io_ptr(APng));
  bool stored = true;
  try {
    write->Out->append(reinterpret_cast<const char*>(AData), ACount);
  } catch (...) {
    stored = false;
  }
  if (!stored) png_error(APng, "out of memory");
}

void PngFlush(png_structp) {}

bool PngWriteRows(TPngWrite* AWrite, const unsigned char* APixels, png_uint_32 AWidth, png_uint_32 AHeight,
                  int AColourType, std::size_t ARowBytes) {
  if (setjmp(png_jmpbuf(AWrite->Png))) return false;
  png_set_write_fn(AWrite->Png, AWrite, PngWriteData, PngFlush);
  png_set_IHDR(AWrite->Png, AWrite->Info, AWidth, AHeight, 8, AColourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(AWrite->Png, AWrite->Info);
  for (png_uint_32 y = 0; y < AHeight; ++y) png_write_row(AWrite->Png, APixels + y * ARowBytes);
  png_write_end(AWrite->Png, nullptr);
  return true;
}

struct TPngWriteGuard {
  TPngWrite& Write;
  ~TPngWriteGuard() { png_destroy_write_struct(&Write.Png, Write.Info ? &Write.Info : nullptr); }
};

}  // namespace

std::string EncodePng(const TPicture& APicture) {
  if (APicture.Width() <= 0 || APicture.Height() <= 0) throw EInvalidGraphic("An empty picture has no PNG form");
  static constexpr int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                         PNG_COLOR_TYPE_RGB_ALPHA};
  std::string bytes;
  TPngWrite write;
  write.Out = &bytes;
  write.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, PngWriteError, PngWarning);
  if (write.Png == nullptr) throw EOutOfMemory();
  TPngWriteGuard guard{write};
  write.Info = png_create_info_struct(write.Png);
  if (write.Info == nullptr) throw EOutOfMemory();
  if (!PngWriteRows(&write, APicture.Row(0), static_cast<png_uint_32>(APicture.Width()),
                    static_cast<png_uint_32>(APicture.Height()),
                    kColourTypes[static_cast<int>(APicture.PixelForm())], APicture.RowSize()))
    throw EInvalidGraphic("PNG image cannot be written: " + std::string(write.Message));
  return bytes;
}

TPictureFile DecodePng(std::string_view AData, const TPictureLimits& ALimits) {
  TPngRead read;
  read.Data = reinterpret_cast<const unsigned char*>(AData.data());
  read.Size = AData.size();
  if (read.Size < 8 || png_sig_cmp(read.Data, 0, 8) != 0) throw EInvalidGraphic("PNG image is not valid: no PNG signature");
  // The header's sides with our own words; libpng's user limits only say "Invalid IHDR data".
  if (read.Size >= 24 && std::memcmp(read.Data + 12, "IHDR", 4) == 0)
    CheckPictureSize(png_get_uint_32(read.Data + 16), png_get_uint_32(read.Data + 20), 1, ALimits);
  read.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, PngError, PngWarning);
  if (read.Png == nullptr) throw EOutOfMemory();
  TPngGuard guard{read};
  read.Info = png_create_info_struct(read.Png);
  if (read.Info == nullptr) throw EOutOfMemory();
  png_set_read_fn(read.Png, &read, PngReadData);
  // A row of the widest picture at 16 bits for each of four channels: more than any chunk
  // that is still read can need.
  const png_uint_32 maxSide = static_cast<png_uint_32>(std::max(ALimits.MaxSide, 1));
  if (!PngSetLimits(&read, maxSide, static_cast<png_alloc_size_t>(maxSide) * 8)) RaisePng(read);

  if (!PngReadHeader(&read)) RaisePng(read);
  CheckPictureSize(read.Width, read.Height, 1, ALimits);  // the sides, before libpng sizes its rows
  if (!PngSetTransforms(&read)) RaisePng(read);
  static constexpr TPixelForm kForms[] = {TPixelForm::pfGrey, TPixelForm::pfGreyAlpha, TPixelForm::pfRGB,
                                          TPixelForm::pfRGBA};
  if (read.Channels < 1 || read.Channels > 4) throw EInvalidGraphic("PNG image is not valid: unexpected channels");
  CheckPictureSize(read.Width, read.Height, read.Channels, ALimits);
  TPicture picture(static_cast<std::int32_t>(read.Width), static_cast<std::int32_t>(read.Height),
                   kForms[read.Channels - 1]);
  if (read.RowBytes != picture.RowSize()) throw EInvalidGraphic("PNG image is not valid: unexpected row size");
  if (!PngReadRows(&read, picture.Row(0))) RaisePng(read);
  TPictureFile file = StillPictureFile(std::move(picture));
  file.PngColourType = static_cast<std::int8_t>(read.ColourType);
  return file;
}
