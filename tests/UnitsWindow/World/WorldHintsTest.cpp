// What the world screen puts over the map: the zone icons under fog of war and after a
// capture, the zone hint's place and troop counts, the tooltips, the chat and system messages;
// and the designed controls every lookup by name relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/WindowMode.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "network/NetworkLobby.h"
#include "platform/Timers.h"
#include "program/ProgramScreens.h"
#include "tests/UnitsWindow/World/WorldFixture.h"

namespace {

using WorldHintsTest = TWorldTest;

// Icons are registered on the map under the zone's number written as text, so zone 12 is looked up
// as "12". Null comes back when the map has no such object.
const TCGBilboard* IconOf(std::int32_t AZone) {
  const TUniqueObjectOpenGL* icon = Form_World->GlobalMap().FindUniqueObject(std::to_string(AZone));
  return icon ? icon->Picture() : nullptr;
}

// How a zone's icon should look to AActive: the owner's plain picture, the owner's picture in
// a frame, or the incognito picture.
enum class TIconLook { ilOwner, ilFramed, ilIncognito };

// Visibility is decided first, so an unseen zone is incognito whatever the diplomacy. For a
// visible zone the status between the active fraction and the owner chooses: both neutral statuses
// give the plain picture, the others a frame.
TIconLook ExpectedLook(const TGameData& AGame, const TZoneData& AZone, const TFractionData& AActive) {
  if (!AZone.IsVisibleFor(AActive)) return TIconLook::ilIncognito;
  const TDiplomacyStatus status = AGame.GetDiplomaticStatus(AActive.FractionIndex(), AZone.Owner()->FractionIndex());
  return status == TDiplomacyStatus::dsNeutral || status == TDiplomacyStatus::dsAlwaysNeutral ? TIconLook::ilOwner
                                                                                              : TIconLook::ilFramed;
}

// Reads the look back from the class of the picture drawn and, for a plain one, from its texture.
// It works without consulting visibility or diplomacy, so it can be compared with ExpectedLook as
// an independent answer.
TIconLook ShownLook(const TZoneData& AZone) {
  const TCGBilboard* picture = IconOf(AZone.ZoneIndex());
  if (dynamic_cast<const TMultyTexture*>(picture)) return TIconLook::ilFramed;
  // A plain picture shares the cached data of its file.
  const auto* plain = dynamic_cast<const TBilboardObject*>(picture);
  if (!plain) return TIconLook::ilFramed;
  // The file is fetched through the texture cache, and the comparisons below are by identity of
  // the cached data, not by pixels.
  const auto data = [](const std::string& AFile) { return GetTexture(AFile, {}, ":active:\\")->Texture(); };
  if (plain->Texture() == data(GetWayForStaticImg("Incognito-MapIcon"))) return TIconLook::ilIncognito;
  // A plain picture that is not the incognito one has to be the owner's. If it is some third file,
  // the expectation records a failure naming the zone, and the function still returns so the
  // caller's loop goes on.
  EXPECT_EQ(plain->Texture(), data(AZone.Owner()->MiniIcon())) << "zone " << AZone.ZoneIndex();
  return TIconLook::ilOwner;
}

// First compares the shown look of each zone with the rule, then hands one unseen zone to the
// active fraction and waits for the map to follow. The neighbour behind that zone must then change
// from incognito to whatever ExpectedLook now says.
TEST_F(WorldHintsTest, UnderFogOfWarUnseenZonesAreIncognitoAndACaptureRevealsTheNeighbours) {
  BeginGame("vurnbasin", {1});
  TLobbyBase& lobby = *TGameEngine::Lobby();
  // Indexing the map creates a missing entry as zero, so a look that did not occur fails the count
  // checks below instead of throwing.
  std::map<TIconLook, int> looks;
  TZoneData* captured = nullptr;  // an unseen zone beside one of the active fraction's
  TZoneData* revealed = nullptr;  // an unseen neighbour of it that only it reveals
  {
    // The read lock covers the whole walk over zones and owners. Its block ends before the write
    // lock is taken and before the passes are pumped further down.
    TLobbyReadLock lock(lobby);
    const TGameData& game = TGameEngine::RunningGame();
    const TFractionData& active = *lobby.GetActivePlayer();
    // Zones are numbered from 1 to ZonesCount inclusive; index 0 is no zone.
    for (std::int32_t i = 1; i <= game.ZonesCount(); ++i) {
      const TZoneData& zone = *game.GetZoneData(i);
      const TIconLook look = ExpectedLook(game, zone, active);
      EXPECT_EQ(ShownLook(zone), look) << "zone " << i;
      ++looks[look];
    }
    // The scenario's start shows all three looks.
    EXPECT_GT(looks[TIconLook::ilIncognito], 0);
    EXPECT_GT(looks[TIconLook::ilFramed], 0);
    // Takes the first pair in index order where both zones are unseen and the neighbour has
    // another owner. If zone 4 is unseen and leads to unseen zone 7, captured becomes 4 and
    // revealed 7. The break leaves the inner loop, and the test on revealed in the loop's
    // condition ends the outer one.
    for (std::int32_t i = 1; i <= game.ZonesCount() && !revealed; ++i) {
      TZoneData* zone = game.GetZoneData(i);
      if (zone->IsVisibleFor(active)) continue;
      for (TZoneData* next : zone->OutgoingZones())
        if (!next->IsVisibleFor(active) && next->Owner() != &active) {
          captured = zone;
          revealed = next;
          break;
        }
    }
  }
  // The two pointers are set together, so a revealed zone that is not null means captured is set
  // as well. A fatal assertion is needed because both are dereferenced from here on.
  ASSERT_NE(revealed, nullptr) << "the map has no unseen zone behind an unseen zone";
  ASSERT_EQ(ShownLook(*revealed), TIconLook::ilIncognito);
  {
    // The owner is part of the running game's data, so it is changed under the write lock.
    // Active() takes the read lock itself while this one is held, so the lobby's lock has to let
    // the writing thread read as well.
    TLobbyWriteLock lock(lobby, "test");
    captured->SetOwner(Active());
  }
  // The icon is redrawn by later passes, not by SetOwner, hence the wait. IconOf is asked again on
  // each check because the update may put another picture object in place. No lobby lock is held
  // here while the passes run.
  ASSERT_TRUE(PumpUntil([&] { return dynamic_cast<const TMultyTexture*>(IconOf(captured->ZoneIndex())) != nullptr; }));
  {
    TLobbyReadLock lock(lobby);
    EXPECT_TRUE(revealed->IsVisibleFor(*lobby.GetActivePlayer()));
    // The expected look is worked out again from the state after the capture, because the
    // neighbour's owner and its diplomatic status decide between plain and framed.
    EXPECT_EQ(ShownLook(*revealed), ExpectedLook(TGameEngine::RunningGame(), *revealed, *lobby.GetActivePlayer()));
  }
  // The comparison above takes its expectation from the same visibility rule. This one holds
  // without it: the icon was asserted incognito before the capture and must not be so now.
  EXPECT_NE(ShownLook(*revealed), TIconLook::ilIncognito);
}

// Calls the hint directly for chosen zones and compares its counts, title and place with values
// computed from the scenario and the camera. A second game, with the judge in the slot, covers the
// counts seen by a judge and the lift above the bottom strip.
TEST_F(WorldHintsTest, TheZoneHintStaysInsideTheFrameAndCountsOnlyOwnTroops) {
  BeginGame("ferrocove", {0});
  TLobbyBase& lobby = *TGameEngine::Lobby();
  // Zero stands for "not found yet", which works because zone numbers start at 1. For own and
  // other the last match of the loop below stays.
  std::int32_t own = 0, other = 0, rightmost = 0, lowest = 0;
  std::array<std::string, 4> ownTroops;
  {
    TLobbyReadLock lock(lobby);
    const TGameData& game = TGameEngine::RunningGame();
    const TFractionData* active = lobby.GetActivePlayer();
    for (std::int32_t i = 1; i <= game.ZonesCount(); ++i) {
      const TZoneData& zone = *game.GetZoneData(i);
      (zone.Owner() == active ? own : other) = i;
      const TPoint p = zone.ZoneInfo().Position();
      // The test for zero comes first, so zone 0 is not asked for on the first round. The strict
      // comparison keeps the lowest-numbered zone when several share the same coordinate; the next
      // line does the same for Y.
      if (!rightmost || p.X > game.GetZoneData(rightmost)->ZoneInfo().Position().X) rightmost = i;
      if (!lowest || p.Y > game.GetZoneData(lowest)->ZoneInfo().Position().Y) lowest = i;
    }
    for (std::size_t r = 0; r < ownTroops.size(); ++r)
      ownTroops[r] = std::to_string(game.GetZoneData(own)->Troops()[static_cast<TTypeRecruit>(r)]);
  }
  ASSERT_TRUE(own && other);
  // Sets the zone and shows its hint without the mouse or the hint timer, so the checks need
  // neither pointer movement nor clock steps. It reaches the screen through Form_World at the
  // moment of the call, which lets the second game below use it too.
  const auto show = [](std::int32_t AZone) {
    Form_World->Province = AZone;
    Form_World->ShowProvinceHint();
    EXPECT_TRUE(Form_World->HintPanel->Visible());
  };
  const auto counts = [] {
    std::array<std::string, 4> shown;
    for (std::size_t r = 0; r < shown.size(); ++r) shown[r] = Form_World->L_MiniLogo_Unit[r]->Caption();
    return shown;
  };
  show(own);
  EXPECT_EQ(counts(), ownTroops);
  EXPECT_EQ(Form_World->HintLabel->Caption(), TGameEngine::RunningScenario().GetZoneInfo(own)->Title());
  show(other);
  // Troops of a zone the player does not own are masked by question marks in all four labels, not
  // shown as zero.
  EXPECT_EQ(counts(), (std::array<std::string, 4>{"?", "?", "?", "?"}));

  // Beside the zone's point as long as it fits; shifted in near the right and bottom edges.
  const TGlobalMapOpenGL& map = Form_World->GlobalMap();
  // The four zones may coincide, for example when the rightmost zone is also the player's; showing
  // one twice does no harm. The trace names the zone in a failure.
  for (std::int32_t zone : {own, other, rightmost, lowest}) {
    SCOPED_TRACE(zone);
    show(zone);
    const TPoint p = TGameEngine::RunningScenario().GetZoneInfo(zone)->Position();
    // The zone's point is moved 75 map units right and down, made relative to the camera, scaled,
    // then moved by the map's offset in the view. With a position of 900, a camera at 0, a scale
    // that changes nothing and an offset of 25, x is 900 + 75 + 25 = 1000.
    const std::int32_t x = map.ConvertToCurrentScale(p.X - map.CurrX() + 75) + map.OffsetX();
    const std::int32_t y = map.ConvertToCurrentScale(p.Y - map.CurrY() + 75) + map.OffsetY();
    const TCGPanel& hint = *Form_World->HintPanel;
    EXPECT_EQ(hint.Width(), 350);
    // The smaller value wins: the wanted place, or the last one where 350 pixels still fit. With x
    // at 1000 and a form 1280 wide the limit is 930, so the hint spans 930 to 1280.
    EXPECT_EQ(hint.Left(), std::min(x, Form_World->Width() - 350));
    EXPECT_EQ(hint.Top(), std::min(y, Form_World->Border_Bottom->Top() - 75));
    EXPECT_LE(hint.Left() + hint.Width(), Form_World->Width());
  }
  // The minimum in the loop would also be met if no zone ever reached the edge. Here the hint must
  // end exactly at the form's right side, which shows that the shift took place. It is shown again
  // because the loop ended on another zone.
  show(rightmost);
  EXPECT_EQ(Form_World->HintPanel->Left() + 350, Form_World->Width()) << "the rightmost zone's hint is shifted in";
  Form_World->HideProvinceHint();
  EXPECT_FALSE(Form_World->HintPanel->Visible());

  // The judge sees every count. On the larger map, with the camera on its lowest zone, that
  // zone's hint is lifted above the bottom strip.
  StopGame();
  // The first game has to be over before this one begins. The lobby reference taken at the top
  // belonged to that game and must not be used from here on.
  BeginGame("vurnbasin", {-2});
  std::int32_t bottom = 1;
  for (std::int32_t zone = 1; zone <= TGameEngine::RunningScenario().ZonesCount(); ++zone)
    if (TGameEngine::RunningScenario().GetZoneInfo(zone)->Position().Y >
        TGameEngine::RunningScenario().GetZoneInfo(bottom)->Position().Y)
      bottom = zone;
  // The hint's place depends on the camera, so the camera goes to the lowest zone before the hint
  // is shown; that brings its point close enough to the bottom strip for the limit to apply.
  Form_World->MoveToZone(bottom);
  show(bottom);
  for (const std::string& count : counts()) EXPECT_NE(count, "?");
  EXPECT_EQ(Form_World->HintPanel->Top() + 75, Form_World->Border_Bottom->Top()) << "the lowest zone's hint is lifted";
}

// Walks the pointer over buttons in different places and checks where the tooltip lands: below the
// button, pushed in at the right edge, or above the button at the bottom.
TEST_F(WorldHintsTest, TooltipsFollowTheMouseAndStayOnTheScene) {
  BeginGame("ferrocove", {0});
  const TCGPanel& tip = *Form_World->HintDefaultPanel;
  // Puts the pointer on the control's centre in window coordinates: a control from 100 with a
  // width of 40 gets it at 120. The pass that follows lets the screen handle the move. The cast to
  // a reference throws if the control is of another kind.
  const auto hover = [this](const TControl& AControl) {
    const TRect r = dynamic_cast<const TCGControl&>(AControl).GetClientRectWithOffset();
    FPlatform.MouseMove(Window(), {r.Left + r.Width() / 2, r.Top + r.Height() / 2});
    Pump();
  };
  hover(*Form_World->MBTN_Options);
  ASSERT_TRUE(tip.Visible());
  EXPECT_EQ(Form_World->L_SimpleHint->Caption(), "Options");
  const TRect options = Form_World->MBTN_Options->GetClientRectWithOffset();
  EXPECT_EQ(tip.Left(), options.Left);
  // Below a button the tooltip keeps a gap of 4 pixels and shares the button's left edge.
  EXPECT_EQ(tip.Top(), options.Bottom + 4);
  // At the right end of the bar the tooltip ends at the scene's edge.
  hover(*Form_World->MBTN_Step);
  ASSERT_TRUE(tip.Visible());
  EXPECT_EQ(Form_World->L_SimpleHint->Caption(), "End the turn");
  EXPECT_EQ(tip.Left() + tip.Width(), fMain->cgsMainScene->ClientWidth());
  // At the bottom of the left column it stands above the button.
  hover(*Form_World->MBTN_Log);
  ASSERT_TRUE(tip.Visible());
  // Above a button there is no gap: the tooltip's bottom edge is the button's top edge.
  EXPECT_EQ(tip.Top() + tip.Height(), Form_World->MBTN_Log->GetClientRectWithOffset().Top);
  // Leaving hides it; a button without a hint shows none.
  hover(*Form_World->oglWorldMap);
  EXPECT_FALSE(tip.Visible());
  Form_World->MBTN_Report->SetHint("");
  hover(*Form_World->MBTN_Report);
  EXPECT_FALSE(tip.Visible());
}

// The log's button opens the log beside it: its tooltip stands clear of the open log, whether
// the log opens under the resting mouse or the mouse comes to the button of an open log, and
// right above the button again once the log is closed.
TEST_F(WorldHintsTest, TheLogButtonsTooltipStandsClearOfTheOpenLog) {
  BeginGame("ferrocove", {0});
  // Waits until the world screen is the current dialog and the turn may be played, so that no
  // window takes the mouse moves and clicks below.
  ASSERT_TRUE(WaitForPlayersTurn());
  const TCGPanel& tip = *Form_World->HintDefaultPanel;
  const TCGStringGrid& log = *Form_World->clGameLog;
  // Taken once and used for both checks of the normal place, before the log opens and after it
  // closes.
  const TRect button = Form_World->MBTN_Log->GetClientRectWithOffset();
  const auto hover = [this](const TControl& AControl) {
    const TRect r = dynamic_cast<const TCGControl&>(AControl).GetClientRectWithOffset();
    FPlatform.MouseMove(Window(), {r.Left + r.Width() / 2, r.Top + r.Height() / 2});
    Pump();
  };
  // Two rectangles are apart when one ends at or before the other's start in either direction.
  // Touching counts as apart: a tooltip ending at 200 is clear of a log starting at 200.
  const auto clear = [&] {
    const TRect t = tip.GetClientRectWithOffset(), l = log.GetClientRectWithOffset();
    return t.Right <= l.Left || l.Right <= t.Left || t.Bottom <= l.Top || l.Bottom <= t.Top;
  };
  hover(*Form_World->MBTN_Log);
  ASSERT_TRUE(tip.Visible());
  ASSERT_FALSE(log.Visible());
  EXPECT_EQ(tip.GetClientRectWithOffset().Bottom, button.Top) << "right above the button";
  // The pointer is not moved between the hover and this click, so the tooltip is already up when
  // the log appears and has to give way where it stands.
  PostClick(*Form_World->MBTN_Log);
  Pump();
  ASSERT_TRUE(log.Visible()) << "the button opened the log";
  ASSERT_TRUE(tip.Visible());
  EXPECT_TRUE(clear()) << "the log opened under the tooltip";
  // Going off to the map and back makes the pointer arrive at the button anew, now with the log
  // already open. This is the second way the two could overlap.
  hover(*Form_World->oglWorldMap);
  hover(*Form_World->MBTN_Log);
  ASSERT_TRUE(tip.Visible());
  EXPECT_TRUE(clear()) << "the tooltip came over the open log";
  PostClick(*Form_World->MBTN_Log);
  Pump();
  ASSERT_FALSE(log.Visible());
  EXPECT_EQ(tip.GetClientRectWithOffset().Bottom, button.Top) << "back above the button";
}

// Runs the same sequence for the tooltip and for the zone hint: show it, cover the world, let time
// pass, uncover, and come back with the mouse. The hint must be gone from the moment of covering
// until the pointer arrives again.
TEST_F(WorldHintsTest, AScreenOpenedOverTheWorldTakesItsTooltipAndZoneHintAway) {
  BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  const auto hover = [this](const TControl& AControl) {
    const TRect r = dynamic_cast<const TCGControl&>(AControl).GetClientRectWithOffset();
    FPlatform.MouseMove(Window(), {r.Left + r.Width() / 2, r.Top + r.Height() / 2});
    Pump();
  };
  struct TCase {
    const char* What;
    const TControl* Hovered;
    const TControl* Away;  // where the mouse comes from
    const TCGPanel* Hint;
    std::int32_t Ticks;  // of the zone hint's timer until the hint shows
  };
  // The tooltip shows on the move itself, so it needs no ticks. The zone hint needs two steps of
  // 500 ms, one second in all. The two controls serve as each other's place to come from.
  for (const TCase& c :
       {TCase{"tooltip", Form_World->MBTN_Options, Form_World->oglWorldMap, Form_World->HintDefaultPanel, 0},
        TCase{"zone hint", Form_World->oglWorldMap, Form_World->MBTN_Options, Form_World->HintPanel, 2}}) {
    SCOPED_TRACE(c.What);
    hover(*c.Away);
    hover(*c.Hovered);
    for (std::int32_t i = 0; i < c.Ticks; ++i) Advance(500);
    ASSERT_TRUE(c.Hint->Visible());
    // The tint belongs to the map alone, so this flag is the expected tint: false in the tooltip's
    // case, true in the zone hint's.
    const bool zone = c.Hovered == Form_World->oglWorldMap;
    // A zone under the pointer is tinted as well.
    const auto tinted = [] { return Form_World->GlobalMap().AutoBacklight() != nullptr; };
    EXPECT_EQ(tinted(), zone);
    // The mouse rests where it was; a screen opens over the world (in hot seat the next
    // player's start of the turn).
    TLoggedScreen* top = Screen("Covering");
    fMain->ShowDialog(top, false, nullptr);
    // No pass runs between showing the dialog and this check, so the hint has to be hidden within
    // ShowDialog itself and not by a later update.
    EXPECT_FALSE(c.Hint->Visible());
    EXPECT_FALSE(tinted()) << "the zone stays tinted under the screen";
    // The same two ticks that brought the zone hint up before. If its timer went on counting under
    // the screen, the hint would be back by now.
    Advance(500);
    Advance(500);
    EXPECT_FALSE(c.Hint->Visible()) << "shown again under the screen";
    // The dialog is closed before it is deleted, since the main form still has it as its current
    // dialog until then. The test deletes this screen itself.
    fMain->CloseDialog(top);
    delete top;
    Pump();
    EXPECT_FALSE(c.Hint->Visible()) << "back, stale, once the screen closed";
    EXPECT_FALSE(tinted()) << "tinted, stale, once the screen closed";
    // The next time the mouse comes, to the very same zone, it shows as before.
    hover(*c.Away);
    // The detour over the other control makes this a real arrival. The zone is the same as before,
    // so a remembered zone that was not reset would keep the hint or the tint from coming back.
    hover(*c.Hovered);
    for (std::int32_t i = 0; i < c.Ticks; ++i) Advance(500);
    EXPECT_TRUE(c.Hint->Visible());
    EXPECT_EQ(tinted(), zone);
  }
}

// Drives the chat and system message handlers directly and follows the message line, the chat
// button's picture and the clock, then looks for the system message in the game's history.
TEST_F(WorldHintsTest, ChatAndSystemMessagesShowOverTheLogUntilTheirTimeIsUp) {
  BeginGame("ferrocove", {0});
  TCGLabel& last = *Form_World->cglLastMessage;
  // Which picture file a button shows.
  const auto shows = [](const TCGButton& AButton) {
    // Gives the cached texture of the button's picture, or null if the picture is not a plain one.
    // Comparing it with fileOf tells which file is shown.
    const auto* picture = dynamic_cast<const TBilboardObject*>(AButton.DefaultPicture());
    return picture ? picture->Texture() : nullptr;
  };
  const auto fileOf = [](const char* AName) {
    return dynamic_cast<const TBilboardObject*>(GetImgForBTNEngine(false, AName).Get())->Texture();
  };
  ASSERT_EQ(shows(*Form_World->MBTN_Chat), fileOf("Chat"));
  // The player's own message is not announced back.
  Form_World->OnChatMessage(-1, {"Me", "hello", 1});
  // The message's last field is 1 here and 0 in Ann's messages below. With 1 neither the message
  // line nor the chat button's picture changes.
  EXPECT_FALSE(last.Visible());
  EXPECT_EQ(shows(*Form_World->MBTN_Chat), fileOf("Chat"));

  struct TCase {
    std::int32_t Channel;
    const char* Shown;
  };
  // The channel chooses the prefix: -2 gives "[Allies]", -1 gives "[All]", and channel 3 shows the
  // sender without one.
  for (const TCase& c : {TCase{-2, "[Allies] Ann: hi"}, TCase{-1, "[All] Ann: hi"}, TCase{3, "Ann: hi"}}) {
    Form_World->OnChatMessage(c.Channel, {"Ann", "hi", 0});
    EXPECT_TRUE(last.Visible());
    EXPECT_EQ(last.Caption(), c.Shown);
    EXPECT_EQ(last.Color(), clWhite);
  }
  EXPECT_EQ(shows(*Form_World->MBTN_Chat), fileOf("ChatNewMessage"));
  // The shipped chat time is 5 s.
  Advance(4900);
  // The two steps close in on the limit: 4900 ms is still short of 5000, and 200 more make 5100,
  // just past it.
  EXPECT_TRUE(last.Visible());
  Advance(200);
  EXPECT_FALSE(last.Visible());

  TGameHistoryLog& history = *TGameEngine::Events();
  Form_World->OnSystemMessage("the host left");
  EXPECT_EQ(last.Caption(), "System: the host left");
  EXPECT_EQ(last.Color(), 0xFFFF00);
  // The message also enters the game's history.
  ASSERT_TRUE(PumpUntil([&] {
    // Looks at the newest entry alone. An empty history or a newest event of another class gives
    // null, so the condition is false and the wait goes on.
    const std::int32_t count = history.GetCount();
    auto* event = count > 0 ? dynamic_cast<TTechnicalEvent*>(history.GetEvent(count - 1)) : nullptr;
    return event && event->Message() == "System: the host left" && event->GetColor() == 0xFFFF00;
  }));
}

class WorldChatTimerZeroTest : public TWorldTest {
 protected:
  // The settings text goes through the constructor because a test's body runs only after the
  // fixture is built, too late for settings read at start-up.
  WorldChatTimerZeroTest() : TWorldTest("[MultiPlayer]\r\nChatTimer=0\r\n") {}
};

TEST_F(WorldChatTimerZeroTest, WithoutAChatTimeTheLastMessageStaysUntilTheNext) {
  BeginGame("ferrocove", {0});
  Form_World->OnChatMessage(-1, {"Ann", "one", 0});
  // A minute is twelve times the 5 seconds after which the message goes under the shipped setting.
  Advance(60000);
  EXPECT_TRUE(Form_World->cglLastMessage->Visible());
  Form_World->OnChatMessage(-1, {"Ann", "two", 0});
  EXPECT_EQ(Form_World->cglLastMessage->Caption(), "[All] Ann: two");
}

// ---- the designed layout ----

template <class T>
bool Is(const std::string& AName) {
  // False both when no component has the name and when it has one of another class, because
  // casting a null pointer gives null.
  return dynamic_cast<T*>(Form_World->FindComponent(AName)) != nullptr;
}

// Begins no game, so the controls and timers are seen as the creation of the screens leaves them.
// Names are gathered by kind and then looked up one by one, each failure naming its control.
TEST_F(WorldHintsTest, EveryControlTheScreenNamesExistsWithItsKind) {
  struct TCase {
    std::vector<std::string> Names;
    // A pointer to an instance of Is, so that a row of the table carries the class its names must
    // have.
    bool (*Kind)(const std::string&);
  };
  std::vector<std::string> images{"oglFon",      "Border_Top",       "Border_Right", "Border_Bottom",
                                  "Border_Left", "Border_Resources", "Icon_Time",    "cgiFractionLogo"};
  std::vector<std::string> labels{"cglTimer", "cglLastMessage", "HintLabel", "L_HintAction", "L_SimpleHint"};
  std::vector<std::string> buttons{
      "MBTN_Options",           "MBTN_Step",   "MBTN_Stock",    "MBTN_Upgrades",      "MBTN_Report", "MBTN_Ratings",
      "MBTN_MoreInfo",          "MBTN_AmmoUp", "MBTN_Tutorial", "MBTN_Notifications", "MBTN_Judge",  "MBTN_Chat",
      "MBTN_PlayersStatusList", "MBTN_Log"};
  for (const char* name : {"Money", "Comands", "Supplies", "Medic", "Food", "LowArts", "MediumArts", "HightArts",
                           "LowParts", "MediumParts", "HightParts", "Recs1", "Recs2", "Recs3", "Recs4"})
    images.push_back(std::string("Icon_Res_") + name);
  // The suffixes differ from the icons' at the end: the icons are "Recs1" to "Recs4", the labels
  // "Rec1" to "Rec4". The spellings here are the names looked up, so tidying them would make the
  // lookup fail.
  for (const char* name : {"Money", "Comands", "Supplies", "Medic", "Food", "LowArts", "MediumArts", "HightArts",
                           "LowParts", "MediumParts", "HightParts", "Rec1", "Rec2", "Rec3", "Rec4"})
    labels.push_back(std::string("L_") + name);
  for (int i = 1; i <= 9; ++i) buttons.push_back("MBTN_Filter" + std::to_string(i));
  for (int i = 1; i <= 4; ++i) {
    images.push_back("Img_MiniLogo_Unit" + std::to_string(i));
    labels.push_back("L_MiniLogo_Unit" + std::to_string(i));
  }
  for (const TCase& c :
       {TCase{images, &Is<TCGImage>}, TCase{labels, &Is<TCGLabel>}, TCase{buttons, &Is<TCGButton>},
        TCase{{"pSpecialBTNs", "pMapFilters", "HintPanel", "HintActionPanel", "HintDefaultPanel"}, &Is<TCGPanel>},
        TCase{{"oglWorldMap"}, &Is<TCGCustom>}, TCase{{"clGameLog"}, &Is<TCGStringGrid>}})
    for (const std::string& name : c.Names) EXPECT_TRUE(c.Kind(name)) << name;
  // Every lookup of the bar by resource finds its pair.
  for (const auto& slot : TForm_World::ResourceSlots()) {
    EXPECT_NO_THROW(Form_World->ResourceIcon(slot.Resource));
    EXPECT_NO_THROW(Form_World->ResourceLabel(slot.Resource));
  }
  // The timers are all off until a game begins.
  for (TTimer* t :
       {Form_World->tHintTimer.get(), Form_World->ScrollTimer.get(), Form_World->tAutoSkipRound.get(),
        Form_World->tMessageTimer.get(), Form_World->tEventUpdateTimer.get(), Form_World->tMoveToZone.get(),
        Form_World->tPingTimer.get(), Form_World->ScenarioMusicTimer.get(), Form_World->AmbientSoundsTimer.get()})
    EXPECT_FALSE(t->Enabled());
}

// The bar's controls and the toolbar's buttons, as they stand on the frame.
std::vector<const TControl*> BarControls() {
  // The pointers belong to the form and are good while it lives. Resource icons and labels come
  // from the form's own slot table, so a slot added there enters the overlap check without a
  // change here.
  std::vector<const TControl*> controls{Form_World->MBTN_Options,  Form_World->MBTN_Step,     Form_World->MBTN_Stock,
                                        Form_World->MBTN_Upgrades, Form_World->MBTN_Report,   Form_World->MBTN_Ratings,
                                        Form_World->MBTN_AmmoUp,   Form_World->MBTN_MoreInfo, Form_World->Icon_Time,
                                        Form_World->cglTimer};
  for (const auto& slot : TForm_World::ResourceSlots()) {
    controls.push_back(&Form_World->ResourceIcon(slot.Resource));
    controls.push_back(&Form_World->ResourceLabel(slot.Resource));
  }
  return controls;
}

// The layout at full size, and at 8/10 as start-up scales it on a small display.
class WorldLayoutTest : public TWorldTest, public testing::WithParamInterface<bool> {
 protected:
  // The parameter picks the setting: true writes ScaleStatus=1, false writes 2. GetParam is
  // static, so it can be called here before the parameter base is constructed.
  WorldLayoutTest() : TWorldTest(GetParam() ? "[Main]\r\nScaleStatus=1\r\n" : "[Main]\r\nScaleStatus=2\r\n") {}
};

TEST_P(WorldLayoutTest, TheBarAndTheColumnsFitWithoutOverlap) {
  TProgramScreens::MainWindow()->InterfaceScaling();
  // Stops the test if the scaling did not follow the parameter; otherwise both runs could measure
  // the same layout and pass.
  ASSERT_EQ(IsScaled(), GetParam());
  BeginGame("ferrocove", {0});
  const TRect frame = Form_World->GetClientRect();
  ASSERT_EQ(frame.Width(), fMain->cgsMainScene->ClientWidth());
  const std::vector<const TControl*> bar = BarControls();
  for (std::size_t i = 0; i < bar.size(); ++i) {
    const TRect a = bar[i]->BoundsRect();
    EXPECT_TRUE(a.Left >= 0 && a.Top >= 0 && a.Right <= frame.Right &&
                a.Bottom <= Form_World->Border_Resources->Height())
        << bar[i]->Name();
    // Starting at i + 1 compares each pair once and no control with itself: four controls make six
    // pairs.
    for (std::size_t j = i + 1; j < bar.size(); ++j) {
      const TRect b = bar[j]->BoundsRect();
      // Shared edges are allowed, so a control may end at the very pixel where its neighbour
      // starts.
      const bool apart = a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top;
      EXPECT_TRUE(apart) << bar[i]->Name() << " and " << bar[j]->Name();
    }
  }
  // The columns stand on the map, inside the scrolling strips.
  for (const TCGPanel* column : {Form_World->pSpecialBTNs, Form_World->pMapFilters}) {
    const TRect r = column->BoundsRect();
    EXPECT_GE(r.Top, Form_World->oglWorldMap->Top()) << column->Name();
    EXPECT_LE(r.Bottom, Form_World->Border_Bottom->Top()) << column->Name();
    EXPECT_GE(r.Left, Form_World->Border_Left->Width()) << column->Name();
    EXPECT_LE(r.Right, Form_World->Border_Right->Left()) << column->Name();
  }
  EXPECT_EQ(Form_World->oglWorldMap->BoundsRect().Bottom, frame.Bottom);
  EXPECT_EQ(Form_World->oglWorldMap->Top(), Form_World->Border_Resources->Height());
}

// Bool() supplies false and true, so the layout test runs once unscaled and once scaled.
INSTANTIATE_TEST_SUITE_P(Scale, WorldLayoutTest, testing::Bool());

}  // namespace
