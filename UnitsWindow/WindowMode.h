#pragma once
// Interface scaling and the main window's mode, applied once at start-up and again by the
// video options. Main thread only.

#include <cstdint>
#include <string>

class TCGFontGenerator;

// The interface runs at 8/10 of its size.
extern bool GlobalIsScaled;
bool IsScaled();

// The font's point size times ANumerator / ADenominator, rounded.
void ChangeFontSize(TCGFontGenerator& AFont, std::int32_t nNumerator, std::int32_t nDenominator);
// [Main] "ScaleStatus": 1 scales, 0 scales on a display narrower than 1280 pixels, any other
// value keeps the full size.
void InterfaceScaling();
// [Main] "Video": 0 a window with a frame, maximized or at the last size (no larger than the
// display); 1 the whole display without a frame (a frameless window the display's size where
// the system offers no full screen). A mode the display cannot give (the fixed resolutions 2 to
// 7, which this system never switches to, or a whole display the window system refuses) falls
// back to the window with a frame, which the setting then holds, and the error box says so.
void LoadingWorldFormSize();
// Once the window first showed: a framed window that is neither maximized nor the whole display
// fits the work area again with its frame, which some systems tell as the window shows.
void FitShownFramedWindow();
// The window system told the window's frame anew: a framed window whose last fit counted no
// frame (on X the frame is told only after the window showed, or after it came back from a
// window without one) is fitted again, once, now with it.
void FitFramedWindowToItsFrame();
// The title of window mode AMode: the two window modes' texts, the resolutions of 2 to 7 ("1440x900"),
// nothing for another value.
std::string VideoModeTitle(std::int32_t AMode);
// The display keeps its own mode in every window mode here, so there is nothing to restore.
void ReturnToDefaultScreeen();
// Nothing to do on this system; kept for the start-up's order.
void FixDPIProblems();
