// The world screen when a game begins and ends: the base frame with the active fraction's
// resource bar, every zone's icon, the left column of a local game, the hints; spectator mode;
// the openers of the toolbar; the tear-down and a second game on the same frame; a bad
// interval reaching the error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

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
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/EventWindow.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "platform/Input.h"
#include "platform/Timers.h"
#include "tests/UnitsWindow/World/WorldFixture.h"
#include "tests/support/game/LocalGame.h"

namespace {

using WorldSetupTest = TWorldTest;

// The limit that bounds a resource of the bar, if any.
std::optional<TFractionLimitedResources> BarLimit(TFractionResources AResource) {
  // Commands and the four ranks of recruits have a limit. Any other resource gives nullopt, which
  // ExpectedBar turns into a bare number.
  switch (AResource) {
    case TFractionResources::frCommands:
      return TFractionLimitedResources::flrCommands;
    case TFractionResources::frNovice:
      return TFractionLimitedResources::flrNovice;
    case TFractionResources::frSkilled:
      return TFractionLimitedResources::flrSkilled;
    case TFractionResources::frVeteran:
      return TFractionLimitedResources::flrVeteran;
    case TFractionResources::frMaster:
      return TFractionLimitedResources::flrMaster;
    default:
      return std::nullopt;
  }
}

// The texts the bar should show for the active fraction, by the bar's slots.
std::vector<std::string> ExpectedBar(TLobbyBase& ALobby) {
  std::vector<std::string> texts;
  // Taken before the active player is fetched and held until the texts are complete, so that
  // amounts and limits belong to one state of the game.
  TLobbyReadLock lock(ALobby);
  const TFractionData& active = *ALobby.GetActivePlayer();
  // ShownBar walks the same slots in the same order, which is why the two lists can be compared
  // position by position.
  for (const auto& slot : TForm_World::ResourceSlots()) {
    const std::int32_t amount = active.GetResources(slot.Resource);
    const auto limit = BarLimit(slot.Resource);
    // A limited resource reads as amount and limit, so 3 commands of 10 give "3/10"; 500 of a
    // resource without a limit give just "500".
    texts.push_back(limit ? Format("%d/%d", amount, active.LimitResources(*limit)) : std::to_string(amount));
  }
  return texts;
}

std::vector<std::string> ShownBar() {
  std::vector<std::string> texts;
  for (const auto& slot : TForm_World::ResourceSlots())
    texts.push_back(Form_World->ResourceLabel(slot.Resource).Caption());
  return texts;
}

TEST_F(WorldSetupTest, ABegunGameShowsTheActiveFractionsBarEveryZonesIconAndTheLocalColumn) {
  TLocalGameLobby& lobby = BeginGame("ferrocove", {0});
  EXPECT_EQ(fMain->GameFrame(), Form_World);
  EXPECT_TRUE(fMain->IsGameNotLocked());
  EXPECT_FALSE(Window_LoadingScreen->Visible());
  EXPECT_FALSE(Form_MainMenu->Visible());
  // Both lists are built anew at each check, so the bar may lag behind the lobby, and the amounts
  // may change meanwhile, without failing the test.
  ASSERT_TRUE(PumpUntil([&] { return ShownBar() == ExpectedBar(lobby); })) << ::testing::PrintToString(ShownBar());
  // The bar really shows amounts: the starting money of the scenario is not zero.
  EXPECT_NE(Form_World->ResourceLabel(TFractionResources::frMoney).Caption(), "0");

  const std::int32_t zones = TGameEngine::RunningScenario().Map().AreasCount();
  ASSERT_GT(zones, 0);
  // Zones are numbered from 1, and the number written as text is the key of the zone's icon on the
  // map. The lookup gives null for an unknown key, as the check past the last zone shows, so the
  // pointer is asserted before use.
  for (std::int32_t zone = 1; zone <= zones; ++zone) {
    const TUniqueObjectOpenGL* icon = Form_World->GlobalMap().FindUniqueObject(std::to_string(zone));
    ASSERT_NE(icon, nullptr) << "zone " << zone;
    EXPECT_NE(icon->Picture(), nullptr) << "zone " << zone;
    EXPECT_EQ(TPoint(icon->X(), icon->Y()), TGameEngine::RunningScenario().GetZoneInfo(zone)->Position());
  }
  EXPECT_EQ(Form_World->GlobalMap().FindUniqueObject(std::to_string(zones + 1)), nullptr);

  // A local game: the log, and the notifications of the shipped settings; no players' list,
  // chat, judge or tutorial.
  EXPECT_TRUE(Form_World->MBTN_Log->Visible());
  EXPECT_TRUE(Form_World->MBTN_Notifications->Visible());
  for (TCGButton* hidden :
       {Form_World->MBTN_PlayersStatusList, Form_World->MBTN_Chat, Form_World->MBTN_Judge, Form_World->MBTN_Tutorial})
    EXPECT_FALSE(hidden->Visible()) << hidden->Name();
  // Stacked from the bottom: the log lowest, the panel as high as its visible buttons.
  EXPECT_EQ(Form_World->MBTN_Log->Top(),
            Form_World->MBTN_Notifications->Top() + Form_World->MBTN_Notifications->Height());
  // Two visible buttons, the log and the notifications, make the height; a hidden button that
  // still took up room would show here.
  EXPECT_EQ(Form_World->pSpecialBTNs->Height(), 2 * Form_World->MBTN_Log->Height());

  // The camera stands on the active fraction's main zone.
  {
    // The lock covers the whole block, because the active fraction and its main zone are read from
    // the lobby's data.
    TLobbyReadLock lock(lobby);
    const TFractionData& active = *lobby.GetActivePlayer();
    ASSERT_NE(active.MainZone(), nullptr);
    const TPoint main = active.MainZone()->ZoneInfo().Position();
    const TGlobalMapOpenGL& map = Form_World->GlobalMap();
    EXPECT_GE(main.X, map.CurrX());
    // The output size has to be converted to the map's default scale before it can be added to
    // CurrX and compared with a zone's position. The right and bottom edges are exclusive.
    EXPECT_LT(main.X, map.CurrX() + map.ConvertToDefaultScale(map.OutWidth()));
    EXPECT_GE(main.Y, map.CurrY());
    EXPECT_LT(main.Y, map.CurrY() + map.ConvertToDefaultScale(map.OutHeight()));
  }
}

TEST_F(WorldSetupTest, TheHintsComeFromTheLanguageAndTheScenariosGoods) {
  TLocalGameLobby& lobby = BeginGame("ferrocove", {0});
  const auto hintOf = [](TFractionResources AResource) { return Form_World->ResourceIcon(AResource).Hint(); };
  EXPECT_EQ(hintOf(TFractionResources::frMoney), "Money");
  EXPECT_EQ(Form_World->ResourceLabel(TFractionResources::frMoney).Hint(), "Money");
  const TScenarioInfo& scenario = TGameEngine::RunningScenario();
  const TScenarioSettingsInfo& settings = *TGameEngine::ScenarioSettings();
  // The scenario's settings name the goods that serve as food, and the hint is the title of those
  // goods, so the expected text is looked up in two steps.
  EXPECT_EQ(hintOf(TFractionResources::frFood),
            scenario.GetGoodsByName(settings.GetFractionResourcesString(TFractionResources::frFood))->Title());
  EXPECT_EQ(hintOf(TFractionResources::frHightParts), scenario.GetGoodsByName("HightParts")->Title());
  // Shows that the hint is a title from the goods list and not the key itself; without this line a
  // scenario whose title equals the key would pass unnoticed.
  EXPECT_NE(hintOf(TFractionResources::frHightParts), "HightParts");
  {
    TLobbyReadLock lock(lobby);
    const std::string veterans = lobby.GetActivePlayer()->UnitTemplates(TTypeRecruit::trVeteran).Title;
    // With an empty title the comparison below could succeed on a hint that names no unit at all.
    ASSERT_FALSE(veterans.empty());
    EXPECT_EQ(hintOf(TFractionResources::frVeteran), veterans + " ready to hire, and the limit of their daily growth");
  }
  EXPECT_EQ(Form_World->Icon_Time->Hint(), "Time left in the turn");
  EXPECT_EQ(Form_World->MBTN_Options->Hint(), "Options");
  EXPECT_EQ(Form_World->MBTN_Stock->Hint(), "Stock");
  // The index into MBTN_Filter counts from 0 and the buttons' names count from 1, so the diplomacy
  // filter at index 4 is MBTN_Filter5.
  EXPECT_EQ(Form_World->MBTN_Filter[4]->Hint(), "Diplomacy");
  EXPECT_EQ(Form_World->MBTN_Filter[8]->Hint(), "Buildings");
}

TEST_F(WorldSetupTest, TheJudgeSeesNoBarAndThePlayerModeBringsTheFiltersBackInTheirOrder) {
  // The -2 in place of a fraction's number begins the game with a judge instead of a player.
  BeginGame("ferrocove", {-2});
  // True as soon as one icon or label is visible. A false answer therefore proves the whole bar
  // hidden, while a true one proves only that some of it is shown.
  const auto barShown = [] {
    for (const auto& slot : TForm_World::ResourceSlots())
      if (Form_World->ResourceIcon(slot.Resource).Visible() || Form_World->ResourceLabel(slot.Resource).Visible())
        return true;
    return false;
  };
  const std::vector<TCGButton*> playerButtons{Form_World->MBTN_Stock, Form_World->MBTN_Upgrades,
                                              Form_World->MBTN_Report, Form_World->MBTN_AmmoUp};
  EXPECT_FALSE(barShown());
  for (TCGButton* b : playerButtons) EXPECT_FALSE(b->Visible()) << b->Name();
  EXPECT_TRUE(Form_World->MBTN_MoreInfo->Visible()) << "the statistics have a judge's view";
  EXPECT_FALSE(Form_World->MBTN_Filter[4]->Visible());
  EXPECT_TRUE(Form_World->MBTN_Ratings->Visible());
  EXPECT_TRUE(Form_World->MBTN_Judge->Visible());
  // The judge's button switches the extended view on and off, and shows which is on.
  const auto shows = [](const TCGButton& AButton) {
    // Textures are compared, not picture objects, since the button and fileOf each have a picture
    // of their own. A picture of another kind gives nullptr and so fails the comparison.
    const auto* picture = dynamic_cast<const TBilboardObject*>(AButton.DefaultPicture());
    return picture ? picture->Texture() : nullptr;
  };
  const auto fileOf = [](const char* AName) {
    return dynamic_cast<const TBilboardObject*>(GetImgForBTNEngine(false, AName).Get())->Texture();
  };
  TLobbyBase& lobby = *TGameEngine::Lobby();
  ASSERT_FALSE(lobby.IsExtendedJudge());
  EXPECT_EQ(shows(*Form_World->MBTN_Judge), fileOf("SpectratorEnabled"));
  // The order matters: the lobby was just asserted not to be extended, so the first click must
  // switch it on and the second off again.
  for (const bool extended : {true, false}) {
    Advance(1000);  // two clicks, not a double click
    PostClick(*Form_World->MBTN_Judge);
    Pump();
    EXPECT_EQ(lobby.IsExtendedJudge(), extended);
    EXPECT_EQ(shows(*Form_World->MBTN_Judge), fileOf(extended ? "JudgeEnabled" : "SpectratorEnabled"));
  }
  // A lone judge ends the turns himself.
  EXPECT_TRUE(Form_World->MBTN_Step->Visible());
  EXPECT_TRUE(Form_World->MBTN_Step->Enabled());
  // The judge sees every zone's owner, framed as neutral: one plain picture each.
  {
    // Held over the whole loop, since the number of zones is read from the running game.
    TLobbyReadLock lock(*TGameEngine::Lobby());
    const TGameData& game = TGameEngine::RunningGame();
    for (std::int32_t zone = 1; zone <= game.ZonesCount(); ++zone) {
      const auto* picture = Form_World->GlobalMap().FindUniqueObject(std::to_string(zone))->Picture();
      EXPECT_EQ(dynamic_cast<const TMultyTexture*>(picture), nullptr) << "zone " << zone;
    }
  }

  // Switches the same frame to the player's mode while the game goes on; what was hidden above
  // must come back without a new game.
  Form_World->InitSpectator(false);
  EXPECT_TRUE(barShown());
  for (TCGButton* b : playerButtons) EXPECT_TRUE(b->Visible()) << b->Name();
  std::vector<std::string> order;
  std::vector<std::int32_t> tops;
  for (TCGButton* b : Form_World->MBTN_Filter) {
    // A hidden filter would leave its Top meaningless for the order, so the test stops here
    // instead of sorting it.
    ASSERT_TRUE(b->Visible()) << b->Name();
    tops.push_back(b->Top());
  }
  // Holds indexes into MBTN_Filter, sorted by Top: byTop.front() is the uppermost button and
  // byTop.back() the lowest. The array itself keeps its order.
  std::vector<std::size_t> byTop(tops.size());
  for (std::size_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
  std::sort(byTop.begin(), byTop.end(), [&](std::size_t A, std::size_t B) { return tops[A] < tops[B]; });
  for (std::size_t i : byTop) order.push_back(Form_World->MBTN_Filter[i]->Name());
  // The place on the panel differs from the order of the numbers: MBTN_Filter9 stands between the
  // sixth and the seventh.
  EXPECT_EQ(order,
            (std::vector<std::string>{"MBTN_Filter1", "MBTN_Filter2", "MBTN_Filter3", "MBTN_Filter4", "MBTN_Filter5",
                                      "MBTN_Filter6", "MBTN_Filter9", "MBTN_Filter7", "MBTN_Filter8"}));
  // Packed without gaps.
  EXPECT_EQ(tops[byTop.back()] + Form_World->MBTN_Filter[byTop.back()]->Height(), Form_World->pMapFilters->Height());
  // With the lowest button ending at the panel's height, a first Top of 0 makes the stack reach
  // from edge to edge.
  EXPECT_EQ(tops[byTop.front()], 0);
}

TEST_F(WorldSetupTest, ToolbarButtonsFollowTheirOpenersAndEscOpensTheOptionsOnlyWhenAllowed) {
  BeginGame("ferrocove", {0});
  const std::vector<TWorldOpener> later{TWorldOpener::woOptions,  TWorldOpener::woStock,   TWorldOpener::woUpgrades,
                                        TWorldOpener::woReport,   TWorldOpener::woRatings, TWorldOpener::woAmmoUp,
                                        TWorldOpener::woMoreInfo, TWorldOpener::woLog};
  // The fraction's screens of the program install theirs; without an opener a button is disabled.
  for (TWorldOpener which : {TWorldOpener::woUpgrades, TWorldOpener::woReport, TWorldOpener::woRatings,
                             TWorldOpener::woMoreInfo})
    EXPECT_TRUE(Form_World->OpenerButton(which)->Enabled()) << static_cast<int>(which);
  // The openers are cleared first, so that the buttons' state below depends only on what this test
  // installs.
  for (TWorldOpener which : later) Form_World->SetOpener(which, nullptr);
  for (TWorldOpener which : later) EXPECT_FALSE(Form_World->OpenerButton(which)->Enabled()) << static_cast<int>(which);
  // Esc with the options button disabled does nothing.
  PostKey(VK_ESCAPE);
  Pump();

  std::vector<std::string> opened;
  // The lambdas refer to the local list, so both openers must be taken away again before the test
  // returns, as its last steps do.
  Form_World->SetOpener(TWorldOpener::woStock, [&] { opened.push_back("stock"); });
  Form_World->SetOpener(TWorldOpener::woOptions, [&] { opened.push_back("options"); });
  EXPECT_TRUE(Form_World->MBTN_Stock->Enabled());
  PostClick(*Form_World->MBTN_Stock);
  Pump();
  EXPECT_EQ(opened, std::vector<std::string>{"stock"});
  // Esc takes the way of the options button: it runs that opener and is ignored when there is
  // none.
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(opened, (std::vector<std::string>{"stock", "options"}));

  // While a dialog is above the game, Esc belongs to it.
  opened.clear();
  TLoggedScreen* dialog = Screen("Above");
  fMain->ShowDialog(dialog, false, nullptr);
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(opened.empty());
  // Closed before it is deleted, so that fMain does not go on showing a dialog that no longer
  // exists.
  fMain->CloseDialog(dialog);
  delete dialog;

  // An opener taken away disables its button again.
  Form_World->SetOpener(TWorldOpener::woStock, nullptr);
  Form_World->SetOpener(TWorldOpener::woOptions, nullptr);
  EXPECT_FALSE(Form_World->MBTN_Stock->Enabled());
  // With the options opener gone Esc must fall silent again, and the list emptied above stays
  // empty.
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(opened.empty());
}

TEST_F(WorldSetupTest, StoppingTearsDownAndASecondGameBeginsOnTheSameFrame) {
  BeginGame("ferrocove", {0});
  // Makes sure that a timer is running at all; otherwise finding it disabled after the stop would
  // prove nothing. StartPing is called for the same reason.
  ASSERT_TRUE(Form_World->tEventUpdateTimer->Enabled());
  Form_World->StartPing();
  StopGame();
  EXPECT_FALSE(Form_World->Visible());
  EXPECT_EQ(fMain->GameFrame(), nullptr);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  EXPECT_TRUE(Form_MainMenu->Visible());
  for (TTimer* t : {Form_World->tEventUpdateTimer.get(), Form_World->tPingTimer.get(), Form_World->tAutoSkipRound.get(),
                    Form_World->ScenarioMusicTimer.get(), Form_World->AmbientSoundsTimer.get(),
                    Form_World->tMessageTimer.get(), Form_World->tHintTimer.get()})
    EXPECT_FALSE(t->Enabled());
  // The map's GL objects go with the next frame.
  Pump(2);
  EXPECT_EQ(Form_World->GlobalMap().Textures().size(), 0u);

  // Another scenario and another fraction, so that a bar, icons or a map left over from the first
  // game can differ from what is expected.
  TLocalGameLobby& second = BeginGame("vurnbasin", {1});
  EXPECT_EQ(fMain->GameFrame(), Form_World);
  ASSERT_TRUE(PumpUntil([&] { return ShownBar() == ExpectedBar(second); }));
  const std::int32_t zones = TGameEngine::RunningScenario().Map().AreasCount();
  EXPECT_NE(Form_World->GlobalMap().FindUniqueObject(std::to_string(zones)), nullptr);
  EXPECT_EQ(Form_World->GlobalMap().FindUniqueObject(std::to_string(zones + 1)), nullptr);
  // Compared by address: the frame must point at the map of the scenario now running and not keep
  // the one from the first game.
  EXPECT_EQ(Form_World->GlobalMap().Map(), &TGameEngine::RunningScenario().Map());
}

class WorldBadIntervalTest : public TWorldTest {
 protected:
  // The settings text is handed to the fixture's constructor, so the bad interval is in place
  // before the game begins.
  WorldBadIntervalTest() : TWorldTest("[MultiPlayer]\r\nChatTimer=-1\r\n") {}
};

TEST_F(WorldBadIntervalTest, ANegativeChatIntervalReachesTheErrorBoxAndTheProgramGoesOn) {
  // The first turn's news comes after the error; the player closes it.
  EveryPass([] {
    // The error box goes first: while it is visible the news is left alone, so the handler cannot
    // press Next under it.
    if (!fMain->CurrentDialogIs(Window_Event) || fMain->ErrorVisible()) return false;
    Window_Event->BTN_NextClick(nullptr);
    return true;
  });
  BeginLocalGame("jorv", "ferrocove", {0}, true);
  ASSERT_TRUE(PumpUntil([] { return fMain->ErrorVisible(); }));
  // Only part of the caption is looked for, so the wording around it may change.
  EXPECT_NE(fErrorMsg->L_Text->Caption().find("Range check error"), std::string::npos) << fErrorMsg->L_Text->Caption();
  fMain->ErrorClose();
  // A few more passes give the error a chance to come back; it must have been raised once and not
  // with every pass.
  Pump(3);
  EXPECT_FALSE(fMain->ErrorVisible());
}

}  // namespace
