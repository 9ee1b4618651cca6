/*
 * Plays short generated tones through the SDL audio backend and watches whether its channels are
 * active. ToneWav builds a whole WAV file in memory, which becomes either a sample channel or,
 * wrapped in a memory stream, a streamed one. Playback ends in its own time, so WaitUntilSilent
 * polls for the end instead of expecting it at a fixed moment. The fixture opens the output before
 * its tests run; the tests outside it use a backend with no output and expect handle 0, meaning no
 * channel.
 */
#include "platform/AudioBackend.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "core/Streams.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// A mono 16-bit WAV file of a 440 Hz tone.
std::string ToneWav(int AMilliseconds) {
  const int rate = 44100;
  // For 100 ms this gives 44100 * 100 / 1000 = 4410 samples, or 8820 bytes of data. The product is
  // an int, which holds up to about 48 seconds of tone.
  const int samples = rate * AMilliseconds / 1000;
  // WAV numbers are little-endian; shifting writes them lowest byte first whatever the machine's
  // own order.
  auto put32 = [](std::string& s, std::uint32_t v) { for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i)); };
  auto put16 = [](std::string& s, std::uint16_t v) { s += static_cast<char>(v); s += static_cast<char>(v >> 8); };
  std::string wav = "RIFF";
  // The RIFF size counts what follows these first eight bytes: 36 bytes of headers plus the data,
  // so 8856 for 4410 samples.
  put32(wav, 36 + samples * 2);
  wav += "WAVEfmt ";
  put32(wav, 16);
  put16(wav, 1);  // PCM
  put16(wav, 1);  // mono
  put32(wav, rate);
  // Bytes per second: 44100 samples of 2 bytes make 88200. The two fields after it are the bytes
  // per sample frame and the bits per sample.
  put32(wav, rate * 2);
  put16(wav, 2);
  put16(wav, 16);
  wav += "data";
  put32(wav, samples * 2);
  // The value passes through a signed 16-bit type first, because converting a negative double
  // straight to an unsigned type is undefined.
  for (int i = 0; i < samples; ++i)
    put16(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
  return wav;
}

// Returns false when the channel is still active at the limit, which a test of looping takes as
// the wanted result.
bool WaitUntilSilent(IAudioBackend& ABackend, TAudioChannel AChannel, std::chrono::milliseconds ALimit) {
  const auto end = std::chrono::steady_clock::now() + ALimit;
  while (std::chrono::steady_clock::now() < end) {
    if (!ABackend.IsActive(AChannel)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class SDLAudioBackendTest : public testing::Test {
protected:
  void SetUp() override {
    FBackend = CreateSDLAudioBackend();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a backend
    // that didn't open.
    ASSERT_TRUE(FBackend->Init(44100));
  }
  std::unique_ptr<IAudioBackend> FBackend;
};

TEST_F(SDLAudioBackendTest, GeneratedWavPlaysAndEnds) {
  const std::string wav = ToneWav(100);
  const TAudioChannel channel = FBackend->CreateSampleChannel(wav.data(), wav.size());
  ASSERT_NE(channel, 0u);
  EXPECT_FALSE(FBackend->IsActive(channel));
  ASSERT_TRUE(FBackend->Play(channel, true));
  EXPECT_TRUE(FBackend->IsActive(channel));
  // The limit is thirty times the tone's length, to allow for a slow start of the output.
  EXPECT_TRUE(WaitUntilSilent(*FBackend, channel, 3s));
  // A finished channel plays again.
  ASSERT_TRUE(FBackend->Play(channel, true));
  EXPECT_TRUE(FBackend->IsActive(channel));
  FBackend->Stop(channel);
  EXPECT_FALSE(FBackend->IsActive(channel));
}

TEST_F(SDLAudioBackendTest, ManyEffectsPlayAtOnce) {
  const std::string wav = ToneWav(100);
  std::vector<TAudioChannel> channels;
  for (int i = 0; i < 40; ++i) {
    channels.push_back(FBackend->CreateSampleChannel(wav.data(), wav.size()));
    // Looping, so an early effect is still playing however long the later ones take to start.
    FBackend->SetLoop(channels.back(), true);
    ASSERT_TRUE(FBackend->Play(channels.back(), true));
  }
  for (TAudioChannel channel : channels) EXPECT_TRUE(FBackend->IsActive(channel));
}

TEST_F(SDLAudioBackendTest, StreamedMusicLoopsUntilStoppedOrEnds) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    // The stream is moved into the backend, so the test keeps no pointer to it.
    const TAudioChannel channel = FBackend->CreateStreamChannel(std::make_unique<TMemoryStream>(ToneWav(100)));
    ASSERT_NE(channel, 0u);
    FBackend->SetLoop(channel, loop);
    FBackend->SetVolume(channel, 0.5f);
    ASSERT_TRUE(FBackend->Play(channel, false));
    if (loop) {
      // An unlooped 100 ms tone would be over well within 400 ms, so still being active shows that
      // it repeats.
      EXPECT_FALSE(WaitUntilSilent(*FBackend, channel, 400ms));
      FBackend->FreeChannel(channel);  // freed while the mixer reads the stream
      EXPECT_FALSE(FBackend->IsActive(channel));
    } else {
      EXPECT_TRUE(WaitUntilSilent(*FBackend, channel, 3s));
      FBackend->FreeChannel(channel);
    }
  }
}

TEST_F(SDLAudioBackendTest, UndecodableDataGivesNoChannel) {
  const std::string junk = "not a sound file at all";
  EXPECT_EQ(FBackend->CreateSampleChannel(junk.data(), junk.size()), 0u);
  EXPECT_EQ(FBackend->CreateStreamChannel(std::make_unique<TMemoryStream>(junk)), 0u);
  EXPECT_FALSE(FBackend->Play(0, true));
}

TEST(SDLAudioBackendClosedTest, WithoutOutputEverythingIsSilent) {
  auto backend = CreateSDLAudioBackend();  // never initialised
  const std::string wav = ToneWav(50);
  EXPECT_EQ(backend->CreateSampleChannel(wav.data(), wav.size()), 0u);
  EXPECT_EQ(backend->CreateStreamChannel(std::make_unique<TMemoryStream>(wav)), 0u);
  EXPECT_FALSE(backend->IsActive(0));
}

TEST(SDLAudioBackendClosedTest, NoDeviceLeavesTheBackendSilent) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto backend = CreateSDLAudioBackend();
  EXPECT_FALSE(backend->Init(44100));
  EXPECT_FALSE(backend->ErrorText().empty());
  const std::string wav = ToneWav(50);
  EXPECT_EQ(backend->CreateSampleChannel(wav.data(), wav.size()), 0u);
  // The environment belongs to the whole process, so later tests need it back. An unset variable
  // is unset again rather than left empty.
  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
