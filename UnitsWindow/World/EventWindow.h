#pragma once
// The event window: the modal window in which the world's events show themselves (burst, psy
// installations, random and story events, food shortage, automatic artefact search, money
// transfers, achievements), and the display classes that override how those events show.
// Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGImage;
class TCGLabel;
class TCGPanel;
class TRandomEventBase;
class TSpecialEventInfo;
class TStoryEventBase;

class TWindow_Event : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TWindow_Event() override;
  void DesignLayout();

  // The background and the button.
  void Inicialization();
  // A special event of the scenario: its picture, title and the description "Desc-Yes"
  // (AStatus) or "Desc-No" filled with ACustomParam; the resource's picture and ACount when
  // AShowImgResource.
  void InicializationSpecialEvent(const TSpecialEventInfo& AEvent, bool AStatus, bool AShowImgResource,
                                  std::int32_t ACount, const std::string& ACustomParam);
  // A random event, seen by its own fraction; its description is filled with the zone's and the
  // location's titles, as a story event's is.
  void InicializationRandomEvent(const TRandomEventBase& AEvent, bool AShowImgResource);
  // A story event seen by its own fraction (AIsForOwner) or another; its description is filled
  // with the zone's and the location's titles.
  void InicializationStoryEvent(const TStoryEventBase& AEvent, bool AIsForOwner, bool AShowImgResource);
  // Achievement ANumEvent (0 leaves the window as it was).
  void InicializationAchvement(std::int32_t ANumEvent);
  void BTN_NextClick(TObject* Sender);

  // The battle of an invasion, shown after its story event (the attack-result screen installs
  // it): the event and whether the viewer is the attacker's side.
  static std::function<void(const TStoryEventBase& AEvent, bool AAttackerView)> OnShowInvasion;

  TCGImage* Img_Logo_Event = nullptr;
  TCGLabel* L_Event_Title = nullptr;
  TCGPanel* cgpEventDesc = nullptr;
  TCGLabel* L_Event_Desc = nullptr;
  TCGPanel* cgpEventImage = nullptr;
  TCGImage* Img_Event_Target = nullptr;
  TCGLabel* L_Count = nullptr;
  TCGButton* BTN_Next = nullptr;

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void SetTarget(bool AShow, const std::string& APicture, std::int32_t ACount);
};

extern TWindow_Event* Window_Event;
TWindow_Event* CreateWindowEvent(TComponent* AOwner);

// Installs the display classes over their logic bases in the event factory and the special
// event window of the logic (module initialisation of the program's screens).
void RegisterWorldEventDisplays();
