// The audio output over SDL2_mixer. Effects are decoded chunks played on mixer channels whose
// use we book ourselves; music is SDL_mixer's single streamed music, reading our stream through
// an SDL_RWops from the mixer's thread.
#include "platform/AudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/SdlStart.h"
#include "core/Streams.h"

namespace {

constexpr int kInitialMixChannels = 16;
constexpr int kMaxMixChannels = 256;

// ALSA writes its own diagnostics to standard error when there is no sound card, which would
// bury the one line a failed start prints; SDL's error text, which the caller logs, says it.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaDiagnostics() {
  using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;  // then SDL cannot use ALSA either; kept loaded, as the handler must stay
  if (auto* set = reinterpret_cast<int (*)(THandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(SilentAlsaError);
}

// --- an SDL_RWops that owns one of our streams ---

TStream* StreamOf(SDL_RWops* ARW) { return static_cast<TStream*>(ARW->hidden.unknown.data1); }

Sint64 SDLCALL StreamSize(SDL_RWops* ARW) {
  try {
    return StreamOf(ARW)->GetSize();
  } catch (...) {
    return -1;
  }
}

Sint64 SDLCALL StreamSeek(SDL_RWops* ARW, Sint64 AOffset, int AWhence) {
  const TSeekOrigin origin = AWhence == RW_SEEK_SET   ? TSeekOrigin::soBeginning
                             : AWhence == RW_SEEK_CUR ? TSeekOrigin::soCurrent
                                                      : TSeekOrigin::soEnd;
  try {
    return StreamOf(ARW)->Seek(AOffset, origin);
  } catch (...) {
    return SDL_SetError("stream seek failed");
  }
}

size_t SDLCALL StreamRead(SDL_RWops* ARW, void* APtr, size_t ASize, size_t AMaxNum) {
  if (ASize == 0 || AMaxNum == 0) return 0;
  try {
    const std::int64_t want = static_cast<std::int64_t>(ASize * AMaxNum);
    const std::int64_t got = StreamOf(ARW)->Read(APtr, want);
    return got > 0 ? static_cast<size_t>(got) / ASize : 0;
  } catch (...) {
    SDL_SetError("stream read failed");
    return 0;
  }
}

size_t SDLCALL StreamWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int SDLCALL StreamClose(SDL_RWops* ARW) {
  delete StreamOf(ARW);
  SDL_FreeRW(ARW);
  return 0;
}

SDL_RWops* RWFromStream(std::unique_ptr<TStream> AStream) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = StreamSize;
  rw->seek = StreamSeek;
  rw->read = StreamRead;
  rw->write = StreamWrite;
  rw->close = StreamClose;
  rw->hidden.unknown.data1 = AStream.release();
  return rw;
}

int MixVolume(float AVolume) {
  return static_cast<int>(std::lround(std::clamp(AVolume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class TSDLAudioBackend final : public IAudioBackend {
public:
  ~TSDLAudioBackend() override { Free(); }

  bool Init(int AFrequency) override {
    if (FOpen) return true;
    static const bool silenced = (SilenceAlsaDiagnostics(), true);  // once per process
    (void)silenced;
    StartSdl();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      FErrorText = SDL_GetError();
      return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(AFrequency, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
      FErrorText = Mix_GetError();
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    FOpen = true;
    SetMixChannels(kInitialMixChannels);
    return true;
  }

  std::string ErrorText() const override { return FErrorText; }

  void Free() override {
    if (!FOpen) return;
    while (!FChannels.empty()) FreeChannel(FChannels.begin()->first);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    FOpen = false;
    FMixOwner.clear();
  }

  TAudioChannel CreateSampleChannel(const void* AData, std::size_t ASize) override {
    if (!FOpen || !AData || ASize == 0 || ASize > INT32_MAX) return 0;
    SDL_RWops* rw = SDL_RWFromConstMem(AData, static_cast<int>(ASize));
    if (!rw) return 0;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) return 0;
    TChannelInfo info;
    info.Chunk = chunk;
    return Add(info);
  }

  TAudioChannel CreateStreamChannel(std::unique_ptr<TStream> AStream) override {
    if (!FOpen || !AStream) return 0;
    SDL_RWops* rw = RWFromStream(std::move(AStream));
    if (!rw) return 0;
    Mix_Music* music = Mix_LoadMUS_RW(rw, 1);  // closes rw (and the stream) itself on failure
    if (!music) return 0;
    TChannelInfo info;
    info.Music = music;
    return Add(info);
  }

  void FreeChannel(TAudioChannel AChannel) override {
    auto it = FChannels.find(AChannel);
    if (it == FChannels.end()) return;
    Stop(AChannel);
    // Both calls take the audio lock, so the mixer's thread is out of the data (and out of
    // our stream) when they return.
    if (it->second.Chunk) Mix_FreeChunk(it->second.Chunk);
    if (it->second.Music) Mix_FreeMusic(it->second.Music);
    FChannels.erase(it);
  }

  bool Play(TAudioChannel AChannel, bool ARestart) override {
    TChannelInfo* info = Find(AChannel);
    if (!info) return false;
    if (!ARestart && IsActive(AChannel)) return true;
    if (info->Music) {
      Mix_VolumeMusic(MixVolume(info->Volume));
      if (Mix_PlayMusic(info->Music, info->Loop ? -1 : 1) != 0) return false;
      FMusicOwner = AChannel;
      return true;
    }
    int mix = OwnsMixChannel(AChannel, *info) ? info->MixChannel : FreeMixChannel();
    if (mix < 0) return false;
    Mix_Volume(mix, MixVolume(info->Volume));
    if (Mix_PlayChannel(mix, info->Chunk, info->Loop ? -1 : 0) < 0) return false;
    FMixOwner[mix] = AChannel;
    info->MixChannel = mix;
    return true;
  }

  void Stop(TAudioChannel AChannel) override {
    TChannelInfo* info = Find(AChannel);
    if (!info) return;
    if (info->Music) {
      if (FMusicOwner == AChannel) {
        Mix_HaltMusic();
        FMusicOwner = 0;
      }
    } else if (OwnsMixChannel(AChannel, *info)) {
      Mix_HaltChannel(info->MixChannel);
    }
  }

  bool IsActive(TAudioChannel AChannel) override {
    TChannelInfo* info = Find(AChannel);
    if (!info) return false;
    if (info->Music) return FMusicOwner == AChannel && Mix_PlayingMusic() && !Mix_PausedMusic();
    return OwnsMixChannel(AChannel, *info) && Mix_Playing(info->MixChannel) &&
           !Mix_Paused(info->MixChannel);
  }

  void SetLoop(TAudioChannel AChannel, bool ALoop) override {
    if (TChannelInfo* info = Find(AChannel)) info->Loop = ALoop;
  }

  void SetVolume(TAudioChannel AChannel, float AVolume) override {
    TChannelInfo* info = Find(AChannel);
    if (!info) return;
    info->Volume = AVolume;
    if (info->Music) {
      if (FMusicOwner == AChannel) Mix_VolumeMusic(MixVolume(AVolume));
    } else if (OwnsMixChannel(AChannel, *info)) {
      Mix_Volume(info->MixChannel, MixVolume(AVolume));
    }
  }

private:
  struct TChannelInfo {
    Mix_Chunk* Chunk = nullptr;
    Mix_Music* Music = nullptr;
    int MixChannel = -1;  // the mixer channel it last played on
    bool Loop = false;
    float Volume = 1.0f;
  };

  TAudioChannel Add(const TChannelInfo& AInfo) {
    while (FNext == 0 || FChannels.count(FNext)) ++FNext;
    FChannels.emplace(FNext, AInfo);
    return FNext++;
  }

  TChannelInfo* Find(TAudioChannel AChannel) {
    auto it = FChannels.find(AChannel);
    return it == FChannels.end() ? nullptr : &it->second;
  }

  bool OwnsMixChannel(TAudioChannel AChannel, const TChannelInfo& AInfo) const {
    return AInfo.MixChannel >= 0 && AInfo.MixChannel < static_cast<int>(FMixOwner.size()) &&
           FMixOwner[AInfo.MixChannel] == AChannel;
  }

  // A mixer channel that plays nothing; more are allocated when all are busy.
  int FreeMixChannel() {
    for (int i = 0; i < static_cast<int>(FMixOwner.size()); ++i)
      if (!Mix_Playing(i)) return i;
    const int count = static_cast<int>(FMixOwner.size());
    if (count >= kMaxMixChannels) return -1;
    SetMixChannels(std::min(count * 2, kMaxMixChannels));
    return count;
  }

  void SetMixChannels(int ACount) {
    FMixOwner.resize(static_cast<std::size_t>(Mix_AllocateChannels(ACount)), 0);
  }

  bool FOpen = false;
  std::string FErrorText;
  std::map<TAudioChannel, TChannelInfo> FChannels;
  TAudioChannel FNext = 1;
  std::vector<TAudioChannel> FMixOwner;  // our channel on each mixer channel, 0 for none
  TAudioChannel FMusicOwner = 0;         // the channel SDL_mixer's music plays
};

}  // namespace

std::unique_ptr<IAudioBackend> CreateSDLAudioBackend() { return std::make_unique<TSDLAudioBackend>(); }
