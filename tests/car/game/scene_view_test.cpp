// scene_view_test.cpp -- a model viewer in process: generated objects placed as instances, drawn
// by the scene renderer through the VU1 microprogram into the console's GS, each frame compared
// with a golden PNG: levels of detail by distance, a lit cube through the near plane, fog at
// two far values, the depth-sorted list's order, the buckets' order, a view-dependent texture,
// world labels depth-tested against the scene, the mirrored track and four views.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/inst.h"
#include "car/core/mdraw.h"
#include "car/core/obj.h"
#include "car/core/pkt.h"
#include "car/core/rend.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/core/view.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "console/base/settings.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "tests/gs/gs_test_util.h"
#include "tests/support/car/render_start.h"
#include "tools/mkcarsets/object_builder.h"
#include "tools/mkcarsets/set_builder.h"
#include "tests/support/scratch.h"

namespace
{
namespace fs = std::filesystem;
namespace ee = console::ee;

constexpr int SLOT = 41;
enum Model
{
  CUBE,   // one level, a textured box of half size 40
  VIEWED, // three levels: red, green and blue boxes of half size 10, limits 50, 150, 400
  GLASS_R,
  GLASS_G,
  GLASS_B, // translucent boxes of half size 40, one colour each
  BUCKET_5,
  BUCKET_12,   // the same box in the textures of slots 5 and 12
  HOLDER,      // no levels: a parent that draws nothing
  ENVIRONMENT, // a ring whose level draws through the view-dependent path
  CROWD,       // 60 small boxes in a grid, one mesh each, in four textures
  MODELS
};
// The set's textures in slot order: the bucket textures must take slots 5 and 12.
constexpr int SLOT_5 = 5, SLOT_12 = 12;
constexpr int CROWD_MESHES = 60;

void Save(const fs::path& path, const carset::Bytes& bytes)
{
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A texture of one colour (0xAABBGGRR), so that what blends over what shows.
carset::Texture Solid(const char* name, uint32_t colour, bool translucent)
{
  carset::Texture t{name, 16, 16, 0, false, translucent};
  t.pixels.assign(16 * 16, colour);
  return t;
}

// The textures, the objects and their models, registered as a linked set's.
void Start()
{
  static bool started = false;
  if (started)
    return;
  started = true;
  const fs::path root = scratch::Folder("car_scene_view");
  fs::create_directories(root / "ps2all");
  console::SetSetting("CONSOLE_HOST_ROOT", root.c_str());
  cartest::StartRenderer(true);

  const std::vector<carset::Texture> textures = {{"CHECK", 32, 32},
                                                 {"RED", 16, 16, 0, false, false, 0xFF2020E0},
                                                 {"GREEN", 16, 16, 0, false, false, 0xFF20E020},
                                                 {"BLUE", 16, 16, 0, false, false, 0xFFE02020},
                                                 Solid("GLASS_R", 0x602020F0, true),
                                                 Solid("BUCKET_5", 0xFF20F0F0, false),
                                                 Solid("GLASS_G", 0x6020F020, true),
                                                 Solid("GLASS_B", 0x60F02020, true),
                                                 {"SHINE", 32, 32, 0, false, true},
                                                 {"FILL_9", 16, 16},
                                                 {"FILL_10", 16, 16},
                                                 {"FILL_11", 16, 16},
                                                 Solid("BUCKET_12", 0xFFF0F020, false)};
  const carset::TexturePair pair = carset::BuildTextures(textures);
  Save(root / "ps2all" / "view.tdd", pair.tdd);
  Save(root / "ps2all" / "view.tdi", pair.tdi);
  tex_LoadSet(SLOT, "view");
  ASSERT_TRUE(g_texFileSets[SLOT].refCount);
  TexSet& set = *g_texFileSets[SLOT].set;
  cartest::OwnTexturesByPictures(set);
  ASSERT_EQ(set.entries[SLOT_5].slot, SLOT_5);
  ASSERT_EQ(set.entries[SLOT_12].slot, SLOT_12);

  const uint8_t white[4] = {128, 128, 128, 128};
  carset::ObjectSet objects;
  objects.objects.push_back({"CUBE", {carset::BoxMesh(40, 40, 40, white, "CHECK")}});
  for (const char* t : {"RED", "GREEN", "BLUE"})
    objects.objects.push_back(
        {std::string("VIEWED_") + t, {carset::BoxMesh(10, 10, 10, white, t)}});
  // The near green box is smaller, so that the far ones show round it.
  for (const char* t : {"GLASS_R", "GLASS_G", "GLASS_B", "BUCKET_5", "BUCKET_12"})
  {
    const float h = std::strcmp(t, "GLASS_G") ? 40.0f : 12.0f;
    objects.objects.push_back({t, {carset::BoxMesh(h, h, h, white, t)}});
  }
  // Smooth normals round the ring give the view-dependent coordinates a sweep across it; 50
  // vertices keep it in one batch.
  objects.objects.push_back({"ENVIRONMENT", {carset::RingMesh(40, 50, 24, white, "CHECK")}});
  carset::Object crowd{"CROWD", {}};
  const char* const tiles[] = {"CHECK", "RED", "GREEN", "BLUE"};
  for (int k = 0; k < CROWD_MESHES; ++k)
  {
    carset::Mesh box = carset::BoxMesh(2, 2, 2, white, tiles[k % 4]);
    for (carset::MeshVertex& v : box.vertices)
    {
      v.pos[0] += float(k % 12) * 6.0f - 33.0f;
      v.pos[1] += float(k / 12) * 6.0f - 12.0f;
    }
    crowd.meshes.push_back(box);
  }
  objects.objects.push_back(crowd);
  const carset::ObjectPair objPair = carset::BuildObjects(objects);
  Save(root / "ps2all" / "view.odd", objPair.odd);
  Save(root / "ps2all" / "view.odi", objPair.odi);
  ASSERT_EQ(obj_LoadSet(SLOT, "view", RES_FIRST_CAR), 1);
  obj_ResolveMaterials();
  const ObjectSet& o = *g_objFileSets[SLOT].set;

  auto* models = static_cast<ModelRecord*>(heap_Alloc(nullptr, sizeof(ModelRecord) * MODELS));
  std::memset(static_cast<void*>(models), 0, sizeof(ModelRecord) * MODELS);
  std::strcpy(models[CUBE].name, "CUBE");
  models[CUBE].radius = 70.0f;
  models[CUBE].lodCount = 1;
  models[CUBE].lods[0].object = &o.objects[0];
  std::strcpy(models[VIEWED].name, "VIEWED");
  models[VIEWED].radius = 18.0f;
  models[VIEWED].lodCount = 3;
  const float limits[3] = {50, 150, 400};
  for (int k = 0; k < 3; ++k)
  {
    models[VIEWED].lods[k].object = &o.objects[1 + k];
    models[VIEWED].lods[k].switchDistance = limits[k];
  }
  const char* const boxes[] = {"GLASS_R", "GLASS_G", "GLASS_B", "BUCKET_5", "BUCKET_12"};
  for (int m = GLASS_R; m <= BUCKET_12; ++m)
  {
    std::strcpy(models[m].name, boxes[m - GLASS_R]);
    models[m].radius = 70.0f;
    models[m].lodCount = 1;
    models[m].lods[0].object = &o.objects[m + 2];
  }
  std::strcpy(models[HOLDER].name, "HOLDER");
  models[HOLDER].radius = 70.0f;
  std::strcpy(models[ENVIRONMENT].name, "ENVIRONMENT");
  models[ENVIRONMENT].radius = 70.0f;
  models[ENVIRONMENT].lodCount = 1;
  models[ENVIRONMENT].lods[0].object = &o.objects[ENVIRONMENT + 1];
  // The instance's picture replaces the level's textures on the view-dependent path.
  models[ENVIRONMENT].lods[0].lodFlags = 0x10 | 0x1;
  std::strcpy(models[CROWD].name, "CROWD");
  models[CROWD].radius = 40.0f;
  models[CROWD].lodCount = 1;
  models[CROWD].lods[0].object = &o.objects[CROWD + 1];
  g_modelSets[SLOT] = {models, MODELS};
  DataSetSlot& s = g_dataSetSlots[SLOT];
  s.fileIndex = RES_FIRST_CAR;
  s.data = models;
  s.linked = s.hasDisplayData = 1;
  g_displaySetLimit = SLOT + 1;
  // The first frame's set-up, as the program's start-up screens give it, then an empty scene:
  // a view's GS set-up takes the fog colour the previous frame's VU1 set-up left, so each
  // case draws as it would after any other.
  gs_StartFrame();
  gs_PresentFrame();
  ee::DmaWait(ee::DMA_VIF1);
  view_SetupRaceViews(1);
  for (Viewport& v : g_viewports)
    v.fogColor[0] = 150, v.fogColor[1] = 150, v.fogColor[2] = 190;
  gs_StartFrame();
  rend_RenderFrame(0);
  g_vblankTarget = 0;
  gs_PresentFrame();
  ee::DmaWait(ee::DMA_VIF1);
  sceGsSyncPath(0, 0);
}

class CarSceneView : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Start();
    // The placements lie in main memory, as the game's records do.
    if (!transforms)
      transforms = static_cast<Transform*>(heap_Alloc(nullptr, sizeof(Transform) * 64));
    inst_ResetTables();
    g_mirrorTrack = 0;
    g_numViews = 1;
    view_SetupRaceViews(1);
    Far(4000.0f);
    cartest::OverheadCamera();
    camera_GetViewCamera(0, &camera);
  }
  void TearDown() override
  {
    g_mirrorTrack = 0;
    g_numViews = 1;
    view_SetupRaceViews(1);
    inst_ResetTables();
  }
  static void Far(float farZ)
  {
    for (Viewport& v : g_viewports)
    {
      v.farZ = farZ;
      v.fogColor[0] = 150, v.fogColor[1] = 150, v.fogColor[2] = 190;
    }
  }
  // An instance `depth` along the view axis, `across` to the right and `up` of it.
  int16_t Place(Model model, float depth, float across, float up = 0.0f, float scale = 1.0f,
                uint32_t flags = 0, int16_t parent = -1)
  {
    const Matrix33& r = camera.rotation;
    Transform& t = transforms[used++];
    t.orientation = {};
    t.orientation.at(0, 0) = t.orientation.at(1, 1) = t.orientation.at(2, 2) = 1.0f;
    t.position = {camera.position.x + depth * r.at(2, 0) + across * r.at(0, 0) + up * r.at(1, 0),
                  camera.position.y + depth * r.at(2, 1) + across * r.at(0, 1) + up * r.at(1, 1),
                  camera.position.z + depth * r.at(2, 2) + across * r.at(0, 2) + up * r.at(1, 2)};
    const int16_t i = inst_Add(uint16_t(SLOT << 10 | model), &t, parent, flags);
    EXPECT_GE(i, 0);
    if (i >= 0)
      g_instances[i].scale = scale;
    return i;
  }
  // The frame drawn and shown; "" when it matches tests/car/game/golden/NAME.png.
  std::string Frame(const char* name)
  {
    // No vertical blanks are counted here: no flip waits for one (a frame larger than a
    // buffer flips inside the renderer).
    g_vblankTarget = 0;
    gs_StartFrame();
    rend_RenderFrame(0);
    gs_PresentFrame();
    ee::DmaWait(ee::DMA_VIF1);
    sceGsSyncPath(0, 0);
    const uint32_t w = 640, h = 448;
    const auto bytes = gstest::Download(ee::GsDevice(), uint32_t(g_gsDrawEnv.page1) * 32,
                                        uint32_t(g_gsDrawEnv.bufferWidth), 0, 0, 0, w, h);
    std::vector<uint32_t> pixels(size_t{w} * h);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    for (auto& p : pixels)
      p |= 0xFF000000;
    return gstest::MatchGoldenPng(std::string("tests/car/game/golden/") + name + ".png", w, h,
                                  pixels);
  }
  // Levels 0, 1 and 2 and nothing (scale 2: up to 100, 300 and 800) left to right.
  void LevelsRow()
  {
    Place(VIEWED, 80, -50, 0, 2);
    Place(VIEWED, 120, -5, 0, 2);
    Place(VIEWED, 500, 60, 0, 2);
    Place(VIEWED, 900, 250, 0, 2);
  }
  // Cubes from near to far, left to right.
  void FogRow()
  {
    const float depths[5] = {300, 900, 1600, 2300, 3200};
    for (int k = 0; k < 5; ++k)
      Place(CUBE, depths[k], (float(k) - 2.0f) * depths[k] * 0.3f);
  }
  CameraMatrix camera{};
  static inline Transform* transforms = nullptr;
  int used = 0;
};

TEST_F(CarSceneView, LevelsOfDetailByDistance)
{
  LevelsRow();
  EXPECT_EQ(Frame("scene_levels"), "");
}

TEST_F(CarSceneView, ALitCubeThroughTheNearPlaneIsCutIntoFans)
{
  Place(CUBE, 20, 0);
  EXPECT_EQ(Frame("scene_near_cube"), "");
}

TEST_F(CarSceneView, FogFromTheFarValue)
{
  FogRow();
  EXPECT_EQ(Frame("scene_fog_4000"), "");
  Far(2500.0f);
  EXPECT_EQ(Frame("scene_fog_2500"), "");
}

// Keys 300, 100 and 300 are drawn 300, 300, 100: the farther ones first, the two of one key in
// the order they came, so the blue box blends over the red and the near green one over both.
TEST_F(CarSceneView, TranslucentBoxesAreDrawnFarthestFirst)
{
  Place(GLASS_R, 300, -25);
  Place(GLASS_G, 100, 0);
  Place(GLASS_B, 300, 25);
  EXPECT_EQ(Frame("scene_translucent"), "");
}

// The same box in one place, queued in bucket 12 then bucket 5: bucket 5 (yellow) is drawn
// first, so the box shows the cyan of slot 12 where the depth test lets the later draw through.
TEST_F(CarSceneView, BucketsAreDrawnLowToHigh)
{
  Place(BUCKET_12, 200, 0);
  Place(BUCKET_5, 200, 0);
  EXPECT_EQ(Frame("scene_buckets"), "");
}

// A translucent picture over a ring's level drawn through the view-dependent path: its texture
// coordinates come from the normals turned by the rows the direction to the parent gives.
TEST_F(CarSceneView, AViewDependentTexture)
{
  const TexSet& set = *g_texFileSets[SLOT].set;
  PictureRecord* shine = set.entries[8].owner.get();
  ASSERT_TRUE(shine);
  const int16_t left = Place(HOLDER, 250, -90, -25);
  const int16_t right = Place(HOLDER, 250, 90, -25);
  ASSERT_GE(left, 0);
  ASSERT_GE(right, 0);
  // Under the right parent the coordinates follow the camera's direction (instance bit 19).
  for (const auto& [parent, flags] : {std::pair{left, 0u}, std::pair{right, 1u << 19}})
  {
    Transform& t = transforms[used++];
    t = {};
    t.orientation.at(0, 0) = t.orientation.at(1, 1) = t.orientation.at(2, 2) = 1.0f;
    const int16_t i = inst_Add(uint16_t(SLOT << 10 | ENVIRONMENT), &t, parent, flags);
    ASSERT_GE(i, 0);
    g_instances[i].lodPicture[0] = shine;
  }
  EXPECT_EQ(Frame("scene_view_dependent"), "");
}

// A world label upright through the middle of a cube, wider than it: the cube's near half hides
// it, so it shows only beside the cube. A view-space label has no depth-buffer value and is
// drawn over the cube whole.
TEST_F(CarSceneView, AWorldLabelIsHiddenBehindTheScene)
{
  const TexSet& set = *g_texFileSets[SLOT].set;
  auto* picture = static_cast<PictureRecord*>(heap_Alloc(nullptr, sizeof(PictureRecord)));
  *picture = *set.entries[1].owner; // RED
  g_pictureSets[SLOT] = {picture, 1};
  Place(CUBE, 300, 0);
  const Matrix33& r = camera.rotation;
  const float eye[3] = {camera.position.x, camera.position.y, camera.position.z};
  float world[12];
  const float corners[4][2] = {{-90, 25}, {90, 25}, {90, -25}, {-90, -25}};
  for (int k = 0; k < 4; ++k)
    for (int a = 0; a < 3; ++a)
      world[3 * k + a] =
          eye[a] + 300.0f * r.at(2, a) + corners[k][0] * r.at(0, a) + corners[k][1] * r.at(1, a);
  const float marker[9] = {-6, 14, 100, 6, 14, 100, 0, 2, 100};
  const uint8_t colour[4] = {128, 128, 128, 128};
  const uint16_t id = uint16_t(SLOT << 10);
  Label* ground = label_Create(4, world, id, colour, 0x000F, 1);
  Label* onTop = label_Create(3, marker, id, colour, 0x0800 | 0x0010 | 0x000F, 1);
  ASSERT_TRUE(ground && onTop);
  const std::string result = Frame("scene_world_label");
  label_Free(ground);
  label_Free(onTop);
  g_pictureSets[SLOT] = {};
  EXPECT_EQ(result, "");
}

TEST_F(CarSceneView, TheMirroredTrackTurnsTheScene)
{
  LevelsRow();
  g_mirrorTrack = 1;
  EXPECT_EQ(Frame("scene_mirrored"), "");
}

TEST_F(CarSceneView, FourViews)
{
  g_numViews = 4;
  view_SetupRaceViews(4);
  Far(2500.0f);
  FogRow();
  LevelsRow();
  EXPECT_EQ(Frame("scene_four_views"), "");
}

// Four full views are more than one packet buffer holds: the frame goes on in the other
// buffer, twice, and every view reaches the screen, the last one included.
TEST_F(CarSceneView, FourFullViewsOutgrowOneBuffer)
{
  g_numViews = 4;
  view_SetupRaceViews(4);
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 10; ++col)
      Place(CROWD, 600, (float(col) - 4.5f) * 80.0f, (float(row) - 2.5f) * 36.0f);
  const MdrawRefusals refused = g_mdrawRefused;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Frame("scene_four_full_views"), "");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(pkt_FrameContinued(), 2) << "60 instances of 60 meshes, 17 quadwords each, a view";
  EXPECT_FALSE(pkt_FrameDropped()) << out;
  EXPECT_EQ(out.find("pkt: "), std::string::npos) << out;
  const MdrawRefusals& f = g_mdrawRefused;
  EXPECT_EQ(f.matrices + f.bucketEntries + f.buckets + f.transparent + f.trackNodes,
            refused.matrices + refused.bucketEntries + refused.buckets + refused.transparent +
                refused.trackNodes)
      << "every draw queued";
}
} // namespace
