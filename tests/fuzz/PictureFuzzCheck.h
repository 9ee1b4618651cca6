#pragma once
// What every decoded picture file must satisfy, whatever the input was.

#include <cstdlib>

#include "platform/Picture.h"

// Limits small enough that the fuzzer spends its time on the parsers, not on large pictures.
inline const TPictureLimits kFuzzLimits{1024, 8 << 20};

inline void CheckPictureFile(const TPictureFile& AFile) {
  if (AFile.Frames.empty() || AFile.Frames.size() != AFile.Delays.size()) std::abort();
  const TPicture& first = AFile.Frames.front();
  for (const TPicture& frame : AFile.Frames) {
    if (frame.Width() <= 0 || frame.Width() > kFuzzLimits.MaxSide || frame.Height() <= 0 ||
        frame.Height() > kFuzzLimits.MaxSide)
      std::abort();
    if (frame.Width() != first.Width() || frame.Height() != first.Height()) std::abort();
    if (frame.Pixels().size() != frame.RowSize() * static_cast<std::size_t>(frame.Height())) std::abort();
  }
}
