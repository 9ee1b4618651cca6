#pragma once
// Picture data for tests, standing in for the texture cache: a still picture of RGBA pixels
// uploaded without filtering into the texture kind asked for, counting the objects alive, and
// an animation of one-colour frames.

#include <cstdint>
#include <vector>

#include "OpenGLTools/TextureData.h"
#include "platform/Picture.h"

// A still picture of RGBA rows uploaded without filtering, into the texture kind asked for.
class TFakePicture final : public TStaticTextureData {
public:
  // ARgba empty: every pixel opaque white.
  TFakePicture(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint8_t> ARgba = {},
               bool ARectangle = false);
  ~TFakePicture() override;

  void InnerInitContext() override;

  static int Live;  // pictures not yet freed

private:
  bool FRectangle;
};

// A picture of the rows ABytes (top row first, no padding); the size must match.
TPicture MakePicture(std::int32_t AWidth, std::int32_t AHeight, TPixelForm AForm, const std::vector<std::uint8_t>& ABytes);

// An animation as a GIF of several images loads: one frame of one colour (0xRRGGBB) per delay.
TGIFAnimatedTextureData* MakeAnimation(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint32_t> ADelays,
                                       const std::vector<std::uint32_t>& AColours);

// A texture of ARgba rows on the current context, sampled without filtering.
TOGLTexture UploadTestTexture(std::uint32_t ATarget, std::int32_t AWidth, std::int32_t AHeight,
                              const std::vector<std::uint8_t>& ARgba);
