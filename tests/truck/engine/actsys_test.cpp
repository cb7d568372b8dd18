// actsys_test.cpp -- the activity system on the loop fixture's sectors: activations and their
// masks, the frame lists, conversions both ways with their delays, re-filing, and callbacks that
// give no object.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/orient.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"

namespace
{
// Shared by all the tests; SetUp hands it to levelheap_Init afresh before each one.
uint8_t s_heap[1 << 21];
// Immd fills entries 0 to 2 for the tests, and the flags test uses entry 3. They outlive the call
// that fills them because live objects write their place back here.
R2Instance s_instances[4];

int s_failed = 0;
// Serves as both conversions of class 2 and counts the attempts, so a test can tell how often a
// pass tried.
ActsysObject* Refuse(ActsysObject*)
{
  ++s_failed;
  return nullptr;
}

// Class 1 the generic callbacks, class 2 whose conversions give nothing.
ObjectClass s_classes[OBJECT_CLASS_COUNT] = {
    {},
    {0, nullptr, nullptr, nullptr, actsys_InstToImmd, actsys_ImmdToDwob, actsys_DwobToImmd,
     nullptr},
    {0, nullptr, nullptr, nullptr, actsys_InstToImmd, Refuse, Refuse, nullptr}};

// Returns how many times the text occurs in the log; the search resumes one character after each
// hit.
int Count(const std::string& log, const std::string& what)
{
  int n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
    ++n;
  return n;
}

class TruckActsys : public ::testing::Test
{
protected:
  // The order matters: actsys_Init takes sector_Count, so the track has to be loaded first, and
  // the track load follows the heap's set-up.
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())), nullptr);
    ASSERT_EQ(actsys_Init(sector_Count, s_classes), 1);
    // Taking the log empties it, so a test sees only the messages of its own steps.
    truck_support::TakeDebugLog();
    s_failed = 0;
  }
  void TearDown() override { sector_UnloadCache(); }

  // An intermediate object of the class in sector 5 (place 5 on the ring), live for kind 1.
  static ActsysObject* Immd(int i, uint16_t cls)
  {
    R2Instance& in = s_instances[i];
    in = R2Instance{};
    // The centre is a pair on the ground plane: its second number goes to pos[2], and the height
    // pos[1] stays 0.
    const auto c = mktrucktrack::SectorCentre(mktrucktrack::LoopFixture(), 5);
    in.pos[0] = c[0];
    in.pos[2] = c[1];
    in.flags = R2_DYNAMIC;
    in.activity = 0x2000;
    in.classType = cls;
    in.scale = 1.0f;
    // Only the first angle is set, and it is a quarter turn, so a mix-up of the angles' order
    // shows in the rotation.
    in.angles[0] = 0x4000;
    ActsysObject* r = actsys_InstToImmd(&in);
    actsys_AddImmdToSector(r, 5);
    return r;
  }

  // Runs one whole pass: start the frame, mark the sectors with mask 1, then let the conversions
  // run. An empty list makes a quiet pass, which is what counts a live object's delay down.
  static void Frame(std::initializer_list<int> active)
  {
    actsys_NextFrame();
    for (int s : active)
      actsys_ActivateSector(&sector_Array[s], 1);
    actsys_Work();
  }
};

TEST_F(TruckActsys, AnActivationMarksTheSectorAndItsNeighbours)
{
  actsys_ActivateSector(&sector_Array[5], 2);
  const SectorActivity& own = actsys_Sectors[5];
  EXPECT_EQ(own.currentMask, 2);
  EXPECT_EQ(own.ownMask, 2);
  // On the ring, sector 5 touches 4 and 6. They take the mask as current but not as their own,
  // which tells a direct activation from one through a neighbour.
  for (int n : {4, 6})
  {
    EXPECT_EQ(actsys_Sectors[n].currentMask, 2) << n;
    EXPECT_EQ(actsys_Sectors[n].ownMask, 0) << "only through a neighbour: " << n;
  }
  EXPECT_EQ(actsys_Sectors[7].currentMask, 0);
  // Sectors 4, 5 and 6.
  EXPECT_EQ(actsys_CurrentFrame.count, 3u);
}

TEST_F(TruckActsys, ASectorTouchedTwoFramesRunningMovesListsOnce)
{
  Frame({5});
  EXPECT_EQ(actsys_PreviousFrame.count, 3u);
  actsys_NextFrame();
  actsys_ActivateSector(&sector_Array[5], 1);
  EXPECT_EQ(actsys_PreviousFrame.count, 0u) << "all three moved at the first activation";
  EXPECT_EQ(actsys_CurrentFrame.count, 3u);
  // The masks are joined as bits. Sector 5 gets 4 twice here, once directly and once as the
  // neighbour of 6, and still ends at 1 | 4 = 5.
  actsys_ActivateSector(&sector_Array[5], 4);
  actsys_ActivateSector(&sector_Array[6], 4);
  EXPECT_EQ(actsys_CurrentFrame.count, 4u) << "each once, sector 7 added";
  EXPECT_EQ(actsys_Sectors[5].previousMask, 1);
  EXPECT_EQ(actsys_Sectors[5].currentMask, 5);
}

TEST_F(TruckActsys, ObjectsGoLiveInActiveSectorsAndBackAfterTheirDelay)
{
  ActsysObject* immd = Immd(0, 1);
  Orient want{};
  // The instance's first angle goes in as the second Euler argument.
  orient_SetEuler(&want, 0, 0x4000, 0);
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(immd->Rotation()[k], want.rot[k]) << "the angles second, first, third: " << k;
  Frame({});
  EXPECT_EQ(actsys_Sectors[5].immds.count, 1u) << "nothing active";
  Frame({5});
  ASSERT_EQ(actsys_Sectors[5].dynamics.count, 1u);
  auto* live = static_cast<ActsysObject*>(list_First(&actsys_Sectors[5].dynamics));
  EXPECT_EQ(live->kind, ACTSYS_DYNAMIC);
  EXPECT_EQ(live->sector, 5);
  EXPECT_EQ(live->delay, ACTSYS_NO_DELAY);
  EXPECT_NE(live->Ob()->flags & WOB_DYNAMIC, 0u);
  EXPECT_EQ(list_First(&worldob_Active), live->Ob()) << "in the world";
  // A height the instance never had, so finding it there after the conversion back proves that the
  // place was copied.
  live->Ob()->orient.pos[1] = 3.0f;

  // Delay 30: dynamic for 30 passes after the sector goes quiet, converted on the 31st.
  live->delay = 30;
  // A fresh live object carries ACTSYS_NO_DELAY, hence the delay set by hand above. The count is
  // checked in each pass so that an early conversion fails at its own pass number.
  for (int pass = 1; pass <= 30; ++pass)
  {
    Frame({});
    ASSERT_EQ(actsys_Sectors[5].dynamics.count, 1u) << pass;
  }
  Frame({});
  EXPECT_EQ(actsys_Sectors[5].dynamics.count, 0u);
  ASSERT_EQ(actsys_Sectors[5].immds.count, 1u);
  EXPECT_EQ(s_instances[0].pos[1], 3.0f) << "its place written back";
  EXPECT_EQ(list_First(&worldob_Active), nullptr);

  // Back live, then active again within its delay: never converted.
  Frame({5});
  // Fetched from the list again, since the object went through an intermediate one and the earlier
  // pointer can't be relied on.
  live = static_cast<ActsysObject*>(list_First(&actsys_Sectors[5].dynamics));
  ASSERT_NE(live, nullptr);
  live->delay = 30;
  // Ten of the 30 passes: long enough to be marked pending, too short to be converted.
  for (int pass = 0; pass < 10; ++pass)
    Frame({});
  EXPECT_NE(live->kind & ACTSYS_PENDING, 0);
  Frame({5});
  EXPECT_EQ(live->kind & ACTSYS_PENDING, 0) << "unmarked";
  // Forty passes exceed the delay of 30, so a countdown still running after the reactivation would
  // convert the object here.
  for (int pass = 0; pass < 40; ++pass)
    Frame({5});
  EXPECT_EQ(actsys_Sectors[5].dynamics.count, 1u);
}

TEST_F(TruckActsys, RefiledObjectsAndObjectsWithoutASector)
{
  Immd(0, 1);
  Frame({5});
  auto* live = static_cast<ActsysObject*>(list_First(&actsys_Sectors[5].dynamics));
  ASSERT_NE(live, nullptr);
  actsys_SetObjectSector(live, 12);
  EXPECT_EQ(live->sector, 12);
  EXPECT_NE(live->kind & ACTSYS_PENDING, 0) << "an inactive sector: pending at once";
  // No actsys_NextFrame comes before this: an activation within the same frame is enough for
  // actsys_Work to lift the pending mark.
  actsys_ActivateSector(&sector_Array[12], 1);
  actsys_Work();
  EXPECT_EQ(live->kind & ACTSYS_PENDING, 0);
  // Sector -1 means none. The delay of the old sector is dropped and the object waits as pending,
  // though it has nowhere to be filed.
  actsys_SetObjectSector(live, -1);
  EXPECT_EQ(live->delay, ACTSYS_NO_DELAY);
  EXPECT_NE(live->kind & ACTSYS_PENDING, 0);
  Frame({12});
  EXPECT_EQ(Count(truck_support::TakeDebugLog(),
                  "actsys_Work: No sector to put intermediate object into!"),
            1);
  // Equality with the bare kind also shows that the ACTSYS_PENDING bit is gone, so later passes
  // don't try it again and the second frame logs nothing.
  EXPECT_EQ(live->kind, ACTSYS_DYNAMIC) << "live, off the pending list";
  EXPECT_EQ(actsys_Pending.count, 0u);
  Frame({12});
  EXPECT_EQ(truck_support::TakeDebugLog(), "") << "once";
}

TEST_F(TruckActsys, FailedConversionsAreTriedTwiceAPassAtMost)
{
  Immd(0, 2);
  Immd(1, 2);
  Frame({5});
  // The tries run first, second, first again: three calls for two objects, and three messages.
  EXPECT_EQ(s_failed, 3) << "the first tried again at the end, the last not";
  EXPECT_EQ(Count(truck_support::TakeDebugLog(), "immdToDwobFunc returned NULL!"), 3);
  EXPECT_EQ(actsys_Sectors[5].immds.count, 2u) << "both still waiting";
  // A live object whose class gives no intermediate one stays live and pending.
  ActsysObject* immd = Immd(2, 2);
  // Immd has filed the object in sector 5, so it is taken out before being converted by hand. The
  // direct call to actsys_ImmdToDwob goes round the class's own callback, which would refuse.
  actsys_RemoveFromSector(immd);
  ActsysObject* r = actsys_ImmdToDwob(immd);
  // With no delay the conversion back is tried from the first quiet pass on.
  r->delay = ACTSYS_NO_DELAY;
  actsys_SetObjectSector(r, 5);
  s_failed = 0;
  Frame({});
  Frame({});
  // One try in each of the two quiet frames. The two intermediate objects still in sector 5 add
  // none, because it isn't active.
  EXPECT_EQ(s_failed, 2) << "tried once a pass";
  EXPECT_NE(r->kind & ACTSYS_PENDING, 0);
  EXPECT_EQ(actsys_Sectors[5].dynamics.count, 1u);
}

TEST_F(TruckActsys, TheInstanceFlagsMakeTheWorldObjectFlags)
{
  // Every result has 0x2000, even for no flags. 0x0004 adds nothing, while 0x0800 and 0x1000 both
  // give 0x4000. The last case combines three bits: 0x1801 gives 0x2000 | 0x4000 | 0x0002 =
  // 0x6002, with 0x4000 set once.
  const struct
  {
    uint16_t instance;
    uint32_t object;
  } cases[] = {{0, 0x2000},      {0x0001, 0x2002}, {0x0002, 0x2020}, {0x0004, 0x2000},
               {0x0020, 0x2040}, {0x0800, 0x6000}, {0x1000, 0x6000}, {0x2000, 0xA000},
               {0x0400, 0x2400}, {0x1801, 0x6002}};
  for (const auto& c : cases)
  {
    // In the static image: the object keeps the instance's 32-bit address.
    static WorldOb ob;
    R2Instance& in = s_instances[3];
    in = R2Instance{};
    in.flags = c.instance;
    in.scale = 2.0f;
    in.value = 77;
    // The flags are checked through the return value, and the same object serves all the cases, so
    // bits of an earlier case must not carry over: 0x0004 follows 0x0002 and expects plain 0x2000.
    EXPECT_EQ(actsys_InitWorldObject(&ob, &in, 0), c.object) << std::hex << c.instance;
    EXPECT_EQ(ob.scale, 2.0f);
    EXPECT_EQ(ob.instanceValue, 77u);
  }
}
} // namespace

// The loader's instances: a mesh word no load patched (an offset into the object, a stray word)
// refuses the whole track before any object is made; 0 places the fixture's three objects.
TEST_F(TruckActsys, TheLoaderRefusesAnInstanceWhoseMeshNoLoadPatched)
{
  // The track's fields are 32-bit words at byte offsets, so they are copied out; the second is an
  // address that HostPtr turns into a pointer.
  uint32_t count, at;
  std::memcpy(&count, sector_Track + TRACK_INSTANCE_COUNT, 4);
  std::memcpy(&at, sector_Track + TRACK_INSTANCES, 4);
  ASSERT_EQ(count, 3u);
  auto* instances = console::ee::HostPtr<uint8_t>(at);
  // An address that does lie within the track, so a check of the range alone would let it pass.
  const uint32_t inside = at + TRACK_INSTANCE_BYTES; // the second instance, not a mesh
  const struct
  {
    uint32_t instance, word;
  } cases[] = {{0, 0x40}, {2, inside}, {1, 0xfffffff0u}};
  for (const auto& c : cases)
  {
    auto* r2 = reinterpret_cast<R2Instance*>(instances + c.instance * TRACK_INSTANCE_BYTES);
    // Written as a raw 32-bit word at the field's offset, since these values stand for no mesh a
    // pointer could name.
    std::memcpy(reinterpret_cast<uint8_t*>(r2) + offsetof(R2Instance, mesh), &c.word, 4);
    EXPECT_FALSE(truck_support::PlaceInstances(sector_Track)) << std::hex << c.word;
    EXPECT_EQ(truck_support::TakeDebugLog(), ">>> Track refused: instance " +
                                                 std::to_string(c.instance) +
                                                 " names no prepared mesh\n");
    // In the case of instance 2, two good instances come before the bad one; a count of 0 shows
    // that all are checked before the first is placed.
    EXPECT_EQ(worldob_Active.count, 0u) << "nothing placed";
    // No mesh is accepted, so this repairs the instance. Otherwise the next case could be refused
    // for this one, and the placing at the end would fail.
    r2->mesh = nullptr;
  }
  EXPECT_TRUE(truck_support::PlaceInstances(sector_Track));
  EXPECT_EQ(worldob_Active.count, 3u);
}
