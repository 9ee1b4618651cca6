#pragma once
// The decoders behind DecodePicture, one per file kind (used inside platform/ only).

#include <string_view>

#include "platform/Picture.h"

TPictureFile DecodeBitmap(std::string_view AData, const TPictureLimits& ALimits);
TPictureFile DecodePng(std::string_view AData, const TPictureLimits& ALimits);
TPictureFile DecodeJpeg(std::string_view AData, const TPictureLimits& ALimits);
TPictureFile DecodeGif(std::string_view AData, const TPictureLimits& ALimits);

// A file of one still picture with no delay.
TPictureFile StillPictureFile(TPicture APicture);
