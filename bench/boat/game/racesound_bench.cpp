// racesound_bench.cpp -- the race sound update of one race frame at the pools' limits: 100
// speakers round a moving camera (looping, some directional, some with vertical attenuation;
// about a fifth, or all, within hearing), the sound driver's 48 voices sounding, the three
// main and two drone engines running, the announcer's queues busy. Over the real audio manager
// and sound driver, whose commands go to the stand-in port server in process; real clock.
// Timed: audio_UpdateRace, what the race flow calls each frame (the driver's update cycle is the
// frame loop's). The driver's voices are asked for all 48; with the engines' five the sound
// client has port voices for fewer, and drv_voices says how many sound.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/game/audiodrv.h"
#include "boat/game/audiomgr.h"
#include "boat/game/racesound.h"
#include "boat/game/speakers.h"
#include "boat/game/audio.h"
#include "boat/sim/camera.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/port/rpc/fake_server.h"
#include "tools/mksndbank/sndbank_builder.h"

// What the state manager defines for the modules linked here (the race state is the game's,
// boat_game_racestate).
int32_t statemgr_GameState = 5;
int32_t StateMgrMode = 5;
int credits_OnStartButton();
int credits_OnStartButton()
{
  return 0;
}

namespace
{
namespace sd = console::iop::sd;
constexpr int BANK = 20, DRONE_BANK = 33, SOUNDS = 8, SPEAKERS = 100;
constexpr uint32_t IDS = 512;

mksndbank::Pcm Tone(uint32_t rate, double seconds)
{
  mksndbank::Pcm p;
  p.rate = rate;
  p.channels = 1;
  const auto frames = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < frames; ++i)
    p.samples.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(0.05 * double(i)))));
  return p;
}

void AddBank(int bank, int sounds)
{
  std::vector<mksndbank::SoundInput> in;
  for (int i = 0; i < sounds; ++i)
    in.push_back({Tone(22050, 0.25), 0});
  const mksndbank::Bank b = mksndbank::BuildBank(bank, in, Tone(48000, 0.05));
  char name[64];
  for (const char* ext : {"sh", "sb", "ss"})
  {
    std::snprintf(name, sizeof(name), "ps2data\\sound\\bnk_%02d.%s", bank, ext);
    const auto& bytes = ext[1] == 'h' ? b.sh : (ext[1] == 'b' ? b.sb : b.ss);
    fake_server::AddFile(name, bytes, ext[1] == 'h');
  }
}

float s_positions[SPEAKERS][3];

// Speakers on a 10 x 10 grid 600 apart (every fifth directional, every seventh attenuated by
// height and 200 below), ranges 400-1300 (about a fifth heard at a time), or 10,000 (all heard).
void PlaceSpeakers(bool allHeard)
{
  audio_FreeAllSpeakers();
  audio_StartRace(9); // the listener on the camera again
  for (int i = 0; i < SPEAKERS; ++i)
  {
    s_positions[i][0] = 600.0f * static_cast<float>(i % 10) - 2700.0f;
    s_positions[i][1] = (i % 7 == 0) ? -200.0f : 0.0f;
    s_positions[i][2] = 600.0f * static_cast<float>(i / 10) - 2700.0f;
    int flags = 0; // following its position
    if (i % 5 == 0)
      flags |= SPEAKER_DIRECTIONAL;
    if (i % 7 == 0)
      flags |= SPEAKER_VERTICAL;
    const float range = allHeard ? 10000.0f : 400.0f + 100.0f * static_cast<float>(i % 10);
    audio_AddSpeaker(s_positions[i], 160 + i, flags, 1.0f, range, 0.2f);
  }
}

// The port server stand-in, the sound client, the manager over a generated index (every id
// loops, so voices stay), the engines, 100 speakers and every voice sounding.
void StartOnce()
{
  static bool started = false;
  if (started)
    return;
  started = true;
  fake_server::Start();
  static auto* spu = new console::hw::spu2::Spu2;
  sd::Attach(spu);
  iop_test::RunOnIop([] { sd::Init(0); });
  fake_server::Get().spu = spu;
  AddBank(BANK, SOUNDS);
  AddBank(DRONE_BANK, 1);
  eeRpcInit(0);
  diInit();
  diOpenImage("host0:ZELVO.IMG");
  ps2FileInit();
  sndInit();
  console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, ps2VBlankHandler, -1);
  console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
  sndLoadBank(BANK, -1, 0);

  console::ee::InitHeap();
  void* block = console::ee::HeapAllocAligned(64, 256 * 1024);
  levelheap_Init(block, 256 * 1024);
  audio_ModuleInit();
  std::vector<uint8_t> index(12 + 40 * IDS, 0);
  const uint32_t head[3] = {0, AUDIO_INDEX_VERSION, IDS};
  std::memcpy(index.data(), head, 12);
  for (uint32_t i = 0; i < IDS; ++i)
  {
    const SoundIndexEntry e{BANK, static_cast<uint16_t>(1 + i % SOUNDS), -1.0f};
    std::memcpy(index.data() + 12 + 8 * i, &e, 8);
  }
  audio_InitFromIndex(index.data(), static_cast<uint32_t>(index.size()));
  int32_t calls[AUDIO_CALL_WORDS];
  for (int i = 0; i < AUDIO_CALL_WORDS; ++i)
    calls[i] = (BANK << 16) | (i % SOUNDS);
  audio_SetTrackCalls(calls, sizeof(calls));

  audio_InitSpeakers();
  audio_ResetRace();
  localSlot = 0;
  racer_Table[0].pickupSeconds = 9.0f;
  racer_Table[0].controls.throttle = 1.0f;
  // Boat 0's main engines (20:2, 20:4, 20:3) and the drone engine (33:0).
  audio_LoadMainEngines(0, 1, 2);
  audio_LoadDroneEngines(ENGINE_DRONE_SOUND);
  PlaceSpeakers(false);
  // The manager's voices on the unlimited channels up to its 30, then the driver's own voices
  // to 48.
  for (int i = 0; audio_GetActiveVoices() < AUDIO_VOICES - 3 && i < 100; ++i)
    audio_Call(300 + i, 200, 100, 20 + i % 10, 50);
  for (int v = AUDIO_VOICES; v < AUDIO_DRIVER_VOICES; ++v)
    audio_driver_PlayVoice(v, BANK, v % SOUNDS, 180, 128);
  audio_UpdateRace();
  audio_driver_Update();
}

// One frame: the camera on a slow circle (the speakers heard change), an announcer line now
// and then, the frame counter moving on.
void Frame(uint32_t n)
{
  const float a = 0.002f * static_cast<float>(n);
  camera_State.eye[0] = 1800.0f * std::cos(a);
  camera_State.eye[2] = 1800.0f * std::sin(a);
  camera_State.target[0] = camera_State.eye[0] - std::sin(a);
  camera_State.target[2] = camera_State.eye[2] + std::cos(a);
  if (n % 90 == 0)
    audio_Announce(58 + static_cast<int>(n / 90 % 20));
  if (n % 400 == 0)
    audio_OnCheckpointSound();
  ++gameloop_FrameCounter;
  audio_UpdateRace();
}

int SoundingDriverVoices()
{
  int n = 0;
  for (int v = 0; v < AUDIO_DRIVER_VOICES; ++v)
    n += audio_driver_IsVoiceActive(v) ? 1 : 0;
  return n;
}

void Counters(benchmark::State& state)
{
  int held = 0;
  for (const Speaker* sp : audio_Speakers.slots)
    held += sp ? 1 : 0;
  state.counters["speakers"] = static_cast<double>(audio_Speakers.usedList.count);
  state.counters["slots"] = held;
  state.counters["mgr_voices"] = audio_GetActiveVoices();
  state.counters["drv_voices"] = SoundingDriverVoices();
}

// Argument 0: a fifth of the speakers within hearing; 1: all of them (every speaker a candidate
// and compared with the three nearest).
void RaceUpdate(benchmark::State& state)
{
  StartOnce();
  PlaceSpeakers(state.range(0) != 0);
  uint32_t n = 0;
  for (auto _ : state)
    Frame(++n);
  Counters(state);
  int heard = 0;
  for (auto* sp = static_cast<Speaker*>(list_First(&audio_Speakers.usedList)); sp;
       sp = static_cast<Speaker*>(list_Next(&audio_Speakers.usedList, sp)))
    heard += audio_IsSpeakerAudible(sp);
  state.counters["heard"] = heard;
}
BENCHMARK(RaceUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
