// audio_server_test.cpp -- the audio manager and the sound driver against the boat racer's own
// port server build (zelvo_r) run in process over the sound processor, with the generated sound
// content in a disk image: file ids from the image, effects keyed on with their pitch and
// volumes and heard at their tone, the announcer's names at their own tones, the pause bank's
// substitutions heard, the voice stream's hold and continue, a music track streamed at the music
// volume and stopped, the main engine's crossfade heard by rpm, and the bank reset. Everything
// heard is written to WAV_PATH for a person to listen to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/game/audiodrv.h"
#include "boat/game/audiomgr.h"
#include "boat/game/gameloop.h"
#include "boat/sim/game.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/sif.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tools/mkimg/img_builder.h"
#include "tools/mksndbank/sndbank_builder.h"
#include "tools/mkzelvodata/soundcontent.h"
#include "tests/support/scratch.h"

// The server module's start.
int rpcIopStart(int argc, char** argv);
// The port layer's argument parser is linked with the client; its linear-load calls are not
// taken here.
void llSetMode(int) {}
void llEndShortReplay(int32_t, int32_t) {}
// The race flow's state, read for the two-player rule.
RaceState race_State{};

namespace
{
namespace fs = std::filesystem;
namespace sd = console::iop::sd;

constexpr int FIELD_FRAMES = 800; // 48,000 Hz output, 60 fields a second
constexpr int FRONT_END_BANK_INDEX = 22, PAUSE_BANK_INDEX = 24;
constexpr int ID_GAME_START = 0x161; // front end: bank 40, sound 1 + 353 % 64
constexpr int ID_OPTIONS = 72;       // the pause bank's sound 16
constexpr int ID_ATTRACT = 350, ID_RESULTS_WON = 22;

console::hw::spu2::Spu2* g_spu = nullptr;
std::vector<int16_t>* g_heard = nullptr; // every field mixed, stereo

// One field: the vertical blank (the server's stream refill), the driver's update cycle, then
// the sound processor's output of that field. Returns the field's left channel.
std::vector<int16_t> Field()
{
  console::ee::WaitVBlankStart();
  audio_driver_Update();
  std::vector<int16_t> stereo(2 * FIELD_FRAMES);
  g_spu->Mix(stereo.data(), FIELD_FRAMES);
  g_heard->insert(g_heard->end(), stereo.begin(), stereo.end());
  std::vector<int16_t> left(FIELD_FRAMES);
  for (int i = 0; i < FIELD_FRAMES; ++i)
    left[i] = stereo[2 * i];
  return left;
}

std::vector<int16_t> Fields(int n)
{
  std::vector<int16_t> out;
  for (int i = 0; i < n; ++i)
  {
    const std::vector<int16_t> f = Field();
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

// The level of the tone hz in s (Goertzel's filter).
double Level(const std::vector<int16_t>& s, double hz)
{
  const double c = 2 * std::cos(2 * M_PI * hz / 48000.0);
  double s1 = 0, s2 = 0;
  for (int16_t v : s)
  {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) /
         static_cast<double>(s.size());
}

// The loudest tone within 40 Hz of hz: the pitch of a sound whose harmonics and noise hide it
// from the zero crossings (the banks' engine notes and bursts, the music).
double PitchNear(const std::vector<int16_t>& s, double hz)
{
  double best = 0, level = -1;
  for (double f = hz - 40; f <= hz + 40; f += 0.25)
    if (const double l = Level(s, f); l > level)
      best = f, level = l;
  return best;
}

double Peak(const std::vector<int16_t>& s)
{
  int peak = 0;
  for (int16_t v : s)
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

// The played tone of a sample tone (Hz) at a sound-processor pitch and its sample rate.
double AtPitch(double hz, uint32_t pitch, uint32_t rate)
{
  return hz * (pitch / 4096.0 * 48000.0) / rate;
}

class AudioServer : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    const fs::path host = scratch::Folder("boat_audio_server");
    setenv("CONSOLE_HOST_ROOT", host.c_str(), 1);
    iop_test::InitConsole();
    console::ee::InitHeap();
    iop_test::MakeDisc("boat_audio_server");
    g_spu = new console::hw::spu2::Spu2;
    g_heard = new std::vector<int16_t>;
    sd::Attach(g_spu);
    iop_test::RunOnIop([] { ASSERT_EQ(rpcIopStart(0, nullptr), 0); }, 8);
    sceSifInitRpc(0);

    // The front end's, the pause bank's, the first track's and a boat's banks, the call tables and
    // three music tracks, as the data image holds them.
    std::vector<mkimg::Input> inputs;
    for (auto& [name, bytes] : zelvosound::CallFiles())
      inputs.push_back({name, false, "", bytes});
    for (auto& [name, bytes] : zelvosound::BankFiles({1, 20, 40, 41}))
      inputs.push_back({name, false, "", bytes});
    for (auto& [name, bytes] : zelvosound::MusicFiles({ID_RESULTS_WON, ID_ATTRACT, 351}))
      inputs.push_back({name, false, "", bytes});
    std::stringstream image;
    std::string error;
    ASSERT_TRUE(mkimg::BuildImage(inputs, {}, image, &error)) << error;
    std::ofstream(host / "ZELVO.IMG", std::ios::binary) << image.str();

    eeRpcInit(0);
    ASSERT_EQ(eeRpcIsBound(), 1);
    std::vector<int16_t> settle(2 * 480);
    g_spu->Mix(settle.data(), 480);
    diInit();
    ps2FileInit();
    sndInit();
    eeRpcSendCommand(RPC_CMD_TICK_ON);
    console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, ps2VBlankHandler, -1);
    console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
    ASSERT_GE(diOpenImage("host:ZELVO.IMG"), 0);

    levelheap_Init(console::ee::HeapAllocAligned(64, 256 * 1024), 256 * 1024);
    audio_ModuleInit();
    const std::vector<uint8_t> index = zelvosound::SoundIndex();
    ASSERT_EQ(audio_InitFromIndex(index.data(), static_cast<uint32_t>(index.size())), 1);
    audio_LoadBank(FRONT_END_BANK_INDEX);
    audio_LoadBank(PAUSE_BANK_INDEX);
    sndUnmute();
  }

  static void TearDownTestSuite()
  {
    const std::vector<uint8_t> wav = mksndbank::WriteWav({48000, 2, *g_heard});
    std::ofstream(WAV_PATH, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  }

  void SetUp() override { gameloop_PauseFlags[GAMELOOP_PAUSED] = 0; }
  void TearDown() override
  {
    audio_StopAllVoices();
    audio_driver_StopAll();
    Fields(2);
  }
};

TEST_F(AudioServer, FileIdsComeFromTheImage)
{
  EXPECT_GE(diGetFileId("ps2data\\music\\cdda350.mtt"), 0);
  EXPECT_GE(diGetFileId("ps2data\\sound\\bnk_40.sh"), 0);
  EXPECT_LT(diGetFileId("ps2data\\music\\cdda999.mtt"), 0);
  // A track the image lacks asks for a stop; streams switched off request nothing at all.
  EXPECT_EQ(musicPlayTrack(999, 1), 0);
  EXPECT_TRUE(musicIsIdle());
  GSettings.bNoStream = 1;
  EXPECT_EQ(musicPlayTrack(ID_ATTRACT, 1), 0);
  EXPECT_EQ(audio_Call(ID_ATTRACT, 255, 128, 0, 127), 1) << "the manager's voice is given";
  EXPECT_EQ(audio_driver_GetPortVoice(0), -1) << "but nothing streams";
  EXPECT_TRUE(musicIsIdle());
  GSettings.bNoStream = 0;
}

TEST_F(AudioServer, AnEffectIsKeyedOnAtItsPitchAndVolumesAndHeardAtItsTone)
{
  ASSERT_EQ(audio_Call(ID_GAME_START, 255, 128, 5, 110), 1);
  Field();
  int voice = -1;
  for (int v = 0; v < AUDIO_VOICES && voice < 0; ++v)
    if (audio_driver_GetPortVoice(v) >= 0)
      voice = audio_driver_GetPortVoice(v);
  ASSERT_GE(voice, 0);
  const int core = voice / 24, number = voice % 24;
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(core, number, sd::PITCH)), 1881);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(core, number, sd::VOLL)), 8159);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(core, number, sd::VOLR)), 8159);
  // The voice stream's hold and continue reach the server; with no voice stream open they
  // change nothing, and the effect sounds on.
  sndPauseVoiceStream();
  sndResumeVoiceStream();
  const std::vector<int16_t> heard = Fields(10);
  const double tone =
      AtPitch(zelvosound::ToneHz(40, 1 + ID_GAME_START % 64), 1881, zelvosound::kToneRate);
  EXPECT_NEAR(PitchNear(heard, tone), tone, 3.0);
  // Half of 16,383 a side: the chime's pitch at about half its level in the sample.
  EXPECT_NEAR(Level(heard, tone), zelvosound::kToneAmplitude * 8159.0 / 16384.0, 600.0);
  // Keyed off once its quarter second is over.
  Fields(10);
  EXPECT_LT(Peak(Fields(4)), 50.0);
}

TEST_F(AudioServer, EachAnnouncedNameSoundsFromTheFrontEndBankAtItsOwnTone)
{
  // The selection screens' name calls with only the front end's and the pause bank loaded (the
  // call table is the first track's): names past id 449 and names that share 1 + id % 64 with
  // another front-end sound each play a sound of their own.
  for (const int id : {361, 384, 490, 507})
  {
    const int sound = zelvosound::NameSound(static_cast<uint32_t>(id));
    ASSERT_GE(sound, zelvosound::kBankSounds) << id;
    ASSERT_EQ(audio_Call(id, 255, 128, 14, 104), 1) << id;
    const std::vector<int16_t> heard = Fields(10);
    // A voice: its harmonic at the name's tone, which the zero crossings do not show.
    const double tone = AtPitch(zelvosound::ToneHz(40, sound), 1881, zelvosound::kToneRate);
    EXPECT_NEAR(PitchNear(heard, tone), tone, 3.0) << id;
    EXPECT_GT(Peak(heard), 2000.0) << id;
    audio_StopAllVoices();
    Fields(4);
  }
}

TEST_F(AudioServer, ABanksMultiPartAndAliasSoundsPlayThroughTheirGameIds)
{
  // The first track's bank (bank 1), whose call table the manager loaded first: the multi-part
  // sound's two parts in turn on one voice, the manager's voice lasting both, then silence; the
  // alias heard as its target.
  audio_LoadBank(0);
  const auto tone = [](int sound)
  { return AtPitch(zelvosound::ToneHz(1, sound), 1881, zelvosound::kToneRate); };
  ASSERT_EQ(audio_Call(static_cast<int>(zelvosound::kMultiPartId), 255, 128, 5, 110), 1);
  Fields(2);
  EXPECT_NEAR(PitchNear(Fields(10), tone(zelvosound::kMultiPartFirst)),
              tone(zelvosound::kMultiPartFirst), 3.0);
  Fields(6);
  EXPECT_NEAR(PitchNear(Fields(10), tone(zelvosound::kMultiPartSecond)),
              tone(zelvosound::kMultiPartSecond), 3.0);
  EXPECT_EQ(audio_GetActiveVoices(), 1) << "the manager's voice lasts both parts";
  Fields(6);
  EXPECT_LT(Peak(Fields(4)), 50.0);
  EXPECT_EQ(audio_GetActiveVoices(), 0);
  ASSERT_EQ(audio_Call(static_cast<int>(zelvosound::kAliasId), 255, 128, 5, 110), 1);
  Fields(2);
  EXPECT_NEAR(PitchNear(Fields(10), tone(zelvosound::kAliasTarget)), tone(zelvosound::kAliasTarget),
              3.0);
}

TEST_F(AudioServer, WhilePausedThePauseBankPlaysItsPauseVersions)
{
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 1;
  // Sound 3 of the pause bank is dropped; the options sound (its sound 16) plays as 25.
  audio_Call(3, 255, 128, 5, 110);
  Field();
  EXPECT_LT(Peak(Fields(4)), 50.0);
  ASSERT_EQ(audio_Call(ID_OPTIONS, 255, 128, 5, 110), 1);
  // (By the loudest tone: a chime's partials cross zero more often than its pitch.)
  const double tone25 = AtPitch(zelvosound::ToneHz(41, 25), 1881, zelvosound::kToneRate);
  EXPECT_NEAR(PitchNear(Fields(10), tone25), tone25, 3.0);
  Fields(12);
  // Not paused: sound 22 plays as 26.
  gameloop_PauseFlags[GAMELOOP_PAUSED] = 0;
  ASSERT_EQ(audio_Call(22, 255, 128, 5, 110), 1);
  const double tone26 = AtPitch(zelvosound::ToneHz(41, 26), 1881, zelvosound::kToneRate);
  EXPECT_NEAR(PitchNear(Fields(10), tone26), tone26, 3.0);
}

TEST_F(AudioServer, MusicStreamsAtTheMusicVolumeAndStops)
{
  // The music channel turns the attract id into its track, streamed from the image.
  ASSERT_EQ(audio_Call(ID_ATTRACT, 255, 128, 0, 127), 1);
  EXPECT_EQ(audio_driver_GetPortVoice(0), AUDIO_STREAM_VOICE);
  EXPECT_TRUE(audio_driver_GetState()->streaming);
  for (int i = 0; i < 120 && musicGetState().state != MUSIC_PLAYING; ++i)
    Field();
  ASSERT_EQ(musicGetState().state, MUSIC_PLAYING);
  Fields(20);
  const std::vector<int16_t> full = Fields(30);
  const double bass = AtPitch(zelvosound::MusicHz(ID_ATTRACT), 3763, zelvosound::kMusicRate);
  EXPECT_NEAR(PitchNear(full, bass), bass, 3.0);
  // Music volume 255: the stream at 16383, the track's own level.
  EXPECT_NEAR(Level(full, bass), zelvosound::kMusicAmplitude, 600.0);
  // Half the music volume: the server is given 16383 x 128 / 255 once, and the stream is
  // heard at about half.
  testing::internal::CaptureStdout();
  audio_driver_SetMusicVolume(128);
  EXPECT_EQ(audio_driver_GetMusicVolume(), 128);
  Fields(3);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("**QT**:volume -> 0x201f"), std::string::npos) << said;
  EXPECT_EQ(said.find("**QT**:volume", said.find("0x201f")), std::string::npos)
      << "sent once: " << said;
  const std::vector<int16_t> half = Fields(30);
  EXPECT_NEAR(Level(half, bass) / Level(full, bass), 128.0 / 255.0, 0.05);
  // The music channel stopped: the stream voice goes, the player stops and goes idle.
  EXPECT_EQ(audio_StopHandle(0), 1);
  EXPECT_FALSE(audio_driver_GetState()->streaming);
  Fields(3);
  EXPECT_TRUE(musicIsIdle());
  EXPECT_LT(Peak(Fields(6)), 50.0);
  audio_driver_SetMusicVolume(255);
}

TEST_F(AudioServer, TheResultsMusicEndsByItselfAndFreesItsVoice)
{
  ASSERT_EQ(audio_Call(ID_RESULTS_WON, 255, 128, 0, 127), 1);
  EXPECT_EQ(audio_GetMusicLoop(), 0);
  Fields(40);
  const double bass = AtPitch(zelvosound::MusicHz(ID_RESULTS_WON), 3763, zelvosound::kMusicRate);
  EXPECT_NEAR(PitchNear(Fields(20), bass), bass, 3.0);
  // Two seconds of track, the half-second grace, then the player has no track: all gone.
  for (int i = 0; i < 240 && audio_IsHandlePlaying(0); ++i)
    Field();
  EXPECT_FALSE(audio_IsHandlePlaying(0));
  EXPECT_FALSE(audio_driver_GetState()->streaming);
  EXPECT_TRUE(musicIsIdle());
}

TEST_F(AudioServer, TheMainEngineCrossfadesItsThreeNotesByRpm)
{
  // Boat bank 20 (bank index 9): its engine notes 2, 4 and 3 loop on the three main voices.
  constexpr int BOAT_BANK_INDEX = 9;
  constexpr uint32_t BANK = 20;
  audio_LoadBank(BOAT_BANK_INDEX);
  audio_driver_StartMainEngines(BANK << 16 | 2, BANK << 16 | 4, BANK << 16 | 3);
  EXPECT_LT(Peak(Fields(4)), 50.0) << "started silent";
  auto run = [](int rpm)
  {
    for (int i = 0; i < 16; ++i)
    {
      audio_driver_SetEngine(0, 255, rpm, 128);
      Field();
    }
    std::vector<int16_t> heard;
    for (int i = 0; i < 10; ++i)
    {
      audio_driver_SetEngine(0, 255, rpm, 128);
      const std::vector<int16_t> f = Field();
      heard.insert(heard.end(), f.begin(), f.end());
    }
    return heard;
  };
  const double played = AtPitch(1.0, 1881, zelvosound::kToneRate);
  // A voice at full volume is heard at the driver's 8159 of 16384 a side: each note's pitch at
  // that share of its level in the bank.
  auto full = [](int sound)
  { return zelvosound::EngineNotePitchLevel(20, sound) * 8159.0 / 16384.0; };
  // Full rpm: only the first note, an octave up less a step ((64 x 2 + 127) / 128).
  const std::vector<int16_t> high = run(255);
  const double highHz = zelvosound::ToneHz(20, 2) * 255.0 / 128.0 * played;
  EXPECT_NEAR(PitchNear(high, highHz), highHz, 4.0);
  EXPECT_NEAR(Level(high, highHz), full(2), 0.12 * full(2));
  // Low rpm: only the third note, at 62/128; the first note is gone.
  const std::vector<int16_t> low = run(31);
  const double lowHz = zelvosound::ToneHz(20, 3) * 62.0 / 128.0 * played;
  EXPECT_NEAR(PitchNear(low, lowHz), lowHz, 4.0);
  EXPECT_NEAR(Level(low, lowHz), full(3), 0.12 * full(3));
  EXPECT_LT(Level(low, highHz), 0.1 * full(2));
  audio_driver_StopMainEngines();
  Field();
  EXPECT_LT(Peak(Fields(4)), 50.0) << "stopped";
}

TEST_F(AudioServer, ResetBanksForgetsEveryBankAndStartsSoundMemoryAgain)
{
  ASSERT_GT(sndGetSpuAllocation(), SND_SPU_BASE);
  audio_StopAll();
  for (int s = 0; s < SND_BANK_SLOTS; ++s)
    EXPECT_EQ(sndGetSlots()[s].bank, -1);
  EXPECT_EQ(sndGetSpuAllocation(), 0x9100u);
  EXPECT_EQ(audio_Call(ID_GAME_START, 255, 128, 5, 110), 0) << "its bank is gone";
  // Loaded again, the front end's bank starts at the bottom of sound memory.
  audio_LoadBank(FRONT_END_BANK_INDEX);
  audio_LoadBank(PAUSE_BANK_INDEX);
  EXPECT_EQ(sndGetSlots()[0].spuAddress, 0x9100u);
  ASSERT_EQ(audio_Call(ID_GAME_START, 255, 128, 5, 110), 1);
  EXPECT_GT(Peak(Fields(6)), 1000.0);
}
} // namespace
