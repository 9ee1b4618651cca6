#pragma once
// Messages of the toolkit and their parameters.

#include <cstdint>

#include "CustomGraphicVCL/Messages.h"

// Sent by a container to each child when its visibility or enabled state changed.
constexpr std::uint32_t CM_PARENTSTATECHANGED = CM_BASE + 90;
// Sent by a font component to its subscribers: WParam 1 the font changed, 0 new glyphs are
// ready; LParam the font component.
constexpr std::uint32_t CM_FONTGENERATORCHANGED = CM_BASE + 91;
// Sent by a scene component being destroyed to its subscribers: WParam the component.
constexpr std::uint32_t CM_COMPONENTDESTROYING = CM_BASE + 92;
// A tick of the scene's repeat timer, sent down the tree.
constexpr std::uint32_t CM_REPEATTIMER = CM_BASE + 93;
// A border template's size changed: WParam the template, LParam the previous size.
constexpr std::uint32_t CM_BORDERSIZECHANGED = CM_BASE + 94;
// Declared for completeness; never sent.
constexpr std::uint32_t CM_BORDERUPDATED = CM_BASE + 95;
