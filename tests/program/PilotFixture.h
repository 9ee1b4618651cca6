#pragma once
// The whole program on the bundled data, used as a person would: the pilot pushes real SDL
// events into its window under SDL's offscreen driver, and the frames are drawn by Mesa.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <string>

#include "FileManagerUtils/CommandLine.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/ScreenRandom.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "platform/Picture.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "program/ProgramPilot.h"
#include "tests/program/ProgramFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/game/LocalGame.h"
#include "tests/support/pilot/Pilot.h"

class TPilotFixture : public testing::Test {
protected:
  // The display of the offscreen driver is narrower than the layout: shown at full size unless
  // AScaleStatus asks otherwise.
  explicit TPilotFixture(int AScaleStatus = 2)
      : FHome("HOME", Folders.Home().string()), FConfig("XDG_CONFIG_HOME", (Folders.Root() / "config").string()) {
    Folders.WriteFile(Folders.UserFolder() / "settings.ini", "[Main]\r\nScaleStatus=" + std::to_string(AScaleStatus) +
                                                                 "\r\nLastWidth=1280\r\nLastHeight=700\r\n");
  }

  // Runs the program on the bundled data, piloted; its exit code.
  int Run(TPilot& APilot) {
    SetCommandLineParams({"/local", "enUS"});
    SetScreenRandomSeed(20251214);
    SetProgramPilot(&APilot);
    const int code = RunProgram(ProgramModules(), SourceDir().string());
    SetProgramPilot(nullptr);
    SetCommandLineParams({});
    return code;
  }

  // The screenshot AFile; an empty picture when the pilot took none.
  TPicture Shot(const std::string& AFile) {
    EXPECT_TRUE(std::filesystem::exists(AFile)) << AFile;
    if (!std::filesystem::exists(AFile)) return TPicture();
    return DecodePicture(Folders.ReadFile(AFile), TPictureKind::pkPNG).Frames.at(0);
  }

  TProgramFolders Folders;

  // The steps that begin a single-player game of ACampaign/AScenario for the player group
  // AFraction, as single play does, and wait until the player may act on the world screen.
  static void BeginGame(TPilot& APilot, const std::string& ACampaign, const std::string& AScenario,
                        const std::string& AFraction) {
    APilot.WaitFor("the loading window closed", TPilot::LoadingWindowClosed())
        .Do("begin " + AScenario,
            [=] { ASSERT_GE(BeginSinglePlayerGame(ACampaign, AScenario, AFraction), 0) << AFraction; })
        .WaitFor("the player's turn began", [] {
          TLobbyBase* lobby = TGameEngine::Lobby();
          if (!lobby || TGameEngine::GameLoading() || !lobby->IsGameStarted()) return false;
          TLobbyReadLock lock(*lobby);
          return lobby->GetActivePlayer() && TGameEngine::Game()->CurrentFraction() == lobby->GetActivePlayerFraction();
        })
        .Do("the turn's start lets the player act", [] {
          TGameEngine::Lobby()->UnlockPlayer();
          if (fMain->CurrentDialogIs(Window_LoadingScreen)) Window_LoadingScreen->Close();
        })
        .WaitFor("the world screen is the game's", [] {
          return fMain->GameFrame() == Form_World && Form_World->Visible() && fMain->IsGameNotLocked();
        });
  }
  // A screenshot's place in the build folder.
  static std::string ShotPath(const char* AName) { return std::string(TV_BUILD_DIR "/") + AName; }

private:
  TScopedEnv FHome;
  TScopedEnv FConfig;
};

// Pixels of the picture inside ABounds that differ from the one at ABounds' corner by more than
// 60 in a channel: what stands out from a screen's background.
inline int Distinct(const TPicture& APicture, const TRect& ABounds) {
  const std::uint8_t* corner = APicture.Row(ABounds.Top) + 3 * ABounds.Left;
  int count = 0;
  for (int y = ABounds.Top; y < ABounds.Bottom; ++y)
    for (int x = ABounds.Left; x < ABounds.Right; ++x) {
      const std::uint8_t* pixel = APicture.Row(y) + 3 * x;
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs = differs || std::abs(pixel[c] - corner[c]) > 60;
      count += differs;
    }
  return count;
}
