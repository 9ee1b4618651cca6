#pragma once
// The audio output the media player plays through: in-memory effects on channels of their own
// and one streamed music track at a time. Errors never raise: a backend without a device stays
// silent and hands out no channels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TStream;

// A playable channel; 0 is "none".
using TAudioChannel = std::uint32_t;

class IAudioBackend {
public:
  virtual ~IAudioBackend() = default;

  // Opens the output (stereo at AFrequency Hz) and starts it; false leaves the backend silent.
  virtual bool Init(int AFrequency) = 0;
  // Why Init failed.
  virtual std::string ErrorText() const = 0;
  // Closes the output; every channel still open is freed.
  virtual void Free() = 0;

  // A channel that plays a whole sound file (WAV, OGG) held in memory; the bytes are decoded
  // at once, the caller's buffer is not kept. 0 when it cannot be decoded or there is no output.
  virtual TAudioChannel CreateSampleChannel(const void* AData, std::size_t ASize) = 0;
  // A channel that streams AStream (WAV, OGG), decoded on the output's own thread. The stream is
  // handed over: from here on only the output reads it, and it is freed with the channel (also
  // when 0 is returned).
  virtual TAudioChannel CreateStreamChannel(std::unique_ptr<TStream> AStream) = 0;
  // Stops the channel and releases it; 0 and unknown channels are ignored.
  virtual void FreeChannel(TAudioChannel AChannel) = 0;

  // Starts playing; ARestart plays from the start, otherwise a playing channel keeps going.
  virtual bool Play(TAudioChannel AChannel, bool ARestart) = 0;
  virtual void Stop(TAudioChannel AChannel) = 0;
  // Playing now (a finished, stopped or never started channel is not active).
  virtual bool IsActive(TAudioChannel AChannel) = 0;
  // Takes effect on the next Play.
  virtual void SetLoop(TAudioChannel AChannel, bool ALoop) = 0;
  // 0..1.
  virtual void SetVolume(TAudioChannel AChannel, float AVolume) = 0;
};

// The output over SDL2_mixer.
std::unique_ptr<IAudioBackend> CreateSDLAudioBackend();
