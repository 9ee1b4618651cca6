// The global player over the SDL output (dummy driver) and the engine's own environment: music
// streams from a folder layer of the file manager while the mixer's thread decodes it, settings
// come from the engine settings and errors reach the interface bridge.
#include "audio/EngineMediaEnvironment.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "FileManagerUtils/ZipAddOn.h"
#include "core/Streams.h"
#include "tests/FileManagerUtils/IniFixture.h"
#include "tests/support/ZipFixtures.h"

namespace {

using namespace std::chrono_literals;

std::string Tone() {
  return ReadFileToString(std::string(std::getenv("TV_SOURCE_DIR")) + "/tests/audio/data/tone.ogg");
}

class EngineMediaEnvironmentTest : public IniTest {
protected:
  void SetUp() override {
    IniTest::SetUp();
    Write("engine_settings.ini", "[Main]\r\nSoundVolume=80\r\nMusicVolume=40\r\nInterfaceVolume=-5\r\n"
                                 "AmbientVolume=30\r\nEventVolume=30\r\nVoiceVolume=30\r\nVoice=False\r\n");
    Write("user/settings.ini", "[Main]\r\nSoundVolume=150\r\nMusicVolume=35\r\n");
    Write("default/interface.ini", "[Music]\r\nMainMenu=tone.ogg\r\n[Sounds]\r\nClick=tone.ogg\r\n");
    Write("default/tone.ogg", Tone());
    Mount();
  }
  void TearDown() override {
    MediaPlayerFinalize();
    TEngineMediaEnvironment::SetScenarioSounds(nullptr, nullptr);
    IniTest::TearDown();
  }
};

bool PlaysFor(std::chrono::milliseconds ADuration) {
  const auto end = std::chrono::steady_clock::now() + ADuration;
  while (std::chrono::steady_clock::now() < end) {
    if (!MediaPlayer->IsPlayMusic()) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST_F(EngineMediaEnvironmentTest, VolumesOutOfRangeReadAsShippedAndChangesAreWrittenClamped) {
  MediaPlayerInitialize();
  MediaPlayer->Initialize();
  EXPECT_EQ(MediaPlayer->GlobalVolume(), 80) << "the user's 150 is out of range";
  EXPECT_EQ(MediaPlayer->MusicVolume(), 35);
  EXPECT_EQ(MediaPlayer->InterfaceVolume(), 0) << "no file holds one within range";
  EXPECT_FALSE(MediaPlayer->IsEnabledVoiceInGame());
  MediaPlayer->SetMusicVolume(250);
  MediaPlayer->SetIsEnabledAmbient(false);
  SaveGameSettingsFile();
  const std::string user = UserFile("settings.ini");
  EXPECT_NE(user.find("MusicVolume=100"), std::string::npos) << user;
  EXPECT_NE(user.find("Ambient=False"), std::string::npos) << user;
}

TEST_F(EngineMediaEnvironmentTest, LoopingMusicStreamsFromAFolderLayer) {
  MediaPlayerInitialize();
  MediaPlayer->Initialize();
  MediaPlayer->PlayMainMenuMusic();
  ASSERT_TRUE(MediaPlayer->IsPlayMusic());
  EXPECT_TRUE(PlaysFor(900ms));  // the tone lasts 0.3 s: it loops
  MediaPlayer->PlaySingle("gone.ogg", ":active:\\", TMediaType::mtMusic, false);
  EXPECT_EQ(FErrors, (std::vector<std::string>{"Файд не найден: gone.ogg"}));
  EXPECT_TRUE(MediaPlayer->IsPlayMusic());  // the old track plays on
  MediaPlayer->SetGlobalVolume(60);
  MediaPlayer->SetInterfaceVolume(50);
  MediaPlayer->PlaySoundInterface("Click", ":active:\\");
  ASSERT_EQ(MediaPlayer->UsedSounds().count(":active:\\tone.ogg"), 1u);
  EXPECT_EQ(MediaPlayer->UsedSounds().at(":active:\\tone.ogg")->UsesCount(), 1);
  // Finalised while the music still plays: the mixer lets go of the stream first.
}

TEST_F(EngineMediaEnvironmentTest, LoopingMusicStreamsFromAZipMountedFile) {
  // Stored and deflated: the mixer's thread reads (and seeks in) the member's own stream.
  for (bool deflated : {false, true}) {
    SCOPED_TRACE(deflated);
    Write("pack.zip", BuildRawZip({TRawZipMember("music/tone.ogg", Tone(), deflated)}));
    const auto addOn = TZipAsAddon::Create("pack.zip");
    Manager().ConnectAddOnAs(addOn, ":active:\\zipped");
    MediaPlayerInitialize();
    MediaPlayer->Initialize();
    MediaPlayer->PlaySingle("tone.ogg", ":active:\\zipped\\music\\", TMediaType::mtMusic, true);
    ASSERT_TRUE(MediaPlayer->IsPlayMusic());
    EXPECT_TRUE(PlaysFor(900ms));
    MediaPlayerFinalize();  // while it plays
    Manager().DisconnectAddOn(addOn, ":active:\\zipped");
  }
  EXPECT_TRUE(FErrors.empty());
}

// A sound named by data that climbs out of the data root is not found, even where a file lies.
TEST_F(EngineMediaEnvironmentTest, ASoundOutsideTheDataIsNotFound) {
  FDir.WriteFile("outside.ogg", Tone());
  TEngineMediaEnvironment environment;
  EXPECT_NE(environment.OpenFile(":active:\\tone.ogg", false), nullptr);
  EXPECT_EQ(environment.OpenFile(":active:\\..\\..\\outside.ogg", false), nullptr);
  EXPECT_EQ(environment.OpenFile((FDir.Path() / "outside.ogg").string(), true), nullptr);
  MediaPlayerInitialize();
  MediaPlayer->Initialize();
  TEngineMediaEnvironment::SetScenarioSounds([] { return std::string("..\\..\\outside.ogg"); }, nullptr);
  MediaPlayer->PlayScenarioMusic(":active:\\");
  EXPECT_FALSE(MediaPlayer->IsPlayMusic());
  EXPECT_EQ(FErrors, std::vector<std::string>{"Файд не найден: ..\\..\\outside.ogg"});
}

TEST_F(EngineMediaEnvironmentTest, ScenarioSoundsComeFromTheInstalledSource) {
  MediaPlayerInitialize();
  MediaPlayer->Initialize();
  MediaPlayer->PlayScenarioMusic(":active:\\");
  EXPECT_FALSE(MediaPlayer->IsPlayMusic());  // no scenario
  TEngineMediaEnvironment::SetScenarioSounds([] { return std::string("tone.ogg"); },
                                             [] { return std::string("tone.ogg"); });
  MediaPlayer->PlayScenarioMusic(":active:\\");
  EXPECT_TRUE(MediaPlayer->IsPlayMusic());
  MediaPlayer->PlayAmbientSound(":active:\\");
  EXPECT_EQ(MediaPlayer->UsedSounds().count(":active:\\tone.ogg"), 1u);
  EXPECT_TRUE(FErrors.empty());
}

}  // namespace
