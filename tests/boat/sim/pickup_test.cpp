// pickup_test.cpp -- booster pickups: creation by subtype, motion, the collection rule and the
// booster timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/worldob.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
// Gives each case a fresh level heap and startup. racer_Table is global and outlives a test, so
// its records are cleared here, or one case's seconds would count in the next.
void Start()
{
  boat_fakes::Init(1u << 20);
  boat_game::Reset();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
  powerup_Startup();
  for (RacerRecord& r : racer_Table)
    racer_Clear(&r);
  // Emptied last, so that nothing logged during startup reaches the tests that compare the whole
  // log.
  boat_game::Log().clear();
}

// A pickup object of the subtype at (100, 5, 200), its x axis turned to (0.6, 0, -0.8).
WorldOb* Pickup(uint16_t subtype)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(ob);
  ob->obClass = 1;
  ob->obSubtype = subtype;
  // pickup_Create is expected to clear this bit, and a local player's collection to set it again,
  // so it starts set.
  ob->flags = 0x4000;
  orient_Identity(&ob->orient);
  // (0.6, 0, -0.8) has length 1, so a swing of 25 along it moves the object exactly 25, by 15 in x
  // and -20 in z.
  ob->orient.rot[0] = 0.6f;
  ob->orient.rot[2] = -0.8f;
  ob->orient.pos[0] = 100.0f;
  ob->orient.pos[1] = 5.0f;
  ob->orient.pos[2] = 200.0f;
  return ob;
}

// An object with just the racer link that the collection rule reads. The slot number matters,
// because it picks the racer's bit in takenBy.
WorldOb* Boat(int slot, uint32_t flags)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(ob);
  RacerRecord& r = racer_Table[slot];
  r.slot = static_cast<uint16_t>(slot);
  r.flags = flags;
  ob->racer = &r;
  return ob;
}
} // namespace

TEST(BoatPickups, CollectionRule)
{
  struct Case
  {
    const char* what;
    float before;
    uint16_t subtype; // 0: no pickup (an earned boost)
    uint32_t flags;
    int drones;
    float after;
    bool taken;
  };
  const uint32_t local = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  // Odd subtypes are small and add 4.5 s, even ones are large and add 9 s, and the sum stops at
  // 18: 15 + 9 gives 18, not 24, and 17.9 + 4.5 gives 18 too. A racer already at 18 leaves the
  // pickup untaken for others.
  const Case cases[] = {
      {"15 s and a large pickup", 15.0f, 2, local, 0, 18.0f, true},
      {"at 18 s nothing is taken", 18.0f, 2, local, 0, 18.0f, false},
      {"just under 18 s", 17.9f, 1, local, 0, 18.0f, true},
      {"a small one from empty", 0.0f, 3, local, 0, 4.5f, true},
      {"a large one from empty", 0.0f, 4, RACER_FLAG_HUMAN, 0, 9.0f, true},
      {"an earned boost is small", 1.0f, 0, local, 0, 5.5f, false},
      {"a computer racer in a race", 0.0f, 2, 0, 0, 0.0f, false},
      {"a computer racer in the attract demo", 0.0f, 2, 0, 1, 9.0f, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start();
    // Has to follow Start, whose powerup_Startup sets this switch back to 0.
    powerup_SetDronesCollect(c.drones);
    WorldOb* boat = Boat(5, c.flags);
    racer_Table[5].pickupSeconds = c.before;
    // A null pickup stands for an earned boost, which is paid as a small one: 1 + 4.5 = 5.5. There
    // is then no state whose takenBy could be checked.
    WorldOb* pickup = c.subtype ? Pickup(c.subtype) : nullptr;
    if (pickup)
    {
      ASSERT_EQ(pickup_Create(pickup), 0);
    }
    powerup_OnCollect(pickup, boat);
    EXPECT_FLOAT_EQ(racer_Table[5].pickupSeconds, c.after);
    if (pickup)
    {
      // Slot 5 shows as bit 5, 0x20. A refused collection must leave the mask at 0.
      EXPECT_EQ(pickup_State(pickup)->takenBy, c.taken ? 1u << 5 : 0u);
    }
  }
}

TEST(BoatPickups, OnePickupCountsOnceAndFadesForTheLocalPlayer)
{
  Start();
  WorldOb* pickup = Pickup(6);
  ASSERT_EQ(pickup_Create(pickup), 0);
  EXPECT_EQ(pickup->flags & 0x4000u, 0u);
  WorldOb* me = Boat(0, RACER_FLAG_HUMAN | RACER_FLAG_LOCAL);
  WorldOb* linked = Boat(2, RACER_FLAG_HUMAN);
  // The same racer touches it twice. The second call must neither add seconds (9, not 18) nor
  // repeat the sound and message, hence the exact log below.
  powerup_OnCollect(pickup, me);
  powerup_OnCollect(pickup, me);
  EXPECT_EQ(racer_Table[0].pickupSeconds, 9.0f);
  EXPECT_EQ(boat_game::Log(),
            (std::vector<std::string>{"audio_Call 17 200 127 8 0", "hud_ShowMessage 1 0x4000",
                                      "audio_PickupSound"}));
  EXPECT_TRUE(pickup_State(pickup)->motion & PICKUP_TAKEN_LOCAL);
  EXPECT_TRUE(pickup->flags & 0x4000u);
  // Another racer can still take it, silently and without fading it for anyone.
  boat_game::Log().clear();
  powerup_OnCollect(pickup, linked);
  EXPECT_EQ(racer_Table[2].pickupSeconds, 9.0f);
  EXPECT_TRUE(boat_game::Log().empty());
  // Slots 0 and 2 have both taken it: 1 + 4 = 5.
  EXPECT_EQ(pickup_State(pickup)->takenBy, 0x5u);
  // A small one shows the small message.
  WorldOb* small = Pickup(11);
  ASSERT_EQ(pickup_Create(small), 0);
  boat_game::Log().clear();
  powerup_OnCollect(small, me);
  // Entry 1 is the message, as it comes second after the audio call.
  EXPECT_EQ(boat_game::Log()[1], "hud_ShowMessage 1 0x2000");
  // 9 from the large pickup plus 4.5 from this one.
  EXPECT_EQ(racer_Table[0].pickupSeconds, 13.5f);
}

TEST(BoatPickups, SubtypesAndMotion)
{
  Start();
  // Outside 1..16: dropped with flag bit 0.
  for (uint16_t subtype : {0, 17, 200})
  {
    WorldOb* bad = Pickup(subtype);
    EXPECT_EQ(pickup_Create(bad), 2);
    EXPECT_TRUE(bad->flags & 1u);
  }
  struct Row
  {
    uint16_t subtype;
    bool floats, still;
    float swing;
  };
  // Subtypes go in pairs of a small and a large one that share their motion. Both the 5 row and
  // the 11 row swing by 25, but only the first floats.
  const Row rows[] = {{1, true, true, 0},     {2, true, true, 0},     {3, false, true, 0},
                      {4, false, true, 0},    {5, true, false, 25},   {8, true, false, 50},
                      {10, true, false, 100}, {11, false, false, 25}, {16, false, false, 100}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.subtype);
    gameloop_FrameCounter = 1;
    WorldOb* ob = Pickup(row.subtype);
    ASSERT_EQ(pickup_Create(ob), 0);
    const PickupState* s = pickup_State(ob);
    // Size is 1 for even subtypes: 8 gives 7 % 2 = 1, while 11 gives 10 % 2 = 0.
    EXPECT_EQ(s->size, (row.subtype - 1) % 2 == 1 ? 1 : 0);
    EXPECT_EQ(ob->update.get(), &pickup_Update);
    EXPECT_EQ(ob->draw.get(), &pickup_Draw);
    float maxSwing = 0.0f;
    // Two whole turns of 64 frames, long enough for the swing to reach its far point.
    for (uint32_t f = 1; f <= 128; ++f)
    {
      gameloop_FrameCounter = f;
      pickup_Update(ob);
      // The check below is a cross product with the axis, which is 0 only for an offset along it:
      // (15, -20) gives 15 * -0.8 + 20 * 0.6 = 0.
      const float dx = ob->orient.pos[0] - 100.0f, dz = ob->orient.pos[2] - 200.0f;
      maxSwing = std::max(maxSwing, std::sqrt(dx * dx + dz * dz));
      // Along the object's own x axis.
      EXPECT_NEAR(dx * -0.8f - dz * 0.6f, 0.0f, 1e-3f);
      // Floating: on the water (flat at 0 here) plus 17; else where it was placed.
      EXPECT_EQ(ob->orient.pos[1], row.floats ? 17.0f : 5.0f);
    }
    EXPECT_NEAR(maxSwing, row.swing, 1e-3f);
    // A turn every 64 frames.
    gameloop_FrameCounter = 16;
    // 16 of 64 frames is a quarter turn, and a quarter of 65536 is 16384.
    pickup_Update(ob);
    EXPECT_EQ(orient_GetYaw(&ob->orient) & 0xFFFF, 16384);
  }
  // A level heap that cannot hold the record.
  boat_fakes::Init(64 * 1024);
  boat_game::Reset();
  WorldOb* last = nullptr;
  // Stops while the last object still fitted, so there is a whole pickup to create once the heap
  // is full.
  while (level_BytesFree() >= sizeof(WorldOb) + 64)
    last = Pickup(3);
  ASSERT_NE(last, nullptr);
  // Uses up what is left in small blocks until allocation fails, so pickup_Create finds no room
  // for its record and must drop the object as it does a bad subtype.
  while (level_Alloc(16))
  {
  }
  EXPECT_EQ(pickup_Create(last), 2);
  EXPECT_TRUE(last->flags & 1u);
}

TEST(BoatPickups, HeightFilterAndBoosterTimer)
{
  // A height difference of 29 passes and one of 30 does not.
  EXPECT_EQ(powerup_HeightTest(100.0f, 71.0f), 1);
  EXPECT_EQ(powerup_HeightTest(100.0f, 70.0f), 0);
  EXPECT_EQ(pickup_HeightTest(100.0f, 150.0f), 1);

  Start();
  PickupTimer* t = powerup_Timer(&racer_Table[0]);
  Controls held{}, released{};
  // Bit 1 is the booster button. The released case holds another button, to show that it does not
  // count.
  held.buttons = 2;
  released.buttons = 1;
  // One and a half frames at 30 a second: the first tick leaves about 0.017 s, and the second
  // would go below zero, so it must stop at 0 and clear the burning flag.
  t->seconds = 0.05f;
  // Not burning yet, or the button released: nothing changes.
  EXPECT_EQ(powerup_TickTimer(t, &held), 0);
  powerup_Activate(t, 1);
  EXPECT_EQ(t->flags, 1u);
  EXPECT_EQ(boat_game::Log(), (std::vector<std::string>{"audio_Announce 18"}));
  EXPECT_EQ(powerup_TickTimer(t, &released), 0);
  EXPECT_EQ(t->seconds, 0.05f);
  EXPECT_EQ(powerup_TickTimer(t, &held), 1);
  EXPECT_FLOAT_EQ(t->seconds, 0.05f - 1.0f / 30.0f);
  EXPECT_EQ(powerup_TickTimer(t, &held), 1);
  EXPECT_EQ(t->seconds, 0.0f);
  EXPECT_EQ(t->flags, 0u);
  EXPECT_EQ(powerup_TickTimer(t, &held), 0);
  // A computer racer's activation is not announced.
  boat_game::Log().clear();
  powerup_Activate(t, 0);
  EXPECT_TRUE(boat_game::Log().empty());
  t->seconds = 3.0f;
  powerup_ClearTimer(t);
  EXPECT_EQ(t->flags, 0u);
  EXPECT_EQ(t->seconds, 0.0f);
  // Switched on first, so that the 0 read below can only come from powerup_Startup.
  powerup_SetDronesCollect(1);
  EXPECT_EQ(powerup_Startup(), 1);
  EXPECT_EQ(dronesCollect, 0u);
}
