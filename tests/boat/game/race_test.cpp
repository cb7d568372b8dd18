// race_test.cpp -- the race flow's synchronised draw from the first-placed racer, its end
// without an active race and its end taking the sky off with the race's memory, the race
// sounds' and lamps' calls in the race's order, fog off around the view, the world's fade from
// the glare and the victory flashes, and the two players' view strips, over the program's own
// modules.
#include <gtest/gtest.h>

#include "boat/engine/flow.h"
#include "boat/engine/worldob.h"
#include "boat/game/gameloop.h"
#include "boat/game/race.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"
#include "boat/engine/obsys.h"
#include "boat/engine/tmu.h"
#include "boat/engine/rand.h"
#include "boat/engine/track.h"
#include "boat/game/hud.h"
#include "boat/engine/fog.h"
#include "boat/engine/sector.h"
#include "boat/sim/flare.h"
#include "boat/game/lamps.h"
#include "boat/game/racesound.h"
#include "boat/game/sky.h"
#include "boat/game/speakers.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"

#include <string>
#include <vector>

// The program's display stand-in, named here so that the link takes it before the libraries that
// call it.
extern void (*volatile raceTestDisplay[])();
void (*volatile raceTestDisplay[])() = {gfx_FullScreenClip, ps2disp_Flip, gameloop_ResetGrStates};

namespace
{
// The lamps' hook calls, in order.
std::vector<std::string> g_calls;

void Record(const std::string& line)
{
  g_calls.push_back(line);
}
} // namespace

void lamp_StartRace()
{
  Record("lamps");
}
void lamp_Update()
{
  Record("lamp update");
}

namespace
{
// In the program's static image: racer records keep 32-bit addresses.
WorldOb s_leaderOb;
float s_hull[3] = {0.6f, 0.0f, 0.8f};

void PlaceLeader(uint8_t slot, float x)
{
  RacerRecord& r = racer_Table[slot];
  s_leaderOb.orient.pos[0] = x;
  s_leaderOb.orient.pos[1] = 2.0f;
  s_leaderOb.orient.pos[2] = -300.0f;
  r.worldOb = &s_leaderOb;
  r.boatXform = s_hull;
  r.controls.steerRaw = 0.25f;
  r.controls.throttleRaw = 1.0f;
  placeOrder[0] = slot;
  placeCount = 1;
}
} // namespace

TEST(RaceFlow, SyncRandomFollowsTheLeaderAndTheClock)
{
  rand_Seed();
  race_InitRandomTable();
  race_SetDroneLevel(0.5f);
  gameloop_FrameCounterF = 100.0f;
  gameloop_FrameTime = 1.0f / 60.0f;
  PlaceLeader(3, 1000.0f);
  const float a = race_SyncRandom(2, 9);
  // The same state on another machine (here: again) draws the same value.
  EXPECT_EQ(race_SyncRandom(2, 9), a);
  RaceSyncInputs in{};
  in.pos[0] = 1000.0f, in.pos[1] = 2.0f, in.pos[2] = -300.0f;
  in.hull[0] = 0.6f, in.hull[2] = 0.8f;
  in.steer = 0.25f, in.throttle = 1.0f, in.droneLevel = 0.5f;
  in.frameCount = 100.0f, in.frameSeconds = 1.0f / 60.0f;
  EXPECT_EQ(a, race_RandomTable()[race_SyncRandomIndex(in, 2, 9)]);
  // The leader's boat somewhere else: the index follows it.
  int moved = 0;
  for (int k = 1; k <= 8; ++k)
  {
    PlaceLeader(3, 1000.0f + 37.0f * static_cast<float>(k));
    in.pos[0] = s_leaderOb.orient.pos[0];
    EXPECT_EQ(race_SyncRandom(2, 9), race_RandomTable()[race_SyncRandomIndex(in, 2, 9)]);
    moved += race_SyncRandomIndex(in, 2, 9) != race_SyncRandomIndex(RaceSyncInputs{}, 2, 9);
  }
  EXPECT_GE(moved, 6);
}

TEST(RaceFlow, EndWithoutARaceDoesNothing)
{
  race_Flow = RaceFlow{};
  race_End(1, 1);
  race_End(0, 0);
  EXPECT_EQ(race_Flow.active, 0);
}

namespace
{
// Two local players on track 10 with no world open (the track object is missing, reported, and
// the race still sets up).
void StartTwoPlayers(uint16_t boat0, uint16_t boat1)
{
  obsys_Init();
  racer_InitAll();
  humanCount = 2;
  droneCount = 0;
  racerCount = 2;
  for (uint32_t i = 0; i < RACER_COUNT; ++i)
  {
    racer_Table[i].flags = i < 2 ? (RACER_FLAG_HUMAN | RACER_FLAG_LOCAL) : 0u;
    racerList[i] = i < 2 ? &racer_Table[i] : nullptr;
  }
  humanSlots[0] = 0;
  humanSlots[1] = 1;
  racer_Table[0].boat = boat0;
  racer_Table[1].boat = boat1;
  race_State.twoPlayer = 1;
  track_Current = 10;
  testing::internal::CaptureStdout();
  race_Start(1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("RACE: no track object"), std::string::npos) << out;
}
} // namespace

TEST(RaceFlow, TwoPlayersOnOneBoatRaceConsecutiveNumbersAndTheEndUnloads)
{
  StartTwoPlayers(12, 12);
  EXPECT_EQ(race_Flow.active, 1);
  EXPECT_EQ(race_Flow.twoPlayer, 1);
  EXPECT_EQ(hud_Untimed, 1) << "two players on this machine";
  EXPECT_EQ(racer_Table[0].boat, 12);
  EXPECT_EQ(racer_Table[1].boat, 0) << "past the last boat to the first, never 13";
  // A sky as a track with its tiles leaves it (no world is open here to load one): the end
  // releases the race's memory, the tiles with it, and the sky goes off.
  static TmuTexture tile;
  sky_State.loaded = 1;
  sky_State.tiles[0][2] = &tile;
  race_End(0, 0);
  EXPECT_EQ(race_Flow.active, 0);
  EXPECT_EQ(sky_State.loaded, 0);
  EXPECT_EQ(sky_State.tiles[0][2], nullptr);
  race_State.twoPlayer = 0;
}

TEST(RaceFlow, RaceSoundsAndLampsInTheRacesOrderAndNoFogOutsideTheView)
{
  g_calls.clear();
  fog_Enable(1);
  audio_RaceSounds.pendingLine = 30;
  StartTwoPlayers(5, 7);
  // The race sounds of track 10 and the local racer's boat (boat 5's engine triple), started
  // (collision sounds on); the lamps set up.
  EXPECT_EQ(audio_RaceSounds.track, 10);
  EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
  const uint32_t e = static_cast<uint32_t>(audio_BoatSounds[5].engineSound);
  EXPECT_EQ(audio_RaceSounds.engines[0], e);
  EXPECT_EQ(audio_RaceSounds.engines[2], e + 2);
  EXPECT_EQ(audio_CollisionSounds.on, 1u);
  EXPECT_EQ(g_calls, std::vector<std::string>{"lamps"});
  EXPECT_EQ(fog_IsEnabled(), 0u);
  g_calls.clear();
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i)
    race_Update(0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"lamp update", "lamp update", "lamp update"}));
  fog_Enable(1);
  race_DrawView(0);
  EXPECT_EQ(fog_IsEnabled(), 0u) << "the HUD and what follows draw without fog";
  // The end: the race sounds ended (collision sounds off), fog off; an ended race ends once.
  fog_Enable(1);
  race_End(0, 0);
  EXPECT_EQ(audio_CollisionSounds.on, 0u);
  EXPECT_EQ(fog_IsEnabled(), 0u);
  audio_CollisionSounds.on = 1;
  race_End(0, 0);
  EXPECT_EQ(audio_CollisionSounds.on, 1u);
  audio_CollisionSounds.on = 0;
  race_State.twoPlayer = 0;
}

// The world is drawn lighter by the sun's glare and the victory flashes of the frame before.
TEST(RaceFlow, TheGlareAndTheVictoryFlashesLightenTheWorld)
{
  StartTwoPlayers(5, 7);
  const struct
  {
    float glare, flashes, fade;
  } cases[] = {{0.0f, 0.0f, 0.0f}, {0.12f, 0.0f, 0.12f}, {0.05f, 0.7f, 0.75f}};
  for (const auto& c : cases)
  {
    flare_State.glare = c.glare;
    hud_FlashState.level = c.flashes;
    race_DrawView(0);
    EXPECT_FLOAT_EQ(sector_GetFade(), c.fade) << c.glare << " + " << c.flashes;
  }
  hud_FlashState.level = 0.0f;
  race_End(0, 0);
  race_State.twoPlayer = 0;
}

TEST(RaceFlow, TwoPlayersDrawInTheUpperAndLowerStripThenTheWholeScreen)
{
  GSettings.width = 640;
  GSettings.height = 448;
  dmaPktInit();
  StartTwoPlayers(2, 3);
  const uint32_t from = dmaPktCount();
  testing::internal::CaptureStdout();
  race_UpdateDraw(0);
  testing::internal::GetCapturedStdout();
  // The scissor rectangles queued (A+D quadwords: value, then the register).
  std::vector<uint64_t> scissors;
  const auto* q = static_cast<const uint64_t*>(dmaPktBuffer(dmaPktBuilding()));
  for (uint32_t i = from; i < dmaPktCount(); ++i)
    if (q[2 * i + 1] == console::hw::gs::GS_SCISSOR_1)
      scissors.push_back(q[2 * i]);
  const auto rows = [](uint64_t top, uint64_t bottom)
  { return 639ull << 16 | top << 32 | bottom << 48; };
  const std::vector<uint64_t> expected = {rows(0, 223), rows(224, 447), rows(0, 447)};
  size_t at = 0;
  for (uint64_t v : scissors)
    at += at < expected.size() && v == expected[at];
  EXPECT_EQ(at, expected.size()) << scissors.size() << " scissor settings";
  EXPECT_EQ(race_Flow.currentPlayer, 0);
  race_End(0, 0);
  race_State.twoPlayer = 0;
}
