#pragma once
// Picture data for tests, standing in for the texture cache: a still picture of RGBA pixels
// and an animation of such frames, uploaded as the cache uploads them (a 2D texture, or a
// rectangle texture when asked), counting the objects alive.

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

class TFakeAnimation final : public TAnimatedTextureData {
public:
  // One opaque frame per delay, frame i of the colour AColours[i] (RGBA).
  TFakeAnimation(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint32_t> ADelays,
                 std::vector<std::uint32_t> AColours);
  ~TFakeAnimation() override;

  void InnerFreeContext(TCGContextBase* AContext) override;
  TOGLTexture GetFrame(std::int32_t AIndex) override;
  void ActualizeFrameContext(std::int32_t AFrameIndex) override;

private:
  std::vector<std::uint32_t> FColours;
  std::vector<TOGLTexture> FFrames;
};

// A texture of ARgba rows on the current context, sampled without filtering.
TOGLTexture UploadTestTexture(std::uint32_t ATarget, std::int32_t AWidth, std::int32_t AHeight,
                              const std::vector<std::uint8_t>& ARgba);
