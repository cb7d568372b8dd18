// waterspray_test.cpp -- spray emitters (emission points along an outline, normals, groups, the
// 30-point warning), the pool (a failed size leaves no capacity) and the slots of a full pool,
// the spray-mesh loader's outlines and every failure it names, the generated craft meshes, and
// the emitter frame (activity, the skipped frame after a pause, releases, tilt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/camera.h"
#include "boat/sim/physdata.h"
#include "boat/sim/water.h"
#include "boat/sim/waterspray.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboatassets/spray_builder.h"
#include "tools/mkr2/r2_track.h"

namespace
{
WorldOb* Owner(float scale = 1.0f)
{
  auto* ob = new (levelheap_Alloc(sizeof(WorldOb), 1)) WorldOb{};
  ob->scale = scale;
  return ob;
}

void Start(uint32_t heap = 1u << 20)
{
  boat_fakes::Init(heap);
  sector_Init();
  waterspray_Startup();
}

TEST(BoatWaterSpray, EmissionPointsAlongAnOutline)
{
  struct Case
  {
    int kind;
    float scale;
    std::vector<float> outline;
    std::vector<float> xs; // emission points' x
  } cases[] = {
      {0, 1, {0, 0, 0, 12, 0, 0}, {0, 5, 10}},
      {1, 1, {0, 0, 0, 6, 0, 0}, {0, 2.5f, 5}},
      {0, 2, {0, 0, 0, 6, 0, 0}, {0, 5, 10}},
      // The distance carries over from segment to segment.
      {0, 1, {0, 0, 0, 3, 0, 0, 8, 0, 0}, {0, 5}},
  };
  for (const Case& c : cases)
  {
    Start();
    SprayEmitter* e = waterspray_AddEmitter(c.kind, nullptr, Owner(c.scale),
                                            static_cast<int>(c.outline.size() / 3),
                                            c.outline.data(), nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->pointCount, c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i)
    {
      EXPECT_FLOAT_EQ(e->points[i][0], c.xs[i]) << c.kind << " " << i;
      // Along +x the outward normal is (0, 0, -1).
      EXPECT_FLOAT_EQ(e->points[i][5], -1.0f);
    }
    EXPECT_EQ(e->phase, 2);
    EXPECT_EQ(e->countdown, 2);
    EXPECT_EQ(*e->scale, 1.0f);
    EXPECT_EQ(*e->heightOffset, 0.0f);
  }
}

TEST(BoatWaterSpray, GroupsLimitsAndRemoval)
{
  Start();
  const float two[] = {0, 0, 0, 1, 0, 0};
  EXPECT_EQ(waterspray_AddEmitter(0, nullptr, Owner(), 1, two, nullptr, nullptr), nullptr);
  WorldOb* a = Owner();
  WorldOb* b = Owner();
  SprayEmitter* a1 = waterspray_AddEmitter(0, nullptr, a, 2, two, nullptr, nullptr);
  SprayEmitter* a2 = waterspray_AddEmitter(1, nullptr, a, 2, two, nullptr, nullptr);
  SprayEmitter* b1 = waterspray_AddEmitter(0, nullptr, b, 2, two, nullptr, nullptr);
  EXPECT_EQ(a1->group, a2->group);
  EXPECT_EQ(a1->group->count, 2);
  EXPECT_NE(b1->group, a1->group);
  waterspray_RemoveForObject(a);
  EXPECT_EQ(a1->inUse, 0);
  EXPECT_EQ(b1->inUse, 1);
  EXPECT_EQ(waterspray_Emitter(0)->inUse, 0);
  // 200 units at 5 would be 41 points: the 31st warns and ends the placement.
  const float longer[] = {0, 0, 0, 200, 0, 0};
  testing::internal::CaptureStdout();
  SprayEmitter* l = waterspray_AddEmitter(0, nullptr, b, 2, longer, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: Out of water spray emitters.\n");
  EXPECT_EQ(l->pointCount, WATERSPRAY_POINTS);
  // Every slot taken: silently none.
  for (int i = 0; i < WATERSPRAY_EMITTERS; ++i)
    waterspray_AddEmitter(0, nullptr, b, 2, two, nullptr, nullptr);
  EXPECT_EQ(waterspray_AddEmitter(0, nullptr, b, 2, two, nullptr, nullptr), nullptr);
}

TEST(BoatWaterSpray, PoolSizeAndAFailedSize)
{
  Start();
  testing::internal::CaptureStdout();
  const uint32_t bytes = waterspray_Init(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Allocated " + std::to_string(bytes) + " bytes for waterspray system.\n");
  EXPECT_EQ(bytes, 200 * sizeof(SprayParticle));
  EXPECT_EQ(waterspray_Capacity(), 200u);
  // Too big for the level heap: nothing, and no capacity left for a release to write through.
  EXPECT_EQ(waterspray_Init(1u << 24), 0u);
  EXPECT_EQ(waterspray_Capacity(), 0u);
  EXPECT_EQ(waterspray_TakeParticle(1.0f, 0), nullptr);
  waterspray_Reset();
  EXPECT_EQ(waterspray_TakeParticle(1.0f, 0), nullptr);
}

TEST(BoatWaterSpray, AFullPoolGivesUpItsFarthestOnly)
{
  Start();
  testing::internal::CaptureStdout();
  waterspray_Init(3);
  testing::internal::GetCapturedStdout();
  for (float d : {10.0f, 30.0f, 20.0f})
    ASSERT_NE(waterspray_TakeParticle(d, 0), nullptr);
  EXPECT_EQ(waterspray_Farthest(), 1);
  // Farther than every replaceable particle: dropped.
  EXPECT_EQ(waterspray_TakeParticle(40.0f, 0), nullptr);
  // Nearer: takes the farthest's slot; the next farthest is then the one at 20.
  SprayParticle* p = waterspray_TakeParticle(5.0f, 0);
  EXPECT_EQ(p, waterspray_Particle(1));
  EXPECT_EQ(waterspray_Farthest(), 2);
  // A particle whose owner keeps its spray (bit 1) is never given up.
  ASSERT_NE(waterspray_TakeParticle(2.0f, 2), nullptr); // takes the one at 20
  EXPECT_EQ(waterspray_Farthest(), 0);
  ASSERT_NE(waterspray_TakeParticle(3.0f, 2), nullptr); // takes the one at 10
  EXPECT_EQ(waterspray_Farthest(), 1);
  ASSERT_NE(waterspray_TakeParticle(4.0f, 2), nullptr); // takes the one at 5
  EXPECT_EQ(waterspray_Farthest(), -1);
  EXPECT_EQ(waterspray_TakeParticle(1.0f, 0), nullptr);
  // One not drawn is reused before the farthest.
  waterspray_Particle(1)->notDrawn = 1;
  EXPECT_EQ(waterspray_TakeParticle(100.0f, 0), nullptr); // kept: its owner keeps its spray
  waterspray_Particle(1)->visFlags = 0;
  EXPECT_EQ(waterspray_TakeParticle(100.0f, 0), waterspray_Particle(1));
}

TEST(BoatWaterSpray, ParticlesOutOfTheSectorsDie)
{
  Start();
  testing::internal::CaptureStdout();
  waterspray_Init(4);
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < 4; ++i)
    waterspray_TakeParticle(static_cast<float>(i), 0);
  // No track: no sector holds any of them.
  waterspray_UpdateParticles();
  EXPECT_EQ(waterspray_Live(), 0u);
  EXPECT_EQ(waterspray_Farthest(), -1);
}

// ---- the spray-mesh loader -------------------------------------------------------------------

// A mesh of triangles given by their corners (each triangle's corners as vertices of their own),
// by material; no word-2 vertex count unless asked.
struct Tri
{
  uint32_t material;
  std::array<float, 3> a, b, c;
};

r2build::Mesh Triangles(const std::vector<Tri>& tris, int groups = 1)
{
  r2build::Mesh m;
  m.pairs = {{0.0f, 0.0f}};
  m.colorNormals = {0};
  m.normals = {{0.0f, 1.0f, 0.0f}};
  m.colorWeights = {{1, 1, 1, 1}};
  r2build::MeshPart part;
  for (const Tri& t : tris)
  {
    const auto at = static_cast<uint16_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {t.a, t.b, t.c});
    r2build::MeshGroup* g = nullptr;
    for (r2build::MeshGroup& have : part.groups)
      if (have.id == t.material)
        g = &have;
    if (!g)
    {
      part.groups.emplace_back();
      g = &part.groups.back();
      g->id = t.material;
    }
    g->triangles.push_back(
        {at, 0, 0, static_cast<uint16_t>(at + 1), 0, 0, static_cast<uint16_t>(at + 2), 0, 0});
  }
  for (int i = 0; i < groups; ++i)
    m.parts.push_back(part);
  return m;
}

r2build::Entry Counted(const std::string& name, const r2build::Mesh& m, int32_t count = -1)
{
  r2build::Entry e = r2build::MeshEntry(name, m);
  const uint32_t n = count < 0 ? static_cast<uint32_t>(m.positions.size()) : uint32_t(count);
  std::memcpy(&e.data[8], &n, 4);
  return e;
}

void OpenWorld(const std::vector<r2build::Entry>& entries)
{
  r2test::Reset(4u << 20);
  sector_Init();
  waterspray_Startup();
  r2test::WriteR2("spray.r2", entries);
  ASSERT_EQ(r2_Open("spray.r2"), 1);
  obsys_Init();
}

int InUse()
{
  int n = 0;
  for (int i = 0; i < WATERSPRAY_EMITTERS; ++i)
    n += waterspray_Emitter(i)->inUse;
  return n;
}

const std::array<float, 3> O = {0.0f, 0.2f, -0.3f}; // within 0.5 of the origin

TEST(BoatWaterSprayMesh, EveryFailureSaysWhy)
{
  std::vector<Tri> good = {{0, O, {-5, 0, 5}, {5, 0, 5}}};
  std::vector<Tri> many;
  for (int i = 0; i < 33; ++i)
    many.push_back({0, O, {float(i), 0, 5}, {float(i) + 1, 0, 5}});
  r2build::Entry noMaterials = Counted("GNOMATERIAL", Triangles(good));
  const uint32_t zero = 0;
  std::memcpy(&noMaterials.data[16], &zero, 4);
  // A later material fails after an earlier one's outline was added: that emitter stays.
  std::vector<Tri> lateFailure = {{0, O, {-5, 0, 5}, {5, 0, 5}},
                                  {1, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}};
  const std::vector<r2build::Entry> world = {
      Counted("GNOGROUPS__", Triangles(good, 0)),
      Counted("GTWOGROUPS_", Triangles(good, 2)),
      Counted("GNOLISTS___", Triangles({})),
      noMaterials,
      Counted("GNOTRIS____",
              [&]
              {
                r2build::Mesh m = Triangles(good);
                m.parts[0].groups[0].triangles.clear();
                return m;
              }()),
      Counted("GNOVERTICES", Triangles(good), 0),
      Counted("GMATERIAL2_", Triangles({{2, O, {-5, 0, 5}, {5, 0, 5}}})),
      Counted("GTOOMANY___", Triangles(many)),
      Counted("GNOORIGIN__", Triangles({{0, {1, 1, 1}, {-5, 0, 5}, {5, 0, 5}}})),
      Counted("GTWOORIGINS", Triangles({{1, O, {0.4f, -0.4f, 0.5f}, {5, 0, 5}}})),
      Counted("GDUPLICATE_",
              [&]
              {
                r2build::Mesh m = Triangles(good);
                m.parts[0].groups[0].triangles.push_back(m.parts[0].groups[0].triangles[0]);
                return m;
              }()),
      Counted("GSHORTCOUNT", Triangles(good), 2),
      Counted("GLATEFAIL__", Triangles(lateFailure)),
      r2test::TextureEntry("TNOTAMESH__", 8, 8),
  };
  const struct
  {
    const char* name;
    std::string said;
    int emitters;
  } cases[] = {
      {"GABSENT____", "could not be loaded.", 0},
      {"TNOTAMESH__", "could not be loaded.", 0},
      {"GNOGROUPS__", "has no groups.", 0},
      {"GTWOGROUPS_", "has more than one group.", 0},
      {"GNOLISTS___", "has no triange lists.", 0},
      {"GNOMATERIAL", "has no materials.", 0},
      {"GNOTRIS____", "has no trianges.", 0},
      {"GNOVERTICES", "has no vertices.", 0},
      {"GMATERIAL2_", "has an invalid material ID 2.", 0},
      {"GTOOMANY___", "has too many triangles in material ID 0.", 0},
      {"GNOORIGIN__", "has a triangle with no vertex at the origin.", 0},
      {"GTWOORIGINS", "has a triangle with more than one vertex at the origin.", 0},
      {"GDUPLICATE_", "has duplicate triangles.", 0},
      // The vertex count word says 2 where the triangle reaches vertex 2.
      {"GSHORTCOUNT", "has a triangle past its 2 vertices.", 0},
      {"GLATEFAIL__", "has a triangle with no vertex at the origin.", 1},
  };
  OpenWorld(world);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    waterspray_Reset();
    const void* low = levelheap_GetEnd(0);
    const void* high = levelheap_GetEnd(1);
    const ObjectMark meshMark = obsys_GetMeshMark();
    testing::internal::CaptureStdout();
    EXPECT_EQ(waterspray_LoadMesh(c.name, nullptr, Owner(), nullptr, nullptr), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.substr(said.find("Waterspray")),
              std::string("Waterspray mesh '") + c.name + "' " + c.said + "\n");
    EXPECT_EQ(InUse(), c.emitters);
    // What the loading took goes back (the owner came from the high end before it).
    EXPECT_EQ(levelheap_GetEnd(0), low);
    EXPECT_EQ(static_cast<const uint8_t*>(levelheap_GetEnd(1)),
              static_cast<const uint8_t*>(high) - 256);
    EXPECT_EQ(obsys_GetMeshMark(), meshMark);
  }
}

TEST(BoatWaterSprayMesh, OutlinesTurnOutwardWhicheverWayTheyRun)
{
  // The same bow outline in both directions, and a stern outline split over two triangle lists
  // of material 1 (joined through their shared vertex).
  const std::vector<std::array<float, 3>> bow = {
      {-5, -1, -5}, {-5, -1, 5}, {0, -1, 10}, {5, -1, 5}, {5, -1, -5}};
  std::vector<std::array<float, 3>> back(bow.rbegin(), bow.rend());
  r2build::Mesh forward =
      boatassets::SprayMesh({{0, bow}, {1, {{4, -1, -9}, {0, -1, -10}, {-4, -1, -9}}}});
  r2build::Mesh reverse = boatassets::SprayMesh({{0, back}});
  OpenWorld({boatassets::SprayEntry("GFORWARDSEH", forward),
             boatassets::SprayEntry("GREVERSESEH", reverse)});
  WorldOb* ob = Owner();
  EXPECT_EQ(waterspray_LoadMesh("GFORWARDSEH", nullptr, ob, nullptr, nullptr), 1);
  EXPECT_EQ(waterspray_LoadMesh("GREVERSESEH", nullptr, Owner(), nullptr, nullptr), 1);
  const SprayEmitter* a = waterspray_Emitter(0);
  const SprayEmitter* stern = waterspray_Emitter(1);
  const SprayEmitter* b = waterspray_Emitter(2);
  ASSERT_TRUE(a->inUse && stern->inUse && b->inUse);
  EXPECT_EQ(a->kind, 0);
  EXPECT_EQ(stern->kind, 1);
  EXPECT_EQ(a->owner, ob);
  EXPECT_EQ(a->group, stern->group);
  ASSERT_EQ(a->pointCount, b->pointCount);
  for (int i = 0; i < a->pointCount; ++i)
  {
    for (int k = 0; k < 6; ++k)
      EXPECT_FLOAT_EQ(a->points[i][k], b->points[i][k]) << i << " " << k;
    // Every normal points away from the origin.
    EXPECT_GT(a->points[i][0] * a->points[i][3] + a->points[i][2] * a->points[i][5], 0.0f) << i;
  }
  // 8 units at 2.5: points at 0, 2.5, 5 and 7.5 along it, normals backwards.
  ASSERT_EQ(stern->pointCount, 4);
  for (int i = 0; i < stern->pointCount; ++i)
    EXPECT_LT(stern->points[i][5], -0.9f) << i;
}

TEST(BoatWaterSprayMesh, EveryCraftHasBowAndSternSpray)
{
  OpenWorld(boatassets::SprayEntries());
  for (int i = 0; i < PHYSDATA_RECORDS; ++i)
  {
    SCOPED_TRACE(physdata_Defaults[i].sprayMesh);
    waterspray_Reset();
    EXPECT_EQ(
        waterspray_LoadMesh(physdata_Defaults[i].sprayMesh, nullptr, Owner(), nullptr, nullptr), 1);
    ASSERT_EQ(InUse(), 2);
    EXPECT_EQ(waterspray_Emitter(0)->kind, 0);
    EXPECT_GE(waterspray_Emitter(0)->pointCount, 6);
    EXPECT_EQ(waterspray_Emitter(1)->kind, 1);
    EXPECT_GE(waterspray_Emitter(1)->pointCount, 2);
  }
  EXPECT_NE(obsys_Load("T_FSPLA_A20"), nullptr);
}

// ---- the emitter frame -----------------------------------------------------------------------

// Two sectors along +z from z 0 to 200 (x -100 to 100), water at heights 0, 0 and `far`; the
// camera in none.
void WaterTrack(float far = 0.0f)
{
  boat_fakes::Init(4u << 20);
  sector_Init();
  water_Init();
  waterspray_Startup();
  camera_State.cameraSector = nullptr;
  r2build::Track t;
  const float heights[3] = {0.0f, 0.0f, far};
  for (int i = 0; i < 3; ++i)
  {
    r2build::TrackEdge e;
    e.x = -100.0f;
    e.z = 100.0f * static_cast<float>(i);
    e.dx = 200.0f;
    e.dz = 0.0f;
    e.height = heights[i];
    t.edges.push_back(e);
  }
  for (int i = 0; i < 2; ++i)
  {
    r2build::TrackSector s;
    s.nearEdge = i;
    s.farEdge = i + 1;
    s.visible = {i};
    t.sectors.push_back(s);
  }
  t.links.push_back({0, 1, {}});
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HSPRAY_____", t));
  ASSERT_NE(track, nullptr);
  for (int i = 0; i < 2; ++i)
  {
    const float none = 0.0f;
    std::memcpy(reinterpret_cast<uint8_t*>(&track->sectors.get()[i]) + 8, &none, 4);
  }
  testing::internal::CaptureStdout();
  sector_LoadCache(track, 0);
  waterspray_Init(0);
  testing::internal::GetCapturedStdout();
  const float eye[3] = {0.0f, 20.0f, -50.0f};
  waterspray_SetEye(eye);
}

// A boat-sized owner at (x, y, z), in the sector under it, radius 2.
WorldOb* Boat(float x, float y, float z)
{
  WorldOb* ob = Owner();
  ob->orient.rot[0] = ob->orient.rot[4] = ob->orient.rot[8] = 1.0f;
  ob->orient.pos[0] = x;
  ob->orient.pos[1] = y;
  ob->orient.pos[2] = z;
  ob->sphere[3] = 2.0f;
  ob->tws.sector = sector_Find(nullptr, x, z);
  return ob;
}

void Move(WorldOb* ob, float dz, float y)
{
  ob->orient.pos[2] += dz;
  ob->orient.pos[1] = y;
  ob->tws.sector = sector_Find(ob->tws.sector.get(), ob->orient.pos[0], ob->orient.pos[2]);
}

// A stern outline across the owner 1 under its centre: two points 2.5 apart, normals back.
const float kStern[] = {-1.25f, -1.0f, -4.0f, 1.25f, -1.0f, -4.0f};

TEST(BoatWaterSprayFrame, AboveItsRadiusAnEmitterPausesAndSkipsAFrameBack)
{
  WaterTrack();
  WorldOb* ob = Boat(0.0f, 0.0f, 50.0f);
  SprayEmitter* e = waterspray_AddEmitter(1, nullptr, ob, 2, kStern, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->pointCount, 2);
  // Frame by frame, 3 ft forward each: y of the owner, and the particles after the frame.
  const struct
  {
    float y;
    uint32_t live;
    uint8_t phase;
  } frames[] = {
      {0.0f, 0, 1}, // back from "not active": the positions only
      {0.0f, 0, 0}, // the countdown
      {0.0f, 2, 1}, // both points release
      {0.0f, 2, 0}, // the countdown again
      {2.5f, 2, 2}, // more than its radius above the water: paused
      {0.0f, 2, 1}, // back: the frame it would have released in is skipped
      {0.0f, 4, 0}, // and it releases on the next
  };
  for (size_t f = 0; f < std::size(frames); ++f)
  {
    SCOPED_TRACE(f);
    Move(ob, 3.0f, frames[f].y);
    waterspray_RunEmitter(e);
    EXPECT_EQ(waterspray_Live(), frames[f].live);
    EXPECT_EQ(e->phase, frames[f].phase);
  }
  // The release after the pause measures one frame's movement (3 ft), not three frames'.
  const SprayParticle* p = waterspray_Particle(2);
  const float k = 0.1342775f * 3.0f;
  EXPECT_EQ(p->kind, 1);
  EXPECT_FLOAT_EQ(p->vq[2], -k + 3.0f);
  EXPECT_FLOAT_EQ(p->vq[1], 0.15f * 1.0f * k);
  EXPECT_FLOAT_EQ(p->q[1], 1.0f);
  EXPECT_FLOAT_EQ(p->q[2], ob->orient.pos[2] - 4.0f);
  EXPECT_FLOAT_EQ(p->p[2], p->q[2] + p->vq[2]);
  EXPECT_FLOAT_EQ(p->vp[1], 1.2f * p->vq[1] + 0.5f * k * -0.025f);
  EXPECT_EQ(p->width, 3.0f);
  EXPECT_EQ(p->owner, ob);
  EXPECT_EQ(p->sector, sector_Find(nullptr, p->p[0], p->p[2]));
}

TEST(BoatWaterSprayFrame, BowSprayReleasesAlongItsNormalOnly)
{
  WaterTrack();
  WorldOb* ob = Boat(0.0f, 0.0f, 50.0f);
  // A bow point facing forward, one facing sideways; kind 0 scaled by 2 across, lowered 1.
  const float bow[] = {1.0f, 0.0f, 4.0f, -1.0f, 0.0f, 4.0f};
  const float scale = 2.0f, offset = -1.0f;
  SprayEmitter* e = waterspray_AddEmitter(0, nullptr, ob, 2, bow, &offset, &scale);
  ASSERT_EQ(e->pointCount, 1); // 2 units at 5: one point
  for (int f = 0; f < 3; ++f)
  {
    Move(ob, 1.0f, 0.0f);
    waterspray_RunEmitter(e);
  }
  ASSERT_EQ(waterspray_Live(), 1u);
  const SprayParticle* p = waterspray_Particle(0);
  // s = 1 along the normal (0, 0, 1): k 0.5.
  const float k = 0.5f;
  EXPECT_EQ(p->kind, 0);
  EXPECT_FLOAT_EQ(p->alpha, 0.1f * (1.0f - k / 6.0f) + 0.75f * (k / 6.0f));
  EXPECT_FLOAT_EQ(p->q[0], 2.0f);
  EXPECT_FLOAT_EQ(p->q[1], 2.0f);
  EXPECT_FLOAT_EQ(p->q[2], ob->orient.pos[2] + 8.0f);
  EXPECT_FLOAT_EQ(p->vq[2], k + 1.0f);
  EXPECT_FLOAT_EQ(p->vq[1], 0.075f * 1.0f * k);
  // Backing up gives nothing: kind 0 only throws water ahead of its normal.
  waterspray_Reset();
  testing::internal::CaptureStdout();
  waterspray_Init(0);
  testing::internal::GetCapturedStdout();
  e = waterspray_AddEmitter(0, nullptr, ob, 2, bow, &offset, &scale);
  for (int f = 0; f < 6; ++f)
  {
    Move(ob, -1.0f, 0.0f);
    waterspray_RunEmitter(e);
  }
  EXPECT_EQ(waterspray_Live(), 0u);
}

TEST(BoatWaterSprayFrame, NotActiveWhenHiddenOffTheTrackOrOutOfTheCamerasSectors)
{
  const struct
  {
    const char* what;
    uint32_t visFlags, obFlags;
    bool noSector, cameraElsewhere, noEye;
    bool active;
  } cases[] = {
      {"active", 0, 0, false, false, false, true},
      {"owner's visibility bit 0", 1, 0, false, false, false, false},
      {"owner's visibility bit 1 only", 2, 0, false, false, false, true},
      {"object inactive", 0, 1, false, false, false, false},
      {"object left out of the draw", 0, 2, false, false, false, false},
      {"no sector", 0, 0, true, false, false, false},
      {"the camera's sector does not list it", 0, 0, false, true, false, false},
      {"no view drawn yet: active, but nothing released", 0, 0, false, false, true, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    WaterTrack();
    if (c.noEye)
      waterspray_SetEye(nullptr);
    WorldOb* ob = Boat(0.0f, 0.0f, 50.0f);
    ob->flags = c.obFlags;
    const uint32_t vis = c.visFlags;
    SprayEmitter* e = waterspray_AddEmitter(1, &vis, ob, 2, kStern, nullptr, nullptr);
    // The camera in sector 1, which lists only itself.
    if (c.cameraElsewhere)
      camera_State.cameraSector = &sector_Sectors[1];
    for (int f = 0; f < 3; ++f)
    {
      Move(ob, 3.0f, 0.0f);
      if (c.noSector)
        ob->tws.sector = nullptr;
      waterspray_RunEmitter(e);
    }
    EXPECT_EQ(e->phase, c.active ? 1 : 2);
    EXPECT_EQ(waterspray_Live(), c.active && !c.noEye ? 2u : 0u);
    if (c.active && !c.noEye)
    {
      EXPECT_EQ(waterspray_Particle(0)->visFlags, vis);
    }
    camera_State.cameraSector = nullptr;
  }
}

TEST(BoatWaterSprayFrame, OnASlopeTheGroupTiltsItsReleases)
{
  // Sector 1 rises from 0 to 20 over 100 ft.
  WaterTrack(20.0f);
  WorldOb* ob = Boat(0.0f, 10.0f, 150.0f);
  SprayEmitter* e = waterspray_AddEmitter(1, nullptr, ob, 2, kStern, nullptr, nullptr);
  for (int f = 0; f < 3; ++f)
  {
    Move(ob, 3.0f, 10.0f + 0.6f * static_cast<float>(f + 1));
    waterspray_RunEmitter(e);
  }
  ASSERT_EQ(waterspray_Live(), 2u);
  ASSERT_EQ(e->group->tilted, 1);
  EXPECT_EQ(e->group->tiltFrame, gameloop_FrameCounter);
  // The tilt turns the vertical onto the surface normal.
  float n[3], up[3];
  const float vertical[3] = {0.0f, 1.0f, 0.0f};
  sector_GetSurfaceNormal(n, ob->tws.sector.get(), ob->orient.pos[0], ob->orient.pos[2]);
  mtx3_MulVecTransposed(up, e->group->tilt, vertical);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(up[k], n[k], 1e-5f) << k;
  EXPECT_LT(n[2], -0.1f);
  // On the flat the same emitter's group has none.
  WaterTrack();
  ob = Boat(0.0f, 0.0f, 50.0f);
  e = waterspray_AddEmitter(1, nullptr, ob, 2, kStern, nullptr, nullptr);
  for (int f = 0; f < 3; ++f)
  {
    Move(ob, 3.0f, 0.0f);
    waterspray_RunEmitter(e);
  }
  EXPECT_EQ(e->group->tilted, 0);
}

TEST(BoatWaterSprayFrame, UpdateMovesParticlesThenRunsTheEmitters)
{
  WaterTrack();
  WorldOb* ob = Boat(0.0f, 0.0f, 50.0f);
  waterspray_AddEmitter(1, nullptr, ob, 2, kStern, nullptr, nullptr);
  for (int f = 0; f < 3; ++f)
  {
    Move(ob, 3.0f, 0.0f);
    waterspray_Update();
  }
  ASSERT_EQ(waterspray_Live(), 2u);
  const float q = waterspray_Particle(0)->q[2];
  const float vq = waterspray_Particle(0)->vq[2];
  waterspray_Update();
  EXPECT_FLOAT_EQ(waterspray_Particle(0)->q[2], q + vq);
  // The slow wake falls back into the water: every particle dies in time.
  ob->flags = 1;
  for (int f = 0; f < 200 && waterspray_Live(); ++f)
    waterspray_Update();
  EXPECT_EQ(waterspray_Live(), 0u);
}
} // namespace
