/*
 * Builds bitmap, PNG and GIF files byte by byte from a spec, and has ImageMagick's convert write
 * others from raw pixels, so that decoders can be tested against known colours. A std::string
 * serves as the byte buffer: small helpers append fields in the byte order of each format, and the
 * three builders join the parts in file order. Colours and Alphas turn a decoded picture back into
 * plain lists, top row first, to compare with the source. DecodeError and ExpectDecodeError cover
 * files that must be refused. The functions share no changing state, so they can be called in any
 * order.
 */
#include "tests/platform/PictureFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/Streams.h"
#include "tests/support/TestSupport.h"

namespace {

// Low byte first, as in BMP and GIF: 0x1234 is written as 34 12. Bits above the lowest 16 are
// dropped.
void Put16(std::string& AOut, std::uint32_t AValue) {
  AOut += static_cast<char>(AValue & 0xFF);
  AOut += static_cast<char>(AValue >> 8 & 0xFF);
}

void Put32(std::string& AOut, std::uint32_t AValue) {
  Put16(AOut, AValue & 0xFFFF);
  Put16(AOut, AValue >> 16);
}

// High byte first, as PNG requires: 0x12345678 is written as 12 34 56 78.
void PutBig32(std::string& AOut, std::uint32_t AValue) {
  for (int shift = 24; shift >= 0; shift -= 8) AOut += static_cast<char>(AValue >> shift & 0xFF);
}

// Overwrites four bytes in place, low byte first. The string must already reach APos + 4, since
// indexing doesn't make it longer.
void Set32(std::string& AOut, std::size_t APos, std::uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut[APos + i] = static_cast<char>(AValue >> (8 * i) & 0xFF);
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table: it starts with all bits
// set and is inverted at the end. "123456789" gives 0xCBF43926.
std::uint32_t Crc32(const std::string& AData) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char ch : AData) {
    // Without the cast, a byte from 0x80 up could be sign-extended and disturb the upper 24 bits.
    crc ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Packs samples of ABits bits, the first in the highest bits of a byte.
void PackBits(std::string& AOut, const std::vector<std::uint32_t>& AValues, int ABits) {
  std::uint32_t acc = 0;
  int filled = 0;
  for (const std::uint32_t value : AValues) {
    acc = acc << ABits | value;
    filled += ABits;
    // Works only for widths that divide 8, as a byte is written when exactly 8 bits are filled.
    // Each value must fit in ABits.
    if (filled == 8) {
      AOut += static_cast<char>(acc);
      acc = 0, filled = 0;
    }
  }
  // Leftover bits move to the top of a last byte: 4-bit samples 5, 1, 2 give 51 20. One call per
  // row therefore starts each row on a new byte.
  if (filled > 0) AOut += static_cast<char>(acc << (8 - filled));
}

}  // namespace

std::string MakeBmp(const TBmpSpec& ASpec) {
  // The 12-byte header has 16-bit sizes and three-byte palette entries, so it takes its own path
  // here and in the palette loop.
  const bool core = ASpec.HeaderSize == 12;
  // Filled with zeros, so a field not set below reads as 0.
  std::string header(static_cast<std::size_t>(ASpec.HeaderSize), '\0');
  Set32(header, 0, static_cast<std::uint32_t>(ASpec.HeaderSize));
  if (core) {
    header[4] = static_cast<char>(ASpec.Width & 0xFF), header[5] = static_cast<char>(ASpec.Width >> 8);
    header[6] = static_cast<char>(ASpec.Height & 0xFF), header[7] = static_cast<char>(ASpec.Height >> 8);
    header[8] = 1, header[10] = static_cast<char>(ASpec.Bits);
  } else {
    Set32(header, 4, static_cast<std::uint32_t>(ASpec.Width));
    Set32(header, 8, static_cast<std::uint32_t>(ASpec.Height));
    header[12] = 1, header[14] = static_cast<char>(ASpec.Bits);
    Set32(header, 16, ASpec.Compression);
    // States the real number of colours, so a palette shorter than the bit depth allows is
    // declared as short. In this field 0 means the full table.
    Set32(header, 32, static_cast<std::uint32_t>(ASpec.Palette.size()));
    // Longer headers hold the masks themselves, from byte 40 on; after a 40-byte header they
    // follow as a separate table, ahead of the palette.
    if (ASpec.HeaderSize > 40)
      for (std::size_t i = 0; i < ASpec.Masks.size() && i < 3; ++i) Set32(header, 40 + 4 * i, ASpec.Masks[i]);
  }
  std::string tables;
  if (ASpec.HeaderSize == 40)
    for (const std::uint32_t mask : ASpec.Masks) Put32(tables, mask);
  // Palette entries are stored blue, green, red, then a zero byte except with the 12-byte header.
  for (const std::uint32_t colour : ASpec.Palette) {
    tables += static_cast<char>(colour & 0xFF);
    tables += static_cast<char>(colour >> 8 & 0xFF);
    tables += static_cast<char>(colour >> 16 & 0xFF);
    if (!core) tables += '\0';
  }
  const int width = ASpec.Width;
  const int height = ASpec.Height < 0 ? -ASpec.Height : ASpec.Height;
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits need 9 bytes, and (72 + 31) / 32
  // * 4 gives 12.
  const std::size_t stride = (static_cast<std::size_t>(width) * ASpec.Bits + 31) / 32 * 4;
  std::string pixels;
  // With no pixels in the spec, the file ends after its tables. Otherwise the list must hold width
  // times height values, as no length is checked.
  for (int row = 0; row < height && !ASpec.Pixels.empty(); ++row) {
    // With a positive height the bottom row goes first: for height 2, row 0 of the file is y = 1.
    const int y = ASpec.Height < 0 ? row : height - 1 - row;
    std::string line;
    const std::vector<std::uint32_t> values(ASpec.Pixels.begin() + y * width,
                                            ASpec.Pixels.begin() + (y + 1) * width);
    if (ASpec.Bits <= 8) PackBits(line, values, ASpec.Bits);
    for (const std::uint32_t value : values) {
      if (ASpec.Bits == 16) Put16(line, value);
      if (ASpec.Bits == 24) line += {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16)};
      if (ASpec.Bits == 32) Put32(line, value);
    }
    line.resize(stride, '\0');
    pixels += line;
  }
  std::string file = "BM";
  // Where the pixels start: a 40-byte header with 6 colours gives 14 + 40 + 24 = 78.
  const auto offBits = static_cast<std::uint32_t>(14 + header.size() + tables.size());
  Put32(file, offBits + static_cast<std::uint32_t>(pixels.size()));
  Put32(file, 0);
  Put32(file, offBits);
  return file + header + tables + pixels;
}

// The length counts the data alone, while the checksum covers the type and the data.
std::string PngChunk(const std::string& AType, const std::string& AData) {
  std::string chunk;
  PutBig32(chunk, static_cast<std::uint32_t>(AData.size()));
  chunk += AType + AData;
  PutBig32(chunk, Crc32(AType + AData));
  return chunk;
}

std::string MakePng(const TPngSpec& ASpec) {
  // Samples per pixel by PNG colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA 4.
  // Types 1 and 5 don't exist and have 0.
  static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  const int channels = kChannels[ASpec.ColorType];
  // Adam7 passes: first column and row, then their steps; a plain picture is one pass.
  struct TPass {
    std::uint32_t X, Y, DX, DY;
  };
  std::vector<TPass> passes = {{0, 0, 1, 1}};
  if (ASpec.Interlaced)
    passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::string raw;
  for (const TPass& pass : passes) {
    for (std::uint32_t y = pass.Y; y < ASpec.Height; y += pass.DY) {
      std::vector<std::uint32_t> samples;
      for (std::uint32_t x = pass.X; x < ASpec.Width; x += pass.DX)
        for (int c = 0; c < channels; ++c) samples.push_back(ASpec.Samples[(y * ASpec.Width + x) * channels + c]);
      // A pass without pixels must not leave even a filter byte: in a picture 3 pixels wide, the
      // second pass starts at column 4 and has none.
      if (samples.empty()) continue;
      raw += '\0';  // filter: none
      // 16-bit samples go high byte first; narrower ones are packed, with each row starting on a
      // new byte.
      if (ASpec.BitDepth == 16) {
        for (const std::uint32_t sample : samples) raw += {static_cast<char>(sample >> 8), static_cast<char>(sample)};
      } else {
        PackBits(raw, samples, ASpec.BitDepth);
      }
    }
  }
  TMemoryStream compressed;
  {
    TZCompressionStream deflate(compressed);
    deflate.WriteBuffer(raw.data(), static_cast<std::int64_t>(raw.size()));
    // Finish comes before the data is read below, as IDAT needs a complete zlib stream.
    deflate.Finish();
  }
  std::string ihdr;
  PutBig32(ihdr, ASpec.Width);
  PutBig32(ihdr, ASpec.Height);
  // The two zeros are the compression and filter methods, the only ones PNG defines; the last byte
  // is 1 for Adam7.
  ihdr += {static_cast<char>(ASpec.BitDepth), static_cast<char>(ASpec.ColorType), 0, 0,
           static_cast<char>(ASpec.Interlaced ? 1 : 0)};
  std::string file = "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", ihdr);
  // PNG requires this order: the palette, then tRNS, then the image data.
  if (!ASpec.Palette.empty()) {
    std::string plte;
    for (const std::uint32_t colour : ASpec.Palette)
      plte += {static_cast<char>(colour >> 16), static_cast<char>(colour >> 8), static_cast<char>(colour)};
    file += PngChunk("PLTE", plte);
  }
  if (!ASpec.Transparency.empty()) file += PngChunk("tRNS", ASpec.Transparency);
  return file + PngChunk("IDAT", compressed.DataString()) + PngChunk("IEND", "");
}

namespace {

void PutColourTable(std::string& AOut, std::vector<std::uint32_t> AColours) {
  while (AColours.size() < 2 || (AColours.size() & (AColours.size() - 1)) != 0) AColours.push_back(0);
  // The table has been filled up with black to a power of two, at least 2, because a GIF can't
  // state other sizes: 5 colours become 8. The caller's list is a copy and stays as it was.
  for (const std::uint32_t colour : AColours)
    AOut += {static_cast<char>(colour >> 16), static_cast<char>(colour >> 8), static_cast<char>(colour)};
}

// The size field of a colour table: 2^(field + 1) entries.
int TableSizeField(std::size_t ACount) {
  // Rounds up just as PutColourTable does, so the field agrees with the table written: 3 colours
  // give field 1, which means 4 entries.
  int field = 0;
  while ((std::size_t{2} << field) < ACount) ++field;
  return field;
}

// LZW data of 8-bit literals only: a clear code every 100 codes keeps the code width at 9.
std::string LzwLiterals(const std::vector<std::uint8_t>& AIndexes) {
  std::string out;
  std::uint32_t acc = 0;
  int filled = 0;
  auto emit = [&](std::uint32_t ACode) {
    // Codes are packed from the low bit up. 256 and then 5 give the bytes 00 0B, with two bits
    // left over for the next code.
    acc |= ACode << filled;
    filled += 9;
    while (filled >= 8) {
      out += static_cast<char>(acc & 0xFF);
      acc >>= 8, filled -= 8;
    }
  };
  for (std::size_t i = 0; i < AIndexes.size(); ++i) {
    // A decoder adds about one table entry per code from 258 on, so 100 codes stay far below 512,
    // where the width would grow to 10 bits.
    if (i % 100 == 0) emit(256);
    emit(AIndexes[i]);
  }
  if (AIndexes.empty()) emit(256);
  emit(257);
  if (filled > 0) out += static_cast<char>(acc & 0xFF);
  return out;
}

}  // namespace

std::string MakeGif(const TGifSpec& ASpec) {
  std::string file = "GIF89a";
  Put16(file, static_cast<std::uint32_t>(ASpec.Width));
  Put16(file, static_cast<std::uint32_t>(ASpec.Height));
  const bool global = !ASpec.Palette.empty();
  // 0x80 says that a global table follows, and the low three bits give its size. Without a palette
  // the whole byte is 0.
  file += static_cast<char>(global ? 0x80 | 0x70 | TableSizeField(ASpec.Palette.size()) : 0);
  file += static_cast<char>(ASpec.Background);
  file += '\0';
  if (global) PutColourTable(file, ASpec.Palette);
  for (const TGifFrame& frame : ASpec.Frames) {
    if (frame.Control) {
      file += "\x21\xF9\x04";
      // Disposal starts at bit 2, and bit 0 says that the transparent index counts: disposal 2
      // with transparency gives 9. A negative Transparent means none.
      file += static_cast<char>(frame.Disposal << 2 | (frame.Transparent >= 0 ? 1 : 0));
      Put16(file, static_cast<std::uint32_t>(frame.DelayCs));
      file += static_cast<char>(frame.Transparent >= 0 ? frame.Transparent : 0);
      file += '\0';
    }
    file += '\x2C';
    Put16(file, static_cast<std::uint32_t>(frame.Left));
    Put16(file, static_cast<std::uint32_t>(frame.Top));
    Put16(file, static_cast<std::uint32_t>(frame.Width));
    Put16(file, static_cast<std::uint32_t>(frame.Height));
    const bool local = !frame.LocalPalette.empty();
    file += static_cast<char>((local ? 0x80 | TableSizeField(frame.LocalPalette.size()) : 0) |
                              (frame.Interlaced ? 0x40 : 0));
    if (local) PutColourTable(file, frame.LocalPalette);
    std::vector<int> rows;
    // Interlaced rows are written in four passes: 9 rows come in the order 0, 8, 4, 2, 6, 1, 3, 5,
    // 7.
    if (frame.Interlaced) {
      for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < frame.Height; y += step) rows.push_back(y);
    } else {
      for (int y = 0; y < frame.Height; ++y) rows.push_back(y);
    }
    std::vector<std::uint8_t> indexes;
    for (const int y : rows)
      for (int x = 0; x < frame.Width; ++x) {
        const auto pos = static_cast<std::size_t>(y) * frame.Width + x;
        // Indexes holds one digit character per pixel, so '3' is colour 3. Pixels past its end are
        // left out, which gives a frame with too little image data.
        if (pos < frame.Indexes.size()) indexes.push_back(static_cast<std::uint8_t>(frame.Indexes[pos] - '0'));
      }
    file += '\x08';  // minimum code size
    const std::string data = LzwLiterals(indexes);
    // GIF data comes in blocks of at most 255 bytes, each after its length: 300 bytes become 255
    // and 45. The zero after the loop ends the list.
    for (std::size_t pos = 0; pos < data.size(); pos += 255) {
      const std::size_t count = std::min<std::size_t>(255, data.size() - pos);
      file += static_cast<char>(count);
      file += data.substr(pos, count);
    }
    file += '\0';
  }
  if (ASpec.Trailer) file += ';';
  return file;
}

std::string ConvertPixels(int AWidth, int AHeight, int AChannels, const std::vector<std::uint8_t>& APixels,
                          const std::vector<std::string>& AOptions, const std::string& AOutput) {
  const TTempDir dir;
  // A PAM header for raw 8-bit samples. AChannels must be 3 or 4, and APixels must hold that many
  // bytes per pixel.
  std::string pam = "P7\nWIDTH " + std::to_string(AWidth) + "\nHEIGHT " + std::to_string(AHeight) + "\nDEPTH " +
                    std::to_string(AChannels) + "\nMAXVAL 255\nTUPLTYPE " + (AChannels == 4 ? "RGB_ALPHA" : "RGB") +
                    "\nENDHDR\n";
  pam.append(APixels.begin(), APixels.end());
  dir.WriteFile("in.pam", pam);
  // Each argument is put in single quotes for the shell, so none may contain one itself.
  std::string command = "cd '" + dir.Path().string() + "' && convert in.pam";
  for (const std::string& option : AOptions) command += " '" + option + "'";
  command += " '" + AOutput + "' 2>&1";
  // A failed command is reported with its full text, but the function goes on to read the output.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  // Drops the format before the colon, as convert doesn't make it part of the name:
  // "PNG24:out.png" is read as "out.png". With no colon, npos + 1 wraps to 0 and the whole name is
  // kept.
  const std::string output = AOutput.substr(AOutput.find(':') + 1);
  return dir.ReadFile(output);
}

std::vector<std::uint32_t> Colours(const TPicture& APicture) {
  std::vector<std::uint32_t> colours;
  for (std::int32_t y = 0; y < APicture.Height(); ++y) {
    // The pointer is fetched anew for each row, so the result doesn't depend on how rows follow
    // each other in memory.
    const std::uint8_t* row = APicture.Row(y);
    for (std::int32_t x = 0; x < APicture.Width(); ++x, row += APicture.PixelSize()) {
      // A grey byte is repeated in all three channels: 0x32 becomes 0x323232. Any alpha is passed
      // over by the step of PixelSize.
      if (APicture.IsGrey()) colours.push_back(row[0] * 0x010101u);
      else colours.push_back(static_cast<std::uint32_t>(row[0] << 16 | row[1] << 8 | row[2]));
    }
  }
  return colours;
}

// Alpha is the last byte of a pixel, in grey and colour alike. A picture without alpha counts as
// opaque, with 255 for each pixel.
std::vector<std::uint8_t> Alphas(const TPicture& APicture) {
  std::vector<std::uint8_t> alphas;
  for (std::int32_t y = 0; y < APicture.Height(); ++y) {
    const std::uint8_t* row = APicture.Row(y);
    for (std::int32_t x = 0; x < APicture.Width(); ++x, row += APicture.PixelSize())
      alphas.push_back(APicture.HasAlpha() ? row[APicture.PixelSize() - 1] : 255);
  }
  return alphas;
}

// Only EInvalidGraphic is caught; another exception passes on to the test. If decoding succeeds, a
// failure is recorded and the message is empty.
std::string DecodeError(const std::string& AFile, TPictureKind AKind) {
  try {
    DecodePicture(AFile, AKind);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no error";
  return "";
}

void ExpectDecodeError(const std::string& AFile, TPictureKind AKind, std::string_view AMessage) {
  const std::string message = DecodeError(AFile, AKind);
  // A trailing colon and blank mark a message whose end comes from elsewhere: only the beginning
  // is compared, but something must follow it.
  if (AMessage.ends_with(": ")) {
    EXPECT_TRUE(message.starts_with(AMessage)) << message;
    EXPECT_GT(message.size(), AMessage.size()) << message;
  } else {
    EXPECT_EQ(message, AMessage);
  }
}
