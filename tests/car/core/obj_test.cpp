// obj_test.cpp -- object sets from the pairs the object builder writes: loading, materials by
// texture name, packet words and layers, linking with name variants, the vertex fix-ups, the
// refusal of pairs that break their own sizes, and freeing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "car/core/heap.h"
#include "car/core/obj.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "tests/car/core/frame_fixture.h"
#include "tools/mkcarsets/object_builder.h"
#include "tools/mkcarsets/set_builder.h"

namespace
{
namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed when the statement ends and a load right
// after it reads the whole file. Opening it truncates, which lets a test write the same name again
// for each of its cases.
void Write(const std::string& path, const carset::Bytes& bytes)
{
  std::ofstream(fs::path(cartest::HostRoot()) / path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Both halves go under one base name because obj_LoadSet takes the name once for the pair; with
// the ".odi" gone a load returns 0.
void WritePair(const std::string& base, const carset::ObjectPair& pair)
{
  Write("ps2all/" + base + ".odd", pair.odd);
  Write("ps2all/" + base + ".odi", pair.odi);
}

const uint8_t GREY[4] = {100, 110, 120, 128};

// A list of n vertices, vertex k at (k, 2k, 3k).
carset::Mesh Vertices(int n, const std::string& texture = "")
{
  // The position encodes the index, so a vertex read back from a packet tells which one it was:
  // vertex 51 is at (51, 102, 153).
  carset::Mesh m;
  m.texture = texture;
  for (int k = 0; k < n; ++k)
  {
    carset::MeshVertex v;
    v.pos[0] = float(k);
    v.pos[1] = float(2 * k);
    v.pos[2] = float(3 * k);
    std::memcpy(v.colour, GREY, 4);
    m.vertices.push_back(v);
  }
  return m;
}

carset::Object Obj(const std::string& name, std::vector<carset::Mesh> meshes)
{
  return {name, std::move(meshes)};
}

// Owners and pictures lie in main memory, where the game's records are.
template <typename T> T* InRam(size_t count = 1)
{
  // The caller frees the block before its test ends, since TearDown compares the heap's largest
  // free block with the one noted before the first load.
  auto* p = static_cast<T*>(heap_Alloc(nullptr, static_cast<int>(sizeof(T) * count)));
  std::memset(static_cast<void*>(p), 0, sizeof(T) * count);
  return p;
}

// Fixture that holds each test to giving back the heap its object sets took. A test loads its
// textures before its first Load and makes at least one Load, because free0 is noted there and
// TearDown compares against it.
class CarObj : public ::testing::Test
{
protected:
  void SetUp() override
  {
    cartest::StartFrame();
    obj_ResetTables();
  }
  void TearDown() override
  {
    // Runs over all slots, also those a test has freed itself or left empty, so a test may stop at
    // a failed ASSERT without leaving a set behind for the next one.
    for (int s = 0; s < OBJ_FILE_SETS; ++s)
      obj_FreeSet(s);
    // Stands between the two loops on purpose: the texture sets were already loaded when free0 was
    // noted, so they must still be held when the heap is measured again.
    EXPECT_EQ(heap_LargestFree(nullptr), free0) << "every block of the object sets went back";
    // Texture sets are counted by reference, so each is released until its count reaches 0.
    for (int s = 0; s < TEX_FILE_SETS; ++s)
      while (g_texFileSets[s].refCount)
        tex_FreeSet(s);
    cartest::PresentFrame();
    cartest::PresentFrame();
  }
  // obj_LoadSet, the heap's free space taken before the first.
  int Load(int slot, const char* name, int fileIndex)
  {
    // Only the first load of a test takes the measure; later ones must not, or blocks kept from an
    // earlier set would pass as part of the starting state.
    if (!free0)
      free0 = heap_LargestFree(nullptr);
    return obj_LoadSet(slot, name, fileIndex);
  }
  uint32_t free0 = 0;
};

TEST_F(CarObj, MaterialsComeByTextureNameAndPacketWordsWalkTheData)
{
  carset::TexturePair tex = carset::BuildTextures({{"GLASS", 16, 16}, {"TYRE", 16, 16}});
  Write("ps2all/cars.tdd", tex.tdd);
  Write("ps2all/cars.tdi", tex.tdi);
  carset::Mesh none = Vertices(3);
  // The mesh keeps its place in the object but gets size 0, so its packet word is 0 and the next
  // mesh's data follows straight after the one before it.
  none.empty = true;
  WritePair("cars",
            carset::BuildObjects({{Obj("BODY", {Vertices(51, "TYRE"), none, Vertices(52, "GLASS")}),
                                   Obj("WHEEL", {Vertices(3, "MISSING"), Vertices(6)})}}));
  tex_LoadSet(3, "cars");
  ASSERT_EQ(Load(3, "cars", 64), 1);
  ObjectSet& s = *g_objFileSets[3].set;
  ASSERT_EQ(s.count, 2);
  ObjectRecord& body = s.objects[0];
  ObjectRecord& wheel = s.objects[1];
  EXPECT_EQ(body.meshCount, 3);
  EXPECT_EQ(std::strncmp(body.name.get(), "BODY", 16), 0);
  EXPECT_EQ(body.materials[0].get(), tex_FindByName(0, "TYRE"));
  EXPECT_EQ(body.materials[2].get(), tex_FindByName(0, "GLASS"));
  EXPECT_FALSE(wheel.materials[0]) << "a name the textures do not hold";
  EXPECT_FALSE(wheel.materials[1]);
  EXPECT_FALSE(body.forwardLayer);
  // 51 vertices: a header and one batch (12 + 16 x 51 + 12 words); a size of 0 takes no room.
  EXPECT_EQ(body.meshes[1], 0u);
  // 840 words, or 3360 bytes: 12 of header, then a batch of 8 words before its vertices, 816 of
  // vertices and 4 after them.
  EXPECT_EQ(body.meshes[2] - body.meshes[0], 4u * (12 + 16 * 51 + 12));
  EXPECT_EQ(body.meshes[0] & ~PKT_ADDR_MASK, 0u) << "no short form outside the track sets";
  EXPECT_EQ(obj_ChunkCount(obj_BlockOf(body.meshes[0])), 1u);
  // 52: two batches, the second of one vertex (12 + 828 + 28 words).
  uint8_t* two = obj_BlockOf(body.meshes[2]);
  EXPECT_EQ(obj_ChunkCount(two), 2u);
  // Data runs on from one object to the next, so the distance to WHEEL's first mesh is the size of
  // BODY's last. The second batch's 28 words are 8 + 16 for its one vertex + 4.
  EXPECT_EQ(wheel.meshes[0] - body.meshes[2], 4u * (12 + 828 + 28));
  uint32_t n;
  std::memcpy(&n, obj_GetChunk(two, 1) + 8, 4);
  // The low 12 bits hold the count; the mask drops the 0x8000 flag that shares the word.
  EXPECT_EQ(n & 0xFFF, 1u);
  const float* colour = obj_GetVertex(obj_GetChunk(two, 1), 0);
  EXPECT_EQ(colour[0], 100.0f) << "the colour quadword of the vertex";
  // obj_GetVertex points at the colour quadword and the position is the quadword before it, hence
  // 4 floats back.
  const float* pos = colour - 4;
  EXPECT_EQ(pos[0], 51.0f) << "the 52nd vertex starts the second batch";
  EXPECT_EQ(pos[2], 153.0f);

  // Resolving turns textures into the pictures linked to them.
  PictureRecord* picture = InRam<PictureRecord>();
  // Only TYRE gets an owner, so resolving must give its picture for mesh 0 and null for GLASS.
  // Until obj_ResolveMaterials runs, the same material fields hold texture records.
  tex_FindByName(0, "TYRE")->owner = picture;
  obj_ResolveMaterials();
  EXPECT_EQ(body.materials[0].get(), picture);
  EXPECT_FALSE(body.materials[2]) << "a texture nothing linked";
  // The texture record outlives the picture, so its link is cut before the picture is freed.
  tex_FindByName(0, "TYRE")->owner = nullptr;
  heap_Free(picture);
}

TEST_F(CarObj, TrackSetsHaveLayersAndTheShortForm)
{
  struct Case
  {
    // The set's row decides the layout: the same six meshes are expected as three layers of two or
    // as one layer of six.
    int fileIndex;
    int meshCount;
    bool layers;
    uint32_t flag;
  };
  const Case cases[] = {
      {233, 2, true, PKT_SHORT},  // a track set: 6 meshes become 2 a layer
      {250, 2, true, PKT_SHORT},  // the last layered set
      {251, 6, false, PKT_SHORT}, // the obstacle set: one layer
      {64, 6, false, 0},          // a car set
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.fileIndex);
    std::vector<carset::Mesh> meshes;
    for (int k = 0; k < 6; ++k)
      meshes.push_back(Vertices(3 + k));
    // Index 4 is the first mesh of the backward layer in a layered set. An empty mesh must keep a
    // word of 0, without the short-form flag the others carry.
    meshes[4].empty = true;
    carset::ObjectSet set{{Obj("PIECE", meshes)}};
    set.shortForm = c.flag != 0;
    WritePair("layers", carset::BuildObjects(set));
    ASSERT_EQ(Load(5, "layers", c.fileIndex), 1);
    ObjectRecord& o = g_objCurrentSet->objects[0];
    EXPECT_EQ(o.meshCount, c.meshCount);
    // All six words are checked even where meshCount is 2, because the layers lie one after
    // another in the same array: 0-1 base, 2-3 forward, 4-5 backward.
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(o.meshes[k] & ~PKT_ADDR_MASK, k == 4 ? 0u : c.flag) << k;
    if (c.layers)
    {
      EXPECT_EQ(o.forwardLayer.get(), o.meshes.get() + 2);
      EXPECT_EQ(o.backwardLayer.get(), o.meshes.get() + 4);
    }
    else
      EXPECT_FALSE(o.forwardLayer || o.backwardLayer);
    obj_FreeSet(5);
  }
}

TEST_F(CarObj, LinkingTakesNameVariantsAndEachObjectOnce)
{
  WritePair("links",
            carset::BuildObjects({{Obj("POLE2_A2", {Vertices(3)}), Obj("TWIN", {Vertices(3)}),
                                   Obj("TWIN", {Vertices(3)}), Obj("TWIN2", {Vertices(3)}),
                                   Obj("ALONE", {Vertices(3)})}}));
  ASSERT_EQ(Load(7, "links", 100), 1);
  ObjectRecord* objects = g_objCurrentSet->objects.get();
  // Only the addresses matter: each element stands for a different owner, so the test can tell
  // which link set which object.
  int* owners = InRam<int>(5);
  // POLE1_A1 tries POLE1_A2, then POLE2_A2.
  EXPECT_EQ(obj_Link("POLE1_A1", &owners[0]), &objects[0]);
  EXPECT_EQ(objects[0].owner.get(), &owners[0]);
  EXPECT_EQ(obj_Link("TWIN", &owners[1]), &objects[1]);
  EXPECT_EQ(obj_Link("TWIN", &owners[2]), &objects[2]) << "the second of the name";
  testing::internal::CaptureStdout();
  EXPECT_EQ(obj_Link("TWIN", &owners[3]), nullptr) << "no '1' to turn into a variant";
  EXPECT_EQ(obj_Link("TWIN1", &owners[3]), &objects[3]) << "TWIN1 finds TWIN2";
  EXPECT_EQ(obj_Link("GONE_1_1", &owners[4]), nullptr);
  // Run after all links, so that the objects still without an owner are reported; ALONE is the one
  // left.
  obj_CheckLinked();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("@@@@@@@@@@@@@@@@@object TWIN cannot be found!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("@@@@@@@@@@@@@@@@@object GONE_2_2 cannot be found!\n"), std::string::npos)
      << "the name tried last";
  EXPECT_NE(out.find("obj ALONE has not linked!\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("obj TWIN has not linked"), std::string::npos) << out;
  // The set goes first because its objects still point at the owners.
  obj_FreeSet(7);
  heap_Free(owners);
}

TEST_F(CarObj, TheLighthouseNameTakesTheLastTextureAtThe77thPlaceOnly)
{
  carset::TexturePair tex =
      carset::BuildTextures({{"BRI_LIGHTHOUSE_", 16, 16}, {"BRI_LIGHTHOUSE_", 32, 32}});
  Write("ps2all/light.tdd", tex.tdd);
  Write("ps2all/light.tdi", tex.tdi);
  tex_LoadSet(9, "light");
  TexRecord* first = tex_FindByName(0, "BRI_LIGHTHOUSE_");
  TexRecord* last = tex_FindLastByName(0, "BRI_LIGHTHOUSE_");
  ASSERT_NE(first, last);
  // 76 filler names, then the lighthouse at 76; a second object names it first.
  for (const bool at77 : {true, false})
  {
    carset::ObjectSet set;
    std::vector<carset::Mesh> meshes;
    // With the 76 fillers the lighthouse mesh has index 76; without them index 0, where the
    // ordinary search by name must give the first texture of the two.
    if (at77)
      for (int k = 0; k < 76; ++k)
        meshes.push_back(Vertices(3, "FILL" + std::to_string(k)));
    meshes.push_back(Vertices(3, "BRI_LIGHTHOUSE_"));
    set.objects.push_back(Obj("LIGHT", meshes));
    WritePair("light", carset::BuildObjects(set));
    ASSERT_EQ(Load(9, "light", 100), 1);
    ObjectRecord& o = g_objCurrentSet->objects[0];
    EXPECT_EQ(o.materials[o.meshCount - 1].get(), at77 ? last : first) << at77;
    obj_FreeSet(9);
  }
}

TEST_F(CarObj, FixupsChangeTheirObjectsVerticesAndNothingBehind)
{
  // 51 vertices fill one long-form batch exactly, so a fix-up that stops one short or runs one
  // over shows up.
  carset::Mesh a = Vertices(51);
  for (carset::MeshVertex& v : a.vertices)
  {
    v.normal[0] = 1.0f;
    v.normal[1] = v.normal[2] = 0.0f;
    v.pos[1] = -1.0f;
    v.pos[0] = v.pos[2] = 0.0f;
  }
  a.vertices[0].pos[0] = 2.0f; // d = (1, 0, 0) from (0, -1, 0)
  WritePair("fix", carset::BuildObjects({{Obj("SHEEN", {a}), Obj("BRAKE", {Vertices(4)}),
                                          Obj("NEXT", {Vertices(4)})}}));
  ASSERT_EQ(Load(2, "fix", 64), 1);
  ObjectRecord* o = g_objCurrentSet->objects.get();
  uint8_t* next = obj_BlockOf(o[2].meshes[0]);
  // Copied before the fix-ups run: the whole packet of a 4-vertex mesh, 88 words or 352 bytes,
  // which lies straight behind BRAKE's.
  std::vector<uint8_t> before(next, next + 4 * (12 + 16 * 4 + 12));
  obj_InflateRound(&o[0]);
  obj_Inflate(&o[1]);
  const float* v0 = obj_GetVertex(obj_GetChunk(obj_BlockOf(o[0].meshes[0]), 0), 0) - 4;
  EXPECT_FLOAT_EQ(v0[0], 2.02f);
  EXPECT_FLOAT_EQ(v0[1], -1.01f);
  EXPECT_FLOAT_EQ(v0[12], 1.0f) << "normalize((1, 0, 0) + (1, 0, 0))";
  EXPECT_EQ(v0[15], 1.0f);
  const float* v50 = obj_GetVertex(obj_GetChunk(obj_BlockOf(o[0].meshes[0]), 0), 50) - 4;
  EXPECT_FLOAT_EQ(v50[1], -1.01f) << "the 51st vertex";
  // Vertex 3 starts at (3, 6, 9) and is scaled by 1.01, so z becomes 9.09.
  const float* b3 = obj_GetVertex(obj_GetChunk(obj_BlockOf(o[1].meshes[0]), 0), 3) - 4;
  EXPECT_FLOAT_EQ(b3[2], 9.09f);
  EXPECT_EQ(std::memcmp(before.data(), next, before.size()), 0) << "the next object untouched";
}

TEST_F(CarObj, BarrierTexturesFlipTheirUOnTheNamedTrackPieces)
{
  carset::TexturePair tex = carset::BuildTextures({{"AL_BARRIER", 16, 16}, {"ROAD", 16, 16}});
  Write("ps2all/bar.tdd", tex.tdd);
  Write("ps2all/bar.tdi", tex.tdi);
  tex_LoadSet(4, "bar");
  std::vector<carset::Mesh> meshes;
  for (int layer = 0; layer < 3; ++layer)
  {
    meshes.push_back(Vertices(3, "AL_BARRIER"));
    meshes.push_back(Vertices(3, "ROAD"));
  }
  // The u must not be 0, since 0 and -0 compare equal and a flip would not show.
  for (carset::Mesh& m : meshes)
    m.vertices[1].uv[0] = 0.25f;
  carset::ObjectSet set{{Obj("TRACK2L25619", meshes), Obj("TRACK2L25600", meshes)}, true};
  WritePair("bar", carset::BuildObjects(set));
  ASSERT_EQ(Load(4, "bar", 240), 1);
  ObjectRecord* o = g_objCurrentSet->objects.get();
  int* owner = InRam<int>();
  obj_Link("TRACK2L25619", owner);
  obj_Link("TRACK2L25600", owner);
  // Reads u of vertex 1 in the short form: 32 bytes of batch header and 32 of position and colour
  // make 64, and 48 more step over vertex 0.
  const auto u = [](uint32_t word)
  { return reinterpret_cast<float*>(obj_GetChunk(obj_BlockOf(word), 0) + 64 + 48)[0]; };
  EXPECT_EQ(u(o[0].meshes[0]), -0.25f) << "the barrier's base mesh";
  EXPECT_EQ(u(o[0].meshes[1]), 0.25f) << "another texture";
  EXPECT_EQ(u(o[0].meshes[2]), 0.25f) << "the layers stay";
  EXPECT_EQ(u(o[1].meshes[0]), 0.25f) << "another piece";
  obj_FreeSet(4);
  heap_Free(owner);
}

TEST_F(CarObj, PairsThatBreakTheirSizesAreRefusedWithNothingLoaded)
{
  const carset::ObjectPair good =
      carset::BuildObjects({{Obj("A", {Vertices(52, "T")}), Obj("B", {Vertices(3)})}});
  // Takes the bytes by value and returns the changed copy, so the good pair stays whole for the
  // next case. The four bytes at the offset must lie inside the data.
  const auto word = [](carset::Bytes b, size_t at, uint32_t v)
  {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  const carset::Bytes& odi = good.odi;
  const carset::Bytes& odd = good.odd;
  // odi: N 2, M 2, counts (8, 12), sizes (16, 20), names (24-55), textures (56, 60), T (64).
  struct Case
  {
    const char* what;
    carset::Bytes odi, odd;
    int fileIndex;
    const char* reason;
  };
  // Each case changes one thing in a pair that passes. A count of 0x40000000 times 4 bytes is 0 in
  // 32 bits, so the size check must not wrap; mesh counts of 2 and 1 make 3 against a total of 2.
  // In the data, the first batch starts at byte 48 and the second 3312 bytes later.
  const Case cases[] = {
      {"no counts", carset::Bytes(odi.begin(), odi.begin() + 6), odd, 64, "has no counts"},
      {"cut index", carset::Bytes(odi.begin(), odi.end() - 1), odd, 64, "texture names run past"},
      {"counts", word(odi, 0, 0x40000000), odd, 64, "shorter than its counts"},
      {"mesh counts", word(odi, 8, 2), odd, 64, "do not add up"},
      {"texture index", word(odi, 56, 1), odd, 64, "texture past the list"},
      {"texture below -1", word(odi, 60, uint32_t(-2)), odd, 64, "texture past the list"},
      {"size", word(odi, 20, 1000), odd, 64, "run past the data"},
      {"data longer", odi,
       [&]
       {
         carset::Bytes b = odd;
         b.resize(b.size() + 16);
         return b;
       }(),
       64, "not the meshes' size"},
      {"tag", odi, word(odd, 0, 0x60000010), 64, "tag does not give its size"},
      {"vertex count", odi, word(odd, 48 + 8, 0x8000 | 52), 64, "more vertices than a chunk"},
      {"last batch", odi, word(odd, 48 + 3312 + 8, 0x8000 | 2), 64, "run past its mesh"},
      {"layers", odi, odd, 233, "not three layers"},
      // The codes VIF1 runs are the packet format's own.
      {"not a return tag", odi, word(odd, 0, (odd[0] | odd[1] << 8) | 0x10000000u), 64,
       "not start with a return tag"},
      {"header code", odi, word(odd, 8, 0x01000000), 64, "header is not the packet's"},
      {"header tag without its end", odi, word(odd, 16, 3), 64, "header is not the packet's"},
      {"batch cycle", odi, word(odd, 48, 0x01000000), 64, "codes are not the packet's"},
      {"batch unpack count", odi, word(odd, 48 + 28, 0x6C008001u | 200 << 16), 64,
       "codes are not the packet's"},
      {"batch packet mode", odi, word(odd, 48 + 12, 0x38000000), 64, "codes are not the packet's"},
      {"no MSCNT after the batch", odi, word(odd, 48 + 32 + 64 * 51, 0x15000000), 64,
       "codes are not the packet's"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const char* why = obj_CheckFiles(c.odi.data(), uint32_t(c.odi.size()), c.odd.data(),
                                     uint32_t(c.odd.size()), c.fileIndex);
    // An ASSERT, because strstr below must not be given a null pointer.
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::strstr(why, c.reason), nullptr) << why;
    // ObjectPair lists the ".odd" first, while Case lists the ".odi" first; both have one type, so
    // a swap would compile.
    WritePair("bad", {c.odd, c.odi});
    testing::internal::CaptureStdout();
    EXPECT_EQ(Load(6, "bad", c.fileIndex), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(">>> obj: bad refused: "), std::string::npos) << out;
    EXPECT_FALSE(g_objFileSets[6].loaded);
  }
  // A short-form chunk holds 68 vertices; after a shorter batch VIF no-ops fill it.
  const carset::ObjectPair brief =
      carset::BuildObjects({{Obj("A", {Vertices(52, "T")}), Obj("B", {Vertices(3)})}, true});
  // Rewrites the first batch of the short-form pair to claim n vertices. The chunk keeps its size,
  // as 68 vertices of 48 bytes take the 3264 bytes that 51 of 64 do.
  const auto batchOf = [&](uint32_t n)
  {
    carset::Bytes b = word(brief.odd, 48 + 8, 0x8000 | n);
    // The unpack count is in quadwords, 3 a vertex: 204 for 68.
    b = word(b, 48 + 28, 0x6C008001u | (3 * n) << 16);
    // The old MSCNT stood after vertex 51. It becomes a no-op, and a new one goes after vertex n,
    // held to 68 so that for 69 it still lands inside the chunk.
    b = word(b, 48 + 32 + 48 * 51, 0);
    return word(b, 48 + 32 + 48 * std::min(n, 68u), 0x17000000);
  };
  const auto check = [&](const carset::Bytes& b)
  {
    // Row 251 takes the short form with one layer; these objects have one mesh each and could not
    // be split into three.
    return obj_CheckFiles(brief.odi.data(), uint32_t(brief.odi.size()), b.data(),
                          uint32_t(b.size()), 251);
  };
  EXPECT_EQ(check(brief.odd), nullptr);
  EXPECT_EQ(check(batchOf(68)), nullptr);
  EXPECT_NE(check(batchOf(69)), nullptr);
  EXPECT_NE(check(word(brief.odd, 48 + 3000, 0x12345678)), nullptr) << "a code in the padding";
  // The unchanged long-form pair passes, so the refusals above come from the changes made to it.
  EXPECT_EQ(obj_CheckFiles(odi.data(), uint32_t(odi.size()), odd.data(), uint32_t(odd.size()), 64),
            nullptr);
  // A missing half loads nothing.
  fs::remove(fs::path(cartest::HostRoot()) / "ps2all/bad.odi");
  EXPECT_EQ(Load(6, "bad", 64), 0);
  EXPECT_EQ(Load(6, "nothing", 64), 0);
}
} // namespace
