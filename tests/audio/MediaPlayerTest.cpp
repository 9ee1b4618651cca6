/*
 * Checks how the media player turns volume settings, switches and play requests into channels on
 * an audio output, without a sound card or real files. The fixture builds a player over a fake
 * backend, whose channels the tests read, and a fake environment, whose shared state supplies
 * files, settings and clock and collects writes, errors and file opens. Volumes are stored as
 * whole percents, and a channel gets master times kind as a fraction. A finished effect counts as
 * in use until ActualizeStates runs, so the reuse and cache tests finish channels first and then
 * call it.
 */
#include "audio/MediaPlayer.h"

#include "platform/FakeAudioBackend.h"
#include "services/DebugUtils.h"
#include "core/SysUtils.h"
#include "tests/audio/FakeMediaEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class MediaPlayerTest : public testing::Test {
protected:
  void SetUp() override {
    auto backend = std::make_unique<TFakeAudioBackend>();
    // Taken before the move below, because the player then owns the backend. The pointer is good
    // only as long as FPlayer holds it.
    FBackend = backend.get();
    // The environment shares this state, so files, names or settings changed later in a test reach
    // the player that already exists.
    FState = std::make_shared<TFakeMediaState>();
    FState->Interface["Music.MainMenu"] = "menu.ogg";
    FState->Sounds["Click"] = "click.wav";
    // The content of a file repeats its full name, so the Data of a channel tells which file it
    // plays. The player looks a file up by path plus name.
    for (const char* name : {":active:\\menu.ogg", ":active:\\battle.ogg", ":active:\\click.wav",
                             ":active:\\event.wav", ":active:\\voice.wav", "scen\\wind.wav", "scen\\theme.ogg"})
      FState->Files[name] = std::string("data of ") + name;
    FPlayer = std::make_unique<TMediaPlayer>(std::move(backend), std::make_unique<TFakeMediaEnvironment>(FState));
  }

  // The channel of the one track that plays music now.
  TAudioChannel MusicChannel() const {
    // Zero stands for no music. The Streamed flag tells music from effects, and the Playing flag
    // passes over a track that has ended.
    TAudioChannel found = 0;
    for (const auto& [channel, state] : FBackend->Channels())
      if (state.Streamed && state.Playing) found = channel;
    return found;
  }

  TFakeAudioBackend* FBackend = nullptr;
  std::shared_ptr<TFakeMediaState> FState;
  std::unique_ptr<TMediaPlayer> FPlayer;
};

// Volume is master / 100 times kind / 100, so 50 and 40 give 0.5 * 0.4 = 0.2. A switch that is off
// or a zero on either side gives 0, and the kind then counts as disabled.
TEST(VolumeValuesTest, VolumeIsMasterTimesKindWhenEverythingIsOn) {
  struct TCase {
    const char* Name;
    int Master, Music;
    bool MasterOn, MusicOn;
    float Volume;
  };
  const TCase cases[] = {
      {"50 x 40", 50, 40, true, true, 0.2f},   {"full", 100, 100, true, true, 1.0f},
      {"master off", 50, 40, false, true, 0.f}, {"music off", 50, 40, true, false, 0.f},
      {"master at 0", 0, 40, true, true, 0.f},  {"music at 0", 50, 0, true, true, 0.f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVolumeValues values;
    values.SetVolume(c.Master);
    values.SetChannelVolume(TMediaType::mtMusic, c.Music);
    values.IsEnabled = c.MasterOn;
    values.ChannelIsEnabled[static_cast<int>(TMediaType::mtMusic)] = c.MusicOn;
    EXPECT_FLOAT_EQ(values.GetVolume(TMediaType::mtMusic), c.Volume);
    EXPECT_EQ(values.SoundIsEnabled(TMediaType::mtMusic), c.Volume > 0);
  }
}

// The limits are applied to the full 64-bit number: -40000 cut to 16 bits first would read 25536
// and end at 100 instead of 0.
TEST(VolumeValuesTest, VolumesAreClampedToPercent) {
  const std::pair<std::int64_t, int> cases[] = {{150, 100}, {-5, 0}, {100, 100}, {0, 0}, {1000, 100}, {-40000, 0}};
  for (const auto& [stored, kept] : cases) {
    TVolumeValues values;
    values.SetVolume(stored);
    values.SetChannelVolume(TMediaType::mtVoice, stored);
    EXPECT_EQ(values.Value, kept) << stored;
    EXPECT_EQ(values.ByChannelValue[static_cast<int>(TMediaType::mtVoice)], kept) << stored;
  }
}

// Initialize is not called here, so these are the values the constructor leaves before stored
// settings are read.
TEST_F(MediaPlayerTest, StartsAtTenWithEverythingOn) {
  EXPECT_TRUE(FBackend->Initialized());
  EXPECT_EQ(FBackend->InitFrequency(), 44100);
  EXPECT_EQ(FPlayer->GlobalVolume(), 10);
  EXPECT_EQ(FPlayer->VoiceVolume(), 10);
  EXPECT_TRUE(FPlayer->IsEnabledSoundInGame());
  EXPECT_TRUE(FPlayer->IsEnabledInterfaceInGame());
}

// Reading differs from setting: a stored value out of range is not moved to the nearest limit but
// gives 0. EventVolume 101 therefore becomes 0, while SetGlobalVolume(150) gives 100. The limits 0
// and 100 themselves are accepted.
TEST_F(MediaPlayerTest, InitializeReadsStoredSettingsAndTakesVolumesOutOfRangeAsMissing) {
  FState->Ints = {{"SoundVolume", 100}, {"AmbientVolume", -5}, {"MusicVolume", 40},
                  {"EventVolume", 101}, {"VoiceVolume", 70},   {"InterfaceVolume", 0}};
  FState->Bools = {{"Voice", false}};
  FPlayer->Initialize();
  EXPECT_EQ(FPlayer->GlobalVolume(), 100);
  EXPECT_EQ(FPlayer->AmbientVolume(), 0);
  EXPECT_EQ(FPlayer->MusicVolume(), 40);
  EXPECT_EQ(FPlayer->EventSoundVolume(), 0) << "not clamped to 100: read as missing";
  EXPECT_EQ(FPlayer->VoiceVolume(), 70);
  EXPECT_EQ(FPlayer->InterfaceVolume(), 0);
  EXPECT_FALSE(FPlayer->IsEnabledVoiceInGame());
  EXPECT_TRUE(FPlayer->IsEnabledMusicInGame());  // absent switches default to on
}

// One player goes through the whole table, so the last entry of Writes belongs to the setter just
// called. The clamped value is what gets written: 150 goes out as SoundVolume=100.
TEST_F(MediaPlayerTest, EachSetterStoresAndWritesItsSetting) {
  struct TCase {
    std::function<void(TMediaPlayer&)> Set;
    std::function<int(TMediaPlayer&)> Get;
    const char* Written;
    int Stored;
  };
  const TCase cases[] = {
      {[](auto& p) { p.SetGlobalVolume(150); }, [](auto& p) { return p.GlobalVolume(); }, "SoundVolume=100", 100},
      {[](auto& p) { p.SetAmbientVolume(-5); }, [](auto& p) { return p.AmbientVolume(); }, "AmbientVolume=0", 0},
      {[](auto& p) { p.SetMusicVolume(40); }, [](auto& p) { return p.MusicVolume(); }, "MusicVolume=40", 40},
      {[](auto& p) { p.SetEventSoundVolume(33); }, [](auto& p) { return p.EventSoundVolume(); }, "EventVolume=33", 33},
      {[](auto& p) { p.SetVoiceVolume(44); }, [](auto& p) { return p.VoiceVolume(); }, "VoiceVolume=44", 44},
      {[](auto& p) { p.SetInterfaceVolume(55); }, [](auto& p) { return p.InterfaceVolume(); }, "InterfaceVolume=55", 55},
      {[](auto& p) { p.SetIsEnabledSoundInGame(false); }, [](auto& p) { return int(p.IsEnabledSoundInGame()); },
       "Sound=false", 0},
      {[](auto& p) { p.SetIsEnabledAmbient(false); }, [](auto& p) { return int(p.IsEnabledAmbient()); },
       "Ambient=false", 0},
      {[](auto& p) { p.SetIsEnabledMusicInGame(false); }, [](auto& p) { return int(p.IsEnabledMusicInGame()); },
       "Music=false", 0},
      {[](auto& p) { p.SetIsEnabledEventSoundInGame(false); },
       [](auto& p) { return int(p.IsEnabledEventSoundInGame()); }, "Event=false", 0},
      {[](auto& p) { p.SetIsEnabledVoiceInGame(false); }, [](auto& p) { return int(p.IsEnabledVoiceInGame()); },
       "Voice=false", 0},
      {[](auto& p) { p.SetIsEnabledInterfaceInGame(false); },
       [](auto& p) { return int(p.IsEnabledInterfaceInGame()); }, "Interface=false", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Written);
    c.Set(*FPlayer);
    EXPECT_EQ(c.Get(*FPlayer), c.Stored);
    ASSERT_FALSE(FState->Writes.empty());
    EXPECT_EQ(FState->Writes.back(), c.Written);
  }
}

// The track gets 0.5 * 0.4 = 0.2 and the click 0.5 * 0.2 = 0.1. The cache of used sounds is keyed
// by path plus file name.
TEST_F(MediaPlayerTest, TracksAndEffectsPlayAtTheirKindsVolume) {
  FPlayer->SetGlobalVolume(50);
  FPlayer->SetMusicVolume(40);
  FPlayer->SetInterfaceVolume(20);
  FPlayer->PlayMainMenuMusic();
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  const TAudioChannel music = MusicChannel();
  ASSERT_NE(music, 0u);
  EXPECT_TRUE(FBackend->Channel(music).Loop);
  EXPECT_EQ(FBackend->Channel(music).Data, "data of :active:\\menu.ogg");
  EXPECT_FLOAT_EQ(FBackend->Channel(music).Volume, 0.2f);
  const TSoundFile& click = *FPlayer->UsedSounds().at(":active:\\click.wav");
  // Shows that the click got a channel; without one the loop below would check nothing and still
  // pass.
  ASSERT_EQ(click.UsesCount(), 1);
  for (const auto& [channel, state] : FBackend->Channels())
    if (!state.Streamed) {
      EXPECT_FLOAT_EQ(state.Volume, 0.1f);
    }
}

// Switching the master off sets running channels to volume 0 instead of stopping them, so
// switching it on again brings the music back to 0.2 without a restart.
TEST_F(MediaPlayerTest, MasterSwitchSilencesEverythingWhileItKeepsRunning) {
  FPlayer->SetGlobalVolume(50);
  FPlayer->SetMusicVolume(40);
  FPlayer->PlayMainMenuMusic();
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  FPlayer->PlayVoice("voice.wav", ":active:\\");
  FPlayer->SetIsEnabledSoundInGame(false);
  ASSERT_EQ(FBackend->Channels().size(), 3u);
  for (const auto& [channel, state] : FBackend->Channels()) {
    EXPECT_TRUE(state.Playing) << channel;
    EXPECT_EQ(state.Volume, 0.0f) << channel;
  }
  FPlayer->SetIsEnabledSoundInGame(true);
  EXPECT_FLOAT_EQ(FBackend->Channel(MusicChannel()).Volume, 0.2f);
  for (const auto& [channel, state] : FBackend->Channels()) EXPECT_GT(state.Volume, 0.0f) << channel;
}

TEST_F(MediaPlayerTest, ChangingOneKindSetsOnlyTheChannelsPlayingForIt) {
  // One cached file on two channels of different kinds, beside a music and an event track.
  FPlayer->SetGlobalVolume(50);
  // With master 50, ambient gets 0.5 * 0.4 = 0.2 and interface 0.5 * 0.2 = 0.1. Music and event
  // keep their starting 10, hence 0.5 * 0.1 = 0.05.
  FPlayer->SetAmbientVolume(40);
  FPlayer->SetInterfaceVolume(20);
  // The same file is played as two kinds. It is cached once, yet its channels must follow
  // different volumes, so the kind has to be kept per channel and not per file.
  FPlayer->PlaySound("click.wav", ":active:\\", TMediaType::mtAmbient);
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  FPlayer->PlayMainMenuMusic();
  FPlayer->PlayEventSound("event.wav", ":active:\\");
  ASSERT_EQ(FPlayer->UsedSounds().size(), 1u);
  ASSERT_EQ(FBackend->Channels().size(), 4u);
  const auto volumes = [&] {
    std::vector<float> result;
    for (const auto& [channel, state] : FBackend->Channels()) {
      EXPECT_TRUE(state.Playing) << channel;
      result.push_back(state.Volume);
    }
    return result;
  };
  // In channel order: ambient, interface, music, event.
  const std::vector<float> initial = {0.2f, 0.1f, 0.05f, 0.05f};
  struct TCase {
    const char* Name;
    std::function<void(TMediaPlayer&)> Change;
    std::vector<float> Volumes;
  };
  // The rows build on each other, since the player is not reset between them: interface volume 60
  // gives 0.5 * 0.6 = 0.3, which stays in the rows after it. Reordering them needs new expected
  // values.
  const std::vector<TCase> cases = {
      {"as started", [](auto&) {}, initial},
      {"ambient off", [](auto& p) { p.SetIsEnabledAmbient(false); }, {0.f, 0.1f, 0.05f, 0.05f}},
      {"ambient on", [](auto& p) { p.SetIsEnabledAmbient(true); }, initial},
      {"interface volume", [](auto& p) { p.SetInterfaceVolume(60); }, {0.2f, 0.3f, 0.05f, 0.05f}},
      {"music off", [](auto& p) { p.SetIsEnabledMusicInGame(false); }, {0.2f, 0.3f, 0.f, 0.05f}},
      {"event volume", [](auto& p) { p.SetEventSoundVolume(100); }, {0.2f, 0.3f, 0.f, 0.5f}},
      {"music on", [](auto& p) { p.SetIsEnabledMusicInGame(true); }, {0.2f, 0.3f, 0.05f, 0.5f}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Change(*FPlayer);
    const std::vector<float> now = volumes();
    ASSERT_EQ(now.size(), c.Volumes.size());
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_FLOAT_EQ(now[i], c.Volumes[i]) << i;
  }
}

// For a new request, a switch that is off and a volume of 0 have the same effect: it is dropped
// before the file is opened. Only sounds already running are muted and kept.
TEST_F(MediaPlayerTest, DisabledKindPlaysNothing) {
  FPlayer->SetIsEnabledMusicInGame(false);
  FPlayer->SetInterfaceVolume(0);
  FPlayer->PlayMainMenuMusic();
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  EXPECT_TRUE(FBackend->Channels().empty());
  EXPECT_EQ(FState->Opens, 0);
}

// Two overlapping clicks create two channels. ActualizeStates moves ended channels from the used
// to the free ones, and the next two clicks take both again, so the created count stays at 2.
TEST_F(MediaPlayerTest, FinishedEffectChannelsAreReused) {
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  EXPECT_EQ(FBackend->CreatedCount(), 2);  // two at once need two channels
  const TSoundFile& click = *FPlayer->UsedSounds().at(":active:\\click.wav");
  FBackend->FinishAll();
  EXPECT_EQ(click.UsesCount(), 2);  // until the states are actualised
  FPlayer->ActualizeStates();
  EXPECT_EQ(click.UsesCount(), 0);
  EXPECT_EQ(click.FreeCount(), 2);
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  EXPECT_EQ(FBackend->CreatedCount(), 2);
  EXPECT_EQ(click.UsesCount(), 2);
  EXPECT_EQ(FState->Opens, 1);  // the file was read once
}

// Eviction needs more than 200 cached files when a new one is played, and then takes files that
// are idle and started more than 10 s ago. The cache is filled with 197 + 1 + 1 + 1 = 200 files.
TEST_F(MediaPlayerTest, CacheDropsIdleFilesOnlyPastTwoHundred) {
  const auto start = FState->Now;
  auto play = [&](const std::string& AName) {
    FState->Files["fx\\" + AName] = AName;
    FPlayer->PlaySound(AName, "fx\\", TMediaType::mtAmbient);
  };
  for (int i = 0; i < 197; ++i) play("old" + std::to_string(i));
  play("busy");  // keeps playing
  FState->Now = start + 5s;
  play("ten");  // started exactly 10 s before the eviction
  FState->Now = start + 10s;
  play("recent");  // started 5 s before
  // Busy is started again before the states are updated, so that ActualizeStates still finds it in
  // use.
  FBackend->FinishAll();
  for (const auto& [channel, state] : FBackend->Channels())
    if (state.Data == "busy") FBackend->Play(channel, true);
  FPlayer->ActualizeStates();
  ASSERT_EQ(FPlayer->UsedSounds().size(), 200u);

  FState->Now = start + 15s;
  play("a");  // 200 cached: nothing is evicted
  EXPECT_EQ(FPlayer->UsedSounds().size(), 201u);
  play("b");  // 201 cached: the idle files older than 10 s go first
  std::vector<std::string> left;
  for (const auto& [name, file] : FPlayer->UsedSounds()) left.push_back(name);
  // The old files were 15 s of age and are gone. Ten stays because its age is exactly 10 s, not
  // more, and busy, also 15 s old, because it plays.
  EXPECT_EQ(left, (std::vector<std::string>{"fx\\a", "fx\\b", "fx\\busy", "fx\\recent", "fx\\ten"}));
}

// A request made while the track plays does nothing, so it adds no channel and opens no file.
// After the end, the same call creates a new channel rather than replaying the old one.
TEST_F(MediaPlayerTest, MainMenuMusicIsNotRestartedWhilePlaying) {
  FPlayer->PlayMainMenuMusic();
  const TAudioChannel first = MusicChannel();
  FPlayer->PlayMainMenuMusic();
  EXPECT_EQ(MusicChannel(), first);
  EXPECT_EQ(FBackend->CreatedCount(), 1);
  EXPECT_EQ(FBackend->Channel(first).PlayCount, 1);
  EXPECT_EQ(FState->Opens, 1);
  FBackend->Finish(first);
  FPlayer->PlayMainMenuMusic();  // ended: a new track starts
  EXPECT_EQ(FBackend->CreatedCount(), 2);
  EXPECT_NE(MusicChannel(), 0u);
}

// Without a name in ScenarioMusic the call does nothing and shows no error. The file is looked up
// in the folder passed in and is not looped, unlike the menu music.
TEST_F(MediaPlayerTest, ScenarioMusicPlaysOnceWhenTheScenarioHasSome) {
  FPlayer->PlayScenarioMusic("scen\\");
  EXPECT_TRUE(FBackend->Channels().empty());  // no music in the scenario
  FState->ScenarioMusic = "theme.ogg";
  FPlayer->PlayScenarioMusic("scen\\");
  const TAudioChannel music = MusicChannel();
  ASSERT_NE(music, 0u);
  EXPECT_FALSE(FBackend->Channel(music).Loop);
  EXPECT_EQ(FBackend->Channel(music).Data, "data of scen\\theme.ogg");
}

// Event sounds share a single track. The kind comes from the method and not from the file, so
// voice.wav replaces event.wav here.
TEST_F(MediaPlayerTest, NewTrackReplacesTheOldOneOfItsKind) {
  FPlayer->PlayEventSound("event.wav", ":active:\\");
  FPlayer->PlayEventSound("voice.wav", ":active:\\");
  ASSERT_EQ(FBackend->Channels().size(), 1u);  // the first was stopped and freed
  const auto& state = FBackend->Channels().begin()->second;
  EXPECT_EQ(state.Data, "data of :active:\\voice.wav");
  EXPECT_FALSE(state.Streamed);  // event sounds are decoded at once, only music streams
  FPlayer->StopEventSound();
  EXPECT_TRUE(FBackend->Channels().empty());
}

// PlaySingle, PlaySoundInterface and PlayAmbientSound report a missing file through the
// environment, while PlaySound raises to its caller. The raised error adds no entry to Errors, so
// four failed requests leave three messages.
TEST_F(MediaPlayerTest, MissingFilesAreShownOrRaised) {
  FPlayer->PlaySingle("battle.ogg", ":active:\\", TMediaType::mtMusic, true);
  const TAudioChannel music = MusicChannel();
  // The file must be found before the current track is stopped, or a wrong name would silence the
  // music.
  FPlayer->PlaySingle("gone.ogg", ":active:\\", TMediaType::mtMusic, true);
  EXPECT_EQ(FState->Errors, (std::vector<std::string>{"Файд не найден: gone.ogg"}));
  EXPECT_EQ(MusicChannel(), music);  // the old track plays on
  EXPECT_TRUE(FPlayer->IsPlayMusic());

  EXPECT_RAISES_MSG(FPlayer->PlaySound("gone.wav", ":active:\\", TMediaType::mtInterface), EFileNotFoundException,
                    "Файл не найден: gone.wav");
  FState->Sounds["Click"] = "gone.wav";
  FPlayer->PlaySoundInterface("Click", ":active:\\");
  FState->ScenarioAmbient = "gone.wav";
  FPlayer->PlayAmbientSound("scen\\");
  EXPECT_EQ(FState->Errors, (std::vector<std::string>{"Файд не найден: gone.ogg", "Файл не найден: gone.wav",
                                                      "Файл не найден: gone.wav"}));
}

// A missing output device is not fatal: the constructor logs it, play requests are ignored without
// an error shown, and settings can still be changed.
TEST_F(MediaPlayerTest, WithoutOutputThePlayerStaysSilent) {
  TTempDir dir;
  SetLogger(std::make_shared<TLogger>(dir / "log.txt", 1 << 20));
  auto backend = std::make_unique<TFakeAudioBackend>();
  backend->SetHasDevice(false);
  TFakeAudioBackend* silent = backend.get();
  TMediaPlayer player(std::move(backend), std::make_unique<TFakeMediaEnvironment>(FState));
  player.PlayMainMenuMusic();
  player.PlaySoundInterface("Click", ":active:\\");
  player.PlaySoundInterface("Click", ":active:\\");
  player.ActualizeStates();
  player.SetMusicVolume(80);
  EXPECT_FALSE(player.IsPlayMusic());
  EXPECT_TRUE(silent->Channels().empty());
  EXPECT_TRUE(FState->Errors.empty());
  EXPECT_EQ(player.MusicVolume(), 80);
  // Takes the logger out before dir leaves its scope, so that later tests do not log into this
  // directory.
  SetLogger(nullptr);
  EXPECT_NE(dir.ReadFile("log.txt").find("TMediaPlayer.Create: No audio output: no audio device"), std::string::npos);
}

}  // namespace
