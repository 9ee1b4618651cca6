/*
 * Composes pictures from stacked layers and places icons with counts on a parent control. Choosing
 * files is kept apart from loading them: FractionIconLayers and ButtonLayers return lists of
 * names, bottom layer first, and Layers turns such a list into one drawable. The icon functions
 * build on each other, from CreateNewProductIcon through CreateResourceIcon to CreateIcon. A new
 * control is held by a unique_ptr until its last step has succeeded, then left to its owner
 * AParent.
 */
#include "UnitsWindow/PictureBuilders.h"

#include <memory>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GoodsInfo.h"
#include "services/Global.h"

namespace {

constexpr const char* kFolder = ":active:\\";
constexpr const char* kAlly = "gfx\\Elements\\GlobalMap\\Ally.png";
constexpr const char* kCurrent = "gfx\\Elements\\GlobalMap\\Current.png";
constexpr const char* kWar = "gfx\\Elements\\GlobalMap\\War.png";
constexpr const char* kDefault = "gfx\\Elements\\Activated100x100\\Default.png";
constexpr const char* kActive = "gfx\\Elements\\Activated100x100\\Active.png";
constexpr const char* kSelected = "gfx\\Elements\\Activated100x100\\Selected.png";
constexpr std::int32_t kCountHeight = 24;

// The pictures stacked, the first underneath. A layer that cannot be had is reported in the
// error box (a missing file by the texture cache, a damaged one here) and left out, so a logo
// shows without its frame rather than not at all; none is left for nothing.
TRef<TFloatBilboard> Layers(const std::vector<std::string>& AFiles) {
  // Keeps a reference to each loaded texture while the composite is built, as the bare pointers
  // collected in layers hold none.
  std::vector<TRef<TBilboardObject>> held;
  for (const std::string& file : AFiles) {
    TRef<TBilboardObject> picture;
    // Caught per file, so a failure leaves picture null and the loop goes on: a logo whose War.png
    // is damaged comes back alone, through the single layer case below.
    try {
      picture = GetTexture(file, {}, kFolder);
    } catch (const std::exception& e) {
      TGlobal::ShowErrorMessage("Не удалось загрузить слой изображения " + file + ": " + e.what());
    }
    if (picture) held.push_back(std::move(picture));
  }
  if (held.empty()) return {};
  if (held.size() == 1) return TRef<TFloatBilboard>(held.front());
  std::vector<TBilboardObject*> layers;
  for (const auto& picture : held) layers.push_back(picture.Get());
  return TRef<TFloatBilboard>(new TMultyTexture(layers));
}

}  // namespace

std::vector<std::string> FractionIconLayers(const std::string& AIcon, TDiplomacyStatus AStatus) {
  // Without this, a fraction with no logo would still get the frame of its status.
  if (AIcon.empty()) return {};
  switch (AStatus) {
    case TDiplomacyStatus::dsNeutral:
    case TDiplomacyStatus::dsAlwaysNeutral:
      return {AIcon};
    case TDiplomacyStatus::dsAlly:
    case TDiplomacyStatus::dsAlwaysAlly:
      return {AIcon, kAlly};
    case TDiplomacyStatus::dsSelf:
      return {AIcon, kCurrent};
    case TDiplomacyStatus::dsWar:
    case TDiplomacyStatus::dsAlwaysWar:
      return {AIcon, kWar};
  }
  return {};
}

std::vector<std::string> ButtonLayers(const std::string& AIcon, bool AHover, bool AIsSelected) {
  // List order is stacking order: hovered and selected gives AIcon, Active.png, Selected.png.
  std::vector<std::string> layers = {AIcon, AHover ? kActive : kDefault};
  if (AIsSelected) layers.push_back(kSelected);
  return layers;
}

TRef<TFloatBilboard> GenerateFractionIconWithStatus(const std::string& AIcon, TDiplomacyStatus AStatus) {
  return Layers(FractionIconLayers(AIcon, AStatus));
}

// The disabled pictures stay as they were. The reference from Layers ends with each statement, so
// keeping the picture is up to the button.
void GenerateButton(TCGButton& AButton, bool AIsSelected, const std::string& AIcon) {
  AButton.SetDefaultPicture(Layers(ButtonLayers(AIcon, false, AIsSelected)).Get());
  AButton.SetHoverPicture(Layers(ButtonLayers(AIcon, true, AIsSelected)).Get());
}

void GenerateAllButton(TCGButton& AButton, const std::string& AIcon) {
  AButton.SetDefaultPicture(Layers(ButtonLayers(AIcon, false, false)).Get());
  AButton.SetHoverPicture(Layers(ButtonLayers(AIcon, true, false)).Get());
  AButton.SetDisabledPicture(Layers(ButtonLayers(AIcon, false, true)).Get());
  AButton.SetHoverDisabledPicture(Layers(ButtonLayers(AIcon, true, true)).Get());
}

TCGImage* CreateIcon(TCGWinControl& AParent, std::int32_t AIndex, const std::string& ANamePrefix,
                     TCGBilboard* ATexture, const std::string& AHint, TCGControl* AAutoHint) {
  auto image = std::make_unique<TCGImage>(&AParent);
  image->SetBounds(0, 0, StockElementSize, StockElementSize);
  image->SetVisible(true);
  image->SetName(ANamePrefix + std::to_string(AIndex));
  image->SetTag(AIndex);
  image->SetShowHint(false);
  image->SetCursor(crHandPoint);
  image->SetAutoHint(AAutoHint);
  image->SetHint(AHint);
  image->SetPicture(ATexture);
  // The parent is set last, so the image joins AParent fully configured and a failure in an
  // earlier step frees it before it was attached.
  image->SetParent(&AParent);
  return image.release();
}

TCGImage* CreateResourceIcon(TCGWinControl& AParent, std::int32_t ACount, std::int32_t X, std::int32_t Y,
                             std::int32_t AIndex, const std::string& ANamePrefix, TCGBilboard* ATexture,
                             const std::string& AHint, TCGControl* AAutoHint, bool ANeedLabel) {
  // Taken back into a unique_ptr because building the label can still fail; the icon, though
  // already on AParent, is then deleted too.
  std::unique_ptr<TCGImage> icon(CreateIcon(AParent, AIndex, ANamePrefix, ATexture, AHint, AAutoHint));
  // The pitch of 105 leaves a gap of 5 between icons: column 2, row 1 gives left 210 and top 105.
  icon->SetLeft(X * StockElementSizeWithPadding);
  icon->SetTop(Y * StockElementSizeWithPadding);
  if (ANeedLabel) {
    auto label = std::make_unique<TCGLabel>(&AParent);
    label->SetVisible(true);
    label->SetAutoSize(false);
    // Lies over the top 24 units of the icon, which is why it repeats the icon's hint. The label
    // is not returned; for prefix "Goods" and index 7 its name is "L_Goods7".
    label->SetBounds(icon->Left(), icon->Top(), StockElementSize, kCountHeight);
    label->SetAlignment(taRightJustify);
    label->SetName("L_" + ANamePrefix + std::to_string(AIndex));
    label->SetColor(clWhite);
    label->SetHint(AHint);
    label->SetAutoHint(AAutoHint);
    label->SetCaption(std::to_string(ACount));
    label->SetParent(&AParent);
    label.release();
  }
  return icon.release();
}

TCGImage* CreateNewProductIcon(TCGWinControl& AParent, std::int32_t ACount, std::int32_t X, std::int32_t Y,
                               const TGoodsInfo& AGoods, const std::string& ANamePrefix, const std::string& AHint,
                               TCGControl* AAutoHint, bool ANeedLabel) {
  // Loaded before a control exists and without a catch, so an exception reaches the caller with
  // AParent unchanged. The local reference keeps the picture alive through the call.
  const TRef<TBilboardObject> picture = GetTexture(AGoods.ImageSource(), {}, kFolder);
  return CreateResourceIcon(AParent, ACount, X, Y, AGoods.Index(), ANamePrefix, picture.Get(), AHint, AAutoHint,
                            ANeedLabel);
}
