// mesh3d_test.cpp -- mesh objects: set-up and its repairs and refusals, levels of detail, clip
// tests, the material state and colour constant, the hand-over to the VU1 pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/rstate.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "console/ee/memory.h"
#include "port/dmaPkt.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tools/mkr2/r2_builder.h"

namespace ee = console::ee;
using namespace meshtest;

// Builds small mesh objects, changes single words in them, and checks what set-up, level
// selection, drawing and sprites make of the result. Each test calls Start before it makes
// objects, then passes them through set-up, which checks records, scales texture pairs and builds
// packets; draws come after FrontView. Results are read from captured messages, the drawing
// layer's log, the pipeline's object count, or the packet words written. Pause flags, deferral,
// build-only mode and the track number are global, so tests that change them put them back.
TEST(BoatMeshSetup, MaterialRepairsRepeatFlagsAndScaling)
{
  Start();
  TmuTexture* wide = Texture("TWIDE", 128, 32); // aspect 1: u x 256, v x 64
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(wide->info.aspect, 1);
  r2build::Mesh m = Quad();
  // Pairs 0 to 2 stay within 0..1, pair 3 passes 1 in u by a hair, and pairs 4 and 5 hold a
  // negative v. The groups below pick these ranges.
  m.pairs = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {1.0001f, 0}, {0, -0.5f}, {0.25f, 0.75f}};
  r2build::MeshGroup missing = Group("TGONE"), exact = Group("TWIDE"), overU = Group("TWIDE"),
                     underV = Group("TWIDE"), bare = Group("TWIDE"), bareTwo = Group("TWIDE");
  exact.firstPair = 0, exact.pairCount = 3;
  overU.firstPair = 3, overU.pairCount = 1;
  underV.firstPair = 4, underV.pairCount = 2;
  // No pairs at all: a textured group like this has nothing to map, so set-up swaps in a shared
  // default material.
  bare.pairCount = 0;
  bareTwo.pairCount = 0, bareTwo.flags = MAT_TWO_SIDED;
  m.parts[0].groups = {missing, exact, overU, underV, bare, bareTwo};
  // TGONE is left out of the map, so Place writes 0 for its texture word.
  Mesh3dObject* o = Place(r2build::MeshEntry("GREPAIRS___", m), {{"TWIDE", wide}});
  EXPECT_EQ(mesh3d_SetupLODs(o, "GREPAIRS___", Size(o)), 1);
  const MeshMaterialEntry* e = Entries(o, 0);
  const MaterialDesc* red = Material(e[0]);
  EXPECT_EQ(red->flags & MAT_TEXTURED, 0) << "a missing texture draws untextured";
  // Colours are stored blue, green, red, alpha, so red is index 2.
  EXPECT_EQ(red->color[0], 0.0f);
  EXPECT_EQ(red->color[1], 0.0f);
  EXPECT_EQ(red->color[2], 1.0f) << "opaque red";
  EXPECT_EQ(red->color[3], 1.0f);
  const struct
  {
    int entry;
    uint16_t repeat;
  } flags[] = {{1, 0}, {2, MAT_REPEAT_U}, {3, MAT_REPEAT_V}};
  // The repeat flags come from the pair range of each material alone, so entries sharing the
  // texture can differ.
  for (const auto& f : flags)
  {
    const MaterialDesc* d = Material(e[f.entry]);
    EXPECT_EQ(d->flags & (MAT_REPEAT_U | MAT_REPEAT_V), f.repeat) << "entry " << f.entry;
    EXPECT_NE(d->flags & MAT_PAIRS_CHECKED, 0);
  }
  EXPECT_EQ(Material(e[4]), &mesh3d_DefaultMaterials[0]) << "no pairs: opaque yellow";
  EXPECT_EQ(Material(e[5]), &mesh3d_DefaultMaterials[1]) << "the two-sided default";
  EXPECT_EQ(mesh3d_DefaultMaterials[1].flags, MAT_TWO_SIDED);
  // Pair k sits at uv[2k] and uv[2k + 1]: pair 1 was (1, 1) and becomes (256, 64), and pair 3
  // starts at uv[6].
  const float* uv = ee::HostPtr<float>(o->texCoords);
  EXPECT_EQ(uv[2], 256.0f) << "u by the aspect's u scale";
  EXPECT_EQ(uv[3], 64.0f) << "v by the aspect's v scale";
  EXPECT_FLOAT_EQ(uv[6], 1.0001f * 256.0f);
  // A second check changes nothing.
  for (uint32_t k = 0; k < 6; ++k)
    const_cast<MeshMaterialEntry*>(e)[k].packet = 0;
  // The array now holds scaled values. Scaling again would turn 256 into 65536, and testing 256
  // against the range 0..1 would call for repeat flags that the materials don't need.
  mesh3d_SetupLODs(o, "GREPAIRS___", Size(o));
  EXPECT_EQ(uv[2], 256.0f) << "pairs are scaled once";
  EXPECT_EQ(Material(e[2])->flags & MAT_REPEAT_U, MAT_REPEAT_U);
  // Every entry got its packet; the scrolls start at 0.
  EXPECT_NE(e[1].packet, 0u);
  EXPECT_EQ(Material(e[1])->scroll[0], 0.0f);
}

TEST(BoatMeshSetup, ChainsOf999And1000Links)
{
  // The two sides of the limit: a chain of 999 links, which is 1000 objects, is accepted; one link
  // more is treated as endless.
  for (const uint32_t links : {999u, 1000u})
  {
    Start();
    std::vector<Mesh3dObject*> chain(links + 1);
    for (auto& c : chain)
      c = Bare();
    for (uint32_t i = 0; i < links; ++i)
      chain[i]->next = ee::AddrOf(chain[i + 1]);
    // Coarser levels are set up first, as the loader does.
    for (uint32_t i = links + 1; i-- > 1;)
      mesh3d_SetupLODs(chain[i], "GLINK______", sizeof(Mesh3dObject));
    // Only the head's set-up is captured. The levels below it were set up in the loop above, which
    // stops at index 1.
    testing::internal::CaptureStdout();
    const int r = mesh3d_SetupLODs(chain[0], "GHEAD______", sizeof(Mesh3dObject));
    const std::string out = testing::internal::GetCapturedStdout();
    if (links == 999)
    {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(out, "");
      int index = -1;
      // A view offset of 1e6 gives a squared distance of 1e12, far beyond the 1.0 given to each
      // level, so selection walks to the end of the chain.
      mstack_ViewTop->invTrans[0] = 1e6f;
      chain[links]->lodDistance2 = 1.0f;
      for (auto* c : chain)
        c->lodDistance2 = 1.0f;
      EXPECT_EQ(mesh3d_SelectLOD(chain[0], &index), chain[links]);
      EXPECT_EQ(index, 999);
    }
    else
    {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(out, "MAJOR ART PROBLEM: Object GHEAD______ has infinite LOD list.\n"
                     "                   Disabling LODs for this object.\n"
                     "                   FIX THIS PROBLEM ASAP.\n");
      // The refusal clears the links of the whole chain and not just the head's.
      for (auto* c : chain)
        EXPECT_EQ(c->next, 0u);
    }
  }
}

TEST(BoatMeshSetup, IndicesAndArraysOutsideTheDataAreRefused)
{
  // Each case breaks one word of a valid quad so that it reaches past the object's data (an
  // array runs at most to the end of the data); the mesh is refused with a message and draws
  // nothing, the rest of the object stays usable.
  const struct
  {
    const char* what;
    // Lambdas without captures convert to plain function pointers, which lets each case carry its
    // own damage in the table.
    void (*breakIt)(Mesh3dObject* o);
  } cases[] = {
      {"vertex index", [](Mesh3dObject* o) { Triangle(o, 0, 0)->corners[1][0] = 5000; }},
      {"colour record index", [](Mesh3dObject* o) { Triangle(o, 0, 0)->corners[0][1] = 900; }},
      {"pair index", [](Mesh3dObject* o) { Triangle(o, 0, 0)->corners[2][2] = 0xFFFF; }},
      {"normal index",
       [](Mesh3dObject* o) { ee::HostPtr<VertexColorRecord>(o->colorRecords)[1].normal = 7; }},
      {"entries array", [](Mesh3dObject* o) { Mesh(o, 0)->entries += 0x100000; }},
      {"triangle count", [](Mesh3dObject* o) { Entries(o, 0)[0].triangleCount = 1000000; }},
      {"material pointer", [](Mesh3dObject* o) { Entries(o, 0)[0].material = 0x10; }},
      {"pair range", [](Mesh3dObject* o) { Material(Entries(o, 0)[0])->firstPair = 60000; }},
      {"corner count", [](Mesh3dObject* o) { Mesh(o, 0)->bounds.cornerCount = 9; }},
  };
  for (const auto& c : cases)
  {
    Start();
    TmuTexture* t = Texture("TSKIN", 32, 32);
    r2build::Mesh m = Quad();
    m.parts[0].groups = {Group("TSKIN")};
    Mesh3dObject* o = Place(r2build::MeshEntry("GBROKEN____", m), {{"TSKIN", t}});
    // Done after Place, so the references are already real addresses, and before set-up, which has
    // to find the damage.
    c.breakIt(o);
    testing::internal::CaptureStdout();
    mesh3d_SetupLODs(o, "GBROKEN____", Size(o));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(">>> Mesh 0 of object GBROKEN____"), std::string::npos)
        << c.what << ": " << out;
    // A refused mesh keeps its record and loses its entries, so the object's mesh count and the
    // indices of other meshes stay as they were.
    EXPECT_EQ(Mesh(o, 0)->entryCount, 0u) << c.what;
    EXPECT_EQ(o->meshCount, 1u) << c.what;
    FrontView();
    // Accepts both a culled and a drawn result; what matters is that the call returns and hands
    // nothing to the pipeline.
    EXPECT_GE(mesh3d_DrawObject(o, 15, 0), -1);
    EXPECT_EQ(ps2mesh_ObjectCount(), 0u) << c.what << ": nothing handed over";
  }
  // Whole arrays: the meshes and the point table.
  Start();
  r2build::Mesh m = Quad();
  // One point makes the builder add a point table, which the second half of this case then
  // damages.
  m.points = {{1, 2, 3, 4}};
  Mesh3dObject* o = Place(r2build::MeshEntry("GARRAYS____", m), {});
  // A count whose records run far past the data, while the address of the array itself remains
  // good.
  o->meshCount = 5000000;
  // A point record takes 16 bytes, so 2 to the power 30 of them are 2 to the power 34 bytes. A
  // size worked out in 32 bits would be 0 and pass.
  ee::HostPtr<PointTable>(o->pointTable)->count = 1u << 30;
  testing::internal::CaptureStdout();
  mesh3d_SetupLODs(o, "GARRAYS____", Size(o));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> Mesh object GARRAYS____: its 5000000 meshes leave its data"),
            std::string::npos);
  EXPECT_NE(out.find("point table leaves its data"), std::string::npos);
  // With a bad array no single record can be refused on its own, so the count is cleared and the
  // rest of the object is kept.
  EXPECT_EQ(o->meshCount, 0u);
  EXPECT_EQ(o->pointTable, 0u);
}

TEST(BoatMeshSetup, RecordsOverTheHeaderOrEachOtherCannotUndoTheChecks)
{
  // Mesh records laid over the header: refusing the first would clear the meshes word itself.
  Start();
  Mesh3dObject* o = Place(r2build::MeshEntry("GOVERHEAD__", Quad()), {});
  const uint32_t base = ee::AddrOf(o);
  // Places record 0 so that its entryCount is the object's own meshes word. Writing 0 there would
  // send the search for record 1 to an address near 0.
  o->meshes = base + offsetof(Mesh3dObject, meshes) - offsetof(MeshRecord, entryCount);
  // Two records, so that a second one would be looked up after the first was refused.
  o->meshCount = 2;
  testing::internal::CaptureStdout();
  mesh3d_SetupLODs(o, "GOVERHEAD__", Size(o));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> Mesh object GOVERHEAD__: its 2 meshes leave its data"), std::string::npos)
      << out;
  EXPECT_EQ(o->meshCount, 0u);

  // Mesh 1's count word is mesh 0's material word: refusing mesh 1 clears that word after mesh
  // 0 passed, so mesh 0 must be checked again.
  Start();
  o = Place(r2build::MeshEntry("GOVERLAP___", Quad()), {});
  const uint32_t materialWord = Mesh(o, 0)->entries + offsetof(MeshMaterialEntry, material);
  // Worked back from the target: record 1 starts sizeof(MeshRecord) after moved, and its
  // entryCount then falls exactly on materialWord.
  const uint32_t moved = materialWord - sizeof(MeshRecord) - offsetof(MeshRecord, entryCount);
  // memmove, because the old and new places may overlap. Mesh(o, 0) still reads the old place
  // here, so the copy must come before the meshes word changes.
  std::memmove(ee::HostPtr<void>(moved), Mesh(o, 0), sizeof(MeshRecord) - 4);
  o->meshes = moved;
  o->meshCount = 2;
  testing::internal::CaptureStdout();
  mesh3d_SetupLODs(o, "GOVERLAP___", Size(o));
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> Mesh 1 of object GOVERLAP___"), std::string::npos) << out;
  // Mesh 0 was good when first looked at. Its message proves that the refusal of mesh 1 led to
  // another check of it.
  EXPECT_NE(out.find(">>> Mesh 0 of object GOVERLAP___"), std::string::npos) << out;
  EXPECT_EQ(Mesh(o, 0)->entryCount, 0u);
  EXPECT_EQ(Mesh(o, 1)->entryCount, 0u);
  FrontView();
  EXPECT_GE(mesh3d_DrawObject(o, 15, 0), -1);
  EXPECT_EQ(ps2mesh_ObjectCount(), 0u);
}

TEST(BoatMeshSetup, RecordsItWritesMayNotLieOnOthers)
{
  // Every record passes its own checks, but the material array lies over mesh 0's entries: the
  // set-up's scroll reset would clear the entry's triangle and material words after the checks.
  Start();
  Mesh3dObject* o = Place(r2build::MeshEntry("GSCROLLED__", Quad()), {});
  // Lines up the scroll of material 0 with the triangles word of the first entry. A scroll of 0.0
  // is all zero bits, so the reset would leave null addresses there.
  o->materials =
      Mesh(o, 0)->entries + offsetof(MeshMaterialEntry, triangles) - offsetof(MaterialDesc, scroll);
  o->materialCount = 1;
  testing::internal::CaptureStdout();
  mesh3d_SetupLODs(o, "GSCROLLED__", Size(o));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> Mesh object GSCROLLED__: records it writes overlap others; not drawn."),
            std::string::npos)
      << out;
  // The overlap is a fault of the object's arrays together, so both counts are cleared and not
  // just one mesh refused.
  EXPECT_EQ(o->meshCount, 0u);
  EXPECT_EQ(o->materialCount, 0u);
  FrontView();
  EXPECT_GE(mesh3d_DrawObject(o, 15, 0), -1);
  EXPECT_EQ(ps2mesh_ObjectCount(), 0u);
}

TEST(BoatMeshSetup, LinksIntoOtherObjectsAreCut)
{
  Start();
  Mesh3dObject* fine = Bare();
  Mesh3dObject* other = Bare(); // never set up: some other object of the file
  Mesh3dObject* head = Bare();
  // Set up first and kept good, as the one valid target for the last link of this test.
  mesh3d_SetupLODs(fine, "GFINE______", sizeof(Mesh3dObject));
  // A real object at a good address, but never set up: a readable address is not enough to keep a
  // link.
  head->next = ee::AddrOf(other);
  testing::internal::CaptureStdout();
  mesh3d_SetupLODs(head, "GHEAD______", sizeof(Mesh3dObject));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no checked mesh object"),
            std::string::npos);
  EXPECT_EQ(head->next, 0u);
  // One byte past a checked object, so an exact match with that object fails as well as the
  // alignment.
  head->next = ee::AddrOf(fine) + 1; // an odd word out of junk data
  testing::internal::CaptureStdout();
  mesh3d_SetupLODs(head, "GHEAD______", sizeof(Mesh3dObject));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no checked mesh object"),
            std::string::npos);
  EXPECT_EQ(head->next, 0u) << "a link that is not word-aligned is cut";
  // Junk words that name the program's own image, here a record whose link names itself: not
  // followed (no endless chain cleared there), cut as naming no object.
  static Mesh3dObject inImage{};
  inImage.next = ee::AddrOf(&inImage);
  head->next = ee::AddrOf(&inImage);
  testing::internal::CaptureStdout();
  mesh3d_SetupLODs(head, "GHEAD______", sizeof(Mesh3dObject));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("no checked mesh object"), std::string::npos) << out;
  // A record linked to itself would run into the chain limit if it were followed, so the absence
  // of this message shows that the link was dropped first.
  EXPECT_EQ(out.find("infinite LOD list"), std::string::npos) << out;
  EXPECT_EQ(head->next, 0u);
  EXPECT_EQ(inImage.next, ee::AddrOf(&inImage)) << "nothing written into the image";
  head->next = ee::AddrOf(fine);
  mesh3d_SetupLODs(head, "GHEAD______", sizeof(Mesh3dObject));
  EXPECT_EQ(head->next, ee::AddrOf(fine)) << "a set-up level stays linked";
  EXPECT_TRUE(mesh3d_IsSetUp(fine));
  // Set-up status depends on the words the object holds now, not just on its address, so any later
  // change of this kind calls for a new set-up.
  fine->meshCount = 3;
  EXPECT_FALSE(mesh3d_IsSetUp(fine)) << "its words changed since";
}

TEST(BoatMeshObjects, ScrollBoundsPointTablesAndFind)
{
  Start();
  r2build::Mesh m = Quad();
  // Two untextured materials: the first is scrolled by name, the second stays at 0 until the call
  // for all materials. Its id of 77 serves the search at the end.
  m.parts[0].groups = {Group(""), Group("")};
  m.parts[0].groups[1].id = 77;
  m.points = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  Mesh3dObject* o = Place(r2build::MeshEntry("GSCROLL____", m), {});
  mesh3d_SetupLODs(o, "GSCROLL____", Size(o));
  MaterialDesc* mat = Material(Entries(o, 0)[0]);
  for (int i = 0; i < 4; ++i)
  {
    mesh3d_ScrollTexture(o, mat, 64, 0);
    // The scroll starts at 0, yet is at least 1 after the first forward step: moving forward keeps
    // it between 1 and 2.
    EXPECT_GE(mat->scroll[0], 1.0f);
    EXPECT_LE(mat->scroll[0], 2.0f);
  }
  EXPECT_FLOAT_EQ(mat->scroll[0], 1.0f) << "four steps of 0.25 move u by 1.0";
  gameloop_PauseFlags[1] = 1;
  mesh3d_ScrollTexture(o, mat, 64, 64);
  EXPECT_FLOAT_EQ(mat->scroll[0], 1.0f) << "paused";
  // The flag is global, and the next scroll would do nothing while it is set.
  gameloop_PauseFlags[1] = 0;
  // A null material stands for all of the object's materials. The second one goes from 0 to -0.25,
  // which wraps to 0.75.
  mesh3d_ScrollTexture(o, nullptr, -64, 0);
  EXPECT_FLOAT_EQ(Material(Entries(o, 0)[1])->scroll[0], 0.75f) << "every material, wrapped at 0";
  // Boxes.
  MeshBounds b{};
  b.radius = 2.0f;
  // Below four corners the box comes from the sphere: radius 2 times 0.7071 gives 1.414 on each
  // side. The corners are all zero here and would give an empty box.
  b.cornerCount = 3;
  float hi[3], lo[3];
  mesh3d_GetBounds(&b, hi, lo);
  EXPECT_FLOAT_EQ(hi[0], 2.0f * 0.70710677f);
  EXPECT_FLOAT_EQ(lo[2], -2.0f * 0.70710677f);
  b.cornerCount = 4;
  // Corners run from x = 2 to 5 and y = -1 to -4, so neither range contains 0 by itself.
  for (int i = 0; i < 4; ++i)
    b.corners[i][0] = 2.0f + i, b.corners[i][1] = -1.0f - i, b.corners[i][2] = 1.0f;
  mesh3d_GetBounds(&b, hi, lo);
  EXPECT_EQ(lo[0], 0.0f) << "the box holds the origin";
  EXPECT_EQ(hi[0], 5.0f);
  // The largest corner y is -1, and the origin raises the upper bound to 0.
  EXPECT_EQ(hi[1], 0.0f);
  EXPECT_EQ(lo[1], -4.0f);
  // Point table copy and material search.
  PointTable* copy = mesh3d_CopyPointTable(o);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->count, 2u);
  // Record 1, fourth float: four floats to a record, so index 7 is the last value of the second
  // point.
  EXPECT_EQ(ee::HostPtr<float>(copy->records)[7], 8.0f);
  // The copy has its own record array, so changes to it leave the object's table alone.
  EXPECT_NE(copy->records, ee::HostPtr<PointTable>(o->pointTable)->records);
  EXPECT_EQ(mesh3d_FindMaterial(o, 77), Material(Entries(o, 0)[1]));
  EXPECT_EQ(mesh3d_FindMaterial(o, 78), nullptr);
}

TEST(BoatMeshDrawing, LevelsOfDetailBySquaredDistance)
{
  Start();
  Mesh3dObject* levels[3] = {Bare(), Bare(), Bare()};
  levels[0]->next = ee::AddrOf(levels[1]);
  levels[1]->next = ee::AddrOf(levels[2]);
  // Squared distances: 100 stands for 10 units, 400 for 20. The first level needs none, since it
  // is where the search starts.
  levels[1]->lodDistance2 = 100.0f;
  levels[2]->lodDistance2 = 400.0f;
  // From coarse to fine, because set-up cuts a link whose target has not been set up yet.
  for (int i = 2; i >= 0; --i)
    mesh3d_SetupLODs(levels[i], "GLEVEL_____", sizeof(Mesh3dObject));
  const struct
  {
    float distance;
    // A level is taken only beyond its distance: 10.0 gives exactly 100 and stays at level 0, the
    // root of 100.5 moves to 1, 20.0 stays at 1, and 20.01 gives about 400.4 and moves to 2.
    int index;
  } table[] = {{0.0f, 0}, {10.0f, 0}, {std::sqrt(100.5f), 1}, {20.0f, 1}, {20.01f, 2}, {1e5f, 2}};
  for (const auto& t : table)
  {
    FrontView();
    Xform at;
    xform_Translation(&at, 0, 0, t.distance);
    mstack_Push(&at);
    int index = -1;
    EXPECT_EQ(mesh3d_SelectLOD(levels[0], &index), levels[t.index]) << t.distance;
    EXPECT_EQ(index, t.index) << t.distance;
    // Balances the push, so the next distance is not added to this one.
    mstack_Pop();
  }
  // Exactly at the next level's distance the current level stays.
  FrontView();
  // Written straight into the view matrix, so the squared distance is exactly 100 with no rounding
  // from matrix products.
  mstack_ViewTop->invTrans[0] = 10.0f;
  mstack_ViewTop->invTrans[1] = mstack_ViewTop->invTrans[2] = 0.0f;
  // The index output is optional: null is passed here.
  EXPECT_EQ(mesh3d_SelectLOD(levels[0], nullptr), levels[0]);
}

TEST(BoatMeshDrawing, ClipTestsBySphereAndCorners)
{
  Start();
  FrontView();
  // Plane 0 (x below) through the eye with inward normal (c, 0, s): a sphere whose centre lies
  // at distance r outside it touches it.
  const float* n = gfx_Projection.frustumNormals[0];
  const float r = 1.0f;
  MeshBounds b{};
  b.radius = r;
  // Moves the sphere by a given distance from the plane. The vector along has no part in the
  // direction of n, since n0 * (-20 * n2) + n2 * (20 * n0) is 0, so only the argument sets the
  // distance. A negative argument moves it inside.
  auto at = [&](float outside)
  {
    // Along the plane at depth 20, then out along -n.
    const float along[3] = {-n[2] * 20.0f, 0.0f, n[0] * 20.0f};
    for (int k = 0; k < 3; ++k)
      b.center[k] = along[k] - outside * n[k];
  };
  at(r);
  EXPECT_EQ(mesh3d_ClipTest(&b, 1), 1) << "touching: drawn, the plane cuts it";
  // Just over the radius, so no part of the sphere reaches the plane and the mesh is culled.
  at(r * 1.001f);
  EXPECT_EQ(mesh3d_ClipTest(&b, 1), -1);
  at(0.0f);
  EXPECT_EQ(mesh3d_ClipTest(&b, 1), 1);
  // The second argument is a mask of planes to test. With 0 the same sphere that was cut a moment
  // ago counts as needing no clipping.
  EXPECT_EQ(mesh3d_ClipTest(&b, 0), 0) << "no plane asked for";
  at(-5.0f);
  EXPECT_EQ(mesh3d_ClipTest(&b, 15), 0) << "wholly inside";
  // Straddling sphere, every corner outside: culled.
  at(0.0f);
  // Four corners switch on the finer test, which can reject what the sphere alone would keep.
  b.cornerCount = 4;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k)
      b.corners[i][k] = b.center[k] - (0.2f + 0.1f * i) * n[k];
  // The corners lie 0.2 to 0.5 outside, though the sphere of radius 1 reaches across the plane.
  EXPECT_EQ(mesh3d_ClipTest(&b, 1), -1);
  // Moves just the last corner 0.3 to the inside, so a single corner decides the result.
  for (int k = 0; k < 3; ++k)
    b.corners[3][k] = b.center[k] + 0.3f * n[k];
  EXPECT_EQ(mesh3d_ClipTest(&b, 1), 1) << "one corner inside";
  // The sphere test: behind the eye, beyond the far distance, outside a side plane.
  const float visible[4] = {0, 0, 20, 1}, behind[4] = {0, 0, -1.5f, 1},
              far[4] = {0, 0, gfx_Projection.farZ + 0.5f, 1}, side[4] = {-100, 0, 20, 1};
  EXPECT_EQ(mesh3d_SphereVisible(visible), 0);
  EXPECT_EQ(mesh3d_SphereVisible(behind), -1);
  // The centre is 0.5 beyond the far distance and the radius is 1. The sphere reaches back before
  // the limit and is still reported as not visible.
  EXPECT_EQ(mesh3d_SphereVisible(far), -1);
  EXPECT_EQ(mesh3d_SphereVisible(side), -1);
}

TEST(BoatMeshDrawing, MaterialStateAndColourConstant)
{
  Start();
  TmuTexture* alphaTested = Texture("TCUTOUT", 32, 32);
  // Changed on the texture record before the object is placed and set up; the texels stay as they
  // are.
  alphaTested->info.format = 11;
  r2build::Mesh m = Quad();
  r2build::MeshGroup plain = Group(""), bright = Group(""), cut = Group("TCUTOUT"),
                     biased = Group("");
  // Blue, green, red, alpha. Times 255 these are 51, 102, 153 and 127, or 0x33, 0x66, 0x99 and
  // 0x7F, which gives the packed colour 0x7F996633 expected below.
  plain.color[0] = 0.2f, plain.color[1] = 0.4f, plain.color[2] = 0.6f, plain.color[3] = 0.5f;
  bright.flags = MAT_FULL_BRIGHT;
  biased.flags = MAT_DEPTH_BIASED;
  m.parts[0].groups = {plain, bright, cut, biased};
  m.parts[0].sources[0] = 1;
  m.parts[0].ownColors[0][0] = 0.2f, m.parts[0].ownColors[0][1] = 0.4f,
  m.parts[0].ownColors[0][2] = 1.0f;
  // The same weight for each vertex makes the average exact: four times 0.5 gives 0.5 for the
  // first colour source and 0 for the rest.
  for (auto& w : m.colorWeights)
    w = {0.5f, 0, 0, 0};
  Mesh3dObject* o = Place(r2build::MeshEntry("GSTATE_____", m), {{"TCUTOUT", alphaTested}});
  mesh3d_SetupLODs(o, "GSTATE_____", Size(o));
  EXPECT_FLOAT_EQ(Mesh(o, 0)->weights[0], 0.5f) << "the vertices' weights averaged";
  FrontView();
  mesh3d_SetColor(0.8f, 0.8f, 0.8f, 1.0f);
  gfx_SetDepthBias(-3); // stored 3: level -3
  glide_LogOn(true);
  glide_Log().clear();
  std::vector<MeshColorConstant> constants;
  std::vector<std::vector<std::string>> logs;
  // One draw per material entry keeps the logs apart, so an expected call can be tied to the
  // material that caused it.
  DrawObserved(o, &constants, &logs);
  glide_LogOn(false);
  ASSERT_EQ(constants.size(), 4u);
  // Ambient 0.8 + 0.5 x own colour (blue 0.2, green 0.4, red 1.0): red 1.0 (clamped), green
  // 1.0, blue 0.9.
  EXPECT_FLOAT_EQ(constants[0].c[0], 1.0f);
  EXPECT_FLOAT_EQ(constants[0].c[1], 1.0f);
  EXPECT_FLOAT_EQ(constants[0].c[2], 0.9f);
  EXPECT_FLOAT_EQ(constants[0].c[3], 1.0f);
  for (float c : constants[1].c)
    EXPECT_EQ(c, 1.0f) << "full bright";
  // Compares whole lines, so a call with one different argument does not count as a match.
  auto has = [](const std::vector<std::string>& log, const std::string& call)
  {
    for (const std::string& l : log)
      if (l == call)
        return true;
    return false;
  };
  // Untextured: its colour packed with the drawing alpha, combines (5, 1, 0, 2, 0) and
  // (3, 8, 0, 2, 0).
  EXPECT_TRUE(has(logs[0], "ps2draw_SetConstantColor " + std::to_string(0x7F996633u)))
      << Join(logs[0]);
  EXPECT_TRUE(has(logs[0], "grColorCombine 5 1 0 2 0")) << Join(logs[0]);
  EXPECT_TRUE(has(logs[0], "grAlphaCombine 3 8 0 2 0")) << Join(logs[0]);
  // The alpha-tested texture at drawing alpha 1.0: reference 250, combines (5, 1, 0, 1, 0) and
  // (3, 8, 0, 1, 0)
  // (the combines are the defaults already, so only the reference is issued).
  EXPECT_TRUE(has(logs[2], "grAlphaTestReferenceValue 250")) << Join(logs[2]);
  EXPECT_FALSE(has(logs[2], "grColorCombine 5 8 1 0 0")) << Join(logs[2]);
  // Depth bias raised by 5 for the biased material and restored after the mesh.
  EXPECT_TRUE(has(logs[3], "grDepthBiasLevel 2")) << Join(logs[3]);
  // The level issued for the biased material was 2, from -3 + 5. The stored bias must be back at
  // 3, or it would shift the depth of what is drawn next.
  EXPECT_EQ(gfx_GetDepthBias(), 3);
  EXPECT_EQ(rstate_Depth(), 1) << "the mesh's level popped";
  // Drawing alpha below 1: reference 1 and the constant alpha combine.
  mesh3d_SetAlpha(0.5f);
  glide_LogOn(true);
  DrawObserved(o, &constants, &logs);
  glide_LogOn(false);
  EXPECT_TRUE(has(logs[2], "grAlphaTestReferenceValue 1")) << Join(logs[2]);
  EXPECT_TRUE(has(logs[2], "grAlphaCombine 3 4 0 2 0")) << Join(logs[2]);
  EXPECT_FLOAT_EQ(constants[0].c[3], 0.5f);
  // Drawing alpha and depth bias belong to the modules and not to this object, so they are put
  // back by hand.
  mesh3d_SetAlpha(1.0f);
  gfx_SetDepthBias(0);
}

TEST(BoatMeshDrawing, TrackOneSkipsTheFirstOfFourBareMaterials)
{
  for (const int track : {1, 2})
  {
    Start();
    game_TrackNumber = track;
    r2build::Mesh m = Quad();
    r2build::MeshGroup empty = Group("");
    // The first of the four materials has no triangles but still gets an entry, so both counts
    // below start from four.
    empty.triangles.clear();
    m.parts[0].groups = {empty, Group(""), Group(""), Group("")};
    Mesh3dObject* o = Place(r2build::MeshEntry("GTRACK1____", m), {});
    // Deferral leaves the packets unbuilt during set-up. It is a global switch and goes off again
    // right after.
    mesh3d_SetPacketDeferral(1);
    mesh3d_SetupLODs(o, "GTRACK1____", Size(o));
    mesh3d_SetPacketDeferral(0);
    FrontView();
    mesh3d_DrawObject(o, 15, 0);
    // Each material handed over counts as one object: track 2 gives all four, and track 1 leaves
    // out the first.
    EXPECT_EQ(ps2mesh_ObjectCount(), track == 1 ? 3u : 4u) << "track " << track;
    // The track number is global and would change the drawing of later tests.
    game_TrackNumber = 0;
  }
}

TEST(BoatMeshDrawing, LightsHandedToTheObjectBlock)
{
  Start();
  r2build::Mesh m = Quad();
  m.parts[0].groups = {Group("")};
  Mesh3dObject* o = Place(r2build::MeshEntry("GLIT_______", m), {});
  mesh3d_SetupLODs(o, "GLIT_______", Size(o));
  FrontView();
  static Light sun, lamp, dark;
  // A direction of length 2, to show that the length is divided out: the checks expect 1.0 for y.
  light_InitDirectional(&sun, 0, 2, 0);
  light_SetColor(&sun, 0.5f, 0.25f, 1.0f);
  // At (3, 0, 20) with range 10. The object goes to (0, 0, 20), so the lamp is 3 units from its
  // origin.
  light_InitPoint(&lamp, 3, 0, 20, 10, 1);
  light_InitPoint(&dark, 0, 0, 20, 10, 1);
  light_SetColor(&dark, 0.001f, 0.002f, 0.003f);
  // Called ahead of the three lights, so the counts checked below concern these alone.
  mesh3d_ResetLightRange();
  mesh3d_AddLight(&sun);
  mesh3d_AddLight(&lamp);
  mesh3d_AddLight(&dark);
  Xform at;
  xform_RotYTrans(&at, 16384, 0, 0, 20);
  mstack_Push(&at);
  // Asserted, since a culled object would leave nothing for the light and block checks to read.
  ASSERT_GE(mesh3d_DrawObject(o, 15, 0), 0);
  ASSERT_EQ(ps2mesh_ObjectCount(), 1u);
  EXPECT_EQ(mesh3d_DirLightCount, 1);
  EXPECT_FLOAT_EQ(mesh3d_DirLights[0].direction[1], 1.0f) << "world direction, normalised";
  EXPECT_EQ(mesh3d_DirLights[0].color[2], 0.5f) << "blue, green, red: red last";
  ASSERT_EQ(mesh3d_PointLightCount, 1) << "the dark light stays out";
  // The lamp 3 units along world x from the object's origin; the object turned a quarter about
  // y, so in object space it lies along z (or -z).
  const float* p = mesh3d_PointLights[0].position;
  // The size of z is tested and not its sign, which depends on the sense of the quarter turn.
  EXPECT_NEAR(std::fabs(p[2]), 3.0f, 1e-4f);
  EXPECT_NEAR(p[0], 0.0f, 1e-4f);
  // The range of 10 is kept as its square, 100, and the third value is the inverse of that, 0.01.
  EXPECT_FLOAT_EQ(mesh3d_PointLights[0].range[0], 100.0f);
  EXPECT_FLOAT_EQ(mesh3d_PointLights[0].range[2], 0.01f);
  const Ps2ObjectBlock* b = ps2mesh_CurrentBlock();
  EXPECT_FLOAT_EQ(b->dirs[0][1], -1.0f) << "the block's first direction negated";
  EXPECT_EQ(b->pointCount[0], 1u);
  EXPECT_FLOAT_EQ(b->ambient[0], 1.0f) << "the colour constant as the block's ambient";
  mstack_Pop();
}

TEST(BoatMeshSprites, StateCullingAndBothLayouts)
{
  Start();
  TmuTexture* cut = Texture("TSPRITE_CUT", 32, 32);
  cut->info.format = 11;
  r2build::Mesh m = Quad();
  for (auto& p : m.positions)
    p[0] *= 20.0f, p[1] *= 20.0f;
  r2build::MeshGroup textured = Group("TSPRITE_CUT"), plain = Group("");
  // One triangle per material, so a sprite drawn in full has exactly two triangles, the number
  // expected of the depth counter.
  textured.triangles.resize(1);
  plain.triangles.resize(1);
  plain.color[0] = 1.0f, plain.color[1] = 0.5f, plain.color[2] = 0.25f;
  m.parts[0].groups = {textured, plain};
  Mesh3dObject* o = Place(r2build::MeshEntry("GSPRITE____", m), {{"TSPRITE_CUT", cut}});
  ASSERT_EQ(mesh3d_SetupLODs(o, "GSPRITE____", Size(o)), 1);
  // The same mesh in the scene layout, which goes through its own material check and keeps its
  // pairs as written, in 0..1.
  Mesh3dObject* scene = Place(r2build::SceneMeshEntry("GSCENE_SPR_", m), {{"TSPRITE_CUT", cut}});
  ASSERT_EQ(mesh3d_CheckSceneMaterials(scene, "GSCENE_SPR_", Size(scene)), 1);
  EXPECT_EQ(ee::HostPtr<float>(scene->texCoords)[2], 1.0f) << "scene pairs are not scaled";
  FrontView();
  auto has = [](const std::string& call)
  {
    for (const std::string& l : glide_Log())
      if (l == call)
        return true;
    return false;
  };
  const struct
  {
    float alpha;
    const char* reference;
  } alphas[] = {{1.0f, "grAlphaTestReferenceValue 250"},
                {254.0f / 255.0f, "grAlphaTestReferenceValue 1"}};
  for (const auto& a : alphas)
  {
    mesh3d_SetSpriteColor(1, 1, 1, a.alpha, 0);
    glide_LogOn(true);
    // Cleared in each pass, so a call found afterwards belongs to this sprite and not to the one
    // before.
    glide_Log().clear();
    mesh3d_DrawSprite(o, 0, 0, 0, 1.0f, 1.0f);
    glide_LogOn(false);
    EXPECT_TRUE(has(a.reference)) << a.alpha << ": " << Join(glide_Log());
    // The untextured material at the default untextured alpha 0: alpha byte 0; red 0.25 x 255,
    // green 0.5 x 255, blue 1.0 x 255.
    EXPECT_TRUE(has("ps2draw_SetConstantColor " + std::to_string(0x003F7FFFu)))
        << Join(glide_Log());
  }
  EXPECT_EQ(rstate_Depth(), 1);
  // Corners on screen: drawn; every corner left of the clip window: left out. Each drawn sprite
  // triangle raises the 2D depth counter.
  const struct
  {
    float x;
    uint32_t drawn;
  } places[] = {{0.0f, 2}, {-330.0f, 2}, {-370.0f, 0}, {400.0f, 0}};
  for (const auto& p : places)
  {
    const uint32_t before = ps2draw_DepthCounter;
    mesh3d_DrawSprite(o, 0, p.x, 0, 1.0f, 1.0f);
    EXPECT_EQ(ps2draw_DepthCounter - before, p.drawn) << p.x;
    const uint32_t menuBefore = ps2draw_DepthCounter;
    // The scene layout through the menu call must give the same culling result as the loaded
    // layout.
    mesh3d_DrawMenuSprite(scene, 0, p.x, 0, 1.0f, 1.0f);
    EXPECT_EQ(ps2draw_DepthCounter - menuBefore, p.drawn) << "menu " << p.x;
  }
  // Returns the word it replaces: the first call gives the initial 0, the next gives the 5 just
  // set.
  EXPECT_EQ(mesh3d_SetSpriteWord(5), 0u);
  EXPECT_EQ(mesh3d_SetSpriteWord(6), 5u);
}

TEST(BoatMeshDrawing, ColourStateBuildOnlyAndCounters)
{
  Start();
  // Colour state and its 9-word block.
  mesh3d_SetColor(0.5f, 0.25f, 1.0f, 0.8f);
  EXPECT_FLOAT_EQ(mesh3d_AmbientProducts[0], 0.8f) << "blue x intensity";
  EXPECT_FLOAT_EQ(mesh3d_AmbientProducts[2], 0.4f) << "red x intensity";
  mesh3d_SetAlpha(0.5f);
  // 0.5 * 255 is 127.5, cut to 127, and it sits in the top byte.
  EXPECT_EQ(mesh3d_ColorState.packedAlpha, 127u << 24);
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  // Overwrites colour and alpha after the save, so the values read back can only come from the
  // restore.
  mesh3d_SetColor(1, 1, 1, 1);
  mesh3d_SetAlpha(1.0f);
  mesh3d_RestoreColorState(saved);
  float r, g, b, i;
  mesh3d_GetColor(&r, &g, &b, &i);
  EXPECT_EQ(r, 0.5f);
  EXPECT_EQ(i, 0.8f);
  EXPECT_EQ(mesh3d_ColorState.packedAlpha, 127u << 24);
  // Second colour: component x alpha x 255, packed red, green, blue.
  EXPECT_EQ(mesh3d_SetSecondColor(1.0f, 0.5f, 0.0f, 1.0f), 0x00FFFFFFu) << "the default";
  // Red 255, green 127 from 127.5 cut down, blue 0.
  EXPECT_EQ(mesh3d_GetSecondColorPacked(), 0x00FF7F00u);
  EXPECT_EQ(mesh3d_SetSecondColorPacked(0x00102030u), 0x00FF7F00u);
  EXPECT_EQ(mesh3d_GetSecondColorPacked(), 0x00102030u);
  // Returns the earlier on/off state: 0 before it was switched on, then 1 when it is switched off.
  EXPECT_EQ(mesh3d_SetRipple(1, 0.5f), 0u);
  EXPECT_EQ(mesh3d_SetRipple(0, 0.0f), 1u);
  // Build-only mode builds every level's packets and draws nothing.
  r2build::Mesh m = Quad();
  Mesh3dObject* coarse = Place(r2build::MeshEntry("GBUILD_B___", m), {});
  Mesh3dObject* fine = Place(r2build::MeshEntry("GBUILD_A___", m), {});
  mesh3d_SetPacketDeferral(1);
  mesh3d_SetupLODs(coarse, "GBUILD_B___", Size(coarse));
  // Linked only after the coarse object was set up, or the set-up of the fine one would cut the
  // link.
  fine->next = ee::AddrOf(coarse);
  mesh3d_SetupLODs(fine, "GBUILD_A___", Size(fine));
  mesh3d_SetPacketDeferral(0);
  EXPECT_EQ(Entries(fine, 0)[0].packet, 0u) << "deferred";
  FrontView();
  mesh3d_SetBuildOnly(1);
  // In build-only mode the call reports -1, the same value as for a culled object, though it has
  // built the packet.
  EXPECT_EQ(mesh3d_DrawObject(fine, 15, 0), -1);
  EXPECT_NE(Entries(fine, 0)[0].packet, 0u);
  EXPECT_EQ(Entries(coarse, 0)[0].packet, 0u) << "DrawObject builds its own level only";
  // This call walks the whole chain and hands back the plane mask it was given, 7.
  EXPECT_EQ(mesh3d_DrawObjectLODs(fine, 7, 0), 7);
  EXPECT_NE(Entries(coarse, 0)[0].packet, 0u) << "every level";
  EXPECT_EQ(ps2mesh_ObjectCount(), 0u);
  // A global mode: left on, the counter checks below would draw nothing.
  mesh3d_SetBuildOnly(0);
  // Counters: a new frame starts a generation; the same mesh twice in a frame starts another.
  Xform at;
  xform_Translation(&at, 0, 0, 10);
  mstack_Push(&at);
  uint32_t meshes, materials, frame, generation;
  mesh3d_DrawObject(fine, 15, 0);
  mesh3d_GetStats(&meshes, &materials, &frame, &generation);
  // The baseline: the checks that follow care about the steps from here and not the number itself.
  const uint32_t first = generation;
  EXPECT_EQ(meshes, 1u);
  EXPECT_EQ(frame, gameloop_FrameCounter);
  // The mesh is stamped with the frame of its last draw, which is how a repeat in the same frame
  // can be recognised.
  EXPECT_EQ(Mesh(fine, 0)->drawFrame, gameloop_FrameCounter);
  mesh3d_DrawObject(coarse, 15, 0);
  mesh3d_GetStats(&meshes, &materials, &frame, &generation);
  EXPECT_EQ(generation, first);
  // A different mesh in the same frame joins the current generation, so the count goes on from 1
  // to 2.
  EXPECT_EQ(meshes, 2u);
  mesh3d_DrawObject(fine, 15, 0);
  mesh3d_GetStats(&meshes, &materials, &frame, &generation);
  EXPECT_EQ(generation, first + 1) << "the same mesh again";
  // The count starts over with the new generation, so the repeated mesh is number 1 again.
  EXPECT_EQ(meshes, 1u);
  ++gameloop_FrameCounter;
  mesh3d_DrawObject(coarse, 15, 0);
  mesh3d_GetStats(&meshes, &materials, &frame, &generation);
  EXPECT_EQ(generation, first + 2) << "a new frame";
  mstack_Pop();
}

TEST(BoatMeshSetup, LoadedChainsKeepMeshLinksAndCutOthers)
{
  Start();
  r2build::Mesh fine = Quad(), coarse = Quad(), odd = Quad();
  fine.next = "GCHAIN_B___";
  // This name exists in the file, so the link resolves to a loaded address and has to be refused
  // for what lies there.
  odd.next = "_NOT_A_MESH";
  r2build::Entry data;
  data.name = "_NOT_A_MESH";
  // 256 bytes of one repeated value, large enough to be read as an object header but with no valid
  // records.
  data.data.assign(256, 0x5A);
  std::string error;
  ASSERT_TRUE(WriteWorld("chain.r2",
                         {r2build::MeshEntry("GCHAIN_A___", fine),
                          r2build::MeshEntry("GCHAIN_B___", coarse),
                          r2build::MeshEntry("GCHAIN_ODD_", odd), data},
                         &error))
      << error;
  // File access and the archive must be ready before the object system loads from the open file.
  file_Init();
  r2_Init();
  ASSERT_EQ(r2_Open("chain.r2"), 1);
  obsys_Init();
  // Loading by name brings in the linked coarser level too, which the checks below find without
  // loading it themselves.
  auto* a = static_cast<Mesh3dObject*>(obsys_Load("GCHAIN_A___"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->next, ee::AddrOf(obsys_FindLoaded("GCHAIN_B___")))
      << "the coarser level, set up first";
  EXPECT_TRUE(mesh3d_IsSetUp(a));
  EXPECT_NE(Entries(a, 0)[0].packet, 0u);
  // Capture starts after the first chain was loaded, so the message can only come from the odd
  // object.
  testing::internal::CaptureStdout();
  auto* odd_ = static_cast<Mesh3dObject*>(obsys_Load("GCHAIN_ODD_"));
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(odd_, nullptr);
  EXPECT_EQ(odd_->next, 0u) << "a link into a data entry is cut";
  EXPECT_NE(out.find(">>> Object GCHAIN_ODD_: its next level of detail is no checked mesh object"),
            std::string::npos)
      << out;
  r2_Close();
}

TEST(BoatMeshSprites, AWindowIsAFractionOfTheTextureWhateverUnitsTheLoadGaveThePairs)
{
  // A wide texture's pairs are scaled to 256 x 64 by the load; the window's bounds are
  // fractions of the texture all the same. Its quad shrinks to the window's share, or takes the
  // corners given. Read back from the sprite's ST and XYZ2 words.
  Start();
  TmuTexture* t = Texture("TWINDOW", 128, 32);
  r2build::Mesh m = Quad();
  // Gives a quad of 80 x 40, from which the widths and heights in the table are taken.
  for (auto& p : m.positions)
    p[0] *= 40.0f, p[1] *= 20.0f;
  m.parts[0].groups = {Group("TWINDOW")};
  Mesh3dObject* o = Place(r2build::MeshEntry("GWINDOW____", m), {{"TWINDOW", t}});
  ASSERT_EQ(mesh3d_SetupLODs(o, "GWINDOW____", Size(o)), 1);
  float units[2];
  mesh3d_SpritePairUnits(o, &units[0], &units[1]);
  // The units the load gave the pairs: window fractions have to be multiplied by 256 and 64 to
  // match them.
  EXPECT_EQ(units[0], 256.0f);
  EXPECT_EQ(units[1], 64.0f);
  FrontView();
  // Left, right, then the two y values: a quad of 20 x 10, replacing the size that follows from
  // the window.
  const float corners[4] = {-5, 15, -2, 8};
  const struct
  {
    TextureWindow window;
    const float* corners;
    float s0, s1, t0, t1; // the texture's share drawn
    // Without corners the quad shrinks with the window: a quarter of the texture each way makes 80
    // x 40 into 20 x 10.
    float width, height;  // of the quad, in the engine's pixels
  } cases[] = {
      {{0, 1, 0, 1}, nullptr, 0, 1, 0, 1, 80, 40},
      {{0.5f, 1, 0, 1}, nullptr, 0.5f, 1, 0, 1, 40, 40},
      {{0.25f, 0.5f, 0.5f, 0.75f}, nullptr, 0.25f, 0.5f, 0.5f, 0.75f, 20, 10},
      {{141 / 256.0f, 178 / 256.0f, 210 / 256.0f, 238 / 256.0f},
       corners,
       141 / 256.0f,
       178 / 256.0f,
       210 / 256.0f,
       238 / 256.0f,
       20,
       10},
  };
  for (const auto& c : cases)
  {
    // Marks the end of the packets so far, so that the search below reads this sprite alone.
    const uint32_t from = dmaPktCount();
    mesh3d_DrawSpriteWindow(o, c.window, c.corners, 0, 0, 2.0f, 1.0f);
    // Start values far out of range: if no triangle is found, the checks fail and do not pass by
    // chance.
    float lo[4] = {1e9f, 1e9f, 1e9f, 1e9f}, hi[4] = {-1e9f, -1e9f, -1e9f, -1e9f};
    const auto q = backtest::Quads(from);
    // A tag is followed by three vertices of three quadwords each, so quadwords up to i + 9 are
    // read. The low 15 bits of the tag are its loop count, here 3 vertices.
    for (size_t i = 0; i + 9 < q.size(); ++i)
      if (q[i].second == 0x412 && (q[i].first & 0x7FFF) == 3)
        for (int k = 0; k < 3; ++k)
        {
          float st[2];
          // The first quadword of a vertex holds two floats in its low half, S in the lower four
          // bytes and T in the next four.
          std::memcpy(&st[0], &q[i + 1 + 3 * k].first, 4);
          std::memcpy(&st[1], reinterpret_cast<const char*>(&q[i + 1 + 3 * k].first) + 4, 4);
          // The third quadword is the position: x in the low 16 bits, y from bit 32, each with
          // four fraction bits, hence the division by 16.
          const uint64_t xyz = q[i + 3 + 3 * k].first;
          const float v[4] = {st[0], st[1], static_cast<float>(xyz & 0xFFFF) / 16.0f,
                              static_cast<float>((xyz >> 32) & 0xFFFF) / 16.0f};
          for (int j = 0; j < 4; ++j)
            lo[j] = std::min(lo[j], v[j]), hi[j] = std::max(hi[j], v[j]);
        }
    EXPECT_NEAR(lo[0], c.s0, 1e-4f) << c.window.u0;
    EXPECT_NEAR(hi[0], c.s1, 1e-4f) << c.window.u0;
    EXPECT_NEAR(lo[1], c.t0, 1e-4f) << c.window.u0;
    EXPECT_NEAR(hi[1], c.t1, 1e-4f) << c.window.u0;
    // The writer scales x by 1.25 and y by 1.12.
    EXPECT_NEAR(hi[2] - lo[2], 1.25f * c.width, 1.5f) << c.window.u0;
    // For the full window that is 1.12 * 40 = 44.8 lines. The margin of 1.5 leaves room for
    // rounding at both edges.
    EXPECT_NEAR(hi[3] - lo[3], 1.12f * c.height, 1.5f) << c.window.u0;
  }
}

TEST(BoatMeshSprites, AQuarterTurnTakesXIntoY)
{
  // One triangle with a corner at (10, 0): angle 0 puts it 10 pixels right of (x, y), 16384
  // 10 pixels below it (screen y grows downwards). Read back from the sprite's XYZ2 words.
  Start();
  TmuTexture* t = Texture("TSPRITE_ONE", 32, 32);
  r2build::Mesh m = Quad();
  // Corner 0 is the only one off the y axis, so its position alone shows the rotation.
  m.positions = {{10, 0, 0}, {0, 0, 0}, {0, 4, 0}, {0, 0, 0}};
  m.parts[0].groups = {Group("TSPRITE_ONE")};
  m.parts[0].groups[0].triangles.resize(1);
  Mesh3dObject* o = Place(r2build::MeshEntry("GSPRITE_ONE", m), {{"TSPRITE_ONE", t}});
  ASSERT_EQ(mesh3d_SetupLODs(o, "GSPRITE_ONE", Size(o)), 1);
  // Finds the first triangle written since from and gives its first corner in whole pixels from
  // the centre. It returns false when there is none, which the caller asserts on.
  auto firstCorner = [](uint32_t from, int32_t* sx, int32_t* sy)
  {
    const auto q = backtest::Quads(from);
    for (size_t i = 0; i + 3 < q.size(); ++i)
      if (q[i].second == 0x412 && (q[i].first & 0x7FFF) == 3)
      {
        // Positions are offset by 2048: a stored 32768 is 2048 after the division by 16, and so 0
        // from the centre.
        const uint64_t xyz = q[i + 3].first;
        *sx = static_cast<int32_t>(xyz & 0xFFFF) / 16 - 2048;
        *sy = static_cast<int32_t>((xyz >> 32) & 0xFFFF) / 16 - 2048;
        return true;
      }
    return false;
  };
  FrontView();
  const struct
  {
    int32_t angle;
    float dx, dy; // of the corner from (x, y), in the engine's pixels
  } turns[] = {{0, 10, 0}, {16384, 0, 10}, {32768, -10, 0}};
  for (const auto& turn : turns)
  {
    const uint32_t from = dmaPktCount();
    mesh3d_DrawSprite(o, turn.angle, 0, 0, 2.0f, 1.0f);
    int32_t sx = 0, sy = 0;
    ASSERT_TRUE(firstCorner(from, &sx, &sy)) << turn.angle;
    // The writer maps screen (x, y) to (1.25 (x - 320), 1.12 (240 - y)); (0, 0) from the
    // centre is screen (319, 239).
    const float x = 319.0f + turn.dx, y = 239.0f + turn.dy;
    // At angle 0, x is 329 and 1.25 * 9 = 11.25 gives 11; at 32768, x is 309 and -13.75 gives -13.
    // The cast cuts towards zero.
    EXPECT_EQ(sx, static_cast<int32_t>(1.25f * (x - 320.0f))) << turn.angle;
    // At 16384, y is 249 and 1.12 * -9 = -10.08 gives -10. The sign turns because the writer's y
    // runs the other way from the screen's.
    EXPECT_EQ(sy, static_cast<int32_t>(1.12f * (240.0f - y))) << turn.angle;
  }
}
