// shadow_test.cpp -- shadows of an owner over hand-made receiving triangles: which triangles
// take a shadow (height, facing, reach), the square's clipping into fans, the texture mapping
// by texture shape and heading, the per-texture buffers and their flushes, the road surfaces
// that hide a shadow from what lies under them, and creation and freeing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/truck/truck_track.h"
#include "tests/truck/engine/draw_fixture.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/path.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/worldob.h"

namespace
{
// Static image: the records keep 32-bit addresses.
WorldOb s_owner, s_other;
PositionRecord s_ownerTop[2];
Mesh s_ownerMesh;
PositionRecord s_positions[64];
MeshTriangle s_triangles[8];
MeshPart s_part, s_underPart;
TmuTexture s_wide, s_tall;
// One owner and one texture more than the frame's buffers.
WorldOb s_crowd[SHADOW_BUFFERS + 1];
TmuTexture s_crowdTextures[SHADOW_BUFFERS + 1];
PathShadowSurface s_road;
Ptr32<PathShadowSurface> s_roadList[1];
PathShadowLink s_link;

class TruckShadow : public truck_test::TruckDraw
{
protected:
  void SetUp() override
  {
    TruckDraw::SetUp();
    shadow_ModuleInit();
    shadow_ModuleReset();
    gfx_ReleasePacketBuffers(1, 0);
    shadow_ClearBuffersInUse();
    // An owner of radius 4 whose mesh reaches 3 over its origin, facing +z at (0, 0, 0).
    s_ownerTop[0] = PositionRecord{0, 0, 0, 0, 0, 0, 0};
    s_ownerTop[1] = PositionRecord{0, 3, 0, 0, 0, 0, 0};
    s_ownerMesh = Mesh{};
    s_ownerMesh.positionCount = 2;
    s_ownerMesh.positions = s_ownerTop;
    for (WorldOb* o : {&s_owner, &s_other})
    {
      worldob_Init(o);
      o->mesh = &s_ownerMesh;
      o->scale = 1.0f;
      o->localSphere[3] = 4.0f;
    }
    Place(&s_owner, 0, 0, 0, 0.0f);
    s_part = MeshPart{};
    s_part.bounds.radius = 100.0f;
    s_underPart = s_part;
    savedLinks = path_ShadowLinks;
    savedLinkCount = path_ShadowLinkCount;
    path_ShadowLinks = nullptr;
    path_ShadowLinkCount = 0;
  }
  void TearDown() override
  {
    path_ShadowLinks = savedLinks;
    path_ShadowLinkCount = savedLinkCount;
  }

  // The owner at (x, y, z), its forward axis turned by `heading` radians from +z toward +x.
  static void Place(WorldOb* o, float x, float y, float z, float heading)
  {
    const float s = std::sin(heading), c = std::cos(heading);
    const float rot[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    std::memcpy(o->orient.rot, rot, sizeof(rot));
    o->orient.pos[0] = x, o->orient.pos[1] = y, o->orient.pos[2] = z;
  }

  static ShadowRecord* Create(WorldOb* o, float uScale = 1.0f)
  {
    return shadow_Create(o, "TGFTRFLFX29", uScale, uScale, 0.0f, 0.0f);
  }

  // Triangle k over positions 3k .. 3k + 2, its normal given, its circle from its corners.
  static MeshTriangle* Triangle(int k, std::initializer_list<std::array<float, 3>> corners,
                                std::array<float, 3> normal = {0, 1, 0})
  {
    MeshTriangle& t = s_triangles[k];
    t = MeshTriangle{};
    std::memcpy(t.normal, normal.data(), 12);
    int c = 0;
    float cx = 0, cz = 0;
    for (const auto& p : corners)
    {
      s_positions[3 * k + c] = PositionRecord{p[0], p[1], p[2], 0, 0, 0, 0};
      t.corner[c][0] = static_cast<uint16_t>(3 * k + c);
      cx += p[0] / 3.0f, cz += p[2] / 3.0f;
      ++c;
    }
    float r = 0;
    for (const auto& p : corners)
      r = std::fmax(r, std::hypot(p[0] - cx, p[2] - cz));
    t.circle[0] = cx, t.circle[1] = cz, t.circle[2] = r;
    return &t;
  }

  // The receiver steps for one mesh record and these triangles: the triangles taken.
  static int Receive(const MeshPart* part, std::initializer_list<MeshTriangle*> tris)
  {
    shadow_UpdateAll();
    shadow_ClearCollected();
    shadow_CollectForItem(part);
    int n = 0;
    for (MeshTriangle* t : tris)
      n += shadow_CollectTriangles(t, s_positions);
    shadow_DrawTriangles();
    return n;
  }

  static std::vector<PlainVertex> Vertices(int buffer = 0)
  {
    const ShadowBuffer* b = shadow_Buffer(buffer);
    if (b == nullptr || buffer >= shadow_BuffersInUse())
      return {};
    return std::vector<PlainVertex>(b->vertices, b->vertices + b->vertexCount);
  }

  PathShadowLink* savedLinks = nullptr;
  uint32_t savedLinkCount = 0;
};

TEST_F(TruckShadow, TrianglesTakeTheShadowByHeightFacingAndReach)
{
  ASSERT_NE(Create(&s_owner), nullptr);
  const struct
  {
    const char* what;
    std::array<float, 3> a, b, c, normal;
    int taken;
  } cases[] = {
      {"flat under the owner", {-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, {0, 1, 0}, 1},
      {"all corners over its top", {-1, 4, -1}, {1, 4, -1}, {0, 4, 1}, {0, 1, 0}, 0},
      {"two over, sloped", {-1, 4, -1}, {1, 4, -1}, {0, 0, 1}, {0, 0.5f, 0.866f}, 1},
      {"two over, normal y 0.1736", {-1, 4, -1}, {1, 4, -1}, {0, 0, 1}, {0, 0.1736f, 0.98f}, 1},
      {"two over, normal y 0.1", {-1, 4, -1}, {1, 4, -1}, {0, 0, 1}, {0, 0.1f, 0.99f}, 0},
      {"facing down", {-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, {0, -0.5f, 0.866f}, 0},
      {"a wall wholly under the top", {-1, 0, 2}, {1, 0, 2}, {0, 2, 2}, {0, 0, 1}, 1},
      {"a wall reaching over it", {-1, 0, 2}, {1, 0, 2}, {0, 5, 2}, {0, 0, 1}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Receive(&s_part, {Triangle(0, {c.a, c.b, c.c}, c.normal)}), c.taken) << c.what;
}

TEST_F(TruckShadow, MeshesCollectByTheSumOfTheSquaredRadii)
{
  ASSERT_NE(Create(&s_owner), nullptr);
  // A mesh of radius 3 and a shadow of radius 4: 9 + 16 > d^2 below 5 apart (not 7).
  for (const auto& [apart, collected] :
       {std::pair{4.9f, 1}, std::pair{5.1f, 0}, std::pair{6.9f, 0}})
  {
    s_part.bounds.radius = 3.0f;
    s_part.bounds.centre[0] = apart * 0.6f, s_part.bounds.centre[2] = apart * 0.8f;
    shadow_ClearCollected();
    shadow_CollectForItem(&s_part);
    EXPECT_EQ(shadow_CollectedShadows(), collected) << apart;
  }
}

TEST_F(TruckShadow, TheSquareClipsTrianglesIntoFansLiftedOneFoot)
{
  ASSERT_NE(Create(&s_owner), nullptr);
  // Wholly inside: one fan triangle, 1.0 over the corners.
  Receive(&s_part, {Triangle(0, {{-10, 2, -10}, {10, 2, -10}, {0, 2, 10}})});
  std::vector<PlainVertex> v = Vertices();
  ASSERT_EQ(v.size(), 3u);
  for (const PlainVertex& p : v)
    EXPECT_FLOAT_EQ(p.y, 3.0f);
  // Reaching past the square's sides either side of its corner (50, 50): two corners cut off,
  // five vertices, three triangles inside the square.
  shadow_FlushBuffers(0, -1);
  Receive(&s_part, {Triangle(0, {{0, 0, 0}, {70, 0, 10}, {10, 0, 70}})});
  v = Vertices();
  ASSERT_EQ(v.size(), 9u);
  for (const PlainVertex& p : v)
  {
    EXPECT_LE(p.x, 50.0f);
    EXPECT_LE(p.z, 50.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
  }
  // Wholly past one side: nothing.
  shadow_FlushBuffers(0, -1);
  Receive(&s_part, {Triangle(0, {{51, 0, 0}, {60, 0, 0}, {55, 0, 5}})});
  EXPECT_TRUE(Vertices().empty());
}

TEST_F(TruckShadow, TextureCoordinatesFollowTheTexturesShapeAndTheHeading)
{
  ShadowRecord* r = Create(&s_owner);
  ASSERT_NE(r, nullptr);
  s_wide.width = 128, s_wide.height = 64;
  s_tall.width = 64, s_tall.height = 128;
  const struct
  {
    TmuTexture* texture;
    float su, sv;
  } shapes[] = {{&s_tall, 128, 256}, {&s_wide, 256, 128}};
  for (const auto& c : shapes)
  {
    gfx_ReleasePacketBuffers(1, 0);
    shadow_ClearBuffersInUse();
    r->texture = c.texture;
    // Corners 10 to +x and 10 to +z of the owner facing +z (yaw 65535: almost no turn).
    Receive(&s_part, {Triangle(0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}})});
    const std::vector<PlainVertex> v = Vertices();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[1].s, 10.0f / c.su, 1e-3f) << c.su;
    EXPECT_NEAR(v[1].t, 0.0f, 1e-3f);
    EXPECT_NEAR(v[2].t, 10.0f / c.sv, 1e-3f) << c.sv;
  }
  // Turned a quarter toward +x, the owner's +x side maps to its -t.
  gfx_ReleasePacketBuffers(1, 0);
  shadow_ClearBuffersInUse();
  Place(&s_owner, 0, 0, 0, 1.5707964f);
  r->texture = &s_tall;
  Receive(&s_part, {Triangle(0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}})});
  const std::vector<PlainVertex> v = Vertices();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[1].s, 0.0f, 1e-2f);
  EXPECT_NEAR(std::fabs(v[1].t), 10.0f / 256.0f, 1e-3f);
}

TEST_F(TruckShadow, BuffersAreSharedByTextureAndFlushEverySixtySixTriangles)
{
  ShadowRecord* a = Create(&s_owner);
  ShadowRecord* b = Create(&s_other);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Place(&s_other, 5, 0, 0, 0.0f);
  // Two shadows of one texture: one buffer, both shadows' triangles in it.
  Receive(&s_part, {Triangle(0, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}})});
  EXPECT_EQ(shadow_BuffersInUse(), 1);
  EXPECT_EQ(Vertices().size(), 6u);
  // A third texture takes the next buffer.
  b->texture = &s_tall;
  s_tall.width = 64, s_tall.height = 128;
  Receive(&s_part, {Triangle(0, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}})});
  EXPECT_EQ(shadow_BuffersInUse(), 2);
  EXPECT_EQ(Vertices(0).size(), 9u);
  EXPECT_EQ(Vertices(1).size(), 3u);
  // The 67th triangle of a buffer first flushes its 66, drawn at once; the next flush builds in
  // the other packet area.
  shadow_Free(b);
  gfx_ReleasePacketBuffers(1, 0);
  shadow_ClearBuffersInUse();
  for (int i = 0; i < 67; ++i)
  {
    shadow_ClearCollected();
    shadow_CollectForItem(&s_part);
    shadow_CollectTriangles(Triangle(0, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}), s_positions);
    shadow_DrawTriangles();
    if (i == 65)
    {
      EXPECT_EQ(Vertices().size(), 198u);
    }
  }
  EXPECT_EQ(Vertices().size(), 3u);
  const ShadowBuffer* buffer = shadow_Buffer(0);
  const void* first = buffer->currentArea;
  EXPECT_TRUE(first == buffer->area[0] || first == buffer->area[1]);
  shadow_FlushBuffers(1, -1);
  EXPECT_NE(buffer->currentArea, first);
  EXPECT_TRUE(Vertices().empty());
}

// The shadow packets hold world positions: their deferred draw maps them by the view's world
// to camera entry (drawn through the identity they landed far off the screen), blended, unlit.
TEST_F(TruckShadow, TheDeferredDrawMapsWorldPositionsByTheView)
{
  static View view;
  truck_support::LookAt(&view, 30, 8, -20, 0, 0, 10);
  ASSERT_NE(Create(&s_owner), nullptr);
  Receive(&s_part, {Triangle(0, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}})});
  const uint32_t from = dmaPktCount();
  shadow_FlushBuffers(1, -1);
  const std::vector<uint32_t> w = truck_test::PacketWords(from);
  // Past the texture's GIF pieces (by their DMA tags' counts) to the upload's call tag.
  size_t call = 0;
  while (call < w.size() && (w[call] >> 28 & 7) != 5)
    call += 4 * ((w[call] >> 28 & 7) == 1 ? 1 + (w[call] & 0xFFFF) : 1);
  ASSERT_LT(call + 60, w.size()) << "no draw of the shadow packet";
  const Xform& v = mstack_View[0];
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(truck_test::AsFloat(w[call + 4 + 4 * row + i]),
                      row < 3 ? v.mtx[3 * row + i] : v.trans[i])
          << row << " " << i;
  EXPECT_EQ(w[call + 21], 1u) << "blended by the texture's alpha";
  EXPECT_EQ(w[call + 22], 3u) << "marked as a part packet";
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(truck_test::AsFloat(w[call + 56 + i]), 0.0f) << "no ambient: black";
}

TEST_F(TruckShadow, ARoadUnderTheOwnerHidesItsShadowFromTheMeshBeneath)
{
  ASSERT_NE(Create(&s_owner), nullptr);
  Place(&s_owner, 0, 12, 0, 0.0f);
  // A road deck 10 high over x, z in -20..20, linked to the mesh beneath it.
  s_road = PathShadowSurface{};
  s_road.farMidHeight = s_road.nearMidHeight = 10.0f;
  const float outline[8] = {-20, -20, 20, -20, 20, 20, -20, 20};
  std::memcpy(s_road.outline, outline, sizeof(outline));
  const float a[6] = {-20, -20, 20, 20, -20, 20}, b[6] = {20, 20, -20, -20, 20, -20};
  std::memcpy(s_road.triangleA, a, sizeof(a));
  std::memcpy(s_road.triangleB, b, sizeof(b));
  s_road.reference[1] = 10.0f;
  s_road.normalA[1] = s_road.normalB[1] = 1.0f;
  s_roadList[0] = &s_road;
  s_link = PathShadowLink{1, &s_underPart, s_roadList};
  path_ShadowLinks = &s_link;
  path_ShadowLinkCount = 1;
  // The road's own mesh (not linked) takes the shadow; the road beneath does not.
  MeshTriangle* deck = Triangle(0, {{-5, 10, -5}, {5, 10, -5}, {0, 10, 5}});
  EXPECT_EQ(Receive(&s_part, {deck}), 1);
  MeshTriangle* below = Triangle(1, {{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}});
  EXPECT_EQ(Receive(&s_underPart, {below}), 0);
  EXPECT_EQ(s_road.shadowMask, 1u);
  // Under the deck the owner marks nothing, and the lower road takes its shadow.
  Place(&s_owner, 0, 1, 0, 0.0f);
  EXPECT_EQ(Receive(&s_underPart, {below}), 1);
  EXPECT_EQ(s_road.shadowMask, 0u);
}

// On the demo track the path runs over the bridge of places 46-48 with shadow surfaces: an
// owner on the deck shadows the deck's own mesh and not the road beneath; under the deck it
// shadows the road and not the deck over it.
TEST_F(TruckShadow, OnTheDemoBridgeTheDeckHidesTheShadowFromTheRoadBeneath)
{
  ASSERT_NE(truck_support::LoadTrackObject(truckworld::DEMO_TRACK), nullptr)
      << truck_support::TakeDebugLog();
  ASSERT_GT(path_ShadowLinkCount, 0u);
  ASSERT_NE(Create(&s_owner), nullptr);
  const auto* world = static_cast<const Mesh*>(sector_World());
  const float a = 2.0f * 3.14159265f * 47.5f / 60.0f, r = 6030.0f;
  // Triangles taken from sector 47's mesh (the road and the deck's slab, one record), on the
  // deck (over 6 ft) and beneath it.
  auto taken = [&](float y)
  {
    Place(&s_owner, r * std::cos(a), y, r * std::sin(a), 0.0f);
    shadow_UpdateAll();
    std::array<int, 2> n{};
    const Sector& sector = sector_Array[47];
    auto* parts = static_cast<MeshPart*>(sector.meshes.get());
    for (uint32_t m = 0; m < sector.meshCount; ++m)
    {
      shadow_ClearCollected();
      shadow_CollectForItem(&parts[m]);
      for (uint32_t g = 0; g < parts[m].groupCount; ++g)
        for (uint32_t t = 0; t < parts[m].groups[g].triangleCount; ++t)
        {
          MeshTriangle* tri = &parts[m].groups[g].triangles[t];
          const PositionRecord& p0 = world->positions.get()[tri->corner[0][0]];
          n[p0.y > 6.0f] += shadow_CollectTriangles(tri, world->positions.get());
        }
      shadow_DrawTriangles();
    }
    return n;
  };
  const std::array<int, 2> on = taken(12.0f);
  EXPECT_GT(on[1], 0) << "the deck";
  EXPECT_EQ(on[0], 0) << "the road beneath";
  const std::array<int, 2> under = taken(0.0f);
  EXPECT_GT(under[0], 0) << "the road";
  EXPECT_EQ(under[1], 0) << "the deck over the owner's top";
}

TEST_F(TruckShadow, CreationFlagsTheOwnerAndAMissingNameIsReported)
{
  ShadowRecord* r = Create(&s_owner);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(s_owner.flags & WOB_HAS_SHADOW);
  EXPECT_FLOAT_EQ(r->topHeight, 3.0f);
  shadow_Free(r);
  EXPECT_FALSE(s_owner.flags & WOB_HAS_SHADOW);
  EXPECT_EQ(shadow_List()->count, 0u);
  shadow_Free(nullptr);
  truck_support::TakeDebugLog();
  EXPECT_EQ(shadow_Create(&s_other, "TNOSUCHTEX0", 1, 1, 0, 0), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find("Invalid Shadow name! TNOSUCHTEX0\n"),
            std::string::npos);
  EXPECT_FALSE(s_other.flags & WOB_HAS_SHADOW);
  // The pool holds 31.
  int made = 0;
  while (Create(&s_other) != nullptr && made < 40)
    ++made;
  EXPECT_EQ(made, 31);
}

TEST_F(TruckShadow, TheLimitsRefuseTheExcessWithOneWarning)
{
  ASSERT_NE(Create(&s_owner), nullptr);
  shadow_ClearCollected();
  shadow_CollectForItem(&s_part);
  MeshTriangle* t = Triangle(0, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}});
  truck_support::TakeDebugLog();
  int taken = 0;
  for (int i = 0; i < 510; ++i)
    taken += shadow_CollectTriangles(t, s_positions);
  EXPECT_EQ(taken, SHADOW_MAX_TRIANGLES);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("more than 502 shadow triangles"), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING", log.find("WARNING") + 1), std::string::npos) << log;
}

TEST_F(TruckShadow, AThirteenthTextureInAFrameIsNotDrawnWithOneWarning)
{
  // Thirteen owners over the triangle, each shadow of a texture of its own: twelve buffers take
  // theirs, the thirteenth's triangle is dropped, and a second frame does not warn again.
  for (int i = 0; i <= SHADOW_BUFFERS; ++i)
  {
    worldob_Init(&s_crowd[i]);
    s_crowd[i].mesh = &s_ownerMesh;
    s_crowd[i].scale = 1.0f;
    s_crowd[i].localSphere[3] = 4.0f;
    Place(&s_crowd[i], 0.1f * static_cast<float>(i), 0, 0, 0.0f);
    ShadowRecord* r = Create(&s_crowd[i]);
    ASSERT_NE(r, nullptr) << i;
    s_crowdTextures[i].width = s_crowdTextures[i].height = 64;
    r->texture = &s_crowdTextures[i];
  }
  truck_support::TakeDebugLog();
  for (int frame = 0; frame < 2; ++frame)
  {
    shadow_ClearBuffersInUse();
    Receive(&s_part, {Triangle(0, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}})});
    ASSERT_EQ(shadow_BuffersInUse(), SHADOW_BUFFERS) << frame;
    for (int b = 0; b < SHADOW_BUFFERS; ++b)
      EXPECT_EQ(Vertices(b).size(), 3u) << frame << " " << b;
  }
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("more than 12 shadow textures in a frame"), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING", log.find("WARNING") + 1), std::string::npos) << log;
}
} // namespace
