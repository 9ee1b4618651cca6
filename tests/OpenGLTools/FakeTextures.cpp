/*
 * Turns byte rows and plain colours into picture objects that tests can draw. MakePicture checks
 * and copies the rows, and both the still picture and the animation frames are built through it. A
 * still picture's pixels reach OpenGL when InnerInitContext hands them to UploadTestTexture, which
 * needs the GL call table filled by then.
 */
#include "tests/OpenGLTools/FakeTextures.h"

#include <algorithm>
#include <stdexcept>

#include "OpenGLTools/GLFunctions.h"

int TFakePicture::Live = 0;

TOGLTexture UploadTestTexture(std::uint32_t ATarget, std::int32_t AWidth, std::int32_t AHeight,
                              const std::vector<std::uint8_t>& ARgba) {
  GLuint texture = 0;
  GL.glGenTextures(1, &texture);
  GL.glBindTexture(ATarget, texture);
  GL.glTexParameteri(ATarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  GL.glTexParameteri(ATarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // OpenGL rejects GL_REPEAT for rectangle textures, so those clamp to their edge.
  const GLint wrap = ATarget == GL_TEXTURE_RECTANGLE ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  GL.glTexParameteri(ATarget, GL_TEXTURE_WRAP_S, wrap);
  GL.glTexParameteri(ATarget, GL_TEXTURE_WRAP_T, wrap);
  GL.glTexImage2D(ATarget, 0, GL_RGBA, AWidth, AHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, ARgba.data());
  return TOGLTexture{ATarget, texture};
}

TPicture MakePicture(std::int32_t AWidth, std::int32_t AHeight, TPixelForm AForm, const std::vector<std::uint8_t>& ABytes) {
  TPicture picture(AWidth, AHeight, AForm);
  // The copy below writes as many bytes as ABytes holds, so longer input would run past the
  // picture. A 2 x 2 pfRGB picture needs 12 bytes.
  if (ABytes.size() != picture.Pixels().size()) throw std::logic_error("rows of the wrong size");
  std::copy(ABytes.begin(), ABytes.end(), picture.Row(0));
  return picture;
}

TFakePicture::TFakePicture(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint8_t> ARgba,
                           bool ARectangle)
    : TStaticTextureData(MakePicture(
          AWidth, AHeight, TPixelForm::pfRGBA,
          ARgba.empty() ? std::vector<std::uint8_t>(static_cast<std::size_t>(AWidth) * AHeight * 4, 255) : ARgba)),
      FRectangle(ARectangle) {
  ++Live;
}

TFakePicture::~TFakePicture() { --Live; }

void TFakePicture::InnerInitContext() {
  FContextData = UploadTestTexture(FRectangle ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D, FWidth, FHeight, FRaw);
}

TGIFAnimatedTextureData* MakeAnimation(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint32_t> ADelays,
                                       const std::vector<std::uint32_t>& AColours) {
  TPictureFile file;
  for (const std::uint32_t colour : AColours) {
    std::vector<std::uint8_t> rows;
    // Colour 0x112233 becomes the bytes 0x11, 0x22, 0x33, since a cast keeps the lowest 8 bits of
    // the shifted value.
    for (std::int32_t i = 0; i < AWidth * AHeight; ++i)
      rows.insert(rows.end(), {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour)});
    file.Frames.push_back(MakePicture(AWidth, AHeight, TPixelForm::pfRGB, rows));
  }
  file.Delays = std::move(ADelays);
  // The caller gets a bare pointer and owns the object.
  return new TGIFAnimatedTextureData(std::move(file));
}
