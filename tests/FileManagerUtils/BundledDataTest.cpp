#include <gtest/gtest.h>

#include <cstdlib>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/Messages.h"
#include "services/DebugUtils.h"
#include "services/Global.h"
#include "tests/support/TestSupport.h"

namespace {

// The bundled data of the source tree, read only: the settings, the interface description
// and both locales must load without a reported error.
class BundledDataTest : public testing::Test {
protected:
  void SetUp() override {
    const char* source = std::getenv("TV_SOURCE_DIR");  // the test main sets it
    ASSERT_NE(source, nullptr);
    InitWorkWithIniFiles();
    TGlobal::SetErrorMessage([this](const std::string& AText) { FErrors.push_back(AText); });
    SetLogger(std::make_shared<TLogger>(FLogFolder / "test.log", 1 << 20));
    FManager = std::make_unique<TFileManager>(std::string(source) + "/data");
    FM = FManager.get();
    FM->ConnectDirectoryAs("default", ":active:\\");
    FM->ConnectDirectoryAs("locale/ruru", ":active:\\defloc\\");
    FM->ConnectDirectoryAs("locale/enus", ":active:\\loc\\");
  }
  void TearDown() override {
    if (!FManager) return;
    FM = nullptr;
    FManager.reset();
    DoneWorkWithIniFiles();
    SetLogger(nullptr);
    TGlobal::SetHeadlessDefaults();
  }

  TTempDir FLogFolder;
  std::unique_ptr<TFileManager> FManager;
  std::vector<std::string> FErrors;
};

TEST_F(BundledDataTest, SettingsInterfaceAndTextsLoadWithoutErrors) {
  EXPECT_EQ(GetGameLogPriorityInt(), 3);
  for (auto color : {GetGlobalMapSettingsFillingColorHoverMouseColor, GetGlobalMapSettingsBorderOtherTerritoriesColor,
                     GetGlobalMapSettingsFillingColorFromTerritoryMoveColor,
                     GetGlobalMapSettingsFillingColorWayTerritoriesCanMovePlayerColor,
                     GetGlobalMapSettingsFillingColorWayTerritoriesCanMoveAlliesColor,
                     GetGlobalMapSettingsFillingColorTargetCanAtackTerritoriesColor})
    EXPECT_NO_THROW(color());
  EXPECT_EQ(GetGlobalMapSettingsBorderOtherTerritoriesColor(), 0x404040);
  EXPECT_FALSE(GetFontEngine().empty());

  TEngineSettings::InitMessages();
  EXPECT_EQ(TEngineSettings::Messages().GetMessagesStr("[Buttons].BTN_Back.Text").empty(), false);
  // the Russian fallback translates every English text (and adds the forms Russian gives a count
  // of 2 to 4; the data test compares the keys themselves)
  EXPECT_GE(TTextDictionary(":active:\\defloc\\Messages.csv", false).Count(),
            TTextDictionary(":active:\\loc\\Messages.csv", false).Count());
  EXPECT_TRUE(FErrors.empty());
  EXPECT_EQ(FLogFolder.ReadFile("test.log"), "");
}

}  // namespace
