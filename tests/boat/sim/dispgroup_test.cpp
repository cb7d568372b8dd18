// dispgroup_test.cpp -- display groups, the lighthouse, the sparkle switch and the late-draw
// list, switched through the tripwire registry as a race crosses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/obsys.h"
#include "boat/engine/objectid.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldob.h"
#include "boat/sim/animob.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/racer.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"

namespace
{
// Each test starts with empty registries and two boats that differ only in their racer flags:
// local_ is a local human's, drone_ has no flags set. Sending the same crossing with each boat
// shows whether a handler looks at who crossed.
class BoatDisplayGroups : public testing::Test
{
protected:
  void SetUp() override
  {
    boat_fakes::Init(1u << 20);
    boat_fakes::ResetSim();
    tripwire_ResetAll();
    objectid_ResetAll();
    sparkle_ClearList();
    local_ = Racer(RACER_HUMAN | RACER_LOCAL);
    drone_ = Racer(0);
  }
  static WorldOb* NewOb(uint16_t cls, uint16_t sub)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(ob);
    ob->obClass = cls;
    ob->obSubtype = sub;
    return ob;
  }
  // The handlers are handed a boat, not a racer, so the flags have to be reachable through the
  // boat's racer pointer.
  static WorldOb* Racer(uint32_t flags)
  {
    WorldOb* boat = NewOb(0, 0);
    auto* r = static_cast<RacerRecord*>(level_AllocClear(sizeof(RacerRecord)));
    r->flags = flags;
    boat->racer = r;
    return boat;
  }
  static bool Hidden(const WorldOb* ob) { return (ob->flags & WORLDOB_HIDDEN) != 0; }
  WorldOb* local_ = nullptr;
  WorldOb* drone_ = nullptr;
};
} // namespace

TEST_F(BoatDisplayGroups, Tripwire113ShowsGroupTwoToTheLocalRacerOnly)
{
  WorldOb* a = NewOb(9, 3);
  WorldOb* b = NewOb(9, 3);
  EXPECT_EQ(objectid_Dispatch(a), 0);
  EXPECT_EQ(objectid_Dispatch(b), 0);
  EXPECT_TRUE(Hidden(a));
  EXPECT_TRUE(Hidden(b));
  // The third argument is the direction: 1 forwards, 0 backwards. The drone is tried in both
  // directions, each time while the group is in the state its crossing would change.
  tripwire_Dispatch(drone_, 113, 1);
  EXPECT_TRUE(Hidden(a));
  tripwire_Dispatch(local_, 113, 1);
  EXPECT_FALSE(Hidden(a));
  EXPECT_FALSE(Hidden(b));
  tripwire_Dispatch(drone_, 113, 0);
  EXPECT_FALSE(Hidden(a));
  tripwire_Dispatch(local_, 113, 0);
  EXPECT_TRUE(Hidden(a));
  EXPECT_TRUE(Hidden(b));
  tripwire_Dispatch(local_, 113, 1); // unlimited: it works every time
  EXPECT_FALSE(Hidden(b));
}

TEST_F(BoatDisplayGroups, LateGroupsStartShownAndHideForwards)
{
  // A group's index is the subtype less one: subtype 8 joins group 7, switched by tripwire 213,
  // and subtype 10 joins group 9, switched by 215.
  WorldOb* seven = NewOb(9, 8);
  WorldOb* ten = NewOb(9, 10);
  objectid_Dispatch(seven);
  objectid_Dispatch(ten);
  EXPECT_FALSE(Hidden(seven));
  EXPECT_FALSE(Hidden(ten));
  tripwire_Dispatch(local_, 212, 1); // group 6: not seven's
  EXPECT_FALSE(Hidden(seven));
  tripwire_Dispatch(local_, 213, 1);
  EXPECT_TRUE(Hidden(seven));
  tripwire_Dispatch(local_, 215, 1);
  EXPECT_TRUE(Hidden(ten));
  tripwire_Dispatch(local_, 213, 0);
  EXPECT_FALSE(Hidden(seven));
  // No expectation follows these two calls; they pass by returning. Indices run from 0 to 9, so 10
  // and -1 lie just outside either end.
  dispgroup_OnTripwire(local_, 10, 1); // no such group
  dispgroup_OnTripwire(local_, -1, 1);
}

TEST_F(BoatDisplayGroups, EleventhMemberIsRefusedWithItsSubtypeAndKeepsItsFlags)
{
  for (int i = 0; i < DISPGROUP_MEMBERS; ++i)
    objectid_Dispatch(NewOb(9, 2));
  WorldOb* extra = NewOb(9, 2);
  testing::internal::CaptureStdout();
  // The dispatch returns 0 for a refused object as it does for an accepted one, so the refusal
  // shows only in the message, the flags and the count.
  EXPECT_EQ(objectid_Dispatch(extra), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("group 2 has too many items"), std::string::npos) << out;
  EXPECT_FALSE(Hidden(extra));
  // The message names subtype 2, while the members are counted at index 1.
  EXPECT_EQ(worldfx_State.groups[1].count, DISPGROUP_MEMBERS);
  objectid_ResetAll(); // the next track starts empty
  EXPECT_EQ(worldfx_State.groups[1].count, 0);
}

TEST_F(BoatDisplayGroups, OneLighthouseTurns436AFrameAndTripwire110SwitchesIt)
{
  // This early crossing must not use the tripwire up: the same one has to hide the lighthouse
  // further down.
  tripwire_Dispatch(local_, 110, 1); // no lighthouse yet: nothing
  WorldOb* lh = NewOb(5, 40);
  WorldOb* second = NewOb(5, 40);
  EXPECT_EQ(objectid_Dispatch(lh), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(objectid_Dispatch(second), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("only one lighthouse"), std::string::npos);
  EXPECT_EQ(lh->obSubtype, 40);
  EXPECT_EQ(lh->update.get(), &spinner_Update);
  EXPECT_EQ(second->update.get(), nullptr);
  // For a lighthouse the racer pointer holds a Spinner instead of a racer record, hence the cast.
  auto* s = reinterpret_cast<Spinner*>(lh->racer.get());
  EXPECT_EQ(s->flags, 0x90u);
  spinner_Update(lh);
  spinner_Update(lh);
  // Two updates of 436 from a start at 0.
  EXPECT_EQ(s->angle, 872u);
  tripwire_Dispatch(drone_, 110, 1);
  EXPECT_FALSE(Hidden(lh));
  // The sense is opposite to tripwire 113: forwards hides, backwards shows.
  tripwire_Dispatch(local_, 110, 1);
  EXPECT_TRUE(Hidden(lh));
  EXPECT_FALSE(Hidden(second));
  tripwire_Dispatch(local_, 110, 0);
  EXPECT_FALSE(Hidden(lh));
}

TEST_F(BoatDisplayGroups, SparkleSwitchesAndLateDrawList)
{
  WorldOb* sp[2] = {NewOb(5, 53), NewOb(5, 53)};
  for (WorldOb* s : sp)
  {
    // Frozen by hand first, so that the first crossing has something to clear. Tripwire 216 thaws
    // forwards and freezes backwards; 217 does the reverse on the same list.
    s->flags |= WORLDOB_FROZEN;
    sparkle_AddToList(s);
  }
  tripwire_Dispatch(local_, 216, 1);
  EXPECT_FALSE(sp[0]->flags & WORLDOB_FROZEN);
  EXPECT_FALSE(sp[1]->flags & WORLDOB_FROZEN);
  tripwire_Dispatch(local_, 217, 1);
  EXPECT_TRUE(sp[0]->flags & WORLDOB_FROZEN);
  tripwire_Dispatch(local_, 217, 0);
  EXPECT_FALSE(sp[1]->flags & WORLDOB_FROZEN);
  tripwire_Dispatch(local_, 216, 0);
  EXPECT_TRUE(sp[1]->flags & WORLDOB_FROZEN);

  std::vector<WorldOb*> late;
  // One object more than the list holds. Those accepted are hidden from the normal draw; the one
  // refused must stay visible, since the list will not draw it.
  for (int i = 0; i < LATEDRAW_MAX + 1; ++i)
  {
    late.push_back(NewOb(17, 1));
    latedraw_Add(late.back());
  }
  EXPECT_EQ(worldfx_State.lateCount, LATEDRAW_MAX);
  EXPECT_TRUE(Hidden(late[0]));
  EXPECT_FALSE(Hidden(late[LATEDRAW_MAX])); // the list was full
  latedraw_Reset();
  EXPECT_EQ(worldfx_State.lateCount, 0);
}

TEST_F(BoatDisplayGroups, TakeOffTripwiresPassOnlyTheFirstLocalForwardCrossing)
{
  // The handler raises the take-off flag of its argument; cleared here after each crossing so
  // that a second one that got through would show.
  std::vector<int> raised;
  for (uint32_t id = 130; id <= 134; ++id)
  {
    const int flag = static_cast<int>(id - 130);
    tripwire_Dispatch(drone_, id, 1);
    tripwire_Dispatch(local_, id, 0);
    raised.push_back(takeoff_Flags[flag]);
    tripwire_Dispatch(local_, id, 1);
    raised.push_back(takeoff_Flags[flag]);
    takeoff_Flags[flag] = 0;
    tripwire_Dispatch(local_, id, 1);
    raised.push_back(takeoff_Flags[flag]);
  }
  // Three readings for each of the five tripwires: 0 after the drone's crossing and the local
  // backward one, 1 after the first local forward one, 0 after the repeat. The 1 also proves that
  // the two ignored crossings did not spend the single pass.
  EXPECT_EQ(raised, (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
  tripwire_ResetAll(); // a new race: once more
  // The loop left this flag at 0, so the 1 below can only come from the new crossing of 132 (132 -
  // 130 = 2).
  EXPECT_EQ(takeoff_Flags[2], 0);
  tripwire_Dispatch(local_, 132, 1);
  EXPECT_EQ(takeoff_Flags[2], 1);
}
