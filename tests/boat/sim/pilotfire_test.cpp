// pilotfire_test.cpp -- the booster fire with a pilot flame by frame, and the boats with a
// recorded booster animation (Vuduror, Rivivuzoz, Vavizira, Vode Davar): their booster traces,
// the Vavizira's thruster and the Vode Davar's horn. Their set-up and failed loads are in the
// table of every boat (boatmachinery_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boat/engine/gfx.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/worldob.h"
#include "boat/sim/banshee.h"
#include "boat/sim/boatfire.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/racer.h"
#include "boat/sim/thresher.h"
#include "boat/sim/tinytanic.h"
#include "boat/sim/torpedoes.h"
#include "boat/engine/flow.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace
{
// ---- the pilot-flame machine on its own -------------------------------------------------------

struct Fire
{
  // All zero at the start: fire state 0, no button held and no finish time, which would make the
  // button count for nothing.
  RacerRecord racer{};
  BoatFire f{};
  Light light{};
  // The light's colour mode once the fire ignites. The pilot's own colour, 15, does not depend on
  // it.
  int mode = 3;
  void Frame() { boatfire_PilotStep(&racer, &f, &light, mode); }
  void Button(bool on) { racer.controls.buttons = on ? 2u : 0u; }
  // Runs a frame before each check, so the result counts frames from 1. If the condition never
  // comes true it returns limit + 1, which fails a comparison with the expected count instead of
  // hanging.
  template <typename P> int FramesUntil(P done, int limit = 100)
  {
    for (int n = 1; n <= limit; ++n)
    {
      Frame();
      if (done())
        return n;
    }
    return limit + 1;
  }
  // Armed by the booster (2), deployed (5): the pilot burns.
  void Deployed()
  {
    // The machine moves from 1 to 4 and from 4 to 5 only with help: the booster writes 2 to arm it
    // and 5 once deployed. The tests write these states themselves, and the frame between them is
    // the one that lights the pilot.
    Frame(); // 0 -> 1
    f.fireState = 2;
    Frame();
    f.fireState = 5;
  }
};
} // namespace

TEST(PilotFire, PilotStartsWhenArmedAndTheButtonCountsOnlyOnceDeployed)
{
  Fire x;
  x.Frame();
  EXPECT_EQ(x.f.fireState, 1);
  x.f.fireState = 2;
  x.Frame();
  EXPECT_EQ(x.f.fireState, 4);
  EXPECT_EQ(x.f.pilotOn, 1);
  EXPECT_EQ(x.f.fireOn, 0);
  EXPECT_FLOAT_EQ(x.f.fireIntensity, 0.35f);
  EXPECT_EQ(x.light.colorMode, 15);
  EXPECT_NE(x.light.flags & LIGHT_ENABLED, 0);
  EXPECT_FLOAT_EQ(x.light.intensity, 0.35f);
  // Deploying: the pilot's texture frame cycles 0..4 and the button does nothing.
  x.Button(true);
  // Lighting the pilot leaves the count at 0, so the first value seen is 1 and it wraps after 4.
  const int frames[] = {1, 2, 3, 4, 0, 1};
  for (int want : frames)
  {
    x.Frame();
    EXPECT_EQ(x.f.fireCount, want);
    EXPECT_EQ(x.f.fireState, 4);
  }
  // Deployed: the held button ignites at once.
  x.f.fireState = 5;
  // The change from pilot to fire takes a single frame: one flag goes off as the other comes on,
  // the count restarts for the ignition textures and the light changes colour.
  x.Frame();
  EXPECT_EQ(x.f.fireState, 7);
  EXPECT_EQ(x.f.fireOn, 1);
  EXPECT_EQ(x.f.pilotOn, 0);
  EXPECT_EQ(x.f.fireCount, 0);
  EXPECT_EQ(x.light.colorMode, 3);
}

TEST(PilotFire, IgnitionClimbsAndBurnsThenFallsBackToThePilot)
{
  Fire x;
  x.Deployed();
  x.Button(true);
  x.Frame(); // ignites
  // Checked on each frame of the climb: the intensity may stay level but never drops, and does not
  // pass 0.75 on the way.
  float last = x.f.fireIntensity;
  const int toBurning = x.FramesUntil(
      [&]
      {
        EXPECT_GE(x.f.fireIntensity, last);
        EXPECT_LE(x.f.fireIntensity, 0.75f);
        last = x.f.fireIntensity;
        return x.f.fireState == 9;
      });
  // The count was 0 on the igniting frame and grows by one a frame, so state 9 comes at count 7,
  // which is also the first burning texture.
  EXPECT_EQ(toBurning, 7);
  EXPECT_EQ(x.f.fireCount, 7);
  EXPECT_FLOAT_EQ(x.f.fireIntensity, 0.75f);
  EXPECT_FLOAT_EQ(x.light.intensity, 0.75f);
  // Burning: the flame wave and the fire texture frames 7..16.
  const int wave[] = {1, 2, 3, 2, 1, 0, 1};
  // The flicker runs up and down between 0 and 3 with a period of six frames. The seventh value
  // shows it starting over.
  for (int w : wave)
  {
    x.Frame();
    EXPECT_EQ(x.f.flicker, w);
  }
  int lo = 99, hi = 0;
  // Long enough for the texture count to reach both ends of its range.
  for (int i = 0; i < 30; ++i)
  {
    x.Frame();
    lo = std::min(lo, x.f.fireCount);
    hi = std::max(hi, x.f.fireCount);
  }
  EXPECT_EQ(lo, 7);
  EXPECT_EQ(hi, 16);
  // Released: dying for 7 frames, then the pilot again at 0.35 with the button counting.
  x.Button(false);
  x.Frame();
  EXPECT_EQ(x.f.fireState, 8);
  EXPECT_EQ(x.f.fireCount, 0);
  // The releasing frame itself only enters state 8 with count 0. The seven dying frames come after
  // it.
  EXPECT_EQ(x.FramesUntil([&] { return x.f.pilotOn == 1; }), 7);
  // Back to 5 and not 4, so pressing the button again ignites without another deployment.
  EXPECT_EQ(x.f.fireState, 5);
  EXPECT_EQ(x.f.fireOn, 0);
  EXPECT_FLOAT_EQ(x.f.fireIntensity, 0.35f);
  EXPECT_EQ(x.light.colorMode, 15);
}

TEST(PilotFire, ReleasedWhileIgnitingDiesAndPressedAgainKeepsCountAndIntensity)
{
  Fire x;
  x.Deployed();
  x.Button(true);
  x.Frame(); // ignites
  x.Frame();
  x.Frame(); // count 2
  x.Button(false);
  x.Frame();
  EXPECT_EQ(x.f.fireState, 8);
  // Released from ignition, the count carries on from 2 to 3. Released from burning it starts
  // again at 0.
  EXPECT_EQ(x.f.fireCount, 3);
  x.Frame();
  const int count = x.f.fireCount;
  const float intensity = x.f.fireIntensity;
  x.Button(true);
  // The frame that sees the button again is still a dying one: it adds one to the count and takes
  // 0.03 off the intensity, and only the state goes back to 7. Nothing jumps, so quick tapping
  // gives no flash.
  x.Frame();
  EXPECT_EQ(x.f.fireState, 7);
  EXPECT_EQ(x.f.fireCount, count + 1);
  EXPECT_FLOAT_EQ(x.f.fireIntensity, intensity - 0.03f);
  // Released for good: back to the pilot once the count reaches 7.
  x.Button(false);
  // The count was not reset, so dying only needs the rest of the way to 7: with count 4 before the
  // press it is now 5, and two frames remain.
  const int n = x.FramesUntil([&] { return x.f.pilotOn == 1; });
  EXPECT_EQ(n, 7 - (count + 1));
}

TEST(PilotFire, BoosterEndFadesThePilotOrBurnsTheFireOut)
{
  {
    SCOPED_TRACE("pilot only: 0.35 to 0 in 12 frames, then the light goes off");
    Fire x;
    x.Deployed();
    // State 3 is how the booster tells the fire that it is over.
    x.f.fireState = 3;
    x.Frame();
    EXPECT_EQ(x.f.fireState, 6);
    EXPECT_EQ(x.FramesUntil([&] { return x.f.fireState == 0; }), 12);
    EXPECT_EQ(x.f.fireIntensity, 0.0f);
    // The light is still on in the frame that reaches state 0. Only the next frame, which goes to
    // 1, puts out the pilot flag and the light.
    EXPECT_NE(x.light.flags & LIGHT_ENABLED, 0);
    x.Frame();
    EXPECT_EQ(x.f.fireState, 1);
    EXPECT_EQ(x.f.pilotOn, 0);
    EXPECT_EQ(x.light.flags & LIGHT_ENABLED, 0);
  }
  const struct
  {
    // A fire that was burning restarts its count at 0 and takes seven frames to go out. One caught
    // igniting at 3 keeps its count: 4, 5, 6, then the fourth frame ends it. The ending frame does
    // not count, so both finish at 6.
    int count, frames, after;
  } cases[] = {{12, 7, 6}, {3, 4, 6}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE("fire at count " + std::to_string(c.count));
    Fire x;
    x.Deployed();
    x.Button(true);
    x.Frame();
    while (x.f.fireCount != c.count || (c.count >= 7 && x.f.fireState != 9))
      x.Frame();
    x.f.fireState = 3;
    x.Frame();
    EXPECT_EQ(x.f.fireState, 10);
    EXPECT_EQ(x.f.fireCount, c.count >= 7 ? 0 : c.count);
    EXPECT_EQ(x.FramesUntil([&] { return x.f.fireOn == 0; }), c.frames);
    // State 0 and not 5: after the booster's end the fire does not fall back to the pilot as it
    // does when the button is released.
    EXPECT_EQ(x.f.fireState, 0);
    EXPECT_EQ(x.f.fireCount, c.after);
  }
}

TEST(PilotFire, StatesActOnlyWithTheirFlagAndTheLightOnlyForThePlayerKind)
{
  for (int state = 4; state <= 10; ++state)
  {
    Fire x;
    // The state is forced while pilotOn and fireOn are both still 0. The held button must not
    // ignite anything either.
    x.f.fireState = state;
    x.f.fireCount = 3;
    x.f.fireIntensity = 0.5f;
    // Pilot states without the pilot, fire states without the fire: nothing.
    x.Button(true);
    x.Frame();
    EXPECT_EQ(x.f.fireState, state);
    EXPECT_EQ(x.f.fireCount, 3);
    EXPECT_EQ(x.f.fireIntensity, 0.5f);
  }
  // No light given (the high kind): the machine runs the same.
  RacerRecord r{};
  BoatFire f{};
  f.fireState = 2;
  // A null light must be accepted, with the pilot lighting as usual.
  boatfire_PilotStep(&r, &f, nullptr);
  EXPECT_EQ(f.pilotOn, 1);
  EXPECT_EQ(f.fireState, 4);
  // The Zizav Adado's ignition takes colour mode 5.
  Fire z;
  z.mode = 5;
  z.Deployed();
  z.Button(true);
  z.Frame();
  EXPECT_EQ(z.light.colorMode, 5);
  // A finished racer's button does not count.
  Fire done;
  done.Deployed();
  // Any finish time marks the racer as finished. The fire is deployed and the button held, yet it
  // stays at the pilot.
  done.racer.finishTime = 90.0f;
  done.Button(true);
  done.Frame();
  EXPECT_EQ(done.f.fireState, 5);
}

// ---- the recorded-booster boats from the generated assets -------------------------------------

namespace
{
// Builds a package of the generated assets, minus the names in leaveOut, and starts the boat
// systems on it. Called again for each boat, so nothing carries over from the one before.
void StartWorld(const std::vector<std::string>& leaveOut = {})
{
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  // Static, so the assets are generated once and each call only filters and writes them.
  static const std::vector<r2build::Entry> all = boatassets::Entries();
  std::vector<r2build::Entry> entries;
  for (const r2build::Entry& e : all)
    if (std::find(leaveOut.begin(), leaveOut.end(), e.name) == leaveOut.end())
      entries.push_back(e);
  r2test::WriteR2("pilot.r2", entries);
  ASSERT_EQ(r2_Open("pilot.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  boats_Init();
  boattypes_InitAll();
  testing::internal::GetCapturedStdout();
  // Angles are 65536 to a turn, and a sixth of that is 10923.
  gfx_SetProjection(10923, 5000.0f); // 60 degrees across
}

// Starts from an empty record and links racer and slot object both ways, since the frame and draw
// functions are given only the object. A negative wantLight asks for a light for each kind but the
// drone; 0 or more is passed on as it is. Returns what the load printed.
std::string Load(int boat, int kind, int slot, RacerRecord* racer, int wantLight = -1)
{
  *racer = RacerRecord{};
  racer->worldOb = &boats_Slots[slot];
  worldob_Init(&boats_Slots[slot]);
  boats_Slots[slot].racer = racer;
  testing::internal::CaptureStdout();
  boatLoadFns[boat](kind, slot, racer, wantLight >= 0 ? wantLight : kind != BOAT_LOD_DRONE);
  return testing::internal::GetCapturedStdout();
}

// Draws the boat 60 units ahead of the eye. The counters are reset just before, so the result
// covers this draw alone.
uint32_t MeshesDrawn(void (*draw)(WorldOb*), WorldOb* ob)
{
  Xform at;
  xform_Translation(&at, 0.0f, 0.0f, 60.0f);
  mstack_Push(&at);
  mesh3d_ResetStats();
  draw(ob);
  mstack_Pop();
  uint32_t meshes, materials, frame, generation;
  mesh3d_GetStats(&meshes, &materials, &frame, &generation);
  return meshes;
}

// Whether a draw drew the named object's first mesh (its draw stamp, on a frame of its own).
bool DrawnBy(void (*draw)(WorldOb*), WorldOb* ob, const char* name)
{
  auto* m = static_cast<Mesh3dObject*>(obsys_FindLoaded(name));
  if (!m || !m->meshes)
    return false;
  // The draw stamps a mesh with the frame number. A new number keeps a stamp from an earlier draw
  // from being taken for this one.
  ++gameloop_FrameCounter;
  MeshesDrawn(draw, ob);
  return console::ee::HostPtr<MeshRecord>(m->meshes)->drawFrame == gameloop_FrameCounter;
}

// The fields every recorded-booster record shares, by boat.
struct View
{
  int boosterState, boosterCount, fireState, pilotOn, fireOn, thruster, horn, frames;
};
// Copies the shared fields out of the boat's own state type. A field that the type lacks stays 0,
// so the tests can read a horn or a pilot on any of the four boats.
View Read(int boat, const RacerRecord& r)
{
  View v{};
  // The state types are unrelated structs that only share member names, so this is compiled once
  // for each, and the requires tests drop the members a type does not have.
  auto fill = [&](const auto* s)
  {
    v.boosterState = s->boosterState;
    v.boosterCount = s->boosterCount;
    v.fireState = s->fireState;
    v.fireOn = s->fireOn;
    v.frames = s->deployAnim.anim ? s->deployAnim.anim->frameCount : 0;
    if constexpr (requires { s->pilotOn; })
      v.pilotOn = s->pilotOn;
    if constexpr (requires { s->thrusterAngle; })
      v.thruster = s->thrusterAngle;
    if constexpr (requires { s->hornTimer; })
      v.horn = s->hornTimer;
  };
  switch (boat)
  {
  case 0:
    fill(static_cast<const BansheeState*>(r.boatState.get()));
    break;
  case 4:
    fill(static_cast<const TorpedoesState*>(r.boatState.get()));
    break;
  case 7:
    fill(static_cast<const ThresherState*>(r.boatState.get()));
    break;
  // Stands for boat 12. Another boat number would be read as this type too, so only 0, 4, 7 and 12
  // may be passed.
  default:
    fill(static_cast<const TinytanicState*>(r.boatState.get()));
    break;
  }
  return v;
}

struct RecordedCase
{
  int boat;
  const char* name;
  // How many frames before full deployment the pilot lights: with 27 frames and a lead of 5 it is
  // lit at count 22.
  int pilotLead; // 0: the nine-state fire
};
const RecordedCase kRecorded[] = {
    {0, "Vuduror", 5}, {4, "Rivivuzoz", 15}, {7, "Vavizira", 5}, {12, "Vode Davar", 0}};
} // namespace

TEST(RecordedBooster, DeployPilotAndStowByFrame)
{
  for (const RecordedCase& c : kRecorded)
  {
    SCOPED_TRACE(c.name);
    StartWorld();
    RacerRecord& r = racer_Table[0];
    Load(c.boat, BOAT_LOD_PLAYER, 0, &r);
    ASSERT_EQ(r.loadStatus, 3);
    WorldOb* ob = r.worldOb.get();
    const int n = Read(c.boat, r).frames;
    // More than the longest pilot lead, 15, so that the pilot lights no earlier than frame 2,
    // where the loop below starts watching.
    ASSERT_GT(n, 16);
    r.pickupSeconds = 5.0f;
    r.controls.buttons = 2; // held throughout: it only counts once deployed
    boatFrameFns[c.boat](ob);
    EXPECT_EQ(Read(c.boat, r).boosterState, 1);
    EXPECT_EQ(Read(c.boat, r).boosterCount, 1);
    EXPECT_EQ(r.physBoat.boosterState, 1);
    int pilotFrame = -1, deployFrame = -1;
    // The few frames past n only bound the loop. A booster that never deploys leaves deployFrame
    // at -1 and fails below.
    for (int frame = 2; frame <= n + 5 && deployFrame < 0; ++frame)
    {
      boatFrameFns[c.boat](ob);
      const View v = Read(c.boat, r);
      if (v.boosterState == 1)
      {
        EXPECT_EQ(v.boosterCount, frame);
        EXPECT_EQ(v.fireOn, 0);
      }
      if (pilotFrame < 0 && v.pilotOn)
        pilotFrame = v.boosterCount;
      if (v.boosterState == 2)
        deployFrame = frame;
    }
    // Deployed when the count reaches the animation's frame count.
    EXPECT_EQ(deployFrame, n);
    EXPECT_EQ(r.physBoat.boosterState, 2);
    EXPECT_EQ(r.pickupFlags & 1u, 1u);
    if (c.pilotLead)
    {
      EXPECT_EQ(pilotFrame, n - c.pilotLead);
      // Deployed (fire state 5): the held button ignites on that frame's fire step.
      EXPECT_EQ(Read(c.boat, r).fireState, 7);
    }
    else
    {
      EXPECT_EQ(pilotFrame, -1);
      EXPECT_EQ(Read(c.boat, r).fireState, 4); // armed on the deploying frame's fire step
      // Without a pilot the fire needs one more frame: armed on the deploying frame, it takes the
      // button on the next.
      boatFrameFns[c.boat](ob);
      EXPECT_EQ(Read(c.boat, r).fireState, 5);
    }
    EXPECT_EQ(Read(c.boat, r).fireOn, 1);
    // Stowing: the animation backward from n - 1, physics state 0 when it reaches 0.
    r.pickupSeconds = 0.0f;
    // Running out of seconds starts the stowing, and this first frame already sets the count to n
    // - 1. It then drops by one a frame, so with 27 frames it starts at 26 and takes 26 more.
    boatFrameFns[c.boat](ob);
    EXPECT_EQ(Read(c.boat, r).boosterState, 3);
    EXPECT_EQ(Read(c.boat, r).boosterCount, n - 1);
    EXPECT_EQ(r.physBoat.boosterState, 3);
    int stow = 0;
    while (Read(c.boat, r).boosterState == 3 && stow < 200)
    {
      boatFrameFns[c.boat](ob);
      ++stow;
    }
    EXPECT_EQ(stow, n - 1);
    EXPECT_EQ(r.physBoat.boosterState, 0);
    EXPECT_EQ(Read(c.boat, r).fireOn, 0);
  }
}

TEST(RecordedBooster, DeployingWaitsWithoutSecondsAndStowingIgnoresThem)
{
  StartWorld();
  RacerRecord& r = racer_Table[0];
  Load(0, BOAT_LOD_PLAYER, 0, &r);
  WorldOb* ob = r.worldOb.get();
  r.pickupSeconds = 5.0f;
  for (int i = 0; i < 10; ++i)
    banshee_Update(ob);
  // Ten frames have brought the count to 10. With no seconds left the booster must hold there: it
  // neither goes on deploying nor starts to stow.
  r.pickupSeconds = 0.0f;
  for (int i = 0; i < 20; ++i)
    banshee_Update(ob);
  EXPECT_EQ(Read(0, r).boosterState, 1);
  EXPECT_EQ(Read(0, r).boosterCount, 10);
}

TEST(RecordedBooster, VavizirasThrusterEasesHomeBeforeTheAnimationPlaysBack)
{
  for (const float steer : {1.0f, -1.0f})
  {
    SCOPED_TRACE(steer);
    StartWorld();
    RacerRecord& r = racer_Table[0];
    Load(7, BOAT_LOD_PLAYER, 0, &r);
    WorldOb* ob = r.worldOb.get();
    auto* s = static_cast<ThresherState*>(r.boatState.get());
    r.pickupSeconds = 5.0f;
    for (int i = 0; i < 80; ++i)
      thresher_Update(ob);
    ASSERT_EQ(s->boosterState, 2);
    // Turned by the steering while deployed: 20 degrees at full lock, stored in 0..65535.
    r.controls.steer = steer;
    for (int i = 0; i < 80; ++i)
      thresher_Update(ob);
    // 20 degrees is 20 / 360 * 65536, about 3640. Steering to the positive side turns the thruster
    // the negative way, which is stored wrapped as 61896, so easing home has to take the short way
    // round from either side.
    const int32_t aim = steer > 0 ? 65536 - 3640 : 3640;
    EXPECT_NEAR(s->thrusterAngle, aim, 10);
    EXPECT_GE(s->thrusterAngle, 0);
    EXPECT_LE(s->thrusterAngle, 65535);
    // Drawn with P1 and the thruster while it is still turned.
    EXPECT_TRUE(DrawnBy(thresher_Draw, ob, "GBBTHREENP0"));
    EXPECT_TRUE(DrawnBy(thresher_Draw, ob, "GBBTHREHUP1"));
    r.pickupSeconds = 0.0f;
    r.controls.steer = 0.0f;
    thresher_Update(ob);
    ASSERT_EQ(s->boosterState, 3);
    // The animation must wait at this count until the thruster is straight, because its frames are
    // drawn with P2 in place of P1 and the separate thruster, and would make a turned one jump.
    const int start = s->boosterCount;
    int easing = 0;
    while (s->thrusterAngle != 0 && easing < 100)
    {
      thresher_Update(ob);
      ++easing;
      EXPECT_EQ(s->boosterCount, start);
      // The frame that reaches 0 is left out, as the turned thruster is no longer drawn from there
      // on.
      if (s->thrusterAngle != 0)
      {
        EXPECT_TRUE(DrawnBy(thresher_Draw, ob, "GBBTHREHUP1"));
      }
    }
    EXPECT_GT(easing, 5);
    EXPECT_LT(easing, 40);
    // The first frame after centring, and the first to move the animation back.
    thresher_Update(ob);
    EXPECT_EQ(s->boosterCount, start - 1);
    // Centred: the animation frame on P2, no thruster.
    EXPECT_FALSE(DrawnBy(thresher_Draw, ob, "GBBTHREENP0"));
    EXPECT_TRUE(DrawnBy(thresher_Draw, ob, "GBBTHREHUP2"));
  }
}

TEST(RecordedBooster, VodeDavarsHornAt330ThenEvery210To659AndNeverForTheHighKind)
{
  StartWorld();
  RacerRecord& r = racer_Table[0];
  Load(12, BOAT_LOD_PLAYER, 0, &r);
  ASSERT_EQ(r.loadStatus, 3);
  boat_game::Log().clear();
  std::vector<int> horns;
  // Enough for nine horns even at the longest gaps: 330 + 8 * 659 = 5602.
  for (int frame = 1; frame <= 6000; ++frame)
  {
    // Only the entries added by this update are searched, so each horn is noted with its own
    // frame.
    const size_t before = boat_game::Log().size();
    tinytanic_Update(r.worldOb.get());
    for (size_t i = before; i < boat_game::Log().size(); ++i)
      if (boat_game::Log()[i] == "audio_Call 506 255 0 19 102")
        horns.push_back(frame);
  }
  ASSERT_GE(horns.size(), 9u);
  EXPECT_EQ(horns[0], 330);
  int lo = 1 << 30, hi = 0;
  for (size_t i = 1; i < horns.size(); ++i)
  {
    lo = std::min(lo, horns[i] - horns[i - 1]);
    hi = std::max(hi, horns[i] - horns[i - 1]);
  }
  // 210 frames is 7 seconds at 30 a second, and 659 just under 22.
  EXPECT_GE(lo, 210);
  EXPECT_LE(hi, 659);

  Load(12, BOAT_LOD_HIGH, 1, &r);
  ASSERT_EQ(r.loadStatus, 3);
  boat_game::Log().clear();
  // Far past frame 330, where the player kind sounds its first horn.
  for (int frame = 1; frame <= 1000; ++frame)
    tinytanic_Update(r.worldOb.get());
  // Matched on the call number alone, so a horn with other volume or pitch values would be caught
  // too.
  for (const std::string& line : boat_game::Log())
    EXPECT_EQ(line.find("audio_Call 506"), std::string::npos);
  EXPECT_EQ(Read(12, r).horn, 0);
}
