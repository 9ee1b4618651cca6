#pragma once
// An audio output for tests: keeps every channel's state in memory and lets the test end
// channels as if they had played to their end.

#include <map>
#include <string>

#include "platform/AudioBackend.h"

class TFakeAudioBackend final : public IAudioBackend {
public:
  struct TChannelState {
    bool Streamed = false;
    std::string Data;  // the sample's bytes, or what was read of the stream at creation
    bool Playing = false;
    bool Loop = false;
    float Volume = 1.0f;
    int PlayCount = 0;  // Play calls that (re)started the channel
  };

  bool Init(int AFrequency) override;
  std::string ErrorText() const override { return FHasDevice ? "" : "no audio device"; }
  void Free() override;
  TAudioChannel CreateSampleChannel(const void* AData, std::size_t ASize) override;
  TAudioChannel CreateStreamChannel(std::unique_ptr<TStream> AStream) override;
  void FreeChannel(TAudioChannel AChannel) override;
  bool Play(TAudioChannel AChannel, bool ARestart) override;
  void Stop(TAudioChannel AChannel) override;
  bool IsActive(TAudioChannel AChannel) override;
  void SetLoop(TAudioChannel AChannel, bool ALoop) override;
  void SetVolume(TAudioChannel AChannel, float AVolume) override;

  // The channel ends as if it had played out.
  void Finish(TAudioChannel AChannel);
  void FinishAll();
  // Without an output no channel can be created.
  void SetHasDevice(bool AValue) { FHasDevice = AValue; }

  bool Initialized() const { return FInitialized; }
  int InitFrequency() const { return FFrequency; }
  const std::map<TAudioChannel, TChannelState>& Channels() const { return FChannels; }
  const TChannelState& Channel(TAudioChannel AChannel) const;
  int CreatedCount() const { return FCreated; }
  int FreedCount() const { return FFreed; }

private:
  bool FHasDevice = true;
  bool FInitialized = false;
  int FFrequency = 0;
  std::map<TAudioChannel, TChannelState> FChannels;
  TAudioChannel FNext = 1;
  int FCreated = 0;
  int FFreed = 0;
};
