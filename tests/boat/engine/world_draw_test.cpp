// world_draw_test.cpp -- the world drawing over the loop fixture with terrain meshes: the bake
// on the first frame, the order of the passes and their flushes, mirror images, the early end
// during a race, the sector lights of the terrain, sector colour, light and fog, the patches of
// track 5's sectors; world objects drawn once a pass, sorted far to near (and what does not fit
// the sort array), turned to the camera, mirrored with the ripple, lit by their sectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/fog.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/engine/sim.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/engine/world_draw_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tools/mkr2/r2_track.h"

namespace ee = console::ee;
using worlddraw::Call;

namespace
{
std::vector<std::string> Matching(const std::string& prefix)
{
  std::vector<std::string> out;
  for (const std::string& l : boat_fakes::SimLog())
    if (l.rfind(prefix, 0) == 0)
      out.push_back(l);
  return out;
}

std::string Join(const std::vector<std::string>& lines)
{
  std::string s;
  for (const std::string& l : lines)
    s += l + "\n";
  return s;
}

// The terrain draws of a frame as 100 x sector + mesh, mirrored ones negated (less 1).
std::vector<int> TerrainDraws(const std::vector<Call>& calls)
{
  std::vector<int> out;
  for (const Call& c : calls)
  {
    const int t = worlddraw::TerrainOf(c.packet);
    if (t >= 0)
      out.push_back(c.yAxis[1] < 0.0f ? -t - 1 : t);
  }
  return out;
}

uint32_t Render(Sector* camera)
{
  const uint32_t mark = worlddraw::Mark();
  testing::internal::CaptureStdout();
  sector_RenderWorld(camera);
  testing::internal::GetCapturedStdout();
  return mark;
}

std::vector<int> Visible(uint32_t sector)
{
  std::vector<int> v;
  const Sector& s = sector_Sectors[sector];
  for (uint32_t i = 0; i < s.visibleCount; ++i)
    v.push_back(static_cast<int>(sector_Index(sector_ListEntry(s.visible.get()[i]))));
  return v;
}

// ---- world objects observed through their draw callback ------------------------------------

struct Drawn
{
  uint32_t id;
  float yAxis[3], zAxis[3], translation[3];
  uint32_t ripple;
  float rippleHeight;
  uint32_t lights;
  int32_t noPointLights;
  float color[4]; // red, green, blue, intensity
};
std::vector<Drawn> s_drawn;

void Record(WorldOb* ob)
{
  Drawn d;
  d.id = ob->collisionId;
  const Xform& m = *mstack_ModelTop;
  std::memcpy(d.yAxis, m.mtx + 3, 12);
  std::memcpy(d.zAxis, m.mtx + 6, 12);
  std::memcpy(d.translation, m.trans, 12);
  d.ripple = mesh3d_GetRipple(&d.rippleHeight);
  d.lights = mesh3d_GetLightRange() & 0xFFFF;
  d.noPointLights = worldob_NoPointLights;
  mesh3d_GetColor(&d.color[0], &d.color[1], &d.color[2], &d.color[3]);
  s_drawn.push_back(d);
}

std::vector<uint32_t> Ids()
{
  std::vector<uint32_t> ids;
  for (const Drawn& d : s_drawn)
    ids.push_back(d.id);
  return ids;
}

float Rad(float degrees)
{
  return degrees * static_cast<float>(M_PI) / 180.0f;
}

// A world object at angle degrees, radius 600, of that id and flags, drawn by Record.
WorldOb* Object(uint32_t id, float degrees, uint32_t flags = 0, float radius = 1.0f, float y = 0.0f)
{
  auto* ob = static_cast<WorldOb*>(levelheap_Alloc(sizeof(WorldOb), 1));
  std::memset(static_cast<void*>(ob), 0, sizeof(WorldOb));
  worldob_InitWithMesh(ob, nullptr);
  ob->collisionId = id;
  ob->flags = flags;
  ob->sphere[3] = radius;
  ob->orient.pos[0] = 600.0f * std::cos(Rad(degrees));
  ob->orient.pos[1] = y;
  ob->orient.pos[2] = 600.0f * std::sin(Rad(degrees));
  ob->draw = &Record;
  worldob_Add(ob);
  return ob;
}

// Pool particles record their drawing; word 1 names the end.
void LogPoolDraw(PoolParticle* p)
{
  char line[64];
  std::snprintf(line, sizeof line, "particle_DrawPass %s sector %u", p->word1 ? "low" : "high",
                sector_Index(p->sector.get()));
  boat_fakes::SimLog().push_back(line);
}

// One pool particle of each end in the middle of every sector.
void FilePoolParticles()
{
  particle_Reset();
  for (uint32_t i = 0; i < sector_Count; ++i)
    for (uint32_t low : {1u, 0u})
    {
      PoolParticle t{};
      t.word1 = low;
      t.x = sector_Caches[i].circle[0];
      t.z = sector_Caches[i].circle[1];
      t.draw = &LogPoolDraw;
      PoolParticle* p = particle_Alloc(&t, static_cast<int>(low));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(sector_Index(p->sector.get()), i);
    }
}

void NextPass()
{
  gameloop_DrawCounter += 2;
  ++gameloop_FrameCounter;
  s_drawn.clear();
}
} // namespace

TEST(BoatWorldDrawing, FirstFrameBakesThenPassesInOrder)
{
  worlddraw::Start();
  r2build::Track t = r2build::LoopTrack();
  ASSERT_NE(worlddraw::Load(t, {2, 1, 1, 1, 1, 1}), nullptr);
  sector_Sectors[5].mirror = 1.0f;
  sector_Sectors[3].mirror = 1.0f; // flat at height 5; 0 and 1 see neither
  sector_SetFade(0.25f);
  boat_fakes::SimLog().clear();

  // A drawing without a camera sector still bakes a new track, then draws nothing.
  const uint32_t mark0 = Render(nullptr);
  EXPECT_EQ(water_GetFade(), 0.25f) << "the bake sets the fades";
  EXPECT_EQ(sector_Baked, 1);
  EXPECT_EQ(sector_ViewSector, nullptr);
  EXPECT_EQ(sector_ViewCount, 0u);
  EXPECT_TRUE(worlddraw::Calls(mark0).empty());
  EXPECT_EQ(Join(boat_fakes::SimLog()),
            "camera_ApplyView\n"
            "water_DrawSectorList [0] sector 0\nwater_DrawSectorList [1] sector 1\n"
            "water_DrawSectorList [2] sector 2\nwater_DrawSectorList [3] sector 3\n"
            "water_DrawSectorList [4] sector 4\nwater_DrawSectorList [5] sector 5\n");
  for (uint32_t s = 0; s < 6; ++s)
    for (uint32_t k = 0; k < sector_Sectors[s].meshCount; ++k)
    {
      const auto* e = ee::HostPtr<MeshMaterialEntry>(worlddraw::Meshes(s)[k].entries);
      EXPECT_TRUE(e[0].packet & PS2MESH_UNLIT) << s << "/" << k << " baked, uncached view";
    }

  // Camera in sector 0 (sees 0, 1, 5): terrain in list order, then sector 5's mirror image
  // about twice its surface height; the objects, water, particles, waterfalls and spray.
  FilePoolParticles();
  boat_fakes::SimLog().clear();
  mesh3d_SetColorW(0.9f);
  water_SetFade(0.8f);
  waterfall_SetFade(0.7f);
  ASSERT_EQ(Visible(0), (std::vector<int>{0, 1, 5}));
  const uint32_t mark = Render(&sector_Sectors[0]);
  EXPECT_EQ(sector_ViewSector, &sector_Sectors[0]);
  EXPECT_EQ(sector_ViewCount, 3u);
  const std::vector<Call> calls = worlddraw::Calls(mark);
  EXPECT_EQ(TerrainDraws(calls), (std::vector<int>{0, 1, 100, 500, -501}));
  for (const Call& c : calls)
  {
    if (c.yAxis[1] < 0.0f)
    {
      EXPECT_FLOAT_EQ(c.translation[1], 2.0f * sector_Caches[5].base);
    }
  }
  EXPECT_EQ(Join(boat_fakes::SimLog()),
            "water_DrawVisible no list 0 camera 0\n"
            "particle_DrawPass low sector 0\nparticle_DrawPass high sector 0\n"
            "particle_DrawPass low sector 1\nparticle_DrawPass high sector 1\n"
            "particle_DrawPass low sector 5\nparticle_DrawPass high sector 5\n"
            "waterfall_DrawVisible\nwaterspray_Draw [0 1 5]\n");
  EXPECT_EQ(mesh3d_GetColorW(), 0.9f) << "restored";
  EXPECT_EQ(water_GetFade(), 0.8f);
  EXPECT_EQ(waterfall_GetFade(), 0.7f);
  EXPECT_EQ(ps2mesh_ObjectCount(), 0u) << "flushed";

  // Sector 3 is flat: its mirror image draws with the ripple at its height; a race ends the
  // drawing after the particles with the fades left at the fade value.
  boat_fakes::SimLog().clear();
  race_Running = 1;
  NextPass();
  const uint32_t mark2 = Render(&sector_Sectors[3]);
  EXPECT_EQ(TerrainDraws(worlddraw::Calls(mark2)), (std::vector<int>{300, 400, 200, -301}));
  for (const Call& c : worlddraw::Calls(mark2))
  {
    if (c.yAxis[1] < 0.0f)
    {
      EXPECT_FLOAT_EQ(c.translation[1], 10.0f) << "mirrored about its height 5";
    }
  }
  EXPECT_TRUE(Matching("camera_ApplyView").empty()) << "baked once";
  EXPECT_TRUE(Matching("waterfall").empty());
  EXPECT_TRUE(Matching("waterspray").empty());
  EXPECT_EQ(Matching("particle_DrawPass").size(), 6u);
  EXPECT_EQ(mesh3d_GetColorW(), 0.25f);
  EXPECT_EQ(water_GetFade(), 0.25f);
  EXPECT_EQ(waterfall_GetFade(), 0.25f);
  EXPECT_EQ(mesh3d_GetRipple(nullptr), 0u) << "off again";
  race_Running = 0;

  // The high-score scene's switch leaves the terrain out, the rest is drawn.
  hiscore_TerrainOff = 1;
  boat_fakes::SimLog().clear();
  const uint32_t mark3 = Render(&sector_Sectors[0]);
  EXPECT_TRUE(TerrainDraws(worlddraw::Calls(mark3)).empty());
  EXPECT_EQ(Matching("water_DrawVisible").size(), 1u);
  hiscore_TerrainOff = 0;

  // Without a camera sector: no drawing, the view forgotten.
  boat_fakes::SimLog().clear();
  const uint32_t mark4 = Render(nullptr);
  EXPECT_TRUE(worlddraw::Calls(mark4).empty());
  EXPECT_TRUE(boat_fakes::SimLog().empty());
  EXPECT_EQ(sector_ViewSector, nullptr);
  EXPECT_EQ(sector_ViewList, nullptr);
}

TEST(BoatWorldDrawing, TerrainTakesTheSectorLightsButNotItsOwn)
{
  worlddraw::Start();
  ASSERT_NE(worlddraw::Load(r2build::LoopTrack(), {1, 1, 1, 1, 1, 1}), nullptr);
  Render(nullptr); // bake
  ASSERT_EQ(worldlight_TerrainCount(), 1u);
  WorldLight* own = worldlight_Terrain(0); // a point light filed in sectors 0, 1 and 2
  // An object's light filed in sector 1 too.
  WorldLight* other = worldlight_Alloc();
  ASSERT_NE(other, nullptr);
  static uint32_t owner;
  worldlight_Attach(other, &owner);
  light_InitPoint(&other->light, 0.0f, 10.0f, 600.0f, 50.0f, 1.0f);
  worldlight_UpdateSectors(other);
  ASSERT_EQ(sector_Caches[1].lights.count, 2u);
  auto points = [](const std::vector<Call>& calls)
  {
    std::vector<uint32_t> n;
    for (const Call& c : calls)
      if (worlddraw::TerrainOf(c.packet) >= 0)
        n.push_back(c.pointLights);
    return n;
  };
  // Camera in sector 1: sectors 1, 2, 0 in that order.
  EXPECT_EQ(points(worlddraw::Calls(Render(&sector_Sectors[1]))), (std::vector<uint32_t>{1, 0, 0}));
  own->templateFlags |= WORLDLIGHT_LIGHTS_OWNER;
  EXPECT_EQ(points(worlddraw::Calls(Render(&sector_Sectors[1]))), (std::vector<uint32_t>{2, 1, 1}));
}

TEST(BoatWorldDrawing, SectorColourLightsAndFog)
{
  worlddraw::Start();
  r2build::Track t = r2build::LoopTrack();
  // Sector 0 blends towards sector 1's colour; sector 2 equals sector 3 but for nothing.
  t.sectors[0].color[0] = 1.0f, t.sectors[0].color[1] = 0.0f, t.sectors[0].color[2] = 0.0f;
  t.sectors[0].colorIntensity = 0.5f;
  t.sectors[1].color[0] = 0.0f, t.sectors[1].color[1] = 0.0f, t.sectors[1].color[2] = 1.0f;
  t.sectors[2].color[0] = 0.2f, t.sectors[2].color[1] = 0.4f, t.sectors[2].color[2] = 0.6f;
  t.sectors[3].color[0] = 0.2f, t.sectors[3].color[1] = 0.4f, t.sectors[3].color[2] = 0.6f;
  t.sectors[2].colorIntensity = t.sectors[3].colorIntensity = 0.5f;
  t.fogs[0].red = 0.5f, t.fogs[0].green = 0.25f, t.fogs[0].blue = 1.0f;
  t.fogs[0].table.fill(200);
  ASSERT_NE(worlddraw::Load(t, {}), nullptr);
  ASSERT_EQ(sector_Caches[2].sameColor, 1u);
  ASSERT_EQ(sector_Caches[0].sameColor, 0u);
  const struct
  {
    uint32_t sector;
    float f;
    float rgb[3]; // red, green, blue
    float intensity;
  } colours[] = {
      {2, 0.0f, {0.3f, 0.2f, 0.1f}, 1.0f}, // equal settings: own colour x intensity ...
      {2, 0.7f, {0.3f, 0.2f, 0.1f}, 1.0f}, // ... whatever the fraction
      {2, 1.0f, {0.3f, 0.2f, 0.1f}, 1.0f},
      {0, 0.0f, {0.0f, 0.0f, 0.5f}, 1.0f},  // own blue at half intensity
      {0, 0.5f, {0.5f, 0.0f, 0.25f}, 1.0f}, // half of each
      {0, 1.0f, {1.0f, 0.0f, 0.0f}, 1.0f},  // the next sector's red
  };
  for (const auto& c : colours)
  {
    sector_ApplyColor(&sector_Caches[c.sector], c.f);
    float r, g, b, i;
    mesh3d_GetColor(&r, &g, &b, &i);
    EXPECT_NEAR(r, c.rgb[0], 1e-6f) << c.sector << " at " << c.f;
    EXPECT_NEAR(g, c.rgb[1], 1e-6f) << c.sector << " at " << c.f;
    EXPECT_NEAR(b, c.rgb[2], 1e-6f) << c.sector << " at " << c.f;
    EXPECT_EQ(i, c.intensity);
  }
  sector_Sectors[2].colorIntensity = sector_Sectors[3].colorIntensity = 0.0f;
  sector_ApplyColor(&sector_Caches[2], 0.5f);
  float r, g, b, i;
  mesh3d_GetColor(&r, &g, &b, &i);
  EXPECT_EQ(i, 0.0f) << "an equal setting of intensity 0 is black at intensity 0";

  // Equal light definitions (sectors 0 and 1 share the default one, straight down): exactly
  // that direction and colour, one light.
  mesh3d_ResetLightRange();
  EXPECT_EQ(sector_ApplyLights(&sector_Caches[0], 0.3f), 1);
  EXPECT_EQ(mesh3d_GetLightRange() & 0xFFFF, 1u);
  mesh3d_PrepareWorldLights();
  ASSERT_EQ(mesh3d_PreparedCount(LIGHT_DIRECTIONAL), 1);
  const Light* l = mesh3d_Prepared(LIGHT_DIRECTIONAL, 0);
  EXPECT_EQ(l->direction[0], 0.0f);
  EXPECT_EQ(l->direction[1], -1.0f);
  EXPECT_EQ(l->direction[2], 0.0f);
  EXPECT_EQ(l->color[0], 1.0f);
  EXPECT_EQ(l->color[1], 1.0f);
  EXPECT_EQ(l->color[2], 1.0f);
  // Sector 4 blends towards sector 5's own definition (colour (1, 0.5, 0.5)).
  mesh3d_ResetLightRange();
  ASSERT_EQ(sector_Caches[4].sameLight, 0u);
  EXPECT_EQ(sector_ApplyLights(&sector_Caches[4], 0.5f), 1);
  mesh3d_PrepareWorldLights();
  l = mesh3d_Prepared(LIGHT_DIRECTIONAL, 0);
  EXPECT_FLOAT_EQ(l->color[0], 1.0f);
  EXPECT_FLOAT_EQ(l->color[1], 0.75f);
  EXPECT_FLOAT_EQ(l->color[2], 0.75f);
  // A missing definition counts as black, pointing nowhere: half of sector 4's own light.
  sector_Sectors[5].lightCount = 0;
  mesh3d_ResetLightRange();
  EXPECT_EQ(sector_ApplyLights(&sector_Caches[4], 0.5f), 1);
  mesh3d_PrepareWorldLights();
  l = mesh3d_Prepared(LIGHT_DIRECTIONAL, 0);
  EXPECT_FLOAT_EQ(l->color[1], 0.5f);
  EXPECT_FLOAT_EQ(l->direction[1], -0.5f);
  sector_Sectors[4].lightCount = 0;
  mesh3d_ResetLightRange();
  EXPECT_EQ(sector_ApplyLights(&sector_Caches[4], 0.5f), 0) << "neither has one";
  EXPECT_EQ(mesh3d_GetLightRange() & 0xFFFF, 0u);

  // Spray: the terrain light of sector 1 (range 320 about (0, 600)) lights a point near it, not
  // one 393 units away; the light range is as before. (Sector 1's own light off: its blue is 0.)
  sector_Sectors[1].lightCount = sector_Sectors[2].lightCount = 0;
  const uint32_t range = mesh3d_GetLightRange();
  float nearPoint[3] = {0.0f, 0.0f, 600.0f}, farPoint[3] = {383.0f, 0.0f, 691.0f};
  float nearLit[4], farLit[4];
  sector_LightWaterSpray(&sector_Sectors[1], nearPoint, nearLit);
  sector_LightWaterSpray(&sector_Sectors[1], farPoint, farLit);
  EXPECT_EQ(farLit[0], 0.0f);
  EXPECT_GT(nearLit[0], 0.5f);
  EXPECT_EQ(mesh3d_GetLightRange(), range);
  mesh3d_ResetLightRange();

  // Fog: sector 1 has fog only on its far edge (edge 2): it fades in from clear at the near
  // edge to the far edge's table, in the far edge's colour throughout. Sector 0 has none.
  glide_LogOn(true);
  std::vector<std::string> log;
  for (float degrees : {60.0f, 90.0f, 120.0f})
  {
    glide_Log().clear();
    const float x = 600.0f * std::cos(Rad(degrees)), z = 600.0f * std::sin(Rad(degrees));
    sector_ApplyFog(&sector_Sectors[1], x, z);
    std::string line = std::to_string(static_cast<int>(degrees)) + ":";
    for (const std::string& call : glide_Log())
      line += " " + call;
    line += " table " + std::to_string(fog_Current().table[0]);
    log.push_back(line);
  }
  glide_Log().clear();
  sector_ApplyFog(&sector_Sectors[0], 0.0f, 600.0f);
  log.push_back("sector 0:" + (glide_Log().empty() ? std::string() : " " + glide_Log()[0]));
  glide_LogOn(false);
  const std::string color = std::to_string(0x7F3FFF); // red 0.5, green 0.25, blue 1, truncated
  // (The table starts clear, so at the near edge it is not issued again.)
  EXPECT_EQ(Join(log), "60: grFogMode 2 grFogColorValue " + color +
                           " table 0\n"
                           "90: grFogTable table 100\n"
                           "120: grFogTable table 200\n"
                           "sector 0: grFogMode 0\n");
}

TEST(BoatWorldDrawing, PatchCodesChangeTrackFivesSectorsOnly)
{
  // A strip of 246 sectors; 204-207 carry codes 5, 6, 7, 4 on track 5. Sector 205 has five
  // meshes, not six.
  r2build::Track t;
  const int n = 246;
  for (int i = 0; i <= n; ++i)
  {
    r2build::TrackEdge e;
    e.x = 10.0f * static_cast<float>(i);
    e.dx = 0.0f, e.dz = 1.0f;
    t.edges.push_back(e);
  }
  for (int i = 0; i < n; ++i)
  {
    r2build::TrackSector s;
    s.nearEdge = i, s.farEdge = i + 1;
    s.visible = {i};
    t.sectors.push_back(s);
    if (i + 1 < n)
      t.links.push_back({i, i + 1, {}});
  }
  t.starts.push_back({});
  std::vector<int> meshes(n, 0);
  for (int s = 200; s < 210; ++s)
    meshes[s] = 6;
  meshes[205] = 5;
  auto source0 = [](uint32_t sector, uint32_t k)
  {
    const MeshRecord& m = worlddraw::Meshes(sector)[k];
    return std::to_string(m.colorSources[0]) + "/" +
           std::to_string(static_cast<int>(std::lround(m.ownColors[0][0] * 1000)));
  };
  for (int track : {5, 4})
  {
    worlddraw::Start();
    game_TrackNumber = track;
    std::string out;
    testing::internal::CaptureStdout();
    ASSERT_NE(worlddraw::Load(t, meshes), nullptr);
    sector_BakeAll();
    out = testing::internal::GetCapturedStdout();
    std::string got;
    for (uint32_t s = 203; s <= 208; ++s)
    {
      got += std::to_string(s) + ":";
      for (uint32_t k = 0; k < sector_Sectors[s].meshCount; ++k)
        got += " " + source0(s, k);
      got += "\n";
    }
    if (track == 5)
    {
      EXPECT_EQ(got, "203: 0/2030 0/2031 0/2032 0/2033 0/2034 0/2035\n"
                     "204: 0/2040 0/2041 0/2042 0/2043 1/2045 0/2045\n"
                     "205: 0/2050 0/2051 0/2052 0/2053 0/2054\n"
                     "206: 1/2062 1/2062 0/2062 0/2063 0/2064 0/2065\n"
                     "207: 1/2071 0/2071 0/2072 0/2073 0/2074 0/2075\n"
                     "208: 0/2080 0/2081 0/2082 0/2083 0/2084 0/2085\n");
      EXPECT_NE(out.find(">>> Sector 205 carries patch code 6 but has 5 terrain meshes, not 6; not "
                         "patched."),
                std::string::npos)
          << out;
    }
    else
    {
      EXPECT_EQ(out.find("patch code"), std::string::npos) << out;
      EXPECT_EQ(got.find("1/"), std::string::npos) << got;
    }
    // The area flag: track 5 with the camera in sectors 30 to 63.
    for (uint32_t s : {29u, 30u, 63u, 64u})
    {
      testing::internal::CaptureStdout();
      sector_RenderWorld(&sector_Sectors[s]);
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(sector_AreaFlag, track == 5 && s >= 30 && s <= 63 ? 1 : 0) << track << " " << s;
    }
  }
  EXPECT_EQ(sector_PatchCodeFor(5, 245), 9);
  EXPECT_EQ(sector_PatchCodeFor(4, 50), 1);
  EXPECT_EQ(sector_PatchCodeFor(8, 43), 3);
  EXPECT_EQ(sector_PatchCodeFor(6, 113), 8);
  EXPECT_EQ(sector_PatchCodeFor(6, 114), 0);
  EXPECT_EQ(sector_PatchCode, 0) << "cleared after each sector";
  game_TrackNumber = 0;
}

TEST(BoatWorldObjects, EachObjectOncePerPassAndTheSortedPass)
{
  worlddraw::Start();
  ASSERT_NE(worlddraw::Load(r2build::LoopTrack(), {}), nullptr);
  Render(nullptr); // bake
  // 1: in sector 0 and, by its radius, in 1 and 5 too; 2: hidden, sampled; 3: hidden only;
  // 4, 5, 6: flagged for the sorted pass at 600, 600 (equal depth) and nearer at 300 (angle 90:
  // straight ahead, z).
  WorldOb* wide = Object(1, 30.0f, 0, 450.0f);
  ASSERT_EQ(wide->tws.links.count, 3u);
  WorldOb* sampled = Object(2, 20.0f, WORLDOB_HIDDEN | WORLDOB_SAMPLE_LIGHT);
  WorldOb* hidden = Object(3, 40.0f, WORLDOB_HIDDEN | WORLDOB_SAMPLE_LIGHT);
  hidden->flags = WORLDOB_HIDDEN;
  mesh3d_SetColor(0.5f, 0.5f, 0.5f, 1.0f);
  WorldOb* a = Object(4, 89.0f, WORLDOB_SORTED_PASS);
  WorldOb* b = Object(5, 91.0f, WORLDOB_SORTED_PASS);
  WorldOb* near = Object(6, 95.0f, WORLDOB_SORTED_PASS);
  a->orient.pos[0] = b->orient.pos[0] = 0.0f;
  a->orient.pos[2] = b->orient.pos[2] = 600.0f;
  near->orient.pos[0] = 0.0f, near->orient.pos[2] = 450.0f;
  (void)wide;
  NextPass();
  sampled->litColor[0] = 0.0f;
  Render(&sector_Sectors[1]); // sees 1, 2, 0
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{1, 4, 5, 6})) << "ordinary once, then far to near, "
                                                           "equal depths in queue order";
  EXPECT_GT(sampled->litColor[0], 0.0f) << "a hidden sampled object is lit, not drawn";
  EXPECT_EQ(sampled->drawStamp, gameloop_DrawCounter);
  EXPECT_NE(hidden->drawStamp, gameloop_DrawCounter) << "hidden alone: not visited";
  // Drawn again next pass; while paused the pause counter stamps.
  NextPass();
  gameloop_PauseFlags[0] = 1;
  gameloop_PauseCounter = 77;
  Render(&sector_Sectors[1]);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{1, 4, 5, 6}));
  EXPECT_EQ(a->drawStamp, 77u);
  gameloop_PauseFlags[0] = 0;

  // A sort array with room for four entries (32 bytes) and six flagged objects: four drawn
  // sorted, the other two unsorted after them, with one warning. The level heap's high end is
  // back after the pass.
  for (uint32_t id = 7; id <= 9; ++id)
    Object(id, 95.0f + 5.0f * static_cast<float>(id), WORLDOB_SORTED_PASS);
  NextPass();
  void* high = levelheap_GetEnd(1);
  const uint32_t free = levelheap_BytesFree();
  ASSERT_EQ(free % 32, 0u);
  void* filler = levelheap_Alloc(free - 32, 0);
  testing::internal::CaptureStdout();
  worldob_DrawVisible(&sector_Sectors[1], 0, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(levelheap_GetEnd(1), high);
  levelheap_SetEnd(filler, 0);
  EXPECT_EQ(Ids().size(), 6u);
  EXPECT_EQ(out, "WARNING: 2 objects of the sorted pass do not fit the level heap; drawn "
                 "unsorted.\n");
  EXPECT_EQ(levelheap_BytesFree(), free);
  // With no room at all every flagged object is still drawn.
  NextPass();
  filler = levelheap_Alloc(free, 0);
  testing::internal::CaptureStdout();
  worldob_DrawVisible(&sector_Sectors[1], 0, 1, 1);
  testing::internal::GetCapturedStdout();
  levelheap_SetEnd(filler, 0);
  EXPECT_EQ(Ids().size(), 6u);
  worldob_RemoveAll();
}

TEST(BoatWorldObjects, TurnedMirroredAndLitByTheirSectors)
{
  worlddraw::Start();
  ASSERT_NE(worlddraw::Load(r2build::LoopTrack(), {}), nullptr);
  Render(nullptr);
  // Camera-facing at angle 30: its local Z turned towards the eye at the origin.
  WorldOb* facing = Object(1, 30.0f, WORLDOB_FACE_CAMERA);
  // Mirrored over the flat sector 3 (height 5) at y 8, and over the sloped sector 1.
  WorldOb* flat = Object(2, 210.0f, WORLDOB_MIRRORED, 1.0f, 8.0f);
  WorldOb* sloped = Object(3, 90.0f, WORLDOB_MIRRORED, 1.0f, 8.0f);
  NextPass();
  worldob_Draw(facing, 1, 0);
  ASSERT_EQ(s_drawn.size(), 1u);
  EXPECT_NEAR(s_drawn[0].zAxis[0], -std::cos(Rad(30.0f)), 1e-5f);
  EXPECT_NEAR(s_drawn[0].zAxis[1], 0.0f, 1e-6f);
  EXPECT_NEAR(s_drawn[0].zAxis[2], -std::sin(Rad(30.0f)), 1e-5f);
  EXPECT_EQ(mstack_Depth, 1) << "everything pushed is popped";

  s_drawn.clear();
  worldob_Draw(flat, 1, 0);
  ASSERT_EQ(s_drawn.size(), 2u);
  EXPECT_EQ(s_drawn[0].ripple, 0u);
  EXPECT_FLOAT_EQ(s_drawn[0].translation[1], 8.0f);
  EXPECT_EQ(s_drawn[1].ripple, 1u);
  EXPECT_FLOAT_EQ(s_drawn[1].rippleHeight, 5.0f);
  EXPECT_FLOAT_EQ(s_drawn[1].yAxis[1], -1.0f);
  EXPECT_FLOAT_EQ(s_drawn[1].translation[1], 2.0f);
  EXPECT_EQ(mesh3d_GetRipple(nullptr), 0u);
  s_drawn.clear();
  worldob_Draw(sloped, 1, 0);
  ASSERT_EQ(s_drawn.size(), 2u);
  EXPECT_EQ(s_drawn[1].ripple, 0u) << "no ripple over a slope";
  EXPECT_FLOAT_EQ(s_drawn[1].yAxis[1], -1.0f);
  EXPECT_EQ(mstack_Depth, 1);

  // Lights: the terrain light (sector 1) and the sector's directional light; none of the
  // sector's lights on track 11, only its colour. An object's own light stays out.
  NextPass();
  s_drawn.clear();
  worldob_Draw(sloped, 1, 0);
  EXPECT_EQ(s_drawn[0].lights, 2u) << "terrain point light + directional";
  NextPass();
  game_TrackNumber = 11;
  worldob_Draw(sloped, 1, 0);
  EXPECT_EQ(s_drawn[0].lights, 0u);
  EXPECT_EQ(s_drawn[0].color[3], 1.0f) << "the sector colour";
  game_TrackNumber = 0;
  WorldLight* mine = worldlight_Alloc();
  worldlight_Attach(mine, sloped);
  light_InitPoint(&mine->light, 0.0f, 10.0f, 600.0f, 100.0f, 1.0f);
  mine->tws.x = 0.0f, mine->tws.z = 600.0f, mine->tws.radius = 10.0f;
  worldlight_UpdateSectors(mine);
  mesh3d_ResetLightRange();
  worldob_AddSectorLights(sloped);
  EXPECT_EQ(mesh3d_GetLightRange() & 0xFFFF, 1u) << "its own light left out";
  mine->templateFlags |= WORLDLIGHT_LIGHTS_OWNER;
  mesh3d_ResetLightRange();
  worldob_AddSectorLights(sloped);
  EXPECT_EQ(mesh3d_GetLightRange() & 0xFFFF, 2u);
  sloped->flags |= WORLDOB_DIRECTIONAL_ONLY;
  mesh3d_ResetLightRange();
  worldob_AddSectorLights(sloped);
  EXPECT_EQ(mesh3d_GetLightRange() & 0xFFFF, 0u) << "point lights left out";
  mesh3d_ResetLightRange();

  // On track 5 in sectors 30-63 objects draw without point lights (a long track not needed:
  // the flag is the world drawing's).
  NextPass();
  sector_AreaFlag = 1;
  worldob_Draw(facing, 1, 0);
  sector_AreaFlag = 0;
  EXPECT_EQ(s_drawn[0].noPointLights, 1);
  EXPECT_EQ(worldob_NoPointLights, 0);
  worldob_RemoveAll();
}

TEST(BoatWorldObjects, PrebuildBuildsPacketsAndDrawsNothing)
{
  worlddraw::Start();
  ASSERT_NE(worlddraw::Load(r2build::LoopTrack(), {1, 1, 1, 1, 1, 1}), nullptr);
  Mesh3dObject* mesh = meshtest::Place(r2build::MeshEntry("GBOX_______", meshtest::Quad()), {});
  const int deferred = mesh3d_SetPacketDeferral(1);
  mesh3d_SetupLODs(mesh, "GBOX_______", meshtest::Size(mesh));
  mesh3d_SetPacketDeferral(deferred);
  ASSERT_EQ(meshtest::Entries(mesh, 0)[0].packet, 0u);
  auto* ob = static_cast<WorldOb*>(levelheap_Alloc(sizeof(WorldOb), 1));
  std::memset(static_cast<void*>(ob), 0, sizeof(WorldOb));
  worldob_InitWithMesh(ob, mesh);
  ob->orient.pos[2] = 600.0f;
  worldob_Add(ob);
  const uint32_t mark = worlddraw::Mark();
  NextPass();
  Render(nullptr); // the bake builds the object's packets
  EXPECT_NE(meshtest::Entries(mesh, 0)[0].packet, 0u);
  EXPECT_EQ(ob->drawStamp, gameloop_DrawCounter);
  EXPECT_TRUE(worlddraw::Calls(mark).empty()) << "nothing drawn";
  EXPECT_EQ(mesh3d_SetBuildOnly(0), 0u) << "build-only lowered again";
  // Drawn from sector 1's view with the rest.
  NextPass();
  const auto calls = worlddraw::Calls(Render(&sector_Sectors[1]));
  bool drawn = false;
  for (const Call& c : calls)
    drawn |= c.packet == ee::DmaAddr(meshtest::Entries(mesh, 0)[0].packet & ~PS2MESH_UNLIT);
  EXPECT_TRUE(drawn);
  worldob_RemoveAll();
}
