#pragma once
// The rules of the world screen's map input that need no screen: the scroll step of each
// direction and the limit of zooming out.

#include <cstdint>

#include "core/Types.h"

// The drag that one scroll tick makes for a direction (1 up, 2 right, 3 down, 4 left); (0, 0)
// for any other value.
TPoint ScrollStep(std::int32_t ADirection);
// Whether the wheel may zoom out: not while the view is wider than 49/64 of the map's scaled
// width and also higher than 49/64 of its scaled height.
bool CanZoomOut(std::int32_t AViewWidth, std::int32_t AViewHeight, std::int32_t AMapWidth, std::int32_t AMapHeight);
// The scroll direction of an arrow key, 0 for another key.
std::int32_t ArrowDirection(std::uint16_t AKey);
