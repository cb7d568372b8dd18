// racesound_fixture.cpp -- the recording sound driver and the manager's start for the race
// sounds' tests.
#include "tests/boat/game/racesound_fixture.h"

#include <cstring>
#include <map>
#include <set>

#include "boat/engine/flow.h"
#include "boat/game/audiodrv.h"
#include "boat/game/audio.h"
#include "boat/sim/camera.h"
#include "boat/sim/game.h"
#include "console/ee/heap.h"
#include "port/sound_rpc_ee.h"
#include "tests/support/call_log.h"

// What the state manager defines: the mode word (a race) and the start button's handler the
// controls call. The race state (two-player rule, laps) is the game's (boat_game_racestate).
int32_t statemgr_GameState = 5;
int32_t StateMgrMode = 5;
int credits_OnStartButton();
int credits_OnStartButton()
{
  return 0;
}

namespace
{
std::vector<std::string> s_log;
// A voice is busy from audio_driver_PlayVoice until audio_driver_StopVoice and does not run out by
// itself, so a test decides when a channel falls silent.
std::map<int, int> s_voiceBusy;
std::map<int, float> s_voicePlace;

const test_support::CallLog Log{&s_log};

const std::set<int> kLooping = {44,  46,  160, 161, 162, 165, 166, 181, 182, 185,
                                187, 196, 197, 200, 213, 258, 262, 263, 264, 265,
                                415, 460, 461, 463, 464, 468, 475, 476, 484, 489};
// Ids 0 to 511 get an index entry, which covers the looping set above (up to 489) and the
// announcer ids the tests check (up to 492).
constexpr uint32_t kIds = 512;
constexpr int kBank = 20;

std::vector<uint8_t> s_index;
// audio_SetListener is handed the addresses of these arrays, so they live at file scope and stay
// valid after Listen returns.
float s_listenerPosition[3];
float s_listenerFacing[3];
} // namespace

// ---- the recording driver

int audio_driver_Init(AudioUpdateCallback)
{
  return 1;
}
void audio_driver_PlayVoice(int index, int, int, int, int)
{
  s_voiceBusy[index] = 1;
}
void audio_driver_StopVoice(int index)
{
  s_voiceBusy[index] = 0;
}
int audio_driver_IsVoiceActive(int index)
{
  // operator[] adds a voice that was not played yet with the value 0, so an unknown index reads as
  // silent.
  return s_voiceBusy[index];
}
void audio_driver_SetVoiceVolume(int, int) {}
void audio_driver_SetVoicePan(int, int) {}
void audio_driver_PlaceVoice(int index, float place)
{
  s_voicePlace[index] = place;
}
int audio_driver_SetMasterVolume(int volume)
{
  return volume;
}
void audio_driver_LoadNames(const void*, uint32_t) {}
const char* audio_driver_GetName(uint32_t)
{
  return nullptr;
}
void audio_driver_FreeNames() {}
void audio_driver_ResetBanks()
{
  Log("reset banks");
}
void audio_driver_StopMainEngines()
{
  Log("stop main");
}
void audio_driver_StopDroneEngines()
{
  Log("stop drone");
}
void audio_driver_StartMainEngines(uint32_t a, uint32_t b, uint32_t c)
{
  // An id packs the bank in the high 16 bits and the sound in the low 16: 1310722 is 20 * 65536 +
  // 2 and is logged as 20:2.
  Log("main %u:%u %u:%u %u:%u", a >> 16, a & 0xFFFF, b >> 16, b & 0xFFFF, c >> 16, c & 0xFFFF);
}
void audio_driver_StartDroneEngines(uint32_t id)
{
  Log("drone %u:%u", id >> 16, id & 0xFFFF);
}
void audio_driver_SetEngine(int engine, int volume, int rpm, int pan)
{
  Log("engine %d %d %d %d", engine, volume, rpm, pan);
}
void audio_driver_SetEngineTwoPlayer(int engine, int volume, int rpm, int pan, int player)
{
  Log("engine2 %d %d %d %d player %d", engine, volume, rpm, pan, player);
}
void audio_driver_StopAll()
{
  Log("stop all");
}
// Splits the same packed form as the engine ids and reports success for any id, with a length of 2
// seconds and no loop, so no real bank is needed.
int sndLookupSound(uint32_t soundId, int* bank, int* sound, float* seconds, int* loops)
{
  *bank = static_cast<int>(soundId >> 16);
  *sound = static_cast<int>(soundId & 0xFFFF);
  *seconds = 2.0f;
  *loops = 0;
  return 1;
}
// Linked with --wrap of the two names (as mangled): the calls of the modules under test come
// here.
extern "C" int __wrap__Z11sndLoadBankiii(int bank, int, int);
extern "C" void __wrap__Z8sndFramev();
// The linker's --wrap sends references to the mangled sndLoadBank(int, int, int) to this symbol.
// Its extern "C" declaration keeps the compiler from mangling the name a second time, which would
// leave the reference unresolved.
int __wrap__Z11sndLoadBankiii(int bank, int, int)
{
  Log("bank %d", bank);
  return 1;
}
void __wrap__Z8sndFramev()
{
  Log("frame");
}

namespace rs_test
{
std::vector<std::string>& Log()
{
  return s_log;
}

bool Loops(int id)
{
  return kLooping.count(id) != 0;
}

// A voice that is fading out still has VOICE_ACTIVE set and is listed too; FadingOut tells the two
// apart.
std::vector<int> On(int channel)
{
  std::vector<int> ids;
  const VoiceRecord* v = audio_GetVoices();
  for (int i = 0; i < AUDIO_VOICES; ++i)
    if ((v[i].flags & VOICE_ACTIVE) && v[i].channel == static_cast<uint32_t>(channel))
      ids.push_back(static_cast<int>(v[i].gameId));
  return ids;
}

int VolumeOn(int channel)
{
  const VoiceRecord* v = audio_GetVoices();
  for (int i = 0; i < AUDIO_VOICES; ++i)
    if ((v[i].flags & VOICE_ACTIVE) && v[i].channel == static_cast<uint32_t>(channel))
      return static_cast<int>(v[i].volume);
  return -1;
}

float PlaceOn(int channel)
{
  const VoiceRecord* v = audio_GetVoices();
  for (int i = 0; i < AUDIO_VOICES; ++i)
    if ((v[i].flags & VOICE_ACTIVE) && v[i].channel == static_cast<uint32_t>(channel))
    {
      // Uses find, not operator[], because a voice that was not placed must read as 0.5 and not be
      // entered in the map as 0.
      const auto it = s_voicePlace.find(static_cast<int>(v[i].driverVoice));
      return it != s_voicePlace.end() ? it->second : 0.5f;
    }
  return -1.0f;
}

bool FadingOut(int channel)
{
  const VoiceRecord* v = audio_GetVoices();
  for (int i = 0; i < AUDIO_VOICES; ++i)
    if ((v[i].flags & VOICE_ACTIVE) && v[i].channel == static_cast<uint32_t>(channel) &&
        (v[i].flags & VOICE_STOP_AT_END))
      return true;
  return false;
}

void End(int channel)
{
  audio_StopHandle(channel);
}

void Frame()
{
  // The counter steps before the update, so the update sees the new number. SetUp leaves it at 1,
  // and a test's first Frame therefore runs as frame 2.
  ++gameloop_FrameCounter;
  audio_UpdateRace();
}

namespace
{
Boat s_boats[4];
Thing s_things[4];
} // namespace

// Links the records in both directions, as collision code may enter from any of them. Of the
// racer's record only the flags, worldOb and controlFlags are written; the rest keeps what SetUp
// or the test put there. The index is not checked and must be 0 to 3.
Boat& MakeBoat(int i, bool local)
{
  Boat& b = s_boats[i];
  RacerRecord* r = &racer_Table[i];
  std::memset(static_cast<void*>(&b.ob), 0, sizeof(b.ob));
  b.coll = WorldColl{};
  b.game = GameColl{};
  b.ob.racer = r;
  b.ob.coll = &b.coll;
  b.coll.owner = &b.ob;
  b.coll.game = &b.game;
  b.game.world = &b.coll;
  // The result is dereferenced unchecked, so identifier 110 has to be in the table; MakeThing does
  // check, as its identifier comes from the test.
  b.game.ident = *gamecoll_GetIdentifier(110);
  b.game.racerSub = &r->physBoat;
  b.game.racerRec = r;
  r->flags = RACER_FLAG_HUMAN | (local ? RACER_FLAG_LOCAL : 0);
  r->worldOb = &b.ob;
  r->physBoat.controlFlags = 0;
  b.ob.orient.pos[0] = 10.0f * static_cast<float>(i);
  b.racer = r;
  return b;
}

Thing& MakeThing(int i, uint32_t identifier)
{
  Thing& t = s_things[i];
  std::memset(static_cast<void*>(&t.ob), 0, sizeof(t.ob));
  t.coll = WorldColl{};
  t.game = GameColl{};
  t.ob.collisionId = identifier;
  t.ob.coll = &t.coll;
  t.coll.owner = &t.ob;
  t.coll.game = &t.game;
  t.game.world = &t.coll;
  if (const CollIdentifier* id = gamecoll_GetIdentifier(identifier))
    t.game.ident = *id;
  // Set outside the condition, so an identifier without a table record still carries its number.
  t.game.ident.id = identifier;
  return t;
}

void Listen(float x, float y, float z, float dx, float dz)
{
  s_listenerPosition[0] = x;
  s_listenerPosition[1] = y;
  s_listenerPosition[2] = z;
  s_listenerFacing[0] = dx;
  s_listenerFacing[1] = 0.0f;
  s_listenerFacing[2] = dz;
  audio_SetListener(s_listenerPosition, s_listenerFacing);
}

void RaceSound::SetUp()
{
  static void* block = nullptr;
  // The heap is set up and its 256 KiB block taken once per process; each test then starts the
  // level heap anew on that block.
  if (!block)
  {
    console::ee::InitHeap();
    block = console::ee::HeapAllocAligned(64, 256 * 1024);
  }
  levelheap_Init(block, 256 * 1024);
  audio_Shutdown();
  audio_ModuleInit();
  // Three header words (12 bytes) come first, then 40 bytes per id. Only the 8-byte entries at 12
  // + 8 * id are filled, so id 44 sits at byte 364; the rest stays zero.
  s_index.assign(12 + 40 * kIds, 0);
  const uint32_t head[3] = {0, AUDIO_INDEX_VERSION, kIds};
  std::memcpy(s_index.data(), head, 12);
  for (uint32_t i = 0; i < kIds; ++i)
  {
    SoundIndexEntry e{kBank, static_cast<uint16_t>(i + 1),
                      Loops(static_cast<int>(i)) ? -1.0f : 2.0f};
    std::memcpy(s_index.data() + 12 + 8 * i, &e, 8);
  }
  // A fatal failure here makes GoogleTest skip the test's body, so no test runs on a manager
  // without an index.
  ASSERT_EQ(audio_InitFromIndex(s_index.data(), static_cast<uint32_t>(s_index.size())), 1);
  int32_t calls[AUDIO_CALL_WORDS];
  for (int i = 0; i < AUDIO_CALL_WORDS; ++i)
    calls[i] = (kBank << 16) | (i + 1);
  audio_SetTrackCalls(calls, sizeof(calls));
  audio_InitSpeakers();
  audio_ResetRace();
  // Takes out a fixed draw that an earlier test may have installed.
  audio_SetRaceSoundRandom(nullptr);
  race_State = RaceState{};
  for (RacerRecord& r : racer_Table)
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
  localSlot = 0;
  camera_State.eye[0] = camera_State.eye[1] = camera_State.eye[2] = 0.0f;
  camera_State.target[0] = camera_State.target[1] = 0.0f;
  camera_State.target[2] = 1.0f;
  gameloop_FrameCounter = 1;
  Listen(0, 0, 0, 0, 1);
  // Cleared last, so that calls made during the set-up do not show in a test that compares the
  // whole log.
  s_voiceBusy.clear();
  s_log.clear();
}

void RaceSound::TearDown()
{
  audio_FreeAllSpeakers();
  audio_Shutdown();
}
} // namespace rs_test
