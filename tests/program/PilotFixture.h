#pragma once
// The whole program on the bundled data, used as a person would: the pilot pushes real SDL
// events into its window under SDL's offscreen driver, and the frames are drawn by Mesa.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileManagerUtils/CommandLine.h"
#include "UnitsWindow/ScreenRandom.h"
#include "platform/Picture.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "program/ProgramPilot.h"
#include "tests/program/ProgramFixture.h"
#include "tests/support/ScopedEnv.h"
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

private:
  TScopedEnv FHome;
  TScopedEnv FConfig;
};
