#pragma once
// ".agr" animation files: one frame a line, "picture, display time in milliseconds".
//
// The frames are ordinary still pictures of the virtual file system; loading them is the
// texture cache's work, so the reader asks a callback for each one and checks what it got.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the animation learns of one frame's picture once it is loaded.
struct TAgrFramePicture {
  bool IsStill = false;  // false: the picture is missing or is an animation itself
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// Loads and keeps the picture of frame AIndex; AFileName is the virtual file name as the
// line gives it (not relative to the ".agr" file). Its errors propagate.
using TAgrFrameLoader = std::function<TAgrFramePicture(std::size_t AIndex, const std::string& AFileName)>;

// An animation read from an ".agr" file.
struct TAgrAnimation {
  std::vector<std::string> FrameFiles;  // UTF-8, blanks around trimmed
  std::vector<std::uint32_t> Delays;    // display time of each frame in milliseconds
  std::int32_t Width = 0;               // the first frame's size, shared by all
  std::int32_t Height = 0;
};

// Reads the animation. The text's encoding: a byte-order mark selects UTF-8 or UTF-16 (either
// byte order); without one the text is UTF-8 when it is valid UTF-8, else Windows-1251. Lines
// end at CR, LF or CR LF; empty lines are skipped, every other line is a frame, loaded in file
// order through ALoadFrame. Errors, in file order:
// - no frame line: EInvalidGraphic "Анимация не имеет кадров";
// - no second comma field: ERangeError; a delay that is not a decimal integer (leading
//   blanks allowed, trailing not): EConvertError; a negative delay: ERangeError;
// - a frame that is not a still picture: EInvalidGraphic
//   "Анимированные текстуры поддерживают только статические кадры";
// - a frame whose size differs from the first frame's: EInvalidGraphic
//   "Изображения в анимации должны быть одинакового размера".
TAgrAnimation ReadAgrAnimation(std::string_view AData, const TAgrFrameLoader& ALoadFrame);
