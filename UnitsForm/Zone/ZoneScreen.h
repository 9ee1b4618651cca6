#pragma once
// What the zone and army screens share: the fraction screens' frame (title, back button, Esc)
// with a hint line that the screen's controls write into, and the pictures and texts many of
// them show the same way. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "OpenGLTools/Drawables.h"
#include "SharedGame/GameConstants.h"
#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TFractionData;
class TGameData;
class TOnZoneEvent;
class TZoneData;

class TZoneScreen : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  void DesignLayout();

  TCGLabel* L_Hint = nullptr;

protected:
  // Closes the screen when it is still the top of the dialog stack: a game that ended while an
  // action was being applied has closed it already.
  void CloseIfCurrent();
  // A picture of the layout, stretched, whose hint shows in L_Hint.
  TCGImage* DesignImage(const std::string& AName, const TRect& ABounds, TWinControl* AParent = nullptr);
  // A button of the layout whose hint shows in L_Hint.
  TCGButton* DesignHintedButton(const std::string& AName, const TRect& ABounds, TWinControl* AParent = nullptr);
};

// A confirmation of an action on a zone: two texts, the command points it costs and the button
// that acts (named by the screen).
class TZoneCostScreen : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  void DesignLayout();

  // The zone acted on (1-based).
  std::int32_t Zone = 0;

  TCGLabel* L_Text1 = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGImage* Resources_Comands = nullptr;
  TCGLabel* L_Cost = nullptr;

protected:
  // The name of the button that acts; its click runs ActionClick.
  virtual const char* ActionButtonName() const = 0;
  virtual void ActionClick(TObject* Sender) = 0;
  TCGButton* ActionButton() const { return FAction; }
  // The background of [Graphics-In-game] ABackground, the title, the button's caption and L_Text2.
  void InicializationCostScreen(std::string_view ABackground, const std::string& ATitleKey,
                                const std::string& AButtonKey, const std::string& AText2Key);
  // AEvent for Zone handed to the lobby; a refusal is shown; the screen closes either way.
  void SubmitAndClose(std::unique_ptr<TOnZoneEvent> AEvent);

private:
  TCGButton* FAction = nullptr;
};

// The running game; null without one.
TGameData* ZoneScreensGame();
// Zone AZone of the running game, or null for a number that names none (0 included).
TZoneData* ZoneOfGame(std::int32_t AZone);

// The picture the interface description names for a screen element (section [Graphics-In-game]).
TRef<TFloatBilboard> ElementPicture(std::string_view AName);
// The picture of a resource ("Money", "Comands", "Supplies" ...), as the resource bar's medium icons.
TRef<TBilboardObject> ResourcePicture(std::string_view AName);
// The normal and hover pictures of the button style AStyle ("ArrowUp", "ArrowLeft" ...).
void StyleButtonPictures(TCGButton& AButton, std::string_view AStyle);
// The portrait of AFraction's unit of rank ARank, with the face border.
TRef<TFloatBilboard> UnitFace(const TFractionData& AFraction, TTypeRecruit ARank);
