/*
 * Builds the shared layout of the zone screens and carries a confirmed zone action from the button
 * to the lobby. A cost screen lays out its controls first, then fills in pictures and captions,
 * and on a click passes its event to SubmitAndClose. Zones are kept as numbers and looked up in
 * the running game when needed, so a game that has ended yields null.
 */
#include "UnitsForm/Zone/ZoneScreen.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/wMain.h"

void TZoneScreen::DesignLayout() {
  L_Hint = DesignLabel("L_Hint", "fMain.fgMin", Bounds(40, kHeight - 112, kWidth - 80, 40), taCenter, clSilver, true);
}

void TZoneScreen::CloseIfCurrent() {
  if (fMain && fMain->CurrentDialogIs(this)) Close();
}

TCGImage* TZoneScreen::DesignImage(const std::string& AName, const TRect& ABounds, TWinControl* AParent) {
  // Without a parent the image sits on the screen itself. L_Hint is handed over as it is now, so
  // the hint label must be made before any image.
  auto* image = Design<TCGImage>(AName, AParent ? AParent : this);
  image->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  image->SetStretch(true);
  image->SetAutoHint(L_Hint);
  return image;
}

TCGButton* TZoneScreen::DesignHintedButton(const std::string& AName, const TRect& ABounds, TWinControl* AParent) {
  TCGButton* button = DesignButton(AName, ABounds, AParent);
  button->SetAutoHint(L_Hint);
  return button;
}

// Asks the derived class for the button's name through a pure virtual, so this can't run from a
// base constructor. The two buttons span 390 to 630 and 650 to 890, which centres the pair on 640
// like the texts above.
void TZoneCostScreen::DesignLayout() {
  L_Text1 = DesignLabel("L_Text1", "fMain.fg14", Bounds(140, 150, 1000, 120), taCenter, clWhite, true);
  L_Text2 = DesignLabel("L_Text2", "fMain.fg14", Bounds(140, 290, 1000, 60), taCenter, clSilver, true);
  Resources_Comands = DesignImage("Resources_Comands", Bounds(560, 380, 40, 40));
  L_Cost = DesignLabel("L_Cost", "fMain.fgCGBoldBig", Bounds(606, 383, 120, 44), taLeftJustify, clWhite, false);
  // Wide enough for the actions' captions in every bundled language on one line.
  FAction = DesignHintedButton(ActionButtonName(), Bounds(390, kHeight - 62, 240, 50));
  FAction->OnClick = Handler(&TZoneCostScreen::ActionClick);
  BTN_Back->SetBounds(650, kHeight - 62, 240, 50);
}

// Needs the controls that DesignLayout makes. L_Text1 and L_Cost are not set here and are left to
// the derived screen.
void TZoneCostScreen::InicializationCostScreen(std::string_view ABackground, const std::string& ATitleKey,
                                               const std::string& AButtonKey, const std::string& AText2Key) {
  InicializationFrame("Graphics-In-game", ABackground, ATitleKey);
  StandardButtonPictures(*FAction);
  Resources_Comands->SetPicture(ResourcePicture("Comands").Get());
  FAction->SetCaption(GetTextFromFile(AButtonKey));
  L_Text2->SetCaption(GetTextFromFile(AText2Key));
}

// Without a lobby, a zone or the right to act, nothing is submitted and the screen closes with no
// message. The owner check and SetZone share one read lock, which the inner block releases before
// the event is submitted.
void TZoneCostScreen::SubmitAndClose(std::unique_ptr<TOnZoneEvent> AEvent) {
  TLobbyBase* lobby = FractionLobby();
  TZoneData* zone = ZoneOfGame(Zone);
  std::string refusal;
  if (lobby && zone && FractionCanAct()) {
    {
      TLobbyReadLock lock(*lobby);
      // The turn may have passed meanwhile: another owner's zone is refused, not asserted.
      refusal = ZoneOwnerRefusal(zone, AEvent->EventCreator());
      if (refusal.empty()) AEvent->SetZone(zone);
    }
    if (refusal.empty()) {
      const TSubmitResult result = SubmitFractionAction(std::move(AEvent));
      if (result.Outcome == TSubmitOutcome::soRefused) refusal = result.Refusal;
    }
  }
  if (!refusal.empty()) ShowMessage(refusal);
  CloseIfCurrent();
}

TGameData* ZoneScreensGame() { return TGameEngine::Game(); }

TZoneData* ZoneOfGame(std::int32_t AZone) {
  const TGameData* game = ZoneScreensGame();
  // With 30 zones, 1 to 30 are accepted, while 0 and 31 give null.
  if (!game || AZone < 1 || AZone > game->ZonesCount()) return nullptr;
  return game->GetZoneData(AZone);
}

TRef<TFloatBilboard> ElementPicture(std::string_view AName) { return GetInterfaceImage("Graphics-In-game", AName); }

TRef<TBilboardObject> ResourcePicture(std::string_view AName) {
  return GetTexture(GetImgResourceStr(AName), {}, ":active:\\");
}

void StyleButtonPictures(TCGButton& AButton, std::string_view AStyle) {
  AButton.SetDefaultPicture(GetImgForBTNEngine(false, AStyle).Get());
  AButton.SetHoverPicture(GetImgForBTNEngine(true, AStyle).Get());
}

TRef<TFloatBilboard> UnitFace(const TFractionData& AFraction, TTypeRecruit ARank) {
  return GetPortraitWithBorder(AFraction.UnitTemplates(ARank).Image);
}
