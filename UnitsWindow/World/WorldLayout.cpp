// The world screen's designed layout at 1280 x 700: the resource bar across the top with the
// options button at its left end and the end-of-turn button at its right end, the map below
// it, the left button column stacked from the bottom, the filter column at the right edge, the
// game log and the last message at the bottom of the map, and the three hint panels.
#include <algorithm>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/World/WorldForm.h"
#include "platform/Input.h"
#include "platform/Timers.h"

namespace WorldLayout {

// Creates the world screen's controls at designed coordinates, attaches their handlers and keeps
// the arrangement when the frame is resized. DesignLayout builds the map and the scrolling strips,
// then the bar, toolbar, columns, hints and timers, and finishes with LayoutFrame. LayoutFrame
// repeats the arrangement from the current client size and takes its distances from the controls
// themselves rather than from the constants, so it still fits after scaling. The two column
// methods stack the visible buttons and size their panels, and are to be run again when a button
// is shown or hidden.
constexpr std::int32_t kWidth = 1280;
constexpr std::int32_t kHeight = 700;
constexpr std::int32_t kBarHeight = 60;  // the resource bar; the map begins below it
constexpr std::int32_t kBorder = 15;     // the scrolling strips along the edges
constexpr std::int32_t kButton = 50;     // toolbar and column buttons
constexpr std::int32_t kGap = 5;
constexpr std::int32_t kIcon = 25;       // resource icons
// 25 for the icon, 4 between, 61 for the value and 2 spare before the next slot.
constexpr std::int32_t kSlotWidth = 92;  // icon, gap and value of one resource
// 50 + 10 + 4 = 64, which clears the options button that ends at 55.
constexpr std::int32_t kFirstSlot = kButton + 2 * kGap + 4;
constexpr std::int32_t kColumnMargin = 8;  // the columns' distance from the map's edges
constexpr std::int32_t kHintWidth = 350;
constexpr std::int32_t kHintHeight = 71;
constexpr std::int32_t kLogHeight = 180;
constexpr TColor kValueColour = 0xE6E6E6;

// Where each pair of the bar stands: column and row (two rows of eight), by the order of
// TForm_World::ResourceSlots; the timer takes the last place of the first row.
constexpr std::array<std::pair<int, int>, 15> kSlotPlaces{{
    {0, 0},  // money
    {0, 1},  // command points
    {1, 0},  // supplies
    {3, 0},  // medicine
    {2, 0},  // food
    {4, 0},  // low arts
    {5, 0},  // medium arts
    {6, 0},  // high arts
    {5, 1},  // low parts
    {6, 1},  // medium parts
    {7, 1},  // high parts
    {1, 1},  // novices
    {2, 1},  // skilled
    {3, 1},  // veterans
    {4, 1},  // masters
}};
// Column 7 starts at 64 + 7 * 92 = 708 and ends at 800, short of the leftmost toolbar button at
// 885.
constexpr std::pair<int, int> kTimerPlace{7, 0};

}  // namespace WorldLayout

void TForm_World::DesignLayout() {
  namespace L = WorldLayout;
  SetScene(DesignReference<TCGScene>("fMain.cgsMainScene"));
  // The map object draws in the same scene as the frame, so it gets the scene right after the
  // frame does.
  GlobalMap().SetScene(GetScene());
  // Hidden while it is put together; showing the screen is left to other code.
  SetVisible(false);
  SendToBack();
  SetBounds(0, 0, L::kWidth, L::kHeight);
  SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgMain"));

  oglFon = Design<TCGImage>("oglFon", this);
  oglFon->SetBounds(0, 0, L::kWidth, L::kHeight);
  oglFon->SetAlign(alClient);
  oglFon->SetStretch(true);

  oglWorldMap = Design<TCGCustom>("oglWorldMap", this);
  oglWorldMap->SetBounds(0, L::kBarHeight, L::kWidth, L::kHeight - L::kBarHeight);
  oglWorldMap->OnPaint = Handler(&TForm_World::oglWorldMapPaint);
  // Lets the frame react when the graphics context is released, apart from the painting itself.
  oglWorldMap->OnFreeContext = Handler(&TForm_World::OpenGLScene1FreeContext);
  oglWorldMap->OnMouseEnter = Handler(&TForm_World::WorldMapMouseEnter);
  oglWorldMap->OnMouseLeave = Handler(&TForm_World::WorldMapMouseLeave);
  oglWorldMap->OnMouseDown = Handler(&TForm_World::WorldMapMouseDown);
  oglWorldMap->OnMouseMove = Handler(&TForm_World::WorldMapMouseMove);
  oglWorldMap->OnMouseUp = Handler(&TForm_World::WorldMapMouseUp);
  // The wheel zooms anywhere on the screen.
  OnMouseWheelUp = [this](TObject*, TShiftState, TPoint, bool& AHandled) { AHandled = FormMouseWheelUp(); };
  OnMouseWheelDown = [this](TObject*, TShiftState, TPoint, bool& AHandled) { AHandled = FormMouseWheelDown(); };
  // The edges follow the frame's size by code: scaling moves anchored controls twice.
  OnResize = [this](TObject*) {
    LayoutFrame();
    // Comes after LayoutFrame, so the map's control already has its new size when the scale is
    // worked out again.
    ChangeMapScale();
  };

  // Makes one scrolling strip. The tag is the direction that Border_MouseEnter puts into
  // FDirection: 1 up, 2 right, 3 down, 4 left.
  const auto border = [&](const char* AName, std::int32_t ATag, const TRect& R) {
    auto* image = Design<TCGImage>(AName, this);
    image->SetBoundsRect(R);
    image->SetTag(ATag);
    image->OnMouseEnter = Handler(&TForm_World::Border_MouseEnter);
    image->OnMouseLeave = Handler(&TForm_World::Border_MouseLeave);
    return image;
  };
  // The upper strip lies below the resource bar, at the map's top edge and not the window's.
  Border_Top = border("Border_Top", 1, Bounds(0, L::kBarHeight, L::kWidth, L::kBorder));
  Border_Right =
      border("Border_Right", 2, Bounds(L::kWidth - L::kBorder, L::kBarHeight, L::kBorder, L::kHeight - L::kBarHeight));
  Border_Bottom = border("Border_Bottom", 3, Bounds(0, L::kHeight - L::kBorder, L::kWidth, L::kBorder));
  Border_Left = border("Border_Left", 4, Bounds(0, L::kBarHeight, L::kBorder, L::kHeight - L::kBarHeight));

  // The strips have to exist by now: DesignColumns runs LayoutLeftButtons, which reads the bottom
  // strip's height and the left strip's width.
  DesignResourceBar();
  DesignToolbar();
  DesignColumns();
  DesignHints();
  DesignTimers();
  // The first run that gets past the check at its start, because DesignHints has created
  // HintActionPanel.
  LayoutFrame();
  // The log, the notifications and the judge's view are the frame's own.
  SetOpener(TWorldOpener::woLog, [this] { GameLog(!clGameLog->Visible()); });
  SetOpener(TWorldOpener::woNotifications, [this] { MBTN_NotificationsClick(); });
  SetOpener(TWorldOpener::woJudge, [this] { MBTN_JudgeClick(); });
}

void TForm_World::LayoutFrame() {
  // This panel is created later than the other controls used below, so one null test stands for
  // them all.
  if (!HintActionPanel) return;  // the layout is being built
  const std::int32_t width = ClientWidth(), height = ClientHeight();
  const std::int32_t bar = Border_Resources->Height();
  const std::int32_t strip = Border_Top->Height();
  const std::int32_t button = MBTN_Step->Width();
  // The options button keeps its left edge here, so it serves as the measure of the bar's gap: 5
  // in the design.
  const std::int32_t gap = MBTN_Options->Left();
  // The left column's distance from its strip, 23 - 15 = 8 in the design. LayoutLeftButtons keeps
  // the panel's left edge, so repeated calls find the same margin.
  const std::int32_t margin = pSpecialBTNs->Left() - strip;
  Border_Resources->SetWidth(width);
  oglWorldMap->SetBounds(0, bar, width, height - bar);
  Border_Top->SetBounds(0, bar, width, strip);
  Border_Right->SetBounds(width - strip, bar, strip, height - bar);
  Border_Bottom->SetBounds(0, height - strip, width, strip);
  Border_Left->SetBounds(0, bar, strip, height - bar);
  // The end of the turn at the right end of the bar, the screens' buttons before it.
  MBTN_Step->SetLeft(width - gap - button);
  // Three gaps set the end-of-turn button apart from the rest. At 1280 it stands at 1225 and the
  // next button at 1225 - 50 - 15 = 1160, as in DesignToolbar.
  std::int32_t left = MBTN_Step->Left() - button - 3 * gap;
  // Listed from right to left, each one button and one gap further left, ending with MBTN_Stock at
  // 885 in the designed width.
  for (TCGButton* b : {MBTN_MoreInfo, MBTN_AmmoUp, MBTN_Ratings, MBTN_Report, MBTN_Upgrades, MBTN_Stock}) {
    b->SetLeft(left);
    left -= button + gap;
  }
  pMapFilters->SetLeft(width - strip - margin - pMapFilters->Width());
  // Follows the strips, and moves the column to the new bottom edge.
  LayoutLeftButtons();
  // The log begins right of the button column: 15 + 8 + 50 + 5 = 78. The same distance is kept on
  // the right, so at 1280 it is 1280 - 156 = 1124 wide.
  const std::int32_t logLeft = strip + margin + button + gap;
  clGameLog->SetBounds(logLeft, height - strip - clGameLog->Height(), width - 2 * logLeft, clGameLog->Height());
  // Needs the log's new width, so it comes after SetBounds.
  FitGameLogColumn();
  // Sits directly on the log's top edge and shares its width. The place does not depend on whether
  // the log is visible.
  cglLastMessage->SetBounds(logLeft, clGameLog->Top() - cglLastMessage->Height(), clGameLog->Width(),
                            cglLastMessage->Height());
  HintActionPanel->SetLeft((width - HintActionPanel->Width()) / 2);
}

void TForm_World::DesignResourceBar() {
  namespace L = WorldLayout;
  Border_Resources = Design<TCGImage>("Border_Resources", this);
  Border_Resources->SetBounds(0, 0, L::kWidth, L::kBarHeight);
  Border_Resources->SetStretch(true);
  TCGFontGenerator* values = DesignReference<TCGFontGenerator>("fMain.fgMin");
  // Builds the icon and value of one slot from its column and row and returns both, so the timer's
  // pair can be kept in fields.
  const auto pair = [&](const std::string& AIcon, const std::string& ALabel, std::pair<int, int> APlace) {
    const std::int32_t left = L::kFirstSlot + APlace.first * L::kSlotWidth;
    // The rows begin at 4 and 4 + 27 = 31; the second ends at 56, inside the bar's 60.
    const std::int32_t top = 4 + APlace.second * (L::kIcon + 2);
    auto* icon = Design<TCGImage>(AIcon, this);
    icon->SetBounds(left, top, L::kIcon, L::kIcon);
    icon->SetStretch(true);
    icon->OnMouseEnter = Handler(&TForm_World::ShowHintMouseEnter);
    icon->OnMouseLeave = Handler(&TForm_World::ShowHintMouseLeave);
    auto* label = Design<TCGLabel>(ALabel, this);
    // A fixed size keeps a long value from widening the label into the next slot.
    label->SetAutoSize(false);
    label->SetBounds(left + L::kIcon + 4, top, L::kSlotWidth - L::kIcon - 6, L::kIcon);
    label->SetFontGenerator(values);
    label->SetLayout(tlCenter);
    label->SetColor(L::kValueColour);
    return std::pair{icon, label};
  };
  const auto& slots = ResourceSlots();
  // The slot's index also picks its place, so kSlotPlaces must keep the order of ResourceSlots and
  // have an entry for every slot.
  for (std::size_t i = 0; i < slots.size(); ++i)
    pair(std::string("Icon_Res_") + slots[i].Icon, std::string("L_") + slots[i].Label, L::kSlotPlaces[i]);
  // The timer uses the same builder as the resources but is no slot of its own, so its two
  // controls are stored here.
  std::tie(Icon_Time, cglTimer) = pair("Icon_Time", "cglTimer", L::kTimerPlace);
  Icon_Time->SetVisible(false);
}

void TForm_World::DesignToolbar() {
  namespace L = WorldLayout;
  // Buttons made here share ToolbarClick; a button with its own action replaces OnClick after it
  // is returned.
  const auto button = [&](const char* AName, std::int32_t ALeft) {
    auto* b = Design<TCGButton>(AName, this);
    b->SetBounds(ALeft, L::kGap, L::kButton, L::kButton);
    b->SetCursor(crHandPoint);
    b->OnClick = Handler(&TForm_World::ToolbarClick);
    b->OnMouseEnter = Handler(&TForm_World::ShowHintMouseEnter);
    b->OnMouseLeave = Handler(&TForm_World::ShowHintMouseLeave);
    return b;
  };
  MBTN_Options = button("MBTN_Options", L::kGap);
  MBTN_Step = button("MBTN_Step", L::kWidth - L::kGap - L::kButton);
  // Replaces the shared handler, so ending the turn does not pass through ToolbarClick.
  MBTN_Step->OnClick = [this](TObject*) { MBTN_StepClick(); };
  // The information and army screens, right to left before the end-of-turn button.
  std::int32_t left = L::kWidth - 2 * (L::kGap + L::kButton) - 2 * L::kGap;
  // The pairs hold addresses of the fields, which lets the loop store each new button in its
  // member.
  for (auto [field, name] : {std::pair{&MBTN_MoreInfo, "MBTN_MoreInfo"},
                             {&MBTN_AmmoUp, "MBTN_AmmoUp"},
                             {&MBTN_Ratings, "MBTN_Ratings"},
                             {&MBTN_Report, "MBTN_Report"},
                             {&MBTN_Upgrades, "MBTN_Upgrades"},
                             {&MBTN_Stock, "MBTN_Stock"}}) {
    *field = button(name, left);
    left -= L::kButton + L::kGap;
  }
}

void TForm_World::DesignColumns() {
  namespace L = WorldLayout;
  const auto column = [&](const char* AName) { return Design<TCGPanel>(AName, this); };
  pSpecialBTNs = column("pSpecialBTNs");
  // Only the left edge and the width last: LayoutLeftButtons sets the top and height from the
  // visible buttons.
  pSpecialBTNs->SetBounds(L::kBorder + L::kColumnMargin, L::kHeight - L::kBorder - L::kColumnMargin - L::kButton,
                          L::kButton, L::kButton);
  // Stacked buttons start at the panel's corner and get their tops from the column methods. The
  // parent is the panel, so they move with it.
  const auto stacked = [&](TWinControl* AParent, const std::string& AName) {
    auto* b = Design<TCGButton>(AName, AParent);
    b->SetBounds(0, 0, L::kButton, L::kButton);
    b->SetCursor(crHandPoint);
    b->OnMouseEnter = Handler(&TForm_World::ShowHintMouseEnter);
    b->OnMouseLeave = Handler(&TForm_World::ShowHintMouseLeave);
    return b;
  };
  for (auto [field, name] : {std::pair{&MBTN_Tutorial, "MBTN_Tutorial"},
                             {&MBTN_Notifications, "MBTN_Notifications"},
                             {&MBTN_Judge, "MBTN_Judge"},
                             {&MBTN_Chat, "MBTN_Chat"},
                             {&MBTN_PlayersStatusList, "MBTN_PlayersStatusList"},
                             {&MBTN_Log, "MBTN_Log"}}) {
    *field = stacked(pSpecialBTNs, name);
    (*field)->OnClick = Handler(&TForm_World::ToolbarClick);
  }
  // The log opens as the button goes down, not at its release.
  MBTN_Log->OnClick = nullptr;
  // Pairs with the cleared OnClick above; were both set, one press would act twice.
  MBTN_Log->OnMouseDown = Handler(&TForm_World::MBTN_LogMouseDown);

  pMapFilters = column("pMapFilters");
  pMapFilters->SetBounds(L::kWidth - L::kBorder - L::kColumnMargin - L::kButton,
                         L::kBarHeight + L::kBorder + L::kColumnMargin, L::kButton, L::kButton);
  // The filter each button sets, as its tag.
  constexpr std::array<TMapHelper, 9> filters{
      TMapHelper::mhNone,      TMapHelper::mhArtifacts, TMapHelper::mhMutants,
      TMapHelper::mhRecruits,  TMapHelper::mhDiplomacy, TMapHelper::mhBrainControl,
      TMapHelper::mhGarrisons, TMapHelper::mhEnclaves,  TMapHelper::mhBuildings};
  // Tags are taken by position, so the filters array needs an entry for each button.
  // MBTN_FilterClick and UpdateMapFilterButtons belong to the same buttons, and the latter reads
  // the tag back.
  for (std::size_t i = 0; i < MBTN_Filter.size(); ++i) {
    MBTN_Filter[i] = stacked(pMapFilters, "MBTN_Filter" + std::to_string(i + 1));
    MBTN_Filter[i]->SetTag(static_cast<std::intptr_t>(filters[i]));
    MBTN_Filter[i]->OnClick = Handler(&TForm_World::MBTN_FilterClick);
  }
  // Called directly because LayoutFrame still returns early at this stage.
  LayoutLeftButtons();
  LayoutFilterButtons();

  TCGFontGenerator* log = DesignReference<TCGFontGenerator>("fMain.fgMin");
  clGameLog = Design<TCGStringGrid>("clGameLog", this);
  clGameLog->SetBounds(L::kBorder + L::kColumnMargin + L::kButton + L::kGap, L::kHeight - L::kBorder - L::kLogHeight,
                       L::kWidth - 2 * (L::kBorder + L::kColumnMargin + L::kButton + L::kGap), L::kLogHeight);
  clGameLog->SetFontGenerator(log);
  clGameLog->SetWordWrap(true);
  // One column, so a log entry is a row and the cell handlers below pass on the row alone.
  clGameLog->SetColCount(1);
  // The bar and the wheel reach the rows the log's few lines of height do not show.
  clGameLog->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  clGameLog->SetVisible(false);
  clGameLog->OnGetDrawCellParameters = [this](TObject*, int, int ARow, TColor& AColour, bool) {
    clGameLogDrawCell(ARow, AColour);
  };
  // Passes the button along with the row, so the click handler can tell a left click from a right
  // one.
  clGameLog->OnCellClick = [this](TObject*, TMouseButton AButton, int, int ARow) { clGameLogCellClick(ARow, AButton); };
  // A right press anywhere on the log closes it.
  clGameLog->OnMouseDown = [this](TObject*, TMouseButton AButton, TShiftState, int, int) {
    if (AButton == mbRight) GameLog(false);
  };
  // Added beside the click handler, since the release also reports which mouse button was used.
  MBTN_Notifications->OnMouseUp = Handler(&TForm_World::MBTN_NotificationsMouseUp);

  cglLastMessage = Design<TCGLabel>("cglLastMessage", this);
  cglLastMessage->SetAutoSize(false);
  cglLastMessage->SetBounds(clGameLog->Left(), clGameLog->Top() - 2 * L::kButton, clGameLog->Width(), 2 * L::kButton);
  cglLastMessage->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  // The text rests on the label's lower edge, so a short message stands right above the log and a
  // longer one grows upwards.
  cglLastMessage->SetLayout(tlBottom);
  cglLastMessage->SetWordWrap(true);
  cglLastMessage->SetVisible(false);
}

void TForm_World::DesignHints() {
  namespace L = WorldLayout;
  TCGFontGenerator* small = DesignReference<TCGFontGenerator>("fMain.fgMin");
  // The zone hint's captions and position are filled in by ShowProvinceHint; here it only gets its
  // size and children.
  HintPanel = Design<TCGPanel>("HintPanel", this);
  HintPanel->SetBounds(0, 0, L::kHintWidth, L::kHintHeight);
  HintPanel->SetVisible(false);
  HintLabel = Design<TCGLabel>("HintLabel", HintPanel);
  HintLabel->SetAutoSize(false);
  HintLabel->SetBounds(8, 4, L::kHintWidth - 16, 24);
  HintLabel->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgMain"));
  HintLabel->SetColor(clWhite);
  for (std::size_t i = 0; i < Img_MiniLogo_Unit.size(); ++i) {
    // Four equal columns, multiplied before dividing so the rounding does not add up: 8, 91, 175
    // and 258. The last value ends at 258 + 29 + 48 = 335, inside the width of 350.
    const std::int32_t left = 8 + static_cast<std::int32_t>(i) * (L::kHintWidth - 16) / 4;
    Img_MiniLogo_Unit[i] = Design<TCGImage>("Img_MiniLogo_Unit" + std::to_string(i + 1), HintPanel);
    Img_MiniLogo_Unit[i]->SetBounds(left, 36, L::kIcon, L::kIcon);
    Img_MiniLogo_Unit[i]->SetStretch(true);
    L_MiniLogo_Unit[i] = Design<TCGLabel>("L_MiniLogo_Unit" + std::to_string(i + 1), HintPanel);
    L_MiniLogo_Unit[i]->SetAutoSize(false);
    L_MiniLogo_Unit[i]->SetBounds(left + L::kIcon + 4, 36, 48, L::kIcon);
    L_MiniLogo_Unit[i]->SetFontGenerator(small);
    L_MiniLogo_Unit[i]->SetLayout(tlCenter);
    L_MiniLogo_Unit[i]->SetColor(clWhite);
  }

  HintActionPanel = Design<TCGPanel>("HintActionPanel", this);
  // Centred, at 60 + 15 + 5 = 80 from the top, just under the upper strip. LayoutFrame later
  // changes only its left edge.
  HintActionPanel->SetBounds((L::kWidth - 500) / 2, L::kBarHeight + L::kBorder + L::kGap, 500, 60);
  HintActionPanel->SetVisible(false);
  cgiFractionLogo = Design<TCGImage>("cgiFractionLogo", HintActionPanel);
  cgiFractionLogo->SetBounds(6, 6, 48, 48);
  cgiFractionLogo->SetStretch(true);
  // Keeps the logo's proportions inside the square when it is stretched.
  cgiFractionLogo->SetProportional(true);
  L_HintAction = Design<TCGLabel>("L_HintAction", HintActionPanel);
  L_HintAction->SetAutoSize(false);
  // Starts right of the logo and leaves the same 6 pixels on the right: 60 + 434 = 494 of 500.
  L_HintAction->SetBounds(60, 6, 500 - 66, 48);
  L_HintAction->SetLayout(tlCenter);
  L_HintAction->SetWordWrap(true);
  L_HintAction->SetColor(clWhite);

  HintDefaultPanel = Design<TCGPanel>("HintDefaultPanel", this);
  // A starting size only; ShowHintMouseEnter fits the panel to each text.
  HintDefaultPanel->SetBounds(0, 0, 120, 28);
  HintDefaultPanel->SetVisible(false);
  HintDefaultPanel->OnMouseEnter = Handler(&TForm_World::HintPanelMouseEnter);
  L_SimpleHint = Design<TCGLabel>("L_SimpleHint", HintDefaultPanel);
  // The top of 4 stays in force later, as ShowHintMouseEnter sets the left edge and the size but
  // not the top.
  L_SimpleHint->SetBounds(8, 4, 104, 20);
  L_SimpleHint->SetFontGenerator(small);
  L_SimpleHint->SetColor(clWhite);
}

void TForm_World::DesignTimers() {
  // Creates a timer switched off, so none ticks until other code enables it. The handler captures
  // this and the frame's member owns the timer.
  const auto timer = [this](std::unique_ptr<TTimer>& ATimer, std::uint32_t AInterval, void (TForm_World::*AOnTimer)()) {
    ATimer = std::make_unique<TTimer>();
    ATimer->SetEnabled(false);
    ATimer->SetInterval(AInterval);
    if (AOnTimer) ATimer->OnTimer = [this, AOnTimer] { (this->*AOnTimer)(); };
  };
  // Two ticks of this pass before a fresh zone hint appears, as tHintTimerTimer uses the first to
  // start the wait.
  timer(tHintTimer, 500, &TForm_World::tHintTimerTimer);
  // At most about 50 scroll steps a second, so this interval and the step size together set the
  // scrolling speed.
  timer(ScrollTimer, 20, &TForm_World::ScrollTimerTimer);
  timer(tAutoSkipRound, 1000, &TForm_World::tAutoSkipRoundTimer);
  timer(tMessageTimer, 5000, &TForm_World::tMessageTimerTimer);
  timer(tEventUpdateTimer, 200, &TForm_World::tEventUpdateTimerTimer);
  timer(tMoveToZone, 10, &TForm_World::tMoveToZoneTimer);
  timer(tPingTimer, 1000, &TForm_World::tPingTimerTimer);
  timer(ScenarioMusicTimer, 2000, &TForm_World::ScenarioMusicTimerTimer);
  timer(AmbientSoundsTimer, 1000, &TForm_World::AmbientSoundsTimerTimer);
}

void TForm_World::LayoutLeftButtons() {
  // Top to bottom; the panel grows upwards from its bottom edge.
  std::int32_t top = 0;
  for (TCGButton* b : {MBTN_Tutorial, MBTN_Notifications, MBTN_Judge, MBTN_Chat, MBTN_PlayersStatusList, MBTN_Log}) {
    // A hidden button takes no room, so those below it close the gap.
    if (!b->Visible()) continue;
    b->SetTop(top);
    top += b->Height();
  }
  // Its bottom stays as far above the bottom strip as its left is beside the left strip.
  const std::int32_t bottom = ClientHeight() - Border_Bottom->Height() - (pSpecialBTNs->Left() - Border_Left->Width());
  // The height is the sum of the visible buttons. Six of 50 make 300, which puts the top at 677 -
  // 300 = 377.
  pSpecialBTNs->SetBounds(pSpecialBTNs->Left(), bottom - top, pSpecialBTNs->Width(), top);
}

void TForm_World::LayoutFilterButtons() {
  // The designed order from the top: 1, 2, 3, 4, 5, 6, 9, 7, 8.
  std::int32_t top = 0;
  // Indices count from 0, so 8 is the ninth button, placed after the sixth.
  for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 6u, 7u}) {
    TCGButton* b = MBTN_Filter[i];
    if (!b->Visible()) continue;
    b->SetTop(top);
    top += b->Height();
  }
  // Only the height changes: this column hangs from a fixed top edge and grows downwards, unlike
  // the left one.
  pMapFilters->SetHeight(top);
}
