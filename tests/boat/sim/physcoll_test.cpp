// physcoll_test.cpp -- the boats' collision responses and launches on the generated loop course:
// ramps by speed and airtime, graded walls, class 99, the ramp guide, the human responses and
// knock-offs with the flash, breakaway debris, the impulse solver and the shake request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/collpart.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/worldcoll.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/physcoll.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/loop_race.h"

namespace
{
// One foot a second is 0.6818182 mph. Velocities here are in feet a second, so a speed in mph is
// divided by this: 210 mph becomes 308.
constexpr float MPH = 0.6818182f;
constexpr float PI = 3.14159265f;

// Three views of one boat, owning nothing: rec->owner is ob and rec->game->racerSub is boat. Start
// fills s_boats again, so a Side must not be kept across another Start.
struct Side
{
  WorldColl* rec;
  WorldOb* ob;
  PhysBoat* boat;
};

// Filled by StartLoopRace. With four places in each array, Start takes at most four classes.
PhysBoat* s_boats[4];
Orient s_start[4];

// Links a zeroed collision record and its game record both ways and hangs them on ob. The record's
// velocity stays zero until SetVelocity writes it, and boat is null for a loose object.
WorldColl* Collider(WorldOb* ob, uint32_t kind, uint32_t racerClass, PhysBoat* boat,
                    uint32_t flags = 0, uint32_t effect = 0)
{
  auto* rec = static_cast<WorldColl*>(level_AllocClear(sizeof(WorldColl)));
  auto* gc = static_cast<GameColl*>(level_AllocClear(sizeof(GameColl)));
  rec->owner = ob;
  rec->game = gc;
  gc->world = rec;
  gc->ident.type = kind;
  gc->ident.racerKind = racerClass;
  gc->ident.instanceBits = flags;
  gc->ident.surface = effect;
  gc->racerSub = boat;
  ob->coll = rec;
  return rec;
}

// Boats 0..count-1 of the loop's grid, as racer colliders of the given classes (1 human).
std::vector<Side> Start(std::vector<uint32_t> classes)
{
  const int n = static_cast<int>(classes.size());
  boat_boats::StartLoopRace(n, s_boats, s_start);
  physcoll_Startup();
  chasecam_Startup();
  std::vector<Side> sides;
  for (int i = 0; i < n; ++i)
  {
    PhysBoat* b = s_boats[i];
    RigidBody* rb = b->body.get();
    // The boat's own collision mass and inertia are set from its rigid body, so both describe the
    // same mass when a contact is resolved.
    b->collInvMass = rb->InvMass;
    std::memcpy(b->collInvInertia, rb->InvInertia_BS, sizeof(b->collInvInertia));
    if (classes[static_cast<size_t>(i)] == 1)
    {
      b->controlFlags = PHYS_CTRL_HUMAN;
      b->useKind = 0;
    }
    sides.push_back({Collider(b->worldOb.get(), COLL_RACER, classes[static_cast<size_t>(i)], b),
                     b->worldOb.get(), b});
  }
  // Set-up may log sounds too; emptying the log here lets Logged count only what the test itself
  // causes.
  boat_game::Log().clear();
  return sides;
}

// The third row of the rotation, the boat's forward axis. It points into the live orientation, so
// it follows later changes of ob->orient and is not a saved copy.
const float* Forward(const Side& s)
{
  return s.ob->orient.rot + 6;
}

// The rigid body and the collision record each hold a velocity. Both are written so that a
// response finds the same speed whichever it reads.
void SetVelocity(const Side& s, const float* v)
{
  std::memcpy(s.boat->body->LinearVelocity_WS, v, 3 * sizeof(float));
  std::memcpy(s.rec->velocity, v, 3 * sizeof(float));
}

// Moving ahead at mph.
void Drive(const Side& s, float mph)
{
  // The vertical part is dropped, so a level boat gets exactly the speed asked for and no climb.
  const float* f = Forward(s);
  const float v[3] = {f[0] * mph / MPH, 0.0f, f[2] * mph / MPH};
  SetVelocity(s, v);
}

// Calls the world response directly, without the engine's pass. The normal points from the boat to
// the obstacle and the contact lies 8 ft out along it. A result of 1 leaves the push to the
// caller; 0 means the caller applies nothing.
int HitWorld(const Side& s, int cls, const float* normal)
{
  CollHit hit{};
  for (int i = 0; i < 3; ++i)
    hit.point[i] = s.ob->orient.pos[i] + 8.0f * normal[i];
  hit.surface = static_cast<uint8_t>(cls);
  return phys_CollideWorldObject(s.rec, normal, &hit);
}

// Head-on: the normal is the forward axis, so after Drive the closing speed is the whole driving
// speed.
int HitAhead(const Side& s, int cls)
{
  return HitWorld(s, cls, Forward(s));
}

// Both boats' contact with a at the first side, normal from a towards b.
int HitPair(const Side& a, WorldColl* b)
{
  // The normal is the line between the two centres, so they must not coincide: a length of 0 would
  // make it NaN.
  const float* pa = a.ob->orient.pos;
  const float* pb = b->owner->orient.pos;
  float n[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float& v : n)
    v /= len;
  const float m[3] = {-n[0], -n[1], -n[2]};
  const float point[3] = {(pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2};
  // Half a foot against the normal, which moves a away from b.
  const float push[3] = {-0.5f * n[0], -0.5f * n[1], -0.5f * n[2]};
  return phys_CollideBoats(a.rec, b, n, m, point, push);
}

// Matches at the start of a line only, so "audio_BoatHitObject" counts hits of any class, while
// "audio_HullHit 1.00" does not count "audio_HullHit -1.00".
int Logged(const std::string& prefix)
{
  int count = 0;
  for (const auto& l : boat_game::Log())
    if (l.rfind(prefix, 0) == 0)
      ++count;
  return count;
}

// The turns of a spin whose rates were chosen for airtime t: the larger rate over one turn's.
float Turns(const PhysBoat* b, float t)
{
  // Rates are radians a frame at 30 frames a second. For t = 1 one turn needs 0.209 a frame, so a
  // larger rate of 0.628 counts as three turns.
  const float k = 2.0f * PI / 30.0f / t;
  return std::max(std::fabs(b->spinRateA), std::fabs(b->spinRateB)) / k;
}

int ActiveSources()
{
  int n = 0;
  for (const CollKindPool& p : collpart_Pools)
    for (const CollSource& s : p.sources)
      n += (s.flags & COLLSOURCE_ACTIVE) ? 1 : 0;
  return n;
}

// A loose object (buoy, floating or breakaway) 20 ft ahead of a side.
WorldColl* ObjectAhead(const Side& s, uint32_t kind, uint32_t flags, bool withBody = true)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(ob);
  ob->scale = 1.0f;
  ob->orient = s.ob->orient;
  // Set along the forward axis, so HitPair's normal is that axis and the boat meets the object
  // head-on.
  for (int i = 0; i < 3; ++i)
    ob->orient.pos[i] += 20.0f * Forward(s)[i];
  // Without a body the object has no mass or velocity for an impulse to act on; ob->body stays
  // null.
  if (withBody)
  {
    auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
    const float lo[3] = {-2, -2, -2}, hi[3] = {2, 2, 2};
    float inv[9];
    rbody_CalcInertiaTensor(inv, lo, hi, 50.0f, 50.0f);
    rbody_Init(rb, &ob->orient, inv, 0, 100.0f, 0.0f);
    ob->body = rb;
  }
  return Collider(ob, kind, 0, nullptr, flags, 13);
}

void* s_mesh = nullptr;

// A flash mesh to start flashes with.
void WithFlashMesh()
{
  // The pointer only has to be non-null for a flash to start; these are zeroed bytes and not a
  // usable mesh.
  s_mesh = level_AllocClear(64);
  physcoll_FlashMesh = s_mesh;
}
} // namespace

// Class 25 launches from 210 mph. Below that the hit returns 1 like a wall; from there it returns
// 0, throws the boat up and picks whole turns from speed and airtime, the smaller count winning.
TEST(BoatCollision, RampsLaunchBySpeedAndAirtime)
{
  struct Case
  {
    float mph, gravity;
  };
  const Case cases[] = {{209, 200}, {210, 200}, {220, 200}, {230, 200},  {240, 200}, {245, 200},
                        {300, 200}, {245, 450}, {300, 450}, {245, 1000}, {300, 2000}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.mph << " mph, gravity " << c.gravity);
    std::vector<Side> s = Start({2});
    PhysBoat* b = s[0].boat;
    // The record is const through the boat, hence the cast. It has to be changed before the hit,
    // because the launch chooses its spin from the airtime.
    const_cast<PhysData*>(b->data.get())->GRAVITY_MIN = c.gravity;
    Drive(s[0], c.mph);
    const int result = HitAhead(s[0], 25);
    if (c.mph < 210)
    {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(b->motionState, 0);
      continue;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(b->motionState, 2);
    EXPECT_EQ(b->spinCause, 0);
    // Fifteen frames are half a second at 30 frames a second.
    EXPECT_EQ(b->spinEndFrame, gameloop_FrameCounter + 15);
    EXPECT_TRUE(b->body->Flags & 0x8);
    EXPECT_TRUE(b->viewState.flags & 2);
    const float up = b->body->LinearVelocity_WS[1];
    EXPECT_GE(up, 150.0f);
    EXPECT_LE(up, 200.0f);
    // The airtime is predicted again from the contact the response left behind. Turns gives a
    // whole number only if this is the time the rates were chosen for.
    const float t = physcoll_PredictAirtime(&physcoll_Contacts[0]);
    const int turns = static_cast<int>(std::lround(Turns(b, t)));
    // The speed's share runs from 0 at 210 mph to 1 at 250. 230 gives 0.5 and two turns, 240 gives
    // 0.75 and three, 245 gives 0.875 and four.
    const float f = std::min(1.0f, 0.025f * (physcoll_Contacts[0].speed - 210.0f));
    int want = f <= 0.25f ? 1 : f <= 0.5f ? 2 : f <= 0.75f ? 3 : 4;
    // The airtime caps the count: 300 mph alone asks for four turns, but a flight of 0.8 s allows
    // three.
    want = std::min(want, t <= 0.25f ? 1 : t <= 0.5f ? 2 : t <= 1.0f ? 3 : 4);
    EXPECT_EQ(turns, want) << "airtime " << t;
    if (c.mph == 210)
    {
      EXPECT_EQ(turns, 1);
    }
    if (c.mph > 240 && t > 1.0f)
    {
      EXPECT_EQ(turns, 4);
    }
    if (t <= 1.0f)
    {
      EXPECT_LE(turns, 3);
    }
    // A launch must not ask for the re-orient; that request belongs to the contact that ends the
    // spin.
    EXPECT_EQ(b->status & 0x2000u, 0u);
  }
}

// With these gravities the flight may never come down, so the search for the landing needs its own
// limit of 60 s. The spin rates are divided by the airtime, so it must also be finite and above
// zero.
TEST(BoatCollision, GravityOfZeroOrLessStillEndsTheLandingSearch)
{
  for (float g : {0.0f, -5.0f, NAN})
  {
    SCOPED_TRACE(g);
    std::vector<Side> s = Start({1});
    PhysBoat* b = s[0].boat;
    const_cast<PhysData*>(b->data.get())->GRAVITY_MIN = g;
    Drive(s[0], 260);
    ASSERT_EQ(HitAhead(s[0], 22), 0);
    const float t = physcoll_PredictAirtime(&physcoll_Contacts[0]);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_GT(t, 0.0f);
    EXPECT_LE(t, 60.0f);
    EXPECT_TRUE(std::isfinite(b->spinRateA));
    EXPECT_TRUE(std::isfinite(b->spinRateB));
  }
}

// While a launched boat spins, another launch object is passed through with no effect, but an
// ordinary wall ends the spin at once and gives a result of 1 again.
TEST(BoatCollision, SpinningOffARampPassesFurtherRampsAndOtherContactsEndIt)
{
  std::vector<Side> s = Start({1});
  PhysBoat* b = s[0].boat;
  Drive(s[0], 250);
  ASSERT_EQ(HitAhead(s[0], 21), 0);
  boat_game::Log().clear();
  // Saved after the launch, so that the comparison below shows only what the second launch object
  // did.
  const uint32_t status = b->status;
  const float rate = b->spinRateA;
  // Another launch object: no response, no sound, and the caller applies nothing.
  EXPECT_EQ(HitAhead(s[0], 28), 0);
  EXPECT_TRUE(boat_game::Log().empty());
  EXPECT_EQ(b->status, status);
  EXPECT_EQ(b->spinRateA, rate);
  EXPECT_EQ(b->motionState, 2);
  // A wall ends the spin with the re-orient request.
  EXPECT_EQ(HitAhead(s[0], 10), 1);
  EXPECT_EQ(b->motionState, 0);
  EXPECT_TRUE(b->status & 0x2000u);
  EXPECT_FALSE(b->body->Flags & 0x8);
}

// Each contact frame takes 1/15 off the gravity scale, clamped at the class's floor. Class 1
// passes 0.8 after three frames and would reach 0.733 after four, so it stops at exactly 0.75;
// class 4 needs all fifteen to reach 0.
TEST(BoatCollision, GradedWallsHoldGravityAtTheirFloor)
{
  struct Case
  {
    int cls;
    float floor;
    int frames; // contact frames to reach it
  };
  const Case cases[] = {{1, 0.75f, 4}, {2, 0.5f, 8}, {3, 0.25f, 12}, {4, 0.0f, 15}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.cls);
    std::vector<Side> s = Start({2});
    PhysBoat* b = s[0].boat;
    b->status |= 0x4; // wet: no 1.03 speed-up
    Drive(s[0], 40);
    int frames = 0;
    // The limit of 100 frames ends the loop if the scale never reaches its floor; the frame count
    // then fails.
    while (b->gravityScale > c.floor && frames < 100)
    {
      EXPECT_EQ(HitAhead(s[0], c.cls), 1);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(b->gravityScale, c.floor);
    HitAhead(s[0], c.cls);
    EXPECT_EQ(b->gravityScale, c.floor);
    // Out of the water the wall speeds the boat up by 3 %.
    b->status &= ~0x4u;
    const float before = b->body->LinearVelocity_WS[2];
    HitAhead(s[0], c.cls);
    EXPECT_FLOAT_EQ(b->body->LinearVelocity_WS[2], 1.03f * before);
    // Any other obstacle gives the full gravity back at once.
    HitAhead(s[0], 12);
    EXPECT_EQ(b->gravityScale, 1.0f);
  }
}

TEST(BoatCollision, ClassNinetyNineIsSilentButResetsGravity)
{
  std::vector<Side> s = Start({1});
  PhysBoat* b = s[0].boat;
  // The shake goes only to the boat the camera follows, so without this the check after the
  // ordinary obstacle could not pass.
  chasecam_Follow(b);
  collpart_Reset();
  // Set by hand in place of loading the particles, so that a hit can start sources.
  collpart_Loaded = 1;
  Drive(s[0], 100);
  // Lowered first, so that a return to the full 1.0 can be seen.
  b->gravityScale = 0.5f;
  EXPECT_EQ(HitAhead(s[0], 99), 1);
  EXPECT_EQ(Logged("audio_BoatHitObject"), 0);
  EXPECT_EQ(b->status & (PHYS_STATUS_COLLIDED | PHYS_STATUS_COLLIDED_NOW), 0u);
  EXPECT_FALSE(chasecam_IsShakePending(&b->viewState));
  EXPECT_EQ(b->gravityScale, 1.0f);
  // An ordinary obstacle is heard, notified, shaken and sparks.
  EXPECT_EQ(HitAhead(s[0], 13), 1);
  EXPECT_EQ(Logged("audio_BoatHitObject 13"), 1);
  EXPECT_TRUE(b->status & PHYS_STATUS_COLLIDED);
  EXPECT_TRUE(chasecam_IsShakePending(&b->viewState));
  EXPECT_GT(ActiveSources(), 0);
  // The pools are global; sources left active would be counted by a later test.
  collpart_Reset();
}

TEST(BoatCollision, HitSoundVolumeByImpact)
{
  struct Case
  {
    float closingMph;
    int cls;
    std::string line;
  };
  // impact = closing / 150: 0.2 soft at 0.75; 0.4 at 0.5 + 0 hard; 0.7 at 0.5 + 0.5 x 0.5; a
  // launch object below launch speed at 1.0.
  const Case cases[] = {{30, 12, "audio_BoatHitObject 12 1 0.750"},
                        {60, 12, "audio_BoatHitObject 12 0 0.500"},
                        {105, 12, "audio_BoatHitObject 12 0 0.750"},
                        {105, 24, "audio_BoatHitObject 24 0 1.000"},
                        {300, 12, "audio_BoatHitObject 12 0 1.000"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.line);
    std::vector<Side> s = Start({1});
    // The hit is head-on, so this is the closing speed. 300 mph gives an impact of 2, and the
    // expected volume stays at 1.
    Drive(s[0], c.closingMph);
    s[0].boat->recoverState = 1; // no launch
    HitAhead(s[0], c.cls);
    // Exactly one sound whatever its text, and only then the full line; a second sound would
    // otherwise go unseen.
    ASSERT_EQ(Logged("audio_BoatHitObject"), 1);
    EXPECT_EQ(Logged(c.line), 1) << boat_game::Log().back();
  }
}

// A graded wall may turn the horizontal velocity towards or away from the normal, but never past
// it and never changing its length. The sweep tries 3 strengths, 8 normals and 36 headings, 864
// contacts in all.
TEST(BoatCollision, RampGuideNeverCrossesTheNormal)
{
  int turned = 0;
  std::vector<Side> s = Start({1});
  PhysBoat* b = s[0].boat;
  // Wet, so that the wall's 3 % speed-up does not spoil the check of the length.
  b->status |= 0x4;
  for (float guide : {1.0f, 8.0f, 33.0f})
    for (int nh = 0; nh < 360; nh += 45)
      for (int vh = 0; vh < 360; vh += 10)
      {
        const_cast<PhysData*>(b->data.get())->COLL_RAMP_GUIDE_EFFECT = guide;
        const float na = static_cast<float>(nh) * PI / 180.0f;
        const float va = static_cast<float>(vh) * PI / 180.0f;
        const float n[3] = {std::sin(na), 0.0f, std::cos(na)};
        const float v[3] = {100.0f * std::sin(va), 0.0f, 100.0f * std::cos(va)};
        // Set anew for each contact, because the one before may have turned it.
        SetVelocity(s[0], v);
        HitWorld(s[0], 2, n);
        const float* w = b->body->LinearVelocity_WS;
        // The cross product's sign tells which side of the normal a velocity lies on. With the
        // normal along +z and a heading of 10 degrees it is +17.4, with 350 degrees -17.4; after
        // the hit it must keep its sign.
        const float c0 = n[2] * v[0] - n[0] * v[2];
        const float c1 = n[2] * w[0] - n[0] * w[2];
        SCOPED_TRACE(testing::Message() << guide << " " << nh << " " << vh);
        EXPECT_EQ(c0 >= 0.0f, c1 >= 0.0f) << c0 << " " << c1;
        EXPECT_NEAR(std::hypot(w[0], w[2]), 100.0f, 0.01f);
        if (std::fabs(w[0] - v[0]) + std::fabs(w[2] - v[2]) > 0.01f)
          ++turned;
      }
  // Without this the loop would also pass if the guide never turned anything.
  EXPECT_GT(turned, 100);
}

// Status bit 0x1000 is the charge. With none or both charged the boats only bump, hit code 1 on
// each side; with only boat 0 charged it gets code 3 and stays steady, while its victim gets 4 and
// spins.
TEST(BoatCollision, TwoChargedHumansBumpAndOneChargedKnocksTheOtherOff)
{
  for (int charged : {0, 2, 1})
  {
    SCOPED_TRACE(charged);
    std::vector<Side> s = Start({1, 1});
    WithFlashMesh();
    if (charged >= 1)
      s[0].boat->status |= 0x1000;
    if (charged == 2)
      s[1].boat->status |= 0x1000;
    // Boat 1 sits beside boat 0; they close at 60 mph.
    const float* x = s[0].ob->orient.rot;
    // Each boat does 30 mph, 44 ft/s, along the first boat's sideways axis, towards the other.
    const float va[3] = {x[0] * 30 / MPH, 0, x[2] * 30 / MPH};
    const float vb[3] = {-va[0], 0, -va[2]};
    SetVelocity(s[0], va);
    SetVelocity(s[1], vb);
    EXPECT_EQ(HitPair(s[0], s[1].rec), 0);
    if (charged != 1)
    {
      EXPECT_EQ(s[0].boat->motionState, 0);
      EXPECT_EQ(s[1].boat->motionState, 0);
      EXPECT_EQ(physcoll_Contacts[0].hitCode, 1);
      EXPECT_EQ(physcoll_Contacts[1].hitCode, 1);
      EXPECT_EQ(Logged("audio_HullHit 1.00"), 1);
      EXPECT_FALSE(physcoll_Flashes[0].active);
      // The bump stops the closing along the normal.
      const float* n = physcoll_Contacts[0].normal;
      float rel = 0;
      for (int i = 0; i < 3; ++i)
        rel +=
            (s[0].boat->body->LinearVelocity_WS[i] - s[1].boat->body->LinearVelocity_WS[i]) * n[i];
      // Of about 88 ft/s of closing, less than 1 may be left.
      EXPECT_LT(std::fabs(rel), 1.0f);
      continue;
    }
    EXPECT_EQ(s[0].boat->motionState, 0);
    EXPECT_EQ(s[1].boat->motionState, 2);
    // The cause is kept as the attacker's record address in the console's form, so it is compared
    // through AddrOf and not as a host pointer.
    EXPECT_EQ(static_cast<uint32_t>(s[1].boat->spinCause), console::ee::AddrOf(s[0].rec));
    EXPECT_EQ(physcoll_Contacts[0].hitCode, 3);
    EXPECT_EQ(physcoll_Contacts[1].hitCode, 4);
    EXPECT_EQ(Logged("audio_HullHit -1.00"), 1);
    ASSERT_TRUE(physcoll_Flashes[0].active);
    // Between two humans the flash belongs to the victim; when a human knocks off a computer boat,
    // as in the next test, it belongs to the attacker.
    EXPECT_EQ(physcoll_Flashes[0].owner, s[1].ob);
    const float up = s[1].boat->body->LinearVelocity_WS[1];
    EXPECT_GE(up, 100.0f);
    EXPECT_LE(up, 200.0f);
    // The victim ignores its attacker while it flies.
    boat_game::Log().clear();
    EXPECT_EQ(HitPair(s[1], s[0].rec), 0);
    EXPECT_EQ(s[1].boat->motionState, 2);
    EXPECT_TRUE(boat_game::Log().empty());
  }
}

TEST(BoatCollision, KnockOffsRequestTheFlashUpToThreeSlots)
{
  std::vector<Side> s = Start({1, 2, 3, 2});
  WithFlashMesh();
  s[0].boat->status |= 0x1000;
  Drive(s[0], 120);
  for (int i = 1; i <= 3; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(HitPair(s[0], s[i].rec), 0);
    PhysBoat* o = s[i].boat;
    EXPECT_EQ(o->motionState, 2);
    EXPECT_EQ(static_cast<uint32_t>(o->spinCause), console::ee::AddrOf(s[0].rec));
    const float up = o->body->LinearVelocity_WS[1];
    EXPECT_GE(up, 70.0f);
    EXPECT_LE(up, 150.0f);
    EXPECT_FLOAT_EQ(o->body->LinearVelocity_WS[0], 1.1f * s[0].boat->body->LinearVelocity_WS[0]);
    // Each rate is 0.5 to 1.5 turns a second either way.
    for (float r : {o->spinRateA, o->spinRateB})
    {
      // From radians a frame to turns a second.
      const float turns = std::fabs(r) * 30.0f / (2.0f * PI);
      EXPECT_GE(turns, 0.5f - 1e-4f);
      EXPECT_LE(turns, 1.5f + 1e-4f);
    }
    const PhysFlash& f = physcoll_Flashes[i - 1];
    ASSERT_TRUE(f.active);
    EXPECT_EQ(f.owner, s[0].ob);
    EXPECT_EQ(f.size, 15.0f);
    EXPECT_EQ(f.angle, 0);
    // The frame counter does not move in this test, so each flash stays busy and the three slots
    // fill up in order.
    EXPECT_EQ(f.endFrame, gameloop_FrameCounter + 2);
  }
  EXPECT_EQ(Logged("audio_HullHit -1.00"), 3);
  // A fourth knock-off while three flash: no slot, nothing changes.
  PhysFlash before[PHYSCOLL_FLASHES];
  std::memcpy(before, physcoll_Flashes, sizeof(before));
  // The spin has to end first: a boat flying off this attacker ignores it, and the hit would prove
  // nothing about the slots.
  physcoll_EndSpin(s[1].boat, 0);
  HitPair(s[0], s[1].rec);
  EXPECT_EQ(s[1].boat->motionState, 2);
  EXPECT_EQ(std::memcmp(before, physcoll_Flashes, sizeof(before)), 0);
  // Without the mesh no flash starts.
  physcoll_Reset();
  physcoll_FlashMesh = nullptr;
  physcoll_EndSpin(s[1].boat, 0);
  HitPair(s[0], s[1].rec);
  for (const PhysFlash& f : physcoll_Flashes)
    EXPECT_FALSE(f.active);
}

TEST(BoatCollision, UnchargedHumanBumpsAComputerBoatWithUnevenShares)
{
  std::vector<Side> s = Start({1, 2});
  // Set 6 ft along +x at the same z, so the push lies along x and can be read from one coordinate.
  s[1].ob->orient.pos[0] = s[0].ob->orient.pos[0] + 6.0f;
  s[1].ob->orient.pos[2] = s[0].ob->orient.pos[2];
  // Copies, because the response moves the boats themselves.
  const float a0[3] = {s[0].ob->orient.pos[0], s[0].ob->orient.pos[1], s[0].ob->orient.pos[2]};
  const float b0[3] = {s[1].ob->orient.pos[0], s[1].ob->orient.pos[1], s[1].ob->orient.pos[2]};
  Drive(s[0], 80);
  EXPECT_EQ(HitPair(s[0], s[1].rec), 0);
  // The push (-0.5 along the normal +x) moves the human by 0.375 of it and the other boat by
  // 0.625 of its negation.
  EXPECT_FLOAT_EQ(s[0].ob->orient.pos[0] - a0[0], -0.1875f);
  EXPECT_FLOAT_EQ(s[1].ob->orient.pos[0] - b0[0], 0.3125f);
  EXPECT_EQ(s[1].boat->motionState, 0);
  EXPECT_EQ(Logged("audio_HullHit 1.00"), 1);
}

TEST(BoatCollision, ComputerBoatsAgainstObjects)
{
  // A breakaway object flies off with the hit sound, without particles or a shake.
  {
    std::vector<Side> s = Start({2});
    chasecam_Follow(s[0].boat);
    collpart_Reset();
    collpart_Loaded = 1;
    Drive(s[0], 100);
    // No rigid body: the breakaway piece is moved by the update routine the hit gives it.
    WorldColl* junk = ObjectAhead(s[0], COLL_BREAKAWAY, 0, false);
    WorldOb* ob = junk->owner.get();
    EXPECT_EQ(HitPair(s[0], junk), 0);
    EXPECT_EQ(ob->update.get(), &physcoll_UpdateDebris);
    EXPECT_EQ(ob->flags & 0xA00u, 0xA00u);
    EXPECT_EQ(Logged("audio_BoatHitBoat 1.00"), 1);
    EXPECT_EQ(ActiveSources(), 0);
    EXPECT_FALSE(chasecam_IsShakePending(&s[0].boat->viewState));
    const float y0 = ob->orient.pos[1];
    const float x0 = ob->orient.pos[0];
    // One frame by hand: 3 ft up, which is 90 ft/s, and sideways at 1.1 times the boat's speed
    // after the hit.
    physcoll_UpdateDebris(ob);
    EXPECT_NEAR(ob->orient.pos[1] - y0, 3.0f, 1e-4f);
    EXPECT_NEAR(ob->orient.pos[0] - x0, 1.1f * s[0].boat->body->LinearVelocity_WS[0] / 30.0f,
                1e-3f);
    collpart_Reset();
  }
  // A buoy flagged to launch computer boats throws one at 175 mph, not below.
  for (float mph : {174.0f, 175.0f})
  {
    SCOPED_TRACE(mph);
    std::vector<Side> s = Start({2});
    Drive(s[0], mph);
    WorldColl* buoy = ObjectAhead(s[0], COLL_BUOY, 2);
    EXPECT_EQ(HitPair(s[0], buoy), 0);
    if (mph < 175.0f)
    {
      EXPECT_EQ(s[0].boat->motionState, 0);
      continue;
    }
    EXPECT_EQ(s[0].boat->motionState, 2);
    EXPECT_EQ(static_cast<uint32_t>(s[0].boat->spinCause), console::ee::AddrOf(buoy));
    EXPECT_GE(s[0].boat->body->LinearVelocity_WS[1], 100.0f);
    // The buoy took the impulse away from the boat.
    float along = 0;
    // The buoy's speed along the boat's forward axis; above zero means it was driven ahead.
    for (int i = 0; i < 3; ++i)
      along += buoy->owner->body->LinearVelocity_WS[i] * Forward(s[0])[i];
    EXPECT_GT(along, 0.0f);
  }
}

// Instance bit 4 makes the object hold fast: the charged human then gets an ordinary bump with
// code 1 and no flash, in place of the knock-off's codes 3 and 4.
TEST(BoatCollision, ChargedHumanKnocksFloatingObjectsUnlessTheyHoldFast)
{
  for (uint32_t flags : {0u, 4u})
  {
    SCOPED_TRACE(flags);
    std::vector<Side> s = Start({1});
    WithFlashMesh();
    s[0].boat->status |= 0x1000;
    Drive(s[0], 100);
    WorldColl* crate = ObjectAhead(s[0], COLL_FLOATING, flags);
    HitPair(s[0], crate);
    if (flags)
    {
      EXPECT_EQ(physcoll_Contacts[0].hitCode, 1);
      EXPECT_FALSE(physcoll_Flashes[0].active);
      EXPECT_EQ(Logged("audio_BoatHitBoat 1.00"), 1);
      continue;
    }
    EXPECT_EQ(physcoll_Contacts[0].hitCode, 3);
    EXPECT_EQ(physcoll_Contacts[1].hitCode, 4);
    EXPECT_TRUE(physcoll_Flashes[0].active);
    EXPECT_EQ(Logged("audio_BoatHitBoat -1.00"), 1);
  }
}

TEST(BoatCollision, ImpulseSolverSkipsAZeroDenominator)
{
  std::vector<Side> s = Start({2, 2});
  RigidBody* a = s[0].boat->body.get();
  RigidBody* b = s[1].boat->body.get();
  const float va[3] = {10, 0, 0};
  std::memcpy(a->LinearVelocity_WS, va, sizeof(va));
  const float zero[9] = {};
  const float n[3] = {1, 0, 0};
  float p[3];
  std::memcpy(p, a->OrientRef->pos, sizeof(p));
  // Zero inverse masses and zero inertia leave nothing to divide by. The solver must then change
  // neither body, where a division would spread infinities or NaN.
  physcoll_ImpulseTwoBodies(a, b, zero, zero, p, n, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(a->LinearVelocity_WS[0], 10.0f);
  EXPECT_EQ(b->LinearVelocity_WS[0], 0.0f);
  for (float v : a->AngularMomentum_WS)
    EXPECT_TRUE(std::isfinite(v));
  // Equal point masses through their centres: momentum kept, the closing speed gone.
  physcoll_ImpulseTwoBodies(a, b, zero, zero, p, n, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(a->LinearVelocity_WS[0], 5.0f);
  EXPECT_FLOAT_EQ(b->LinearVelocity_WS[0], 5.0f);
}

// Each share is the contact's place across the hull box, negated and clamped: x = 3 in a box of -3
// to 3 gives -1, y = 1.5 gives -0.5, and x = 9 still -1. A box of no width gives 0 and no division
// by zero.
TEST(BoatCollision, ShakeByContactSideAndAFlatHullBox)
{
  struct Case
  {
    float lo, hi; // hull box in x and y
    float x, y;   // contact point, local
    float sx, sy; // shares before the strength
  };
  const Case cases[] = {{-3, 3, 3, 1.5f, -1, -0.5f},
                        {-3, 3, -3, -3, 1, 1},
                        {-3, 3, 9, 0, -1, 0},
                        {0, 0, 2, -2, 0, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    std::vector<Side> s = Start({2});
    PhysBoat* b = s[0].boat;
    auto* hull = static_cast<Mesh3dObject*>(level_AllocClear(sizeof(Mesh3dObject)));
    hull->bounds.cornerCount = 8;
    // The three low bits of i pick the low or high side on x, y and z, which gives the box's eight
    // corners.
    for (int i = 0; i < 8; ++i)
    {
      hull->bounds.corners[i][0] = (i & 1) ? c.hi : c.lo;
      hull->bounds.corners[i][1] = (i & 2) ? c.hi : c.lo;
      hull->bounds.corners[i][2] = (i & 4) ? 8.0f : -8.0f;
    }
    b->hullMesh = hull;
    chasecam_Follow(b);
    PhysContact contact{};
    contact.physBoat = b;
    contact.localPoint[0] = c.x;
    contact.localPoint[1] = c.y;
    physcoll_State.impact = 0.5f;
    physcoll_RequestShake(&contact, 2.0f);
    // At this impact and strength a full share is worth 10 across and 5 in height.
    EXPECT_FLOAT_EQ(b->viewState.shakeX, c.sx * 10.0f);
    EXPECT_FLOAT_EQ(b->viewState.shakeY, c.sy * 5.0f);
    // Pending: a second request changes nothing; another boat gets none.
    physcoll_RequestShake(&contact, 7.0f);
    EXPECT_FLOAT_EQ(b->viewState.shakeX, c.sx * 10.0f);
  }
}

TEST(BoatCollisionFlash, ResetKeepsAMeshStillLoaded)
{
  r2test::Reset();
  r2build::Mesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  r2test::WriteR2("flash.r2", {r2build::MeshEntry("GBFCOLLFLH0", mesh)});
  ASSERT_EQ(r2_Open("flash.r2"), 1);
  obsys_Init();
  boat_game::Reset();
  physcoll_Startup();
  // Taken before the load, so that releasing it drops the flash mesh.
  const ObjectMark mark = obsys_GetMark();
  physcoll_Load();
  ASSERT_NE(physcoll_FlashMesh, nullptr);
  physcoll_Flashes[1].active = 1;
  physcoll_Reset();
  EXPECT_NE(physcoll_FlashMesh, nullptr);
  EXPECT_FALSE(physcoll_Flashes[1].active);
  // Once the level that held it is released, the next reset lets it go.
  obsys_Release(mark);
  // The reset keeps the pointer only while the mesh is loaded; kept after the release, it would
  // point at freed memory.
  physcoll_Reset();
  EXPECT_EQ(physcoll_FlashMesh, nullptr);
  // A file without it: the message, and the flash stays off.
  r2test::WriteR2("none.r2", {r2test::TextureEntry("TNOTHING000", 8, 8)});
  ASSERT_EQ(r2_Open("none.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  physcoll_Load();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("physcoll: Could not load 'GBFCOLLFLH0'.\n"), std::string::npos) << out;
  EXPECT_EQ(physcoll_FlashMesh, nullptr);
  // Start-up still reports success without the mesh: only the flash is lost, not the collision
  // responses.
  EXPECT_EQ(physcoll_Startup(), 1);
}
