// The event window and the display classes of the world's events.
#include "UnitsWindow/World/EventWindow.h"

#include <string>
#include <string_view>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "UnitsWindow/World/ShownText.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "platform/Input.h"

// The destructor puts this back to null when it still names the dying window, so read it afresh
// and test it rather than keep a copy.
TWindow_Event* Window_Event = nullptr;
std::function<void(const TStoryEventBase&, bool)> TWindow_Event::OnShowInvasion;

namespace EventWindow {

constexpr std::int32_t kSide = 700;
constexpr const char* kActive = ":active:\\";

// A picture of ":active:\"; none for a name the data leaves empty.
TRef<TBilboardObject> Picture(const std::string& AName) {
  // Without this check an empty name would ask GetTexture for the bare ":active:\" prefix. The
  // callers hand the empty reference's Get() on to SetPicture in the same way as a loaded picture.
  if (AName.empty()) return {};
  return GetTexture(AName, {}, kActive);
}

// An event's description filled with the title of its zone and of the zone's location (both
// empty without a zone); a text that does not fit them shows as it stands, reported once.
std::string ZoneDescription(const std::string& AText, const TZoneData* AZone, const std::string& AEvent,
                            std::string_view AKey) {
  std::string zone, location;
  if (AZone) {
    zone = AZone->ZoneInfo().Title();
    // A zone may have no location; then just the second value stays empty, and the text still gets
    // both of its values.
    if (const TLocationInfo* place = AZone->ZoneInfo().Location()) location = place->Title();
  }
  // The zone's title goes in first and the location's second. AEvent and AKey do not affect the
  // result; they name the text in the error report.
  return FormatShownText(AText, AEvent, AKey, zone, location);
}

}  // namespace EventWindow

TWindow_Event::~TWindow_Event() {
  // The test keeps a newer window registered when an older one is destroyed after it.
  if (Window_Event == this) Window_Event = nullptr;
}

// Builds the controls with fixed bounds and leaves texts and pictures to the Inicialization
// methods. A parent must be designed before its children, as cgpEventDesc is before cgpEventImage
// and L_Event_Desc.
void TWindow_Event::DesignLayout() {
  namespace W = EventWindow;
  SetBounds(0, 0, W::kSide, W::kSide);
  SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgBig"));
  TCGFontGenerator* small = DesignReference<TCGFontGenerator>("fMain.fg14");

  L_Event_Title = Design<TCGLabel>("L_Event_Title", this);
  L_Event_Title->SetAutoSize(false);
  L_Event_Title->SetBounds(30, 24, W::kSide - 60, 40);
  L_Event_Title->SetAlignment(taCenter);
  L_Event_Title->SetLayout(tlCenter);
  L_Event_Title->SetColor(clWhite);

  Img_Logo_Event = Design<TCGImage>("Img_Logo_Event", this);
  Img_Logo_Event->SetBounds((W::kSide - 400) / 2, 70, 400, 300);
  Img_Logo_Event->SetStretch(true);
  Img_Logo_Event->SetProportional(true);

  cgpEventDesc = Design<TCGPanel>("cgpEventDesc", this);
  cgpEventDesc->SetBounds(40, 380, W::kSide - 80, 230);
  cgpEventImage = Design<TCGPanel>("cgpEventImage", cgpEventDesc);
  // The strip takes the lowest 100 of the panel's 230 pixels, from 130 down, which leaves 130
  // above it for the description.
  cgpEventImage->SetBounds(0, 230 - 100, W::kSide - 80, 100);
  cgpEventImage->SetAlign(alBottom);
  Img_Event_Target = Design<TCGImage>("Img_Event_Target", cgpEventImage);
  // The panel is 620 wide with its middle at 310, so the picture covers 200 to 300 and the count
  // starts at 320, a gap of 20 around the middle.
  Img_Event_Target->SetBounds((W::kSide - 80) / 2 - 110, 0, 100, 100);
  Img_Event_Target->SetStretch(true);
  L_Count = Design<TCGLabel>("L_Count", cgpEventImage);
  L_Count->SetAutoSize(false);
  L_Count->SetBounds((W::kSide - 80) / 2 + 10, 0, 120, 100);
  L_Count->SetFontGenerator(small);
  L_Count->SetLayout(tlCenter);
  L_Count->SetColor(clWhite);
  L_Event_Desc = Design<TCGLabel>("L_Event_Desc", cgpEventDesc);
  L_Event_Desc->SetAutoSize(false);
  L_Event_Desc->SetBounds(0, 0, W::kSide - 80, 130);
  L_Event_Desc->SetAlign(alClient);
  L_Event_Desc->SetFontGenerator(small);
  L_Event_Desc->SetAlignment(taCenter);
  L_Event_Desc->SetLayout(tlCenter);
  L_Event_Desc->SetWordWrap(true);
  L_Event_Desc->SetColor(clWhite);
  // Long descriptions scroll. Each method that sets a new text therefore also sets the vertical
  // offset to 0, or the new event would open at the place where the last one was left.
  L_Event_Desc->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));

  BTN_Next = Design<TCGButton>("BTN_Next", this);
  BTN_Next->SetBounds((W::kSide - 200) / 2, W::kSide - 78, 200, 50);
  StyleButton(*BTN_Next, DesignReference<TCGFontGenerator>("fMain.fgBtns"));
  BTN_Next->OnClick = Handler(&TWindow_Event::BTN_NextClick);
  OnKeyUp = Handler(&TWindow_Event::CGFrameKeyUp);
}

void TWindow_Event::Inicialization() {
  SetBackground(EventWindow::Picture(GetWayForStaticImg("Events-Fon")).Get());
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
  BTN_Next->SetDefaultPicture(GetImgForBTNEngine(false, "Standard").Get());
  BTN_Next->SetHoverPicture(GetImgForBTNEngine(false, "Standard").Get());
}

// Shared by random and story events. With AShow false the old picture and number stay in the
// hidden controls, and the next call with AShow true replaces both before showing them.
void TWindow_Event::SetTarget(bool AShow, const std::string& APicture, std::int32_t ACount) {
  if (AShow) {
    Img_Event_Target->SetPicture(EventWindow::Picture(APicture).Get());
    L_Count->SetCaption(IntToStr(ACount));
  }
  // The count is switched apart from its strip because InicializationAchvement shows the strip
  // without it; this line brings the count back for an event that follows an achievement.
  L_Count->SetVisible(AShow);
  cgpEventImage->SetVisible(AShow);
}

void TWindow_Event::InicializationSpecialEvent(const TSpecialEventInfo& AEvent, bool AStatus, bool AShowImgResource,
                                               std::int32_t ACount, const std::string& ACustomParam) {
  if (AShowImgResource) Img_Event_Target->SetPicture(EventWindow::Picture(AEvent.ResourceImage()).Get());
  L_Count->SetCaption(IntToStr(ACount));
  L_Count->SetVisible(AShowImgResource);
  cgpEventImage->SetVisible(AShowImgResource);
  // AStatus picks both the text and the key reported for it, so the two choices must stay in step.
  // The identificator serves the error report alone.
  L_Event_Desc->SetCaption(FormatShownText(AEvent.Description(AStatus), "SpecialEvents." + AEvent.Identificator(),
                                           AStatus ? "Desc-Yes" : "Desc-No", ACustomParam));
  L_Event_Title->SetCaption(AEvent.Title());
  Img_Logo_Event->SetPicture(EventWindow::Picture(AEvent.Image()).Get());
  L_Event_Desc->SetVerticalOffset(0);
}

// AShowImgResource has two effects here: it shows the resource strip and it picks "Desc-Yes" over
// "Desc-No". For a story event the text depends on AIsForOwner instead.
void TWindow_Event::InicializationRandomEvent(const TRandomEventBase& AEvent, bool AShowImgResource) {
  const TRandomEventInfo* info = AEvent.EventInfo();
  // An event without its info leaves the window showing whatever it held before.
  if (!info) return;
  Img_Logo_Event->SetPicture(EventWindow::Picture(info->Image()).Get());
  L_Event_Title->SetCaption(info->Title());
  // The event's own image wins over the picture of its goods. With neither, the name is empty and
  // Picture gives none, while the count still shows.
  const std::string target =
      !info->CustomImage().empty() ? info->CustomImage() : (AEvent.CustomGoods() ? AEvent.CustomGoods()->ImageSource() : "");
  SetTarget(AShowImgResource, target, AEvent.RealCount());
  // The event struck one zone, which its text may name as a story event's does.
  L_Event_Desc->SetCaption(EventWindow::ZoneDescription(info->Description(AShowImgResource), AEvent.Zone(),
                                                        info->Title(), AShowImgResource ? "Desc-Yes" : "Desc-No"));
  L_Event_Desc->SetVerticalOffset(0);
}

void TWindow_Event::InicializationStoryEvent(const TStoryEventBase& AEvent, bool AIsForOwner, bool AShowImgResource) {
  const TStoryEventInfo* info = AEvent.EventInfo();
  if (!info) return;
  Img_Logo_Event->SetPicture(EventWindow::Picture(info->Image()).Get());
  L_Event_Title->SetCaption(info->Title());
  const std::string target =
      !info->CustomImage().empty() ? info->CustomImage() : (AEvent.CustomGoods() ? AEvent.CustomGoods()->ImageSource() : "");
  SetTarget(AShowImgResource, target, AEvent.RealCount());
  // The viewer's side picks the text apart from the resource strip, so an owner can read
  // "Desc-Owner" with no resource shown.
  L_Event_Desc->SetCaption(EventWindow::ZoneDescription(info->Description(AIsForOwner), AEvent.Zone(), info->Title(),
                                                        AIsForOwner ? "Desc-Owner" : "Desc-NonOwner"));
  L_Event_Desc->SetVerticalOffset(0);
}

void TWindow_Event::InicializationAchvement(std::int32_t ANumEvent) {
  if (ANumEvent == 0) return;
  // The number is part of the section name: 3 reads "[Achievements.Achiv-3].Name" and the matching
  // ".Desc".
  const std::string number = IntToStr(ANumEvent);
  Img_Logo_Event->SetPicture(EventWindow::Picture(GetParamAchivStr(ANumEvent, "Img")).Get());
  L_Event_Title->SetCaption(GetTextFromFile("[Achievements.Achiv-" + number + "].Name"));
  L_Event_Desc->SetCaption(GetTextFromFile("[Achievements.Achiv-" + number + "].Desc"));
  // Shown outright, since an event before this one may have hidden the strip. An achievement has a
  // logo but no amount, so the count is hidden below.
  cgpEventImage->SetVisible(true);
  Img_Event_Target->SetPicture(EventWindow::Picture(GetParamAchivStr(ANumEvent, "ImgLogoEnabled")).Get());
  L_Count->SetVisible(false);
  L_Event_Desc->SetVerticalOffset(0);
}

void TWindow_Event::BTN_NextClick(TObject*) {
  PlayClickSound();
  Close();
}

void TWindow_Event::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // Enter and Escape take the button's own path, click sound included, and act on the key's
  // release while TakesKeys allows it.
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && TakesKeys()) BTN_NextClick(this);
}

TWindow_Event* CreateWindowEvent(TComponent* AOwner) { return CreateScreen(AOwner, Window_Event, "Window_Event"); }
