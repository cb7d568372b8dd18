// worldob_test.cpp -- world objects and world lights on the loop fixture: the pools, the
// update surviving self-removal, bounds and tripwires, attached lights, and the draw (pushes by
// scale and turning, one draw a frame from several sectors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/ee/memory.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/view.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"

namespace
{
// Each SetUp hands these same bytes to levelheap_Init again, so no pointer into the level heap may
// be kept from one test to the next.
uint8_t s_heap[1 << 20]; // static image: 32-bit addresses
Mesh s_mesh{};           // no light definitions
View s_view;
// Written from inside the draw callback, because worldob_Draw has brought the depth back to 1 by
// the time a test could read it.
int s_depthAtDraw = 0;
std::vector<WorldOb*> s_updated;

int s_draws = 0;
void CountDraw(WorldOb*)
{
  ++s_draws;
}

// Runs in the middle of worldob_Draw, while the object's matrices are still pushed.
void NoteDepth(WorldOb*)
{
  s_depthAtDraw = mstack_Depth;
}

void NoteUpdate(WorldOb* ob)
{
  s_updated.push_back(ob);
}

// Notes itself before the removal, so the order of the calls is on record even for an object that
// leaves the active list during the walk.
void RemoveSelf(WorldOb* ob)
{
  s_updated.push_back(ob);
  worldob_Remove(ob);
}

std::vector<std::string> s_crossings;
// Writes the index of the sector being entered, then the direction: going forward into sector 6
// gives "6 1".
void Handler(WorldOb*, SectorConnection* c, int forward)
{
  s_crossings.push_back(std::to_string(sector_IndexOf(c->to.get())) + " " +
                        std::to_string(forward));
}

class TruckWorldOb : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The old track is let go before the heap under it is laid out afresh; LoadTrack then needs
    // both the heap and the pools ready.
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    worldob_ModuleInit();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())), nullptr);
    mstack_Init();
    truck_support::LookAt(&s_view, 0, 50, 0, 100, 0, 0);
    // Drops the calls and messages the set-up itself produced, so that a test reads only its own.
    truck_support::TakeCalls();
    truck_support::TakeDebugLog();
    s_updated.clear();
    s_crossings.clear();
  }
  void TearDown() override { sector_UnloadCache(); }

  // Puts an object on the ring by angle, 22 places to the turn, at 100 + across from the centre.
  // Place 5.5 with across 5 is a quarter turn: x about 0, z about 105.
  static WorldOb* Place(float place, float across, float radius, Mesh* mesh = &s_mesh)
  {
    WorldOb* ob = worldob_Alloc();
    worldob_Init(ob);
    const float a = 2.0f * 3.14159265f * place / 22.0f;
    ob->orient.pos[0] = (100.0f + across) * std::cos(a);
    ob->orient.pos[2] = (100.0f + across) * std::sin(a);
    ob->localSphere[3] = radius;
    ob->mesh = mesh;
    // Last on purpose: adding files the object in its sectors and makes lights from its mesh, so
    // position, radius and mesh must be set by now.
    worldob_Add(ob, nullptr);
    return ob;
  }
};

TEST_F(TruckWorldOb, PoolsRunDryWithoutFaults)
{
  std::vector<WorldOb*> taken;
  while (WorldOb* ob = worldob_Alloc())
    taken.push_back(ob);
  EXPECT_EQ(taken.size(), WORLDOB_POOL);
  EXPECT_EQ(worldob_Alloc(), nullptr) << "an empty pool answers 0";
  // With the pool empty this is the one free object, so the next Alloc has to return the same
  // pointer.
  worldob_Free(taken[5]);
  EXPECT_EQ(worldob_Alloc(), taken[5]);

  std::vector<WorldLight*> lights;
  while (WorldLight* l = worldlight_Alloc())
    lights.push_back(l);
  EXPECT_EQ(lights.size(), WORLDLIGHT_POOL);
  worldlight_Free(lights[0]);
  EXPECT_EQ(worldlight_FreeCount(), 1u);
}

TEST_F(TruckWorldOb, TheUpdateSurvivesSelfRemoval)
{
  WorldOb* a = Place(2.5f, 5, 1);
  WorldOb* b = Place(3.5f, 5, 1);
  WorldOb* c = Place(4.5f, 5, 1);
  // The field is an untyped pointer, so the compiler checks nothing here: a callback must have the
  // form void(WorldOb*).
  a->update = reinterpret_cast<void*>(&NoteUpdate);
  b->update = reinterpret_cast<void*>(&RemoveSelf);
  c->update = reinterpret_cast<void*>(&NoteUpdate);
  worldob_UpdateAll(1);
  // That c follows b is the point: the walk still finds its next object after b has taken itself
  // out.
  EXPECT_EQ(s_updated, (std::vector<WorldOb*>{a, b, c}));
  EXPECT_EQ(worldob_Active.count, 2u);
  EXPECT_EQ(b->membership.links.count, 0u) << "removal clears the membership";
  s_updated.clear();
  // The object stays in the active list and is only passed over.
  c->flags |= WOB_SKIP_UPDATE;
  worldob_UpdateAll(1);
  EXPECT_EQ(s_updated, (std::vector<WorldOb*>{a}));
}

TEST_F(TruckWorldOb, BodiesMoveTheirObjectsAcrossTripwires)
{
  static RigidBody body;
  WorldOb* ob = Place(5.9f, 5, 1);
  ob->flags |= WOB_TRIPWIRES;
  const float invInertia[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The body works on the object's own orientation, so integrating it moves the object with no
  // copying back.
  rbody_Init(&body, &ob->orient, invInertia, RB_NO_GRAVITY, 1.0f, 0.0f);
  const float v[3] = {-30, 0, 30}; // round the ring near place 6
  rbody_SetVelocities(&body, v, nullptr);
  ob->body = &body;
  worldob_SetTripwireHandler(Handler);
  EXPECT_EQ(ob->membership.sector.get(), &sector_Array[5]);
  // Place 5.9 is about 3 ft short of place 6 at this radius. The loop stops at the first change of
  // sector, so one crossing is recorded, and the limit of ten makes a body that never moves fail
  // the next check instead of hanging.
  for (int i = 0; i < 10 && ob->membership.sector.get() == &sector_Array[5]; ++i)
    worldob_UpdateAll(1);
  EXPECT_EQ(ob->membership.sector.get(), &sector_Array[6]);
  EXPECT_EQ(s_crossings, (std::vector<std::string>{"6 1"}));
  // The velocity is still set, so only the flag can hold the object in place.
  ob->flags |= WOB_AT_REST;
  const float x = ob->orient.pos[0];
  worldob_UpdateAll(1);
  EXPECT_EQ(ob->orient.pos[0], x) << "at rest: no integration";
}

TEST_F(TruckWorldOb, DynamicObjectsAreRefiledByTheActivitySystem)
{
  ASSERT_EQ(actsys_Init(sector_Count, nullptr), 1);
  WorldOb* dynamic = Place(5.5f, 5, 1);
  WorldOb* plain = Place(5.5f, 5, 1);
  ActsysObject* record = actsys_RecordOf(dynamic);
  record->kind = ACTSYS_DYNAMIC;
  // The record starts as filed nowhere and is then put in sector 5, where the object stands,
  // before the flag ties the two together.
  record->sector = -1;
  actsys_SetObjectSector(record, 5);
  dynamic->flags |= WOB_DYNAMIC;
  for (WorldOb* ob : {dynamic, plain})
  {
    const float a = 2.0f * 3.14159265f * 6.5f / 22.0f;
    ob->orient.pos[0] = 105.0f * std::cos(a);
    ob->orient.pos[2] = 105.0f * std::sin(a);
    // Both objects have moved on by one place. Updating the bounds refiles each one's membership,
    // but only the one flagged WOB_DYNAMIC takes an activity record along.
    worldob_UpdateBounds(ob, 0);
    ASSERT_NE(ob->membership.sector.get(), &sector_Array[5]) << "it has left its sector";
  }
  const int32_t now = sector_IndexOf(dynamic->membership.sector.get());
  EXPECT_EQ(record->sector, now) << "filed in its new sector";
  EXPECT_EQ(actsys_Sectors[5].dynamics.count, 0u);
  EXPECT_EQ(list_First(&actsys_Sectors[now].dynamics), record);
  EXPECT_NE(record->kind & ACTSYS_PENDING, 0) << "an inactive sector: pending at once";
  EXPECT_EQ(actsys_Pending.count, 1u) << "the plain object is not the system's";
  worldob_UpdateBounds(dynamic, 1);
  EXPECT_EQ(actsys_Sectors[now].dynamics.count, 1u) << "no change, not filed again";
}

TEST_F(TruckWorldOb, DrawsPushByScaleAndTurnAndDrawOnceAFrame)
{
  struct Case
  {
    float scale;
    uint32_t flags;
    int depth;
    const char* what;
  };
  // Depth rests at 1 after mstack_Init, so the expected depth is 1 plus the pushes: 2 for the
  // plain object, 3 when a scale or a turn adds another.
  const Case cases[] = {{1.0f, 0, 2, "scale 1: one push"},
                        {2.0f, 0, 3, "another scale: two"},
                        {1.0f, WOB_FACES_CAMERA, 3, "turning towards a camera off the axis"}};
  for (const Case& c : cases)
  {
    WorldOb* ob = Place(3.5f, 5, 1);
    ob->scale = c.scale;
    ob->flags |= c.flags;
    ob->draw = reinterpret_cast<void*>(&NoteDepth);
    gameloop_AdvanceFrame(1, 0);
    worldob_Draw(ob);
    EXPECT_EQ(s_depthAtDraw, c.depth) << c.what;
    // Back at 1, each push has been matched by a pop.
    EXPECT_EQ(mstack_Depth, 1) << c.what;
    worldob_Remove(ob);
  }
  // A camera straight above the object: no turn.
  view_SetLookAt(&s_view, 0, 50, 0, 0, 0, 0);
  // The camera looks straight down, so an up vector along y would be parallel to the view and give
  // no sideways axis; z serves instead.
  const float up[3] = {0, 0, 1};
  view_BuildLookAt(&s_view.xform, s_view.eye, s_view.target, up);
  view_SetXform(&s_view);
  WorldOb* above = Place(3.5f, 5, 1);
  above->flags |= WOB_FACES_CAMERA;
  above->draw = reinterpret_cast<void*>(&NoteDepth);
  // Directly under the camera there is no offset across the ground, hence no angle to turn by.
  above->orient.pos[0] = above->orient.pos[2] = 0;
  gameloop_AdvanceFrame(1, 0);
  worldob_Draw(above);
  EXPECT_EQ(s_depthAtDraw, 2) << "camera position (0, 0): no rotation";
  worldob_Remove(above);

  // Filed in two sectors, drawn from both in one frame: once.
  WorldOb* ob = Place(5.0f, 5, 3);
  // Place 5.0 is on the joint between two places, so a radius of 3 reaches into both sectors.
  ASSERT_EQ(ob->membership.links.count, 2u);
  ob->draw = reinterpret_cast<void*>(&CountDraw);
  s_draws = 0;
  gameloop_AdvanceFrame(1, 0);
  const uint32_t window = mesh3d_GetLightWindow();
  for (void* n = list_First(&ob->membership.links); n; n = list_Next(&ob->membership.links, n))
    worldob_Draw(ob);
  EXPECT_EQ(s_draws, 1);
  EXPECT_EQ(mesh3d_GetLightWindow(), window) << "the object's lights are given back";
  // A new frame, so that the once-a-frame rule cannot be what stops this draw; only the hidden
  // flag is left to do it.
  gameloop_AdvanceFrame(1, 0);
  ob->flags |= WOB_HIDDEN;
  worldob_Draw(ob);
  EXPECT_EQ(s_draws, 1) << "hidden";
}

TEST_F(TruckWorldOb, AttachedLightsFollowAndLightTheSectors)
{
  WorldOb* ob = Place(8.5f, 5, 1);
  WorldLight* l = worldlight_Alloc();
  l->id = 9;
  l->range = 4;
  l->localOffset[0] = 1;
  l->type = WORLDLIGHT_TYPE_FOLLOWS;
  l->localDirection[2] = 1;
  worldob_AttachLight(ob, l);
  // The scale stretches the light's offset, 1 x 2 = 2 ft along x, but not its direction, which
  // keeps its length of 1.
  ob->scale = 2;
  worldob_UpdateAttachedLights();
  EXPECT_FLOAT_EQ(l->position[0], ob->orient.pos[0] + 2.0f);
  EXPECT_FLOAT_EQ(l->direction[2], 1.0f);
  EXPECT_EQ(worldob_FindLight(ob, 9), l);
  EXPECT_EQ(worldob_FindLight(ob, 8), nullptr);
  ASSERT_GE(l->membership.links.count, 1u);

  mesh3d_ResetLightWindow();
  worldob_AddSectorLights(ob);
  EXPECT_EQ(mesh3d_GetLightWindow(), 0u) << "its own light lacks flag 2";
  l->flags |= WORLDLIGHT_LIGHTS_OWNER;
  worldob_AddSectorLights(ob);
  EXPECT_EQ(mesh3d_GetLightWindow(), 1u) << "one light, however many sectors file it";
  mesh3d_ResetLightWindow();

  // Counted while the light is still attached, so its return shows as one more.
  const uint32_t free = worldlight_FreeCount();
  worldob_Remove(ob);
  EXPECT_EQ(worldlight_FreeCount(), free + 1) << "the lights go back with the object";
}

std::vector<const LightDef*> s_hooked;
void NoteLight(WorldLight*, const LightDef* def)
{
  s_hooked.push_back(def);
}

TEST_F(TruckWorldOb, AMeshsLightDefinitionsBecomeTheObjectsLights)
{
  static LightDef defs[2];
  // The array is static and keeps its values if the test is repeated, so the first entry is reset
  // before it is filled.
  defs[0] = LightDef{};
  defs[0].position[0] = 1, defs[0].position[1] = 2, defs[0].position[2] = 3;
  defs[0].direction[2] = 1;
  defs[0].range = 6, defs[0].intensity = 2;
  defs[0].flags = 0x10 | 0x08; // a glow, subtracting
  defs[1] = defs[0];
  defs[1].flags = 0x20 | 0x02; // two-sided, lights its owner
  defs[1].kind = 1;
  static Mesh lit{};
  lit.lightCount = 2;
  lit.lights = defs;
  // Must be set before Place, since the lights are made, and the hook called, inside worldob_Add.
  worldlight_CreateHook = &NoteLight;
  s_hooked.clear();

  WorldOb* ob = Place(8.5f, 5, 1, &lit);
  ASSERT_EQ(ob->lights.count, 2u);
  auto* a = static_cast<WorldLight*>(list_First(&ob->lights));
  auto* b = static_cast<WorldLight*>(list_Next(&ob->lights, a));
  EXPECT_EQ(a->owner.get(), ob);
  EXPECT_EQ(a->flags, 0x18u);
  // The flags are kept as they were and also turned into a mode: 0x18 gives 2 + 4 = 6, while 0x22
  // gives just 16, so 0x02 adds no mode bit.
  EXPECT_EQ(a->mode, 2 | 4) << "flag bits 4 and 8 as mode bits 2 and 4";
  EXPECT_EQ(b->mode, 16) << "flag bit 32 as mode bit 16";
  EXPECT_EQ(b->type, 1);
  EXPECT_NE(ob->flags & WOB_GLOWS, 0u) << "a glowing light marks its object";
  EXPECT_EQ(s_hooked, (std::vector<const LightDef*>{&defs[0], &defs[1]}));
  worldob_UpdateAttachedLights();
  EXPECT_FLOAT_EQ(a->position[1], ob->orient.pos[1] + 2.0f) << "placed by its local offset";
  EXPECT_GE(a->membership.links.count, 1u);

  // The pool runs out after one more light: that one stays, the message says why.
  std::vector<WorldLight*> taken;
  // Leaves exactly one free light for a mesh that asks for two.
  while (worldlight_FreeCount() > 1)
    taken.push_back(worldlight_Alloc());
  truck_support::TakeDebugLog();
  WorldOb* short_ = Place(3.5f, 5, 1, &lit);
  EXPECT_EQ(short_->lights.count, 1u);
  EXPECT_NE(truck_support::TakeDebugLog().find("Not enough memory for World Object lights."),
            std::string::npos);
  // The pool is now empty, so the answer is 0.
  EXPECT_EQ(worldob_CreateLights(short_, &lit), 0);
  for (WorldLight* l : taken)
    worldlight_Free(l);
  // Taken after the borrowed lights are back, so the rise of 3 is one light from short_ and two
  // from ob.
  const uint32_t free = worldlight_FreeCount();
  worldob_Remove(short_);
  worldob_Remove(ob);
  EXPECT_EQ(worldlight_FreeCount(), free + 3);
  // The hook is global and would otherwise go on recording in later tests.
  worldlight_CreateHook = nullptr;
}
} // namespace
