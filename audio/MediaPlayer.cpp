/*
 * Plays sounds over an audio backend in two ways. PlaySound keeps whole files in a cache, each
 * with a pool of channels, so one effect can overlap itself; PlaySingle keeps one track per media
 * type, and a new file replaces the old one. Both take their levels from the shared FVolumeValues,
 * and the setters store a change and pass it on to what is already playing. ActualizeStates has to
 * run regularly, because it returns finished effect channels to their pools.
 */
#include "audio/MediaPlayer.h"

#include <algorithm>

#include "services/DebugUtils.h"
#include "audio/EngineMediaEnvironment.h"
#include "core/Streams.h"
#include "core/SysUtils.h"

namespace {

std::size_t Index(TMediaType AMedia) { return static_cast<std::size_t>(AMedia); }

// Clamping comes before the narrowing: 300 cast straight to eight bits would typically turn into
// 44 instead of 100.
std::int8_t ClampPercent(std::int64_t AValue) { return static_cast<std::int8_t>(std::clamp<std::int64_t>(AValue, 0, 100)); }

}  // namespace

// --- TVolumeValues ---

void TVolumeValues::SetVolume(std::int64_t AValue) { Value = ClampPercent(AValue); }

void TVolumeValues::SetChannelVolume(TMediaType AChannel, std::int64_t AValue) {
  ByChannelValue[Index(AChannel)] = ClampPercent(AValue);
}

// Both switches must be on and both volumes above zero. PlaySingle and PlaySound ask this first,
// so a silent kind does not even open its file.
bool TVolumeValues::SoundIsEnabled(TMediaType AMedia) const {
  return IsEnabled && ChannelIsEnabled[Index(AMedia)] && Value > 0 && ByChannelValue[Index(AMedia)] > 0;
}

float TVolumeValues::GetVolume(TMediaType AMedia) const {
  // A switched-off kind is reported as volume zero, which mutes its running channels without
  // stopping them; switching it on again makes them audible where they are.
  if (!SoundIsEnabled(AMedia)) return 0.0f;
  // The two percentages multiply: a general volume of 50 and a channel volume of 40 give 0.5 * 0.4
  // = 0.2.
  return static_cast<float>(Value) / 100.0f * static_cast<float>(ByChannelValue[Index(AMedia)]) / 100.0f;
}

// --- TSoundFile ---

TSoundFile::TSoundFile(IAudioBackend& ABackend, TStream& AStream) : FBackend(ABackend) {
  // The whole file is copied into FData, because further channels may be created from it long
  // after the stream is gone.
  AStream.SetPosition(0);
  FData.resize(static_cast<std::size_t>(AStream.Size()));
  AStream.ReadBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

// A channel sits in one of the two lists at a time, so walking both frees each one once.
TSoundFile::~TSoundFile() {
  for (TAudioChannel channel : FFreeChannels) FBackend.FreeChannel(channel);
  for (const auto& [channel, media] : FUsedChannels) FBackend.FreeChannel(channel);
}

// Reuses a pooled channel or creates another when the pool is empty: three overlapping starts
// leave the sound with three channels, which later starts share. Returns 0 if the backend gives
// none.
TAudioChannel TSoundFile::GetFreeChannel(TMediaType AMedia, TMediaClock::time_point ANow) {
  TAudioChannel channel = 0;
  if (!FFreeChannels.empty()) {
    channel = FFreeChannels.back();
    FFreeChannels.pop_back();
  } else {
    channel = FBackend.CreateSampleChannel(FData.data(), FData.size());
  }
  // Set even if no channel was obtained, so the idle time counts from the last request.
  FLastUse = ANow;
  // Without an output there is no channel to keep books on.
  if (channel != 0) FUsedChannels.emplace_back(channel, AMedia);
  return channel;
}

void TSoundFile::StartPlay(const TVolumeValues& AVolume, TMediaType AMedia, TMediaClock::time_point ANow) {
  const TAudioChannel channel = GetFreeChannel(AMedia, ANow);
  if (channel == 0) return;
  // A pooled channel still has the level of its previous use, since SetVolume reaches only
  // channels in use; it must be set before playing.
  FBackend.SetVolume(channel, AVolume.GetVolume(AMedia));
  FBackend.Play(channel, true);
}

void TSoundFile::CheckUses() {
  // Going backwards, erasing entry i shifts only entries already checked, so none is skipped.
  for (std::size_t i = FUsedChannels.size(); i-- > 0;) {
    if (FBackend.IsActive(FUsedChannels[i].first)) continue;
    FFreeChannels.push_back(FUsedChannels[i].first);
    FUsedChannels.erase(FUsedChannels.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Each channel follows the media type it was started with, as one file may be playing under
// several types at once.
void TSoundFile::SetVolume(const TVolumeValues& AVolume) {
  for (const auto& [channel, media] : FUsedChannels) FBackend.SetVolume(channel, AVolume.GetVolume(media));
}

// The stopped channels go to the pool at once, without waiting for CheckUses, and remain allocated
// for the next start.
void TSoundFile::Stop() {
  for (const auto& [channel, media] : FUsedChannels) {
    FBackend.Stop(channel);
    FFreeChannels.push_back(channel);
  }
  FUsedChannels.clear();
}

// --- TMusicFile ---

TMusicFile::TMusicFile(IAudioBackend& ABackend, std::unique_ptr<TStream> AStream, bool AStreamed)
    : FBackend(ABackend), FStream(std::move(AStream)), FStreamed(AStreamed) {}

// Destroying the object is what ends playback: the player stops or replaces a single sound by
// dropping its track.
TMusicFile::~TMusicFile() {
  if (FChannel != 0) {
    FBackend.Stop(FChannel);
    FBackend.FreeChannel(FChannel);
  }
}

// The channel is created on the first call and reused afterwards. That call spends the stream, so
// a failed creation is not tried again and later calls return 0.
TAudioChannel TMusicFile::GetChannel() {
  if (FChannel != 0 || !FStream) return FChannel;
  if (FStreamed) {
    // From here on only the output's thread reads the stream.
    FChannel = FBackend.CreateStreamChannel(std::move(FStream));
  } else {
    FStream->SetPosition(0);
    const std::string data = FStream->ReadAll();
    FStream.reset();
    // The data string dies at the end of this block, so the backend must be done with its bytes
    // when this call returns; TSoundFile, by contrast, keeps its data.
    FChannel = FBackend.CreateSampleChannel(data.data(), data.size());
  }
  return FChannel;
}

void TMusicFile::StartPlay(bool ALoop, float AVolume) {
  const TAudioChannel channel = GetChannel();
  if (channel == 0) return;
  // Loop mode and volume are set before Play, so both hold from the first moment of playback.
  FBackend.SetLoop(channel, ALoop);
  FBackend.SetVolume(channel, AVolume);
  FBackend.Play(channel, false);
}

bool TMusicFile::IsActive() { return FChannel != 0 && FBackend.IsActive(FChannel); }

void TMusicFile::SetVolume(float AVolume) {
  if (FChannel != 0) FBackend.SetVolume(FChannel, AVolume);
}

// --- TMediaPlayer ---

TMediaPlayer::TMediaPlayer(std::unique_ptr<IAudioBackend> ABackend, std::unique_ptr<IMediaEnvironment> AEnvironment)
    : FBackend(std::move(ABackend)), FEnvironment(std::move(AEnvironment)) {
  // Without an output the player stays silent; only the log hears of it.
  if (!FBackend->Init(44100)) {
    if (auto logger = Logger()) logger->LogMessage("TMediaPlayer", "Create", "No audio output: " + FBackend->ErrorText());
  }
}

// Sounds and tracks free their channels through a reference to the backend, so they must be gone
// before it is shut down.
TMediaPlayer::~TMediaPlayer() {
  FUsedSounds.clear();
  for (auto& track : FActiveSingleSounds) track.reset();
  FBackend->Free();
}

// Fills FVolumeValues directly instead of using the setters, which would write every value just
// read back to the settings.
void TMediaPlayer::Initialize() {
  IMediaEnvironment& env = *FEnvironment;
  // A stored volume outside 0..100 counts as missing: the shipped one, else silence.
  const auto volume = [&env](const char* AKey) { return env.GetSettingsInt(AKey, 0, 100, 0); };
  FVolumeValues.SetVolume(volume("SoundVolume"));
  FVolumeValues.SetChannelVolume(TMediaType::mtAmbient, volume("AmbientVolume"));
  FVolumeValues.SetChannelVolume(TMediaType::mtMusic, volume("MusicVolume"));
  FVolumeValues.SetChannelVolume(TMediaType::mtEvent, volume("EventVolume"));
  FVolumeValues.SetChannelVolume(TMediaType::mtVoice, volume("VoiceVolume"));
  FVolumeValues.SetChannelVolume(TMediaType::mtInterface, volume("InterfaceVolume"));
  FVolumeValues.IsEnabled = env.GetSettingsBool("Sound", true);
  FVolumeValues.ChannelIsEnabled[Index(TMediaType::mtAmbient)] = env.GetSettingsBool("Ambient", true);
  FVolumeValues.ChannelIsEnabled[Index(TMediaType::mtMusic)] = env.GetSettingsBool("Music", true);
  FVolumeValues.ChannelIsEnabled[Index(TMediaType::mtEvent)] = env.GetSettingsBool("Event", true);
  FVolumeValues.ChannelIsEnabled[Index(TMediaType::mtVoice)] = env.GetSettingsBool("Voice", true);
  FVolumeValues.ChannelIsEnabled[Index(TMediaType::mtInterface)] = env.GetSettingsBool("Interface", true);
  // Brings anything already playing to the loaded levels.
  UpdateGlobalVolume();
}

// Starts a file on the single track of its media type. A silent type or an empty name does
// nothing; a missing file is reported and leaves the current track playing, because the old track
// is dropped only after the new file has opened.
void TMediaPlayer::PlaySingle(const std::string& FileName, const std::string& AFolder, TMediaType AMedia, bool ALoop) {
  if (!FVolumeValues.SoundIsEnabled(AMedia) || FileName.empty()) return;
  // Music is streamed by the output; event sounds and voices are short and decoded at once.
  const bool streamed = AMedia == TMediaType::mtMusic;
  std::unique_ptr<TStream> stream = FEnvironment->OpenFile(AFolder + FileName, streamed);
  if (!stream) {
    FEnvironment->ShowErrorMessage("Файд не найден: " + FileName);
    return;
  }
  auto& track = FActiveSingleSounds[Index(AMedia)];
  // Dropped explicitly, so the old channel is freed before the new track is built; assignment
  // alone would destroy the old track only afterwards.
  track.reset();
  track = std::make_unique<TMusicFile>(*FBackend, std::move(stream), streamed);
  track->StartPlay(ALoop, FVolumeValues.GetVolume(AMedia));
}

// Any music still playing is left alone, so repeated calls do not restart it.
void TMediaPlayer::PlayMainMenuMusic() {
  if (IsPlayMusic()) return;
  PlaySingle(FEnvironment->GetInterfaceStr("Music", "MainMenu"), ":active:\\", TMediaType::mtMusic, true);
}

// The track is not looped: once it ends, the next call asks the environment for a file again,
// which may be a different one.
void TMediaPlayer::PlayScenarioMusic(const std::string& AFolder) {
  if (IsPlayMusic()) return;
  const std::string file = FEnvironment->ScenarioMusicFile();
  if (!file.empty()) PlaySingle(file, AFolder, TMediaType::mtMusic, false);
}

void TMediaPlayer::PlayEventSound(const std::string& FileName, const std::string& AFolder) {
  PlaySingle(FileName, AFolder, TMediaType::mtEvent, false);
}

void TMediaPlayer::PlayVoice(const std::string& FileName, const std::string& AFolder) {
  PlaySingle(FileName, AFolder, TMediaType::mtVoice, false);
}

// A sound goes only if it has no uses and its last start is more than CACHE_IDLE ago; one that is
// still playing stays, however old.
void TMediaPlayer::EvictIdleSounds() {
  const TMediaClock::time_point now = FEnvironment->Now();
  for (auto it = FUsedSounds.begin(); it != FUsedSounds.end();) {
    if (it->second->UsesCount() == 0 && now - it->second->LastUse() > CACHE_IDLE)
      it = FUsedSounds.erase(it);
    else
      ++it;
  }
}

// Unlike PlaySingle, this throws when the file is missing; the interface and ambient callers turn
// that into an error message.
void TMediaPlayer::PlaySound(const std::string& FileName, const std::string& AFolder, TMediaType AMediaType) {
  if (!FVolumeValues.SoundIsEnabled(AMediaType)) return;
  // The translated name is the key, so different spellings that translate to the same file share
  // one entry.
  const std::string key = FEnvironment->TranslateFileName(AFolder + FileName);
  auto it = FUsedSounds.find(key);
  if (it == FUsedSounds.end()) {
    // The limit only triggers a clean-up: if no sound has been idle long enough, the cache grows
    // past it.
    if (FUsedSounds.size() > CACHE_LIMIT) EvictIdleSounds();
    std::unique_ptr<TStream> stream = FEnvironment->OpenFile(AFolder + FileName, false);
    if (!stream) throw EFileNotFoundException("Файл не найден: " + FileName);
    auto file = std::make_unique<TSoundFile>(*FBackend, *stream);
    // Added only after loading, so a failed load leaves no entry behind and the next call tries
    // again.
    it = FUsedSounds.emplace(key, std::move(file)).first;
  }
  it->second->StartPlay(FVolumeValues, AMediaType, FEnvironment->Now());
}

void TMediaPlayer::PlaySoundInterface(const std::string& FileName, const std::string& AFolder) {
  try {
    PlaySound(FEnvironment->GetNameSoundFile(FileName), AFolder, TMediaType::mtInterface);
  } catch (const EFileNotFoundException& e) {
    // Only a missing file ends here; other exceptions pass on to the caller.
    FEnvironment->ShowErrorMessage(e.Message());
  }
}

void TMediaPlayer::PlayAmbientSound(const std::string& AFolder) {
  const std::string file = FEnvironment->ScenarioAmbientFile();
  if (file.empty()) return;
  try {
    PlaySound(file, AFolder, TMediaType::mtAmbient);
  } catch (const EFileNotFoundException& e) {
    FEnvironment->ShowErrorMessage(e.Message());
  }
}

// A finished track keeps its object, so its existence alone does not mean that music is playing.
bool TMediaPlayer::IsPlayMusic() {
  const auto& track = FActiveSingleSounds[Index(TMediaType::mtMusic)];
  return track && track->IsActive();
}

void TMediaPlayer::StopSingle(TMediaType AMedia) { FActiveSingleSounds[Index(AMedia)].reset(); }

// Without this call finished channels would stay marked as used, and every further start of a
// sound would create another one.
void TMediaPlayer::ActualizeStates() {
  for (auto& [name, file] : FUsedSounds) file->CheckUses();
}

void TMediaPlayer::SetKindVolume(TMediaType AMedia, const char* AKey, std::int64_t AValue) {
  FVolumeValues.SetChannelVolume(AMedia, AValue);
  // The clamped value is stored, not the argument: 150 is written as 100.
  FEnvironment->WriteSettingsInt(AKey, FVolumeValues.ByChannelValue[Index(AMedia)]);
  UpdateKind(AMedia);
}

// Switching off only mutes what is playing, while new sounds of that type are refused at their
// start.
void TMediaPlayer::SetKindSwitch(TMediaType AMedia, const char* AKey, bool AValue) {
  FEnvironment->WriteSettingsBool(AKey, AValue);
  FVolumeValues.ChannelIsEnabled[Index(AMedia)] = AValue;
  UpdateKind(AMedia);
}

// Ambient and interface sounds live in the cache, the other types on their single tracks, so the
// new level takes a different path.
void TMediaPlayer::UpdateKind(TMediaType AMedia) {
  if (AMedia == TMediaType::mtAmbient || AMedia == TMediaType::mtInterface) UpdateEffectsVolume();
  else UpdateSingleVolume(AMedia);
}

void TMediaPlayer::SetGlobalVolume(std::int64_t Value) {
  FVolumeValues.SetVolume(Value);
  FEnvironment->WriteSettingsInt("SoundVolume", FVolumeValues.Value);
  UpdateGlobalVolume();
}

void TMediaPlayer::SetAmbientVolume(std::int64_t Value) { SetKindVolume(TMediaType::mtAmbient, "AmbientVolume", Value); }
void TMediaPlayer::SetMusicVolume(std::int64_t Value) { SetKindVolume(TMediaType::mtMusic, "MusicVolume", Value); }
void TMediaPlayer::SetEventSoundVolume(std::int64_t Value) { SetKindVolume(TMediaType::mtEvent, "EventVolume", Value); }
void TMediaPlayer::SetVoiceVolume(std::int64_t Value) { SetKindVolume(TMediaType::mtVoice, "VoiceVolume", Value); }
void TMediaPlayer::SetInterfaceVolume(std::int64_t Value) {
  SetKindVolume(TMediaType::mtInterface, "InterfaceVolume", Value);
}

void TMediaPlayer::SetIsEnabledSoundInGame(bool Value) {
  FEnvironment->WriteSettingsBool("Sound", Value);
  FVolumeValues.IsEnabled = Value;
  UpdateGlobalVolume();
}

void TMediaPlayer::SetIsEnabledAmbient(bool Value) { SetKindSwitch(TMediaType::mtAmbient, "Ambient", Value); }
void TMediaPlayer::SetIsEnabledMusicInGame(bool Value) { SetKindSwitch(TMediaType::mtMusic, "Music", Value); }
void TMediaPlayer::SetIsEnabledEventSoundInGame(bool Value) { SetKindSwitch(TMediaType::mtEvent, "Event", Value); }
void TMediaPlayer::SetIsEnabledVoiceInGame(bool Value) { SetKindSwitch(TMediaType::mtVoice, "Voice", Value); }
void TMediaPlayer::SetIsEnabledInterfaceInGame(bool Value) {
  SetKindSwitch(TMediaType::mtInterface, "Interface", Value);
}

void TMediaPlayer::UpdateGlobalVolume() {
  UpdateEffectsVolume();
  UpdateSingleVolume(TMediaType::mtMusic);
  UpdateSingleVolume(TMediaType::mtEvent);
  UpdateSingleVolume(TMediaType::mtVoice);
}

void TMediaPlayer::UpdateEffectsVolume() {
  for (auto& [name, file] : FUsedSounds) file->SetVolume(FVolumeValues);
}

void TMediaPlayer::UpdateSingleVolume(TMediaType AMedia) {
  // A type that has no track is skipped; its next track takes the current level when it starts.
  if (auto& track = FActiveSingleSounds[Index(AMedia)]) track->SetVolume(FVolumeValues.GetVolume(AMedia));
}

// --- module ---

TMediaPlayer* MediaPlayer = nullptr;

namespace {
// Owns the player, while MediaPlayer is just a plain pointer to it.
std::unique_ptr<TMediaPlayer> GMediaPlayer;
}

// A null environment selects the engine's own. The stored volumes are not loaded here: Initialize
// has to be called separately.
void MediaPlayerInitialize(std::unique_ptr<IMediaEnvironment> AEnvironment) {
  if (!AEnvironment) AEnvironment = std::make_unique<TEngineMediaEnvironment>();
  GMediaPlayer = std::make_unique<TMediaPlayer>(CreateSDLAudioBackend(), std::move(AEnvironment));
  MediaPlayer = GMediaPlayer.get();
}

void MediaPlayerFinalize() {
  // Cleared before the destruction, so a check of the pointer meanwhile finds null instead of a
  // half-destroyed player.
  MediaPlayer = nullptr;
  GMediaPlayer.reset();
}
