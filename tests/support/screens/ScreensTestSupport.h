#pragma once
// The program's screens made as start-up makes them, on the fake platform (its clock is the
// test's), with the recording context, fake fonts and a fake driver, over the bundled data and
// a temporary user folder. Everything here runs on the test's (main) thread.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Modules.h"
#include "core/Types.h"
#include "platform/FakePlatform.h"
#include "tests/OpenGLTools/FakeGL.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

class TCGFontGenerator;
class TComponent;
class TControl;
class TFakeFontGenerator;
class TProgramFiles;

class TScreensTest : public testing::Test {
protected:
  // AUserSettings: the user's "settings.ini" (none when empty); AUserFiles writes more into the
  // user folder before the file system first lists it.
  explicit TScreensTest(const std::string& AUserSettings = {},
                        const std::function<void(const std::filesystem::path& AUserFolder)>& AUserFiles = {});
  ~TScreensTest() override;

  // The program's screens in their order, the main window first; then the main menu's
  // pictures and texts when AInicialize.
  void CreateScreens(bool AInicialize = true);
  // The seven fonts report their glyphs; the last closes the loading window.
  void FontsReady();
  // One pass of the message loop each.
  void Pump(int APasses = 1);
  // Passes until ACondition holds (work of other threads included); false when it still does
  // not after a minute, a bound against a hang, never a pause.
  bool PumpUntil(const std::function<bool()>& ACondition);
  // AAction runs at the start of the next pass of any loop, nested ones included.
  void AtNextPass(std::function<void()> AAction);
  // AAction runs at the start of the pass after the next one: inside the loop of a screen that
  // the next pass opens.
  void AfterNextPass(std::function<void()> AAction);
  // AAction runs at the start of every pass from now on (until the test ends); it answers
  // whether it acted, which counts as the test's own progress in a nested loop.
  void EveryPass(std::function<bool()> AAction);
  // The clock moves on by AMilliseconds and a pass runs (timers that fell due tick).
  void Advance(std::uint32_t AMilliseconds);
  // Posted to the scene's window; the next pass delivers them.
  void PostKey(std::uint16_t AKey);
  // A click at the middle of AControl. A click at the place of the last one first lets the
  // double-click time pass, as a person who means a new click does (the scene takes a quick
  // second press there, after a change of screen, as the second click of a double click).
  void PostClick(const TControl& AControl);

  TFakeWindow& Window();
  static TFakeFontGenerator& Backend(TCGFontGenerator& AFont);
  // The user folder (ends with "/").
  std::string UserFolder() const;

  TTempDir FRoot;
  TFakePlatform FPlatform;

private:
  TScopedEnv FHome;
  TScopedEnv FConfig;
  TPlatformScope FScope{FPlatform};

protected:
  TFakeGL FGL;

private:
  std::unique_ptr<TModuleList> FModules;
  std::unique_ptr<TProgramFiles> FFiles;
  std::unique_ptr<TComponent> FApplication;
  std::vector<std::function<void()>> FNextPass;
  std::vector<std::function<bool()>> FEveryPass;
  int FIdlePasses = 0;  // nested passes since a step of the test ran
  std::optional<TPoint> FLastClickAt;  // where and when PostClick pressed last
  std::uint32_t FLastClickTick = 0;
};
