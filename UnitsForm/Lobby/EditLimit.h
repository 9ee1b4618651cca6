#pragma once
// A text field that holds a limited number of characters, as the hot-seat names and the chat
// lines do. Main thread only.

#include <cstddef>
#include <cstdint>

class TCGEdit;

// When AEdit holds more than AMax characters (code points), its text is cut to the first AMax,
// the selection goes and the caret stands at ACaret (UTF-16 units, clamped to the text; -1:
// after the last character). Call it from the field's OnChange; a cut fires it once more.
void LimitEditText(TCGEdit& AEdit, std::size_t AMax, std::int32_t ACaret = -1);
