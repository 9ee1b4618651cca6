#pragma once
// The one audio player of the program: music, event sounds and voices as single tracks, ambient
// and interface sounds as cached effects on reusable channels, each kind with its own volume and
// switch under a master volume and switch, all stored as engine settings. Main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/AudioBackend.h"

class TStream;

enum class TMediaType { mtAmbient = 0, mtMusic = 1, mtEvent = 2, mtVoice = 3, mtInterface = 4 };
constexpr std::size_t MEDIA_TYPE_COUNT = 5;

using TMediaClock = std::chrono::steady_clock;

// The master and per-kind volumes (percent, 0..100) and switches.
struct TVolumeValues {
  bool IsEnabled = true;
  std::int8_t Value = 10;
  std::array<std::int8_t, MEDIA_TYPE_COUNT> ByChannelValue{10, 10, 10, 10, 10};
  std::array<bool, MEDIA_TYPE_COUNT> ChannelIsEnabled{true, true, true, true, true};

  // Store the value clamped to 0..100, whatever its size.
  void SetVolume(std::int64_t AValue);
  void SetChannelVolume(TMediaType AChannel, std::int64_t AValue);
  // The master switch, the kind's switch and both volumes above 0.
  bool SoundIsEnabled(TMediaType AMedia) const;
  // Master × kind as 0..1; 0 when the kind is not enabled.
  float GetVolume(TMediaType AMedia) const;
};

// What the player needs from the rest of the engine: files, engine settings of [Main], the
// interface description, the error box, the clock and the running scenario's sounds.
class IMediaEnvironment {
public:
  virtual ~IMediaEnvironment() = default;
  // A stream of the virtual file, nullptr when no layer has it or the name climbs out of the
  // data root (names come from data files). AStreamed: read on demand
  // (reset, size, forward seeking, deferred reading) by the audio output's thread, so the stream
  // must share nothing with streams used elsewhere; otherwise it is read whole at once.
  virtual std::unique_ptr<TStream> OpenFile(const std::string& AFileName, bool AStreamed) = 0;
  // The file system's canonical form of a name.
  virtual std::string TranslateFileName(const std::string& AFileName) = 0;
  // The integer setting AKey: the user's value when it lies within AMin..AMax, else the shipped
  // one when that does, else AFallback.
  virtual std::int64_t GetSettingsInt(const std::string& AKey, std::int64_t AMin, std::int64_t AMax,
                                      std::int64_t AFallback) = 0;
  virtual bool GetSettingsBool(const std::string& AKey, bool ADefault) = 0;
  virtual void WriteSettingsInt(const std::string& AKey, std::int64_t AValue) = 0;
  virtual void WriteSettingsBool(const std::string& AKey, bool AValue) = 0;
  virtual std::string GetInterfaceStr(const std::string& ASection, const std::string& AKey) = 0;
  // The file of an interface sound named by its key in [Sounds].
  virtual std::string GetNameSoundFile(const std::string& AKey) = 0;
  virtual void ShowErrorMessage(const std::string& AMessage) = 0;
  virtual TMediaClock::time_point Now() = 0;
  // A music or ambient file of the running scenario; empty when it has none.
  virtual std::string ScenarioMusicFile() = 0;
  virtual std::string ScenarioAmbientFile() = 0;
};

// An effect file held in memory with the channels that play it.
class TSoundFile {
public:
  // Reads the whole stream.
  TSoundFile(IAudioBackend& ABackend, TStream& AStream);
  // Frees every channel.
  ~TSoundFile();
  TSoundFile(const TSoundFile&) = delete;
  TSoundFile& operator=(const TSoundFile&) = delete;

  // A finished channel when there is one, else a new one; recorded as used for AMedia.
  TAudioChannel GetFreeChannel(TMediaType AMedia, TMediaClock::time_point ANow);
  void StartPlay(const TVolumeValues& AVolume, TMediaType AMedia, TMediaClock::time_point ANow);
  // Channels that stopped playing go back to the free list.
  void CheckUses();
  void SetVolume(const TVolumeValues& AVolume);
  void Stop();

  int UsesCount() const { return static_cast<int>(FUsedChannels.size()); }
  int FreeCount() const { return static_cast<int>(FFreeChannels.size()); }
  TMediaClock::time_point LastUse() const { return FLastUse; }

private:
  IAudioBackend& FBackend;
  std::vector<std::uint8_t> FData;
  std::vector<TAudioChannel> FFreeChannels;
  std::vector<std::pair<TAudioChannel, TMediaType>> FUsedChannels;
  TMediaClock::time_point FLastUse{};
};

// A single track: a file played from its stream.
class TMusicFile {
public:
  // AStreamed: the stream goes to the output and is decoded while it plays; otherwise it is read
  // whole and decoded at once.
  TMusicFile(IAudioBackend& ABackend, std::unique_ptr<TStream> AStream, bool AStreamed);
  // Stops and frees the channel.
  ~TMusicFile();
  TMusicFile(const TMusicFile&) = delete;
  TMusicFile& operator=(const TMusicFile&) = delete;

  // Created on first use.
  TAudioChannel GetChannel();
  // Sets the loop flag and the volume and plays without restarting.
  void StartPlay(bool ALoop, float AVolume);
  bool IsActive();
  void SetVolume(float AVolume);

private:
  IAudioBackend& FBackend;
  std::unique_ptr<TStream> FStream;  // until the channel takes it over
  bool FStreamed;
  TAudioChannel FChannel = 0;
};

class TMediaPlayer {
public:
  // Starts the output at 44100 Hz (a failure leaves the player silent); all switches on and
  // all volumes 10.
  TMediaPlayer(std::unique_ptr<IAudioBackend> ABackend, std::unique_ptr<IMediaEnvironment> AEnvironment);
  ~TMediaPlayer();
  TMediaPlayer(const TMediaPlayer&) = delete;
  TMediaPlayer& operator=(const TMediaPlayer&) = delete;

  // Reads the volumes and switches from the engine settings.
  void Initialize();

  // Replaces the track of AMedia with AFolder + FileName; a missing file shows
  // "Файд не найден: " and leaves the current track playing.
  void PlaySingle(const std::string& FileName, const std::string& AFolder, TMediaType AMedia, bool ALoop);
  void PlayMainMenuMusic();
  void PlayScenarioMusic(const std::string& AFolder);
  void PlayEventSound(const std::string& FileName, const std::string& AFolder);
  void PlayVoice(const std::string& FileName, const std::string& AFolder);
  // Plays a cached effect; a missing file raises EFileNotFoundException "Файл не найден: ".
  void PlaySound(const std::string& FileName, const std::string& AFolder, TMediaType AMediaType);
  // The effect named by a key of the interface's [Sounds]; a missing file is shown, not raised.
  void PlaySoundInterface(const std::string& FileName, const std::string& AFolder);
  void PlayAmbientSound(const std::string& AFolder);

  bool IsPlayMusic();
  bool IsNeedMusic() const { return FVolumeValues.SoundIsEnabled(TMediaType::mtMusic); }
  bool IsNeedAmbient() const { return FVolumeValues.SoundIsEnabled(TMediaType::mtAmbient); }
  void StopMusic() { StopSingle(TMediaType::mtMusic); }
  void StopEventSound() { StopSingle(TMediaType::mtEvent); }
  void StopVoice() { StopSingle(TMediaType::mtVoice); }
  // Finished effect channels return to their file's free list.
  void ActualizeStates();

  int GlobalVolume() const { return FVolumeValues.Value; }
  int AmbientVolume() const { return Volume(TMediaType::mtAmbient); }
  int MusicVolume() const { return Volume(TMediaType::mtMusic); }
  int EventSoundVolume() const { return Volume(TMediaType::mtEvent); }
  int VoiceVolume() const { return Volume(TMediaType::mtVoice); }
  int InterfaceVolume() const { return Volume(TMediaType::mtInterface); }
  bool IsEnabledSoundInGame() const { return FVolumeValues.IsEnabled; }
  bool IsEnabledAmbient() const { return Enabled(TMediaType::mtAmbient); }
  bool IsEnabledMusicInGame() const { return Enabled(TMediaType::mtMusic); }
  bool IsEnabledEventSoundInGame() const { return Enabled(TMediaType::mtEvent); }
  bool IsEnabledVoiceInGame() const { return Enabled(TMediaType::mtVoice); }
  bool IsEnabledInterfaceInGame() const { return Enabled(TMediaType::mtInterface); }

  // Each stores the value, writes it to the engine settings and updates what plays.
  void SetGlobalVolume(std::int64_t Value);
  void SetAmbientVolume(std::int64_t Value);
  void SetMusicVolume(std::int64_t Value);
  void SetEventSoundVolume(std::int64_t Value);
  void SetVoiceVolume(std::int64_t Value);
  void SetInterfaceVolume(std::int64_t Value);
  void SetIsEnabledSoundInGame(bool Value);
  void SetIsEnabledAmbient(bool Value);
  void SetIsEnabledMusicInGame(bool Value);
  void SetIsEnabledEventSoundInGame(bool Value);
  void SetIsEnabledVoiceInGame(bool Value);
  void SetIsEnabledInterfaceInGame(bool Value);

  void UpdateGlobalVolume();
  void UpdateAmbientVolume() { UpdateEffectsVolume(); }
  void UpdateInterfaceVolume() { UpdateEffectsVolume(); }
  void UpdateMusicVolume() { UpdateSingleVolume(TMediaType::mtMusic); }
  void UpdateEventSoundVolume() { UpdateSingleVolume(TMediaType::mtEvent); }
  void UpdateVoiceVolume() { UpdateSingleVolume(TMediaType::mtVoice); }

  const TVolumeValues& VolumeValues() const { return FVolumeValues; }
  // The cache of effects by canonical file name.
  const std::map<std::string, std::unique_ptr<TSoundFile>>& UsedSounds() const { return FUsedSounds; }

  // Effects cached beyond this count are candidates for eviction when idle this long.
  static constexpr std::size_t CACHE_LIMIT = 200;
  static constexpr std::chrono::seconds CACHE_IDLE{10};

private:
  int Volume(TMediaType AMedia) const { return FVolumeValues.ByChannelValue[static_cast<std::size_t>(AMedia)]; }
  bool Enabled(TMediaType AMedia) const { return FVolumeValues.ChannelIsEnabled[static_cast<std::size_t>(AMedia)]; }
  void SetKindVolume(TMediaType AMedia, const char* AKey, std::int64_t AValue);
  void SetKindSwitch(TMediaType AMedia, const char* AKey, bool AValue);
  void UpdateKind(TMediaType AMedia);
  void UpdateEffectsVolume();
  void UpdateSingleVolume(TMediaType AMedia);
  void StopSingle(TMediaType AMedia);
  void EvictIdleSounds();

  std::unique_ptr<IAudioBackend> FBackend;
  std::unique_ptr<IMediaEnvironment> FEnvironment;
  std::array<std::unique_ptr<TMusicFile>, MEDIA_TYPE_COUNT> FActiveSingleSounds;
  TVolumeValues FVolumeValues;
  std::map<std::string, std::unique_ptr<TSoundFile>> FUsedSounds;
};

// The global player: created by the module's initialisation (the audio output starts there),
// freed by its finalisation. Without an environment the engine's own is used.
extern TMediaPlayer* MediaPlayer;
void MediaPlayerInitialize(std::unique_ptr<IMediaEnvironment> AEnvironment = nullptr);
void MediaPlayerFinalize();
