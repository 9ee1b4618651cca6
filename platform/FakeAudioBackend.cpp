/*
 * Stands in for an audio output by keeping a map from channel numbers to plain state that nothing
 * ever plays. Creation works only between a successful Init and Free, and the other calls look the
 * number up and ignore an unknown one, except Channel, which asserts.
 */
#include "platform/FakeAudioBackend.h"

#include "core/Streams.h"
#include "core/SysUtils.h"

bool TFakeAudioBackend::Init(int AFrequency) {
  FFrequency = AFrequency;
  // The device flag is read only here, so a later SetHasDevice has no effect until the next Init.
  FInitialized = FHasDevice;
  return FInitialized;
}

void TFakeAudioBackend::Free() {
  // Channels still open count as freed too, so CreatedCount and FreedCount match after Free. FNext
  // is kept, so old numbers never come back.
  FFreed += static_cast<int>(FChannels.size());
  FChannels.clear();
  FInitialized = false;
}

TAudioChannel TFakeAudioBackend::CreateSampleChannel(const void* AData, std::size_t ASize) {
  // 0 means failure; FNext starts at 1, so no real channel gets it.
  if (!FInitialized || !AData || ASize == 0) return 0;
  TChannelState state;
  state.Data.assign(static_cast<const char*>(AData), ASize);
  FChannels.emplace(FNext, state);
  ++FCreated;
  return FNext++;
}

TAudioChannel TFakeAudioBackend::CreateStreamChannel(std::unique_ptr<TStream> AStream) {
  if (!FInitialized || !AStream) return 0;
  TChannelState state;
  state.Streamed = true;
  // Rewinds first, so Data holds the whole stream wherever the caller left its position.
  AStream->SetPosition(0);
  state.Data = AStream->ReadAll();
  FChannels.emplace(FNext, state);
  ++FCreated;
  return FNext++;
}

void TFakeAudioBackend::FreeChannel(TAudioChannel AChannel) {
  if (FChannels.erase(AChannel)) ++FFreed;
}

bool TFakeAudioBackend::Play(TAudioChannel AChannel, bool ARestart) {
  auto it = FChannels.find(AChannel);
  if (it == FChannels.end()) return false;
  // Play without ARestart on a playing channel is not counted: Play, Play(restart), Play gives 2.
  if (ARestart || !it->second.Playing) ++it->second.PlayCount;
  it->second.Playing = true;
  return true;
}

void TFakeAudioBackend::Stop(TAudioChannel AChannel) {
  auto it = FChannels.find(AChannel);
  if (it != FChannels.end()) it->second.Playing = false;
}

bool TFakeAudioBackend::IsActive(TAudioChannel AChannel) {
  auto it = FChannels.find(AChannel);
  return it != FChannels.end() && it->second.Playing;
}

void TFakeAudioBackend::SetLoop(TAudioChannel AChannel, bool ALoop) {
  auto it = FChannels.find(AChannel);
  if (it != FChannels.end()) it->second.Loop = ALoop;
}

void TFakeAudioBackend::SetVolume(TAudioChannel AChannel, float AVolume) {
  auto it = FChannels.find(AChannel);
  if (it != FChannels.end()) it->second.Volume = AVolume;
}

void TFakeAudioBackend::Finish(TAudioChannel AChannel) { Stop(AChannel); }

void TFakeAudioBackend::FinishAll() {
  for (auto& [channel, state] : FChannels) state.Playing = false;
}

const TFakeAudioBackend::TChannelState& TFakeAudioBackend::Channel(TAudioChannel AChannel) const {
  auto it = FChannels.find(AChannel);
  TV_ASSERT(it != FChannels.end(), "no such fake audio channel");
  return it->second;
}
