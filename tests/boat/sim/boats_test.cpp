// boats_test.cpp -- the racers' boat objects: a boat put on the water and one whose hull did not
// load, the propeller steps, the markers' choice and scale, the light colour exchange, the
// headlight tripwires and the set-up services (private record, hull bounds copy).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/worldob.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "boat/sim/boats.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/racer.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace
{
void Start()
{
  boat_fakes::Init(4u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  boats_Init();
  testing::internal::GetCapturedStdout();
}

bool InWorld(const WorldOb* ob)
{
  for (auto* o = static_cast<WorldOb*>(list_First(&worldob_Active)); o;
       o = static_cast<WorldOb*>(list_Next(&worldob_Active, o)))
    if (o == ob)
      return true;
  return false;
}
} // namespace

TEST(BoatObjects, AddRacerByKind)
{
  struct Case
  {
    const char* what;
    uint32_t flags;
    int kind;
    int slot;
    uint32_t obFlags;
    uint32_t control;
    const char* log;
  };
  const Case cases[] = {
      {"the local player", RACER_FLAG_HUMAN | RACER_FLAG_LOCAL, 0, 0, 0xD04, 0x39010,
       "boat_Load 3 0 0 1"},
      {"a linked player", RACER_FLAG_HUMAN, 1, 1, 0xC04, 0x39010, "boat_Load 3 1 1 1"},
      {"a computer racer", 0, 2, 9, 0xC04, 0x10, "boat_Load 3 2 9 0"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start();
    RacerRecord& r = racer_Table[c.slot];
    r.flags = c.flags;
    r.physBoat.controlFlags = 0;
    testing::internal::CaptureStdout();
    boats_AddRacer(3, c.kind, c.slot, &r, 0);
    testing::internal::GetCapturedStdout();
    WorldOb* ob = &boats_Slots[c.slot];
    EXPECT_EQ(r.worldOb.get(), ob);
    EXPECT_EQ(ob->racer.get(), &r);
    EXPECT_EQ(ob->flags, c.obFlags);
    EXPECT_TRUE(ob->update && ob->draw);
    EXPECT_EQ(r.boatXform.get(), &ob->orient.rot[6]);
    EXPECT_EQ(ob->body.get(), &boats_Bodies[c.slot]);
    EXPECT_EQ(ob->lightNormal[1], 1.0f);
    EXPECT_EQ(ob->lightNormal[2], -1.0f);
    EXPECT_EQ(ob->sphere[3], boat_boats::Hull()->bounds.radius);
    EXPECT_TRUE(InWorld(ob));
    EXPECT_EQ(r.physBoat.controlFlags, c.control);
    EXPECT_EQ(r.physBoat.noReverseDistance, (c.flags & RACER_FLAG_HUMAN) ? 800.0f : 0.0f);
    ASSERT_FALSE(boat_boats::Log().empty());
    EXPECT_EQ(boat_boats::Log().back(), c.log);
  }
}

TEST(BoatObjects, BoatWithoutAHullStaysOutOfTheWorld)
{
  Start();
  RacerRecord& r = racer_Table[4];
  r.flags = 0;
  r.physBoat.controlFlags = 0;
  boat_boats::SetFailLoads(true);
  testing::internal::CaptureStdout();
  boats_AddRacer(6, 2, 4, &r, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: COULD NOT LOAD A BOAT, THIS COULD SPELL TROUBLE!\n"),
            std::string::npos);
  // Set up but not in the world: no rigid body, physics or collision.
  EXPECT_EQ(r.worldOb.get(), &boats_Slots[4]);
  EXPECT_FALSE(InWorld(&boats_Slots[4]));
  EXPECT_EQ(boats_Slots[4].body.get(), nullptr);
  EXPECT_EQ(boats_Slots[4].coll.get(), nullptr);
  EXPECT_EQ(r.physBoat.controlFlags, 0u);
}

TEST(BoatObjects, PropellerSteps)
{
  Start();
  const struct
  {
    float speed;
    int32_t step;
  } cases[] = {{0.0f, -4551},     {2799.0f, -4551},  {2800.0f, -6371}, {4200.0f, -9102},
               {6999.0f, -11104}, {7000.0f, -32768}, {1e9f, -32768},   {-5000.0f, -4551}};
  for (const auto& c : cases)
    EXPECT_EQ(boats_PropellerStep(c.speed), c.step) << c.speed;
  for (int flag = 0; flag < 2; ++flag)
  {
    gameloop_PauseFlags[flag] = 1;
    EXPECT_EQ(boats_PropellerStep(7000.0f), 0);
    gameloop_PauseFlags[flag] = 0;
  }
}

TEST(BoatObjects, SelectSoundAndLightColours)
{
  for (int boat = -1; boat < 20; ++boat)
    EXPECT_EQ(boats_UsesAltSelectSound(boat),
              boat == 0 || boat == 2 || boat == 5 || boat == 11 ? 1 : 0)
        << boat;
  light_ColorSlots[17][0] = 0.25f;
  light_ColorSlots[18][2] = 0.5f;
  light_ColorSlots[16][1] = 0.125f;
  boats_ExchangeLightColors(0);
  light_ColorSlots[17][0] = 1.0f;
  light_ColorSlots[18][2] = 1.0f;
  light_ColorSlots[16][1] = 1.0f;
  boats_ExchangeLightColors(1);
  EXPECT_EQ(light_ColorSlots[17][0], 0.25f);
  EXPECT_EQ(light_ColorSlots[18][2], 0.5f);
  EXPECT_EQ(light_ColorSlots[16][1], 1.0f); // not one of the two
}

TEST(BoatObjects, MarkersByRacerAndScaleByDistance)
{
  Start();
  for (int i = 0; i < BOATS_MARKERS; ++i)
    boats_Markers.markers[i] = reinterpret_cast<Mesh3dObject*>(0x1000 + 0x100 * i);
  RacerRecord& r = racer_Table[3];
  for (uint16_t slot = 0; slot < 16; ++slot)
  {
    r.slot = slot;
    r.flags = RACER_FLAG_HUMAN;
    // A human past the four player markers gets the computer marker.
    EXPECT_EQ(boats_MarkerFor(&r), boats_Markers.markers[slot < 4 ? int(slot) : BOATS_MARKER_CPU]);
    r.flags = 0;
    EXPECT_EQ(boats_MarkerFor(&r), boats_Markers.markers[BOATS_MARKER_CPU]);
  }
  EXPECT_EQ(boats_MarkerScale(0.0f), 0.35f);
  EXPECT_EQ(boats_MarkerScale(1599.0f), 0.35f);
  EXPECT_EQ(boats_MarkerScale(1600.0f), 0.3525f);
  EXPECT_FLOAT_EQ(boats_MarkerScale(140.0f * 140.0f), 0.6025f);
  // Without the markers nothing is loaded or drawn, and the message says so.
  testing::internal::CaptureStdout();
  boats_LoadTrackingNumbers();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Tracking numbers could not load,\n    no numbers will be drawn above the "
                     "boats!\n"),
            std::string::npos);
  EXPECT_EQ(boats_Markers.loaded, 0u);
  boats_ShowTrackingNumbers(1);
  boats_DrawTrackingNumbers();
}

TEST(BoatObjects, HeadlightTripwires)
{
  Start();
  Light& light = *static_cast<Light*>(level_AllocClear(sizeof(Light)));
  RacerRecord& human = racer_Table[0];
  RacerRecord& linked = racer_Table[1];
  WorldOb& a = *static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  WorldOb& b = *static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  a.racer = &human;
  b.racer = &linked;
  human.flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  human.headlight = &light;
  linked.flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  linked.headlight = nullptr;
  mesh3d_SetRenderMode(1);
  // A racer without a headlight of its own is skipped.
  boats_HeadlightTripwire(&b, 1, 1);
  EXPECT_EQ(mesh3d_GetRenderMode(), 1u);
  boats_HeadlightTripwire(&a, 1, 1);
  EXPECT_TRUE(light.flags & LIGHT_ENABLED);
  EXPECT_EQ(mesh3d_GetRenderMode(), 3u);
  boats_HeadlightTripwire(&a, 0, 0);
  EXPECT_FALSE(light.flags & LIGHT_ENABLED);
  EXPECT_EQ(mesh3d_GetRenderMode(), 1u);
  boats_HeadlightTripwire(nullptr, 1, 1);
}

TEST(BoatObjects, PrivateRecordAndHullBounds)
{
  Start();
  RacerRecord& r = racer_Table[2];
  // The record comes cleared whatever the heap held before.
  void* mark = level_GetMark();
  std::memset(level_Alloc(256), 0xAB, 256);
  level_Release(mark);
  auto* state = static_cast<uint8_t*>(boats_AllocState(&r, 256, "RIZI DOVUZU"));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(r.boatState.get(), state);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(state[i], 0) << i;
  // A heap that cannot hold it: the boat counts as not loaded.
  r.boatObject = boat_boats::Hull();
  r.loadStatus = 3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(boats_AllocState(&r, 64u << 20, "RIZI DOVUZU"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NOT ENOUGH MEMORY FOR ALL OF RIZI DOVUZU!\n");
  EXPECT_EQ(r.loadStatus, 0u);
  EXPECT_EQ(r.boatObject.get(), nullptr);

  // The bounds copy keeps at most the points either block holds, whatever the count says.
  for (uint32_t count : {0u, 3u, 8u, 9u, 200u, 0xFFFFFFFFu})
  {
    MeshBounds src{};
    src.radius = 7.0f;
    src.cornerCount = count;
    for (int c = 0; c < 8; ++c)
      src.corners[c][1] = static_cast<float>(c);
    BoatHullBounds saved;
    boats_SaveHullBounds(&saved, &src);
    EXPECT_EQ(saved.count, count < 8 ? count : 8u) << count;
    MeshBounds dst{};
    boats_RestoreHullBounds(&dst, &saved);
    EXPECT_EQ(dst.radius, 7.0f);
    EXPECT_EQ(dst.cornerCount, saved.count);
    for (uint32_t c = 0; c < dst.cornerCount; ++c)
      EXPECT_EQ(dst.corners[c][1], static_cast<float>(c));
  }
}

TEST(BoatObjects, MarkersFromTheGeneratedAssets)
{
  r2test::Reset();
  boat_game::Reset();
  boat_boats::Reset();
  r2test::WriteR2("markers.r2", boatassets::RaceEffectEntries());
  ASSERT_EQ(r2_Open("markers.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  boats_LoadTrackingNumbers();
  physcoll_Load();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("could not load"), std::string::npos) << out;
  EXPECT_EQ(out.find("Could not load"), std::string::npos) << out;
  ASSERT_EQ(boats_Markers.loaded, 1u);
  ASSERT_NE(physcoll_FlashMesh, nullptr);
  // The edge markers and the flash are drawn as screen sprites, whose writer always samples the
  // bound texture: each material brings its own, or the last texture bound shows through.
  std::vector<const Mesh3dObject*> sprites(boats_Markers.markers,
                                           boats_Markers.markers + BOATS_MARKERS);
  sprites.push_back(static_cast<const Mesh3dObject*>(physcoll_FlashMesh));
  for (size_t k = 0; k < sprites.size(); ++k)
  {
    ASSERT_NE(sprites[k], nullptr) << k;
    ASSERT_GT(sprites[k]->materialCount, 0u) << k;
    const auto* materials = console::ee::HostPtr<MaterialDesc>(sprites[k]->materials);
    for (uint32_t m = 0; m < sprites[k]->materialCount; ++m)
    {
      EXPECT_TRUE(materials[m].flags & MAT_TEXTURED) << k << " " << m;
      EXPECT_NE(materials[m].texture, 0u) << k << " " << m;
    }
  }
  for (const char* pickup : {"GHWPICKSMH0", "GHWPICKLGH0"})
  {
    auto* m = static_cast<Mesh3dObject*>(obsys_Load(pickup));
    ASSERT_NE(m, nullptr) << pickup;
    EXPECT_NE(m->pointTable, 0u) << pickup; // its collision sphere
  }

  // The viewer at the origin looking along +z from the local player's boat; a human in slot 2
  // and one in slot 5 ahead, a computer racer behind.
  static Xform view;
  xform_Identity(&view);
  view_SetXform(&view);
  gameloop_FrameCounter = 40;
  racerCount = 4;
  const struct
  {
    int slot;
    uint32_t flags;
    float z;
  } racers[] = {{0, RACER_FLAG_HUMAN | RACER_FLAG_LOCAL, 0.0f},
                {2, RACER_FLAG_HUMAN, 100.0f},
                {5, RACER_FLAG_HUMAN, 60.0f},
                {9, 0, -100.0f}};
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord& r = racer_Table[racers[i].slot];
    r.slot = static_cast<uint16_t>(racers[i].slot);
    r.flags = racers[i].flags;
    WorldOb* ob = &boats_Slots[r.slot];
    worldob_Init(ob);
    ob->orient.pos[2] = racers[i].z;
    ob->drawStamp = worldob_CurrentPass();
    r.worldOb = ob;
    racerList[i] = &r;
  }
  race_State.viewedHuman = 0;
  auto stamped = [](int marker)
  { return console::ee::HostPtr<MeshRecord>(boats_Markers.markers[marker]->meshes)[0].drawFrame; };
  boats_DrawTrackingNumbers(); // not shown yet
  EXPECT_NE(stamped(2), 40u);
  boats_ShowTrackingNumbers(1);
  boats_DrawTrackingNumbers();
  // Player 3's marker over slot 2; slot 5 has none of its own and gets the computer marker;
  // nothing over the local player (player 1's marker stays undrawn).
  EXPECT_EQ(stamped(2), 40u);
  EXPECT_EQ(stamped(BOATS_MARKER_CPU), 40u);
  EXPECT_NE(stamped(0), 40u);
}
