// The player over the real SDL output (dummy driver): files stream from disk while the mixer's
// thread decodes them.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/AudioBackend.h"
#include "audio/MediaPlayer.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "tests/audio/FakeMediaEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

std::string FixturePath(const std::string& AName) {
  const char* source = std::getenv("TV_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/audio/data/" + AName;  // set by the test main
}

// Files from a real folder, the virtual folder ignored.
class TFolderMediaEnvironment : public TFakeMediaEnvironment {
public:
  using TFakeMediaEnvironment::TFakeMediaEnvironment;
  std::unique_ptr<TStream> OpenFile(const std::string& AFileName, bool) override {
    const std::string name = AFileName.substr(AFileName.find_last_of('\\') + 1);
    try {
      return std::make_unique<TFileStream>(FixturePath(name), TFileMode::fmOpenRead);
    } catch (const EFOpenError&) {
      return nullptr;
    }
  }
};

template <typename TPredicate>
bool WaitFor(TPredicate APredicate, std::chrono::milliseconds ALimit) {
  const auto end = std::chrono::steady_clock::now() + ALimit;
  while (std::chrono::steady_clock::now() < end) {
    if (APredicate()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class MediaPlayerSDLTest : public testing::Test {
protected:
  void SetUp() override {
    FState = std::make_shared<TFakeMediaState>();
    FState->Interface["Music.MainMenu"] = "tone.ogg";
    FState->Sounds["Click"] = "tone.ogg";
    FPlayer = std::make_unique<TMediaPlayer>(CreateSDLAudioBackend(), std::make_unique<TFolderMediaEnvironment>(FState));
  }
  std::shared_ptr<TFakeMediaState> FState;
  std::unique_ptr<TMediaPlayer> FPlayer;
};

TEST_F(MediaPlayerSDLTest, LoopingMusicStreamsUntilStopped) {
  FPlayer->PlayMainMenuMusic();
  ASSERT_TRUE(FPlayer->IsPlayMusic());
  // The tone lasts 0.3 s: still playing well after that means it loops.
  EXPECT_FALSE(WaitFor([&] { return !FPlayer->IsPlayMusic(); }, 900ms));
  FPlayer->SetMusicVolume(50);
  FPlayer->PlayMainMenuMusic();  // not restarted
  FPlayer->StopMusic();
  EXPECT_FALSE(FPlayer->IsPlayMusic());
  FPlayer->PlayScenarioMusic(":active:\\");  // the scenario has none
  EXPECT_FALSE(FPlayer->IsPlayMusic());
  FState->ScenarioMusic = "tone.ogg";
  FPlayer->PlayScenarioMusic(":active:\\");
  EXPECT_TRUE(FPlayer->IsPlayMusic());
  EXPECT_TRUE(WaitFor([&] { return !FPlayer->IsPlayMusic(); }, 3s));  // played once and ended
}

TEST_F(MediaPlayerSDLTest, EffectChannelsEndAndAreReused) {
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  const TSoundFile& click = *FPlayer->UsedSounds().begin()->second;
  EXPECT_EQ(click.UsesCount(), 2);
  EXPECT_TRUE(WaitFor([&] {
    FPlayer->ActualizeStates();
    return click.UsesCount() == 0;
  }, 3s));
  EXPECT_EQ(click.FreeCount(), 2);
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  EXPECT_EQ(click.UsesCount(), 1);
  EXPECT_EQ(click.FreeCount(), 1);
  EXPECT_TRUE(FState->Errors.empty());
}

TEST_F(MediaPlayerSDLTest, PlayerIsDestroyedWhileMusicPlays) {
  FPlayer->PlayMainMenuMusic();
  FPlayer->PlayEventSound("tone.ogg", ":active:\\");
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(FPlayer->IsPlayMusic());  // the mixer's thread is reading the stream now
  FPlayer.reset();  // the mixer must be out of the stream before it is freed
}

}  // namespace
