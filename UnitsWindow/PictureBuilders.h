#pragma once
// Pictures many screens build the same way: fraction logos framed by their diplomatic status,
// the square buttons and icons of the icon grids and their counts. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "CustomGraphicVCL/GraphicContext.h"
#include "OpenGLTools/Drawables.h"
#include "SharedGame/GameConstants.h"

class TCGButton;
class TCGControl;
class TCGImage;
class TCGWinControl;
class TGoodsInfo;

// The side of an icon of the grids, and their pitch.
constexpr std::int32_t StockElementSize = 100;
constexpr std::int32_t StockElementSizeWithPadding = 105;

// The pictures stacked for a fraction's logo, the first underneath; empty for no picture.
std::vector<std::string> FractionIconLayers(const std::string& AIcon, TDiplomacyStatus AStatus);
// The pictures of an icon button's normal (AHover false) or hover picture.
std::vector<std::string> ButtonLayers(const std::string& AIcon, bool AHover, bool AIsSelected);

// AIcon (a picture of ":active:\") alone for a neutral status, else with the frame of the
// status over it; none for an empty name or a status out of range.
TRef<TFloatBilboard> GenerateFractionIconWithStatus(const std::string& AIcon, TDiplomacyStatus AStatus);
// The normal and hover pictures: AIcon under the grid's frames, the selection mark on top when
// AIsSelected.
void GenerateButton(TCGButton& AButton, bool AIsSelected, const std::string& AIcon);
// All four pictures; the disabled ones carry the selection mark (a grid shows its selected
// entry by disabling its button).
void GenerateAllButton(TCGButton& AButton, const std::string& AIcon);

// A 100 by 100 picture on AParent (owned by it), named ANamePrefix + AIndex, tagged AIndex,
// its hint AHint shown by AAutoHint. Nothing is left behind when a step fails.
TCGImage* CreateIcon(TCGWinControl& AParent, std::int32_t AIndex, const std::string& ANamePrefix,
                     TCGBilboard* ATexture, const std::string& AHint, TCGControl* AAutoHint);
// CreateIcon at grid column X and row Y; with ANeedLabel also ACount, right-aligned over the
// icon's top, in a label named "L_" + ANamePrefix + AIndex.
TCGImage* CreateResourceIcon(TCGWinControl& AParent, std::int32_t ACount, std::int32_t X, std::int32_t Y,
                             std::int32_t AIndex, const std::string& ANamePrefix, TCGBilboard* ATexture,
                             const std::string& AHint, TCGControl* AAutoHint, bool ANeedLabel);
// CreateResourceIcon for a good: its index and picture.
TCGImage* CreateNewProductIcon(TCGWinControl& AParent, std::int32_t ACount, std::int32_t X, std::int32_t Y,
                               const TGoodsInfo& AGoods, const std::string& ANamePrefix, const std::string& AHint,
                               TCGControl* AAutoHint, bool ANeedLabel);
