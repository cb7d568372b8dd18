// mesh_test.cpp -- the VU1 mesh pipeline: prepared packets, the microprogram on fixed VU1
// memory (its GIF output against golden traces), object blocks and lights, the draw queues,
// whole frames through VIF1, VU1 and the GS against golden pictures, and mesh memory under
// deferred DMA.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/tmu.h"
#include "boat/engine/vu1prog.h"
#include "boat/engine/xform.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "console/hw/gs.h"
#include "port/dmaPkt.h"
#include "port/texture.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/gs/gs_test_util.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
namespace ee = console::ee;

// The default normal points along -z, towards the camera that IdentityView puts at the origin, and
// the colour is 127 in all four channels, so a caller names only what its case is about.
Ps2SourceVertex V(float x, float y, float z, float u = 0, float v = 0, float nx = 0, float ny = 0,
                  float nz = -1)
{
  Ps2SourceVertex s{};
  s.pos[0] = x, s.pos[1] = y, s.pos[2] = z;
  s.normal[0] = nx, s.normal[1] = ny, s.normal[2] = nz;
  s.uv[0] = u, s.uv[1] = v;
  s.rgba[0] = s.rgba[1] = s.rgba[2] = s.rgba[3] = 127;
  return s;
}

// A standalone VIF1, VU1 and GS with the microprogram uploaded, tracing what PATH1 draws.
struct Rig
{
  // Declared ahead of vif because members are built in declaration order and vif takes a reference
  // to gs in its initializer.
  console::hw::gs::Gs gs;
  ee::Vif1 vif{gs};
  std::vector<std::string> trace;

  Rig()
  {
    // The native vu1prog_Run is registered for the microcode's bytes before the upload chain is
    // fed. The first two words of a chain tag are the DMA's own, so feeding starts at word 2 with
    // the VIF codes, then the 968 words (242 quadwords) behind the tag.
    vif.RegisterMicroprogram(vu1prog_Code(), VU1_CODE_BYTES, vu1prog_Run, nullptr);
    const auto* chain = static_cast<const uint32_t*>(vu1prog_Chain());
    vif.FeedTag(chain + 2);
    vif.Feed(chain + 4, 968);
    // Set last, so the trace holds nothing from the upload. The lambda keeps this Rig's address,
    // so a Rig must stay where it was built and not be copied.
    gs.SetTrace([this](const std::string& line) { trace.push_back(line); });
  }
  // Feeds a chain piece: the tag's VIF codes, then its quadwords.
  void Piece(const uint32_t* tag, uint32_t qwc)
  {
    vif.FeedTag(tag + 2);
    vif.Feed(tag + 4, qwc * 4);
  }
  // The frame packet's quadwords from `from` to its end, piece by piece (view and call
  // packets), running the prepared packets the calls name.
  void RunFramePieces(uint32_t from)
  {
    // Quadword indices count from the start of the packet under construction, so `from` must be a
    // dmaPktCount() taken before the pieces of interest were added, and the packet must not be
    // swapped in between.
    const auto* base = static_cast<const uint32_t*>(dmaPktBuffer(dmaPktBuilding()));
    uint32_t q = from;
    while (q < dmaPktCount())
    {
      // A DMA tag has its quadword count in the low 16 bits of word 0, its id in bits 28 to 30 and
      // an address in word 1. Id 5 is a call: its own data goes first, then the packet at the
      // address.
      const uint32_t* tag = base + q * 4;
      const uint32_t qwc = tag[0] & 0xFFFF, id = (tag[0] >> 28) & 7;
      Piece(tag, qwc);
      if (id == 5)
      {
        // A prepared packet is a single ret tag whose count covers all the rest, so one Piece
        // plays it whole and the walk goes on behind the call.
        const auto* p = ee::HostPtr<uint32_t>(tag[1]);
        Piece(p, p[0] & 0xFFFF);
      }
      // Steps over the tag and its data: a call with 9 quadwords moves q on by 10. Id 3 is a ref,
      // whose data lies elsewhere, so there the next tag follows at once.
      q += 1 + (id == 3 ? 0 : qwc);
    }
  }
  std::string Text() const
  {
    std::string s;
    for (const std::string& l : trace)
      s += l + "\n";
    return s;
  }
  // Counts lines and not occurrences: a line that holds the text twice adds one.
  int Count(const std::string& what) const
  {
    int n = 0;
    for (const std::string& l : trace)
      n += l.find(what) != std::string::npos;
    return n;
  }
};

// Returns an empty string on a match and a description otherwise, so callers compare with "" and a
// failure prints the difference. The path is relative, so the tests must run from the directory
// that holds tests/.
std::string MatchText(const std::string& name, const std::string& text)
{
  const std::string path = "tests/boat/engine/golden/" + name + ".txt";
  return gstest::MatchGoldenText(path, text);
}

// The boat racer's camera at the origin looking along +z, and the view block.
void IdentityView()
{
  Xform camera;
  xform_Identity(&camera);
  ps2view_SetCamera(&camera);
  ps2view_Load();
}

// Overwrites the top of the model stack in place; nothing is pushed, so there is nothing to pop.
void IdentityModel()
{
  xform_Identity(mstack_ModelTop);
}

// Builds each size lit and unlit and checks the total, the header and then every batch. A batch
// holds at most 51 vertices, so 52 and 103 each leave one vertex over, and 0 gives a packet of the
// header alone.
TEST(BoatMeshPackets, SizesBatchesAndHeader)
{
  backtest::Reset();
  const struct
  {
    uint32_t n;
    uint32_t batches;
    uint32_t last;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {51, 1, 51}, {52, 2, 1}, {103, 3, 1}};
  // One array as long as the largest case serves them all, as each build reads only the first c.n
  // vertices.
  std::vector<Ps2SourceVertex> v(103, V(1, 2, 3));
  for (const auto& c : cases)
    for (bool lit : {false, true})
    {
      SCOPED_TRACE(std::to_string(c.n) + (lit ? " lit" : " unlit"));
      uint32_t size = 0;
      const auto* p = static_cast<const uint32_t*>(
          lit ? ps2mesh_BuildLitPackets(c.n, v.data(), &size, PS2MESH_LIST)
              : ps2mesh_BuildSectorPackets(c.n, v.data(), &size, PS2MESH_STRIP));
      ASSERT_NE(p, nullptr);
      const uint32_t full = c.n / 51, r = c.n % 51;
      // In words: a 12-word header, then per batch 12 words of overhead plus 16 per lit or 12 per
      // unlit vertex. A full batch is 51 x 16 + 12 = 828 or 51 x 12 + 12 = 624; 52 lit vertices
      // give 12 + 828 + 28 = 868.
      const uint32_t want =
          lit ? 12 + 828 * full + (r ? 16 * r + 12 : 0) : 12 + 624 * full + (r ? 12 * r + 12 : 0);
      EXPECT_EQ(size, want);
      // The count is in quadwords and leaves out the tag itself: one lit vertex makes 40 words, so
      // 40 / 4 - 1 = 9.
      EXPECT_EQ(p[0], (want / 4 - 1) | 6u << 28) << "a ret tag over the rest";
      EXPECT_EQ(p[4] & 0x7FFF, lit ? 11u : 5u);
      EXPECT_EQ((p[5] >> 15) & 0x7FF, lit ? 0x5Du : 0x5Du);
      // Walk the batches by their layout.
      uint32_t at = 12, batches = 0, last = 0;
      // The step is taken from the vertex count each batch itself states, so a wrong count throws
      // the walk off and shows up in the checks after the loop. Even a count of 0 moves on by 12
      // words, so the loop ends.
      while (at < size)
      {
        EXPECT_EQ(p[at], 0x01000404u);
        last = p[at + 2] & 0x7FFF;
        EXPECT_EQ((p[at + 3] >> 15) & 0x7FF, lit ? 0x5Bu : 0x5Cu);
        // The unpack count, in quadwords, sits in bits 16 to 23: 4 per lit vertex, 3 per unlit. A
        // full lit batch needs 4 x 51 = 204, which fits the eight bits.
        EXPECT_EQ(p[at + 7], 0x6C008001u | ((lit ? 4 : 3) * last) << 16);
        at += 8 + (lit ? 16 : 12) * last;
        EXPECT_EQ(p[at], 0x17000000u) << "MSCNT";
        at += 4;
        ++batches;
      }
      EXPECT_EQ(at, size);
      EXPECT_EQ(batches, c.batches);
      EXPECT_EQ(last, c.last);
      ee::HeapFree(const_cast<uint32_t*>(p));
    }
  // A mode the builder does not know must give null and a message. The mode is a global that every
  // later build reads, so it goes back to 0 before the test ends.
  ps2mesh_AllocMode = 7;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ps2mesh_BuildLitPackets(3, v.data(), nullptr, PS2MESH_LIST), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("allocation mode 7"), std::string::npos);
  ps2mesh_AllocMode = 0;
}

TEST(BoatMeshPackets, MeshMemoryRefusesCrossingEnds)
{
  backtest::Reset();
  static uint8_t arena[4096 + 32];
  // The odd start makes the allocator align its own base; without that the check for a multiple of
  // 32 would fail.
  meshmem_Init(arena + 5, 4096);
  void* low = meshmem_Alloc(1000, 0);
  void* high = meshmem_Alloc(1000, 1);
  ASSERT_TRUE(low && high);
  EXPECT_EQ(ee::AddrOf(low) % 32, 0u);
  // 1000 bytes round up to 1024, the next multiple of 32, and the low end moves by that much.
  EXPECT_EQ(static_cast<uint8_t*>(meshmem_GetEnd(0)) - static_cast<uint8_t*>(low), 1024);
  testing::internal::CaptureStdout();
  // The two blocks have taken about half of the 4096 bytes and aligning the start costs some more,
  // so 2048 no longer fits between the ends. The refusal must leave both ends where they were,
  // which the request for 1024 below then shows.
  EXPECT_EQ(meshmem_Alloc(2048, 0), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("mesh memory full"), std::string::npos);
  EXPECT_NE(meshmem_Alloc(1024, 1), nullptr) << "what fits still goes";
  standins_Reset();
}

// Fixed VU1 memory from the real view and call packets: a list crossing the near plane and the
// x = +w side, and a strip whose triangles all need clipping.
TEST(BoatMicroprogram, GoldenGifOutput)
{
  backtest::Reset();
  const struct
  {
    const char* name;
    int mode;
    std::vector<Ps2SourceVertex> v;
  } cases[] = {
      {"vu1_list_near_and_side",
       PS2MESH_LIST,
       {V(-1, -1, 0.5f, 0, 0), V(1, -1, 10, 1, 0), V(-1, 1, 10, 0, 1), // near plane
        V(10, -1, 10, 0, 0), V(30, 0, 10, 1, 0), V(10, 1, 10, 0, 1),   // x = +w
        V(-1, -1, 5), V(1, -1, 5), V(0, 1, 5)}},                       // inside
      {"vu1_strip_near",
       PS2MESH_STRIP,
       {V(-2, -1, 0.5f), V(-2, 1, 0.5f), V(0, -1, 4), V(0, 1, 4), V(2, -1, 4), V(2, 1, 0.25f)}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Taken before IdentityView, so that the replay also covers the view packet; without it the
    // microprogram would run with no view set.
    const uint32_t from = dmaPktCount();
    IdentityView();
    IdentityModel();
    ps2mesh_BeginObject(1);
    const auto* p = static_cast<uint32_t*>(
        c.mode == PS2MESH_STRIP ? ps2mesh_BuildSectorPackets(static_cast<uint32_t>(c.v.size()),
                                                             c.v.data(), nullptr, c.mode)
                                : ps2mesh_BuildLitPackets(static_cast<uint32_t>(c.v.size()),
                                                          c.v.data(), nullptr, c.mode));
    // The unlit flag shares a word with the packet's address, so the address must have that bit
    // clear. DrawPacket learns from it which vertex layout to expect.
    const uint32_t word = ee::AddrOf(p) | (c.mode == PS2MESH_STRIP ? PS2MESH_UNLIT : 0);
    ps2mesh_DrawPacket(word, ps2mesh_CurrentBlock());
    rig.RunFramePieces(from);
    EXPECT_EQ(MatchText(c.name, rig.Text()), "");
    if (c.mode == PS2MESH_LIST)
    {
      // Two fans (one per crossing triangle), each after an empty packet; the inside triangle
      // and the non-triangles between them close nothing.
      EXPECT_EQ(rig.Count("PRIM=0x5d"), 2) << rig.Text();
      EXPECT_EQ(rig.Count("NLOOP=0 EOP=1"), 2);
      EXPECT_EQ(rig.Count("PRIM=0x5b"), 1) << "the batch itself";
      // XYZF3 writes a vertex without the drawing kick, so the number of these lines is the number
      // of triangles held back.
      EXPECT_EQ(rig.Count("XYZF3"), 2) << "the two crossing triangles are left out of the batch";
    }
    else
    {
      // The triangle right after a clipped one needs clipping too (0-1-2 and 1-2-3), 2-3-4 is
      // inside, 3-4-5 crosses: three fans.
      EXPECT_EQ(rig.Count("PRIM=0x5d"), 3) << rig.Text();
      EXPECT_EQ(rig.Count("NLOOP=0 EOP=1"), 3);
      // Three of the strip's four triangles are held back. Their vertices still enter the GS
      // vertex queue, which is what lets 2-3-4 be drawn between its clipped neighbours.
      EXPECT_EQ(rig.Count("XYZF3"), 3);
    }
    // The call tag holds only the packet's address, so it may be freed only once RunFramePieces
    // has played it.
    ee::HeapFree(const_cast<uint32_t*>(p));
  }
}

// ---- object blocks and lights -----------------------------------------------------------------

// The colour the microprogram gives the first vertex of a one-triangle lit list.
uint32_t LitRed(const Ps2SourceVertex (&tri)[3])
{
  // A new Rig per call keeps the trace to this one draw, so the first RGBAQ line is the first
  // vertex's. The model matrix is whatever the caller left on the stack. With no such line the
  // result is 0, which no caller expects, so a draw that went missing fails the test.
  Rig rig;
  const uint32_t from = dmaPktCount();
  IdentityView();
  ps2mesh_BeginObject(0);
  auto* p = static_cast<uint32_t*>(ps2mesh_BuildLitPackets(3, tri, nullptr, PS2MESH_LIST));
  ps2mesh_DrawPacket(ee::AddrOf(p), ps2mesh_CurrentBlock());
  rig.RunFramePieces(from);
  ee::HeapFree(p);
  for (const std::string& l : rig.trace)
    if (l.find("RGBAQ R=") != std::string::npos)
      return static_cast<uint32_t>(std::strtoul(l.substr(l.find("R=") + 2).c_str(), nullptr, 16));
  return 0;
}

TEST(BoatObjectBlocks, DirectionsAreWorldSpaceAndPointLightsObjectSpace)
{
  backtest::Reset();
  // The object turned a quarter about y: its +x normal faces some world direction w.
  xform_RotationY(mstack_ModelTop, 16384);
  float nObj[3] = {1, 0, 0}, nWorld[3];
  const float zero[3] = {0, 0, 0};
  float origin[3];
  // Applying the matrix to the zero point gives its translation. Taking that off the transformed
  // normal leaves the rotation alone, which is what a direction needs.
  xform_Apply(origin, mstack_ModelTop, zero);
  xform_Apply(nWorld, mstack_ModelTop, nObj);
  for (int i = 0; i < 3; ++i)
    nWorld[i] -= origin[i];
  const Ps2SourceVertex tri[3] = {V(0, 0, 5, 0, 0, 1, 0, 0), V(1, 0, 5, 0, 0, 1, 0, 0),
                                  V(0, 1, 5, 0, 0, 1, 0, 0)};
  mesh3d_Ambient[0] = mesh3d_Ambient[1] = mesh3d_Ambient[2] = mesh3d_Ambient[3] = 0.0f;
  mesh3d_DirLightCount = 1;
  const struct
  {
    const float* direction;
    uint32_t red;
  } cases[] = {{nWorld, 127}, {nObj, 20}};
  // The quarter turn puts nObj at right angles to nWorld, so the second light adds nothing and the
  // vertex shows 20 with black ambient. That 20 is a lower bound and not an addend: the point
  // light further down gives exactly 100.
  for (const auto& c : cases)
  {
    std::memcpy(mesh3d_DirLights[0].direction, c.direction, 12);
    mesh3d_DirLights[0].color[0] = mesh3d_DirLights[0].color[1] = mesh3d_DirLights[0].color[2] =
        1.0f;
    EXPECT_EQ(LitRed(tri), c.red) << "lit only when the direction is taken in world space";
  }
  // A point light at the vertex's object-space position adds its full colour x 200.
  mesh3d_DirLightCount = 0;
  // Position and vertex are both (0, 0, 5) before the model matrix. If the light were taken in
  // world space, the quarter turn would move the vertex away from it and the red would fall short
  // of 100.
  mesh3d_PointLightCount = 1;
  MeshPointLight& pl = mesh3d_PointLights[0];
  pl.position[0] = pl.position[1] = 0.0f;
  pl.position[2] = 5.0f;
  pl.color[0] = pl.color[1] = 0.0f;
  pl.color[2] = 0.5f; // red is the third component
  pl.range[0] = 4.0f, pl.range[1] = 1.0f, pl.range[2] = 0.25f;
  EXPECT_EQ(LitRed(tri), 100u) << "0.5 x 200 at distance 0";
  mesh3d_PointLightCount = 0;
  standins_Reset();
}

TEST(BoatObjectBlocks, UnusedColourSlotsAreClearAndTheLimitIsRefused)
{
  backtest::Reset();
  // An object with three coloured lights comes first, so that a block which did not clear its
  // unused slots would show 0.7 in the one-light object after it.
  mesh3d_DirLightCount = 3;
  for (auto& l : mesh3d_DirLights)
  {
    l.direction[0] = 1, l.direction[1] = 0, l.direction[2] = 0;
    l.color[0] = l.color[1] = l.color[2] = 0.7f;
  }
  ps2mesh_BeginObject(0);
  mesh3d_DirLightCount = 1;
  ps2mesh_BeginObject(0);
  const Ps2ObjectBlock* b = ps2mesh_CurrentBlock();
  EXPECT_EQ(b->dirs[0][0], -1.0f) << "lights 0 and 1 negated";
  EXPECT_EQ(b->colors[0][0], 0.7f);
  for (int slot = 1; slot < 3; ++slot)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(b->colors[slot][c], 0.0f) << "slot " << slot;
  mesh3d_DirLightCount = 5;
  ps2mesh_BeginObject(0);
  // The global itself is lowered to 3, not just a local copy, so code that reads the count after
  // BeginObject sees the reduced value.
  EXPECT_EQ(mesh3d_DirLightCount, 3) << "four or more count as three";
  EXPECT_EQ(ps2mesh_CurrentBlock()->colors[2][0], 0.0f) << "light 2's colour stays clear";
  mesh3d_DirLightCount = 0;
  // Empties the block table first, so that the loop below fills exactly 700 entries and the next
  // call is the first one refused.
  ps2mesh_ResetBuffers();
  for (uint32_t i = 0; i < PS2MESH_MAX_OBJECTS; ++i)
    ps2mesh_BeginObject(1);
  EXPECT_EQ(ps2mesh_ObjectCount(), 700u) << "700 blocks are served";
  testing::internal::CaptureStdout();
  ps2mesh_BeginObject(1);
  ps2mesh_BeginObject(1);
  const std::string out = testing::internal::GetCapturedStdout();
  // Two calls over the limit and the exact text of one message: the warning comes once a pass.
  EXPECT_EQ(out, "ERROR: more than 700 object blocks in one pass; further draws of this pass are "
                 "refused.\n");
  ps2mesh_FlushOpaque();
  EXPECT_EQ(ps2mesh_ObjectCount(), 0u) << "the flush starts the table again";
  standins_Reset();
}

// ---- queues -----------------------------------------------------------------------------------

struct Material
{
  // Raw bytes in place of a struct; SetMaterial fills in just the fields these tests need, by
  // offset: texture address at 20, u scroll at 44, v scroll at 48.
  alignas(16) uint8_t bytes[64];
};

uint32_t Texel(uint32_t x, uint32_t y)
{
  // A checkerboard of 4 x 4 squares: (0, 0) gives 0, the dark texel, and (4, 0) gives 1, the white
  // one. The alpha of 0x80 is what the GS takes as 1.0.
  return ((x / 4 + y / 4) % 2) ? 0x80FFFFFFu : 0x80404040u;
}

// A texture by name (loaded into the port table) and a material naming it with a scroll.
TmuTexture* MakeTexture(const char* name, bool translucent)
{
  static uint32_t data[16];
  backtest::WriteTexture(name, 32, 32, Texel, translucent);
  return tex_DownloadKind2(name, 32, 32, 0, data, nullptr, -1);
}

void SetMaterial(Material& m, const TmuTexture* t, float su = 0, float sv = 0)
{
  std::memset(m.bytes, 0, sizeof m.bytes);
  // A null texture becomes address 0, which the mesh code treats as an untextured material.
  const uint32_t a = t ? ee::AddrOf(t) : 0;
  std::memcpy(m.bytes + 20, &a, 4);
  std::memcpy(m.bytes + 44, &su, 4);
  std::memcpy(m.bytes + 48, &sv, 4);
}

// The call packets from quadword `from`: (packet address, u scroll).
std::vector<std::pair<uint32_t, float>> Calls(uint32_t from)
{
  std::vector<std::pair<uint32_t, float>> out;
  const auto* base = static_cast<const uint32_t*>(dmaPktBuffer(dmaPktBuilding()));
  for (uint32_t q = from; q < dmaPktCount();)
  {
    const uint32_t* tag = base + q * 4;
    const uint32_t id = (tag[0] >> 28) & 7, qwc = tag[0] & 0xFFFF;
    if (id == 5)
    {
      float u;
      // The u scroll is the first word of the sixth quadword behind the call tag, so this holds
      // only for call packets laid out as a draw's.
      std::memcpy(&u, tag + 4 + 5 * 4, 4);
      out.emplace_back(tag[1], u);
    }
    q += 1 + (id == 3 ? 0 : qwc);
  }
  return out;
}

TEST(BoatMeshQueues, TranslucentOrderOpaqueBucketsAndLimits)
{
  backtest::Reset();
  static Material glassMat, stoneMat, woodMat, stone2Mat;
  TmuTexture* glass = MakeTexture("TGLASS", true);
  TmuTexture* stone = MakeTexture("TSTONE", false);
  TmuTexture* wood = MakeTexture("TWOOD", false);
  ASSERT_TRUE(glass && stone && wood);
  SetMaterial(glassMat, glass);
  SetMaterial(stoneMat, stone, 0.25f);
  SetMaterial(stone2Mat, stone, 0.5f);
  SetMaterial(woodMat, wood, 0.75f);
  // Only the packets' addresses matter here: they tell which draw ended up where in the frame
  // packet.
  static uint8_t packets[8][64];
  static MeshMaterialEntry entries[8];
  // Entries 4 and 6 share the stone texture but not the material, so they land in one bucket with
  // different scrolls.
  const Material* mats[8] = {&glassMat, &glassMat, &glassMat,  &glassMat,
                             &stoneMat, &woodMat,  &stone2Mat, &stoneMat};
  for (int i = 0; i < 8; ++i)
    entries[i] = MeshMaterialEntry{1, 0, ee::AddrOf(mats[i]->bytes), ee::AddrOf(packets[i])};
  IdentityModel();
  ps2mesh_BeginObject(1);
  // Translucent: A, B in order, then C with the key lowered by 3000.
  ps2mesh_DrawMesh(&entries[0], glassMat.bytes);
  ps2mesh_DrawMesh(&entries[1], glassMat.bytes);
  // The key is a global read at the time of each draw, so it is lowered for this one draw and put
  // back at once.
  ps2mesh_DrawingKey -= 3000.0f;
  ps2mesh_DrawMesh(&entries[2], glassMat.bytes);
  ps2mesh_DrawingKey += 3000.0f;
  // Opaque-only (alpha-combine function 0): translucent textures queue as opaque.
  texOpaqueOnly = 1;
  ps2mesh_DrawMesh(&entries[3], glassMat.bytes);
  texOpaqueOnly = 0;
  // Opaque: two stone draws with their own scrolls and a wood draw.
  ps2mesh_DrawMesh(&entries[4], stoneMat.bytes);
  ps2mesh_DrawMesh(&entries[5], woodMat.bytes);
  ps2mesh_DrawMesh(&entries[6], stone2Mat.bytes);
  // Entries 0, 1 and 2 are translucent; 3, queued while only opaque was allowed, joins 4, 5 and 6.
  EXPECT_EQ(ps2mesh_TranslucentCount(), 3u);
  EXPECT_EQ(ps2mesh_OpaqueCount(), 4u);
  uint32_t from = dmaPktCount();
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  std::vector<std::pair<uint32_t, float>> calls = Calls(from);
  ASSERT_EQ(calls.size(), 4u);
  // Buckets by port index (glass 0, stone 1, wood 2); in a bucket the latest draw comes first.
  EXPECT_EQ(calls[0].first, ee::AddrOf(packets[3]));
  // Entry 6 was queued after 4 and so comes out before it.
  EXPECT_EQ(calls[1].first, ee::AddrOf(packets[6]));
  EXPECT_EQ(calls[1].second, 0.5f);
  EXPECT_EQ(calls[2].first, ee::AddrOf(packets[4]));
  EXPECT_EQ(calls[2].second, 0.25f) << "each draw carries its own mesh's scroll";
  EXPECT_EQ(calls[3].first, ee::AddrOf(packets[5]));
  int selections = 0;
  // Counts texture selections in the flushed part of the frame: four calls need three, because the
  // two stone draws stand side by side in their bucket.
  for (const auto& [r, v] : backtest::AdWrites(from))
    selections += r == console::hw::gs::GS_TEX0_1;
  EXPECT_EQ(selections, 3) << "each texture selected once";
  from = dmaPktCount();
  ps2mesh_FlushTranslucent();
  calls = Calls(from);
  ASSERT_EQ(calls.size(), 3u);
  // Equal keys come out latest first, and a higher key comes out before a lower one.
  EXPECT_EQ(calls[0].first, ee::AddrOf(packets[1])) << "B before A";
  EXPECT_EQ(calls[1].first, ee::AddrOf(packets[0]));
  EXPECT_EQ(calls[2].first, ee::AddrOf(packets[2])) << "the lowered key last";
  EXPECT_EQ(ps2mesh_DrawingKey, 0.0f);

  // A pending texture is not drawn, with one warning.
  ps2mesh_BeginObject(1);
  glass->portIndex = TEX_PENDING;
  testing::internal::CaptureStdout();
  ps2mesh_DrawMesh(&entries[0], glassMat.bytes);
  ps2mesh_DrawMesh(&entries[1], glassMat.bytes);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("port index 65530"), std::string::npos);
  // The second search starts one character past the first hit, so it finds nothing only if the
  // message was printed once for the two draws.
  EXPECT_EQ(out.find("port index 65530", out.find("port index 65530") + 1), std::string::npos);
  EXPECT_EQ(ps2mesh_TranslucentCount() + ps2mesh_OpaqueCount(), 0u);

  // Content limits: 9,000 opaque and 1,000 translucent draws, then refusals with a message.
  glass->portIndex = 0;
  // Fills both queues to the brim with one entry each, which shows that the same entry may be
  // queued repeatedly. The next draw of each kind must be refused and leave the counts alone.
  for (uint32_t i = 0; i < PS2MESH_MAX_OPAQUE; ++i)
    ps2mesh_DrawMesh(&entries[4], stoneMat.bytes);
  for (uint32_t i = 0; i < PS2MESH_MAX_TRANSLUCENT; ++i)
    ps2mesh_DrawMesh(&entries[0], glassMat.bytes);
  EXPECT_EQ(ps2mesh_OpaqueCount(), 9000u);
  testing::internal::CaptureStdout();
  ps2mesh_DrawMesh(&entries[4], stoneMat.bytes);
  ps2mesh_DrawMesh(&entries[0], glassMat.bytes);
  const std::string limits = testing::internal::GetCapturedStdout();
  EXPECT_NE(limits.find("more than 9,000 opaque draws"), std::string::npos);
  EXPECT_NE(limits.find("more than 1,000 translucent draws"), std::string::npos);
  EXPECT_EQ(ps2mesh_OpaqueCount(), 9000u);
  EXPECT_EQ(ps2mesh_TranslucentCount(), 1000u);
  // Drops the 10,000 queued draws, so none of them reaches a later frame.
  ps2mesh_ResetBuffers();
  standins_Reset();
}

// ---- whole frames -----------------------------------------------------------------------------

std::vector<Ps2SourceVertex> Cube(float size)
{
  // The cube is centred on the origin. Each face has its own six vertices, corners 0-1-2 and
  // 0-2-3, because the normal differs from face to face: 36 vertices, 12 triangles.
  const float h = size / 2;
  const float corners[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                               {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  const struct
  {
    int c[4];
    float n[3];
  } faces[6] = {{{0, 1, 2, 3}, {0, 0, -1}}, {{5, 4, 7, 6}, {0, 0, 1}}, {{4, 0, 3, 7}, {-1, 0, 0}},
                {{1, 5, 6, 2}, {1, 0, 0}},  {{3, 2, 6, 7}, {0, 1, 0}}, {{4, 5, 1, 0}, {0, -1, 0}}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<Ps2SourceVertex> out;
  for (const auto& f : faces)
    for (int k : {0, 1, 2, 0, 2, 3})
    {
      const float* p = corners[f.c[k]];
      out.push_back(V(p[0], p[1], p[2], uv[k][0], uv[k][1], f.n[0], f.n[1], f.n[2]));
    }
  return out;
}

void StartFrame()
{
  // The microcode goes into the frame ahead of the view and of every draw, as both need it in VU1
  // when the chain runs.
  vu1_LoadMicrocode();
  IdentityView();
}

void ShowFrame()
{
  grBufferSwap(1);
}

TEST(BoatMeshFrames, LitTexturedCubeOverTheNearPlaneAndTheLeftEdge)
{
  backtest::Reset();
  static Material mat;
  TmuTexture* t = MakeTexture("TCUBE", false);
  ASSERT_NE(t, nullptr);
  SetMaterial(mat, t);
  const std::vector<Ps2SourceVertex> cube = Cube(3.0f);
  void* p = ps2mesh_BuildLitPackets(static_cast<uint32_t>(cube.size()), cube.data(), nullptr,
                                    PS2MESH_LIST);
  static MeshMaterialEntry entry;
  entry = MeshMaterialEntry{12, 0, ee::AddrOf(mat.bytes), ee::AddrOf(p)};
  StartFrame();
  mesh3d_Ambient[0] = mesh3d_Ambient[1] = mesh3d_Ambient[2] = 0.35f;
  mesh3d_Ambient[3] = 1.0f;
  mesh3d_DirLightCount = 1;
  const float dir[3] = {0.3f, 0.5f, -0.8f};
  std::memcpy(mesh3d_DirLights[0].direction, dir, 12);
  mesh3d_DirLights[0].color[0] = 0.5f, mesh3d_DirLights[0].color[1] = 0.6f;
  mesh3d_DirLights[0].color[2] = 0.65f;
  // Turned a little, reaching from before the near plane out past the left edge.
  xform_FromEulerPos(mstack_ModelTop, 6000, 4000, 0, -3.0f, 0.2f, 3.2f);
  ps2mesh_BeginObject(0);
  ps2mesh_DrawMesh(&entry, mat.bytes);
  // Staging is flushed first, then opaque, then translucent, so that translucent draws blend over
  // a finished opaque picture.
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  ShowFrame();
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  EXPECT_EQ(backtest::MatchGolden("cube_near_left", w, h, frame), "");
  // No spikes: the right half stays the clear colour.
  uint32_t drawnRight = 0, drawnLeft = 0;
  // The cube's corners lie within 1.5 x sqrt(3), about 2.6, of its centre at x = -3, so x stays
  // below about -0.4 and the right half must remain empty. Alpha is masked off because only colour
  // tells drawn from clear.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      ((x >= w / 2) ? drawnRight : drawnLeft) += (frame[y * w + x] & 0xFFFFFF) != 0;
  EXPECT_EQ(drawnRight, 0u);
  EXPECT_GT(drawnLeft, 20000u);
  mesh3d_DirLightCount = 0;
  ee::HeapFree(p);
  standins_Reset();
}

TEST(BoatMeshFrames, StripOf52SplitsIntoBatchesOf51And1AndTranslucentOrder)
{
  backtest::Reset();
  // A ribbon strip of 52 vertices: the second batch holds one vertex, so the last triangle
  // (vertices 49, 50, 51) is not drawn.
  std::vector<Ps2SourceVertex> ribbon;
  // Vertices 2k and 2k + 1 share an x, which runs from -3 to -3 + 0.12 x 25 = 0.
  for (int i = 0; i < 52; ++i)
    ribbon.push_back(V(-3.0f + 0.12f * static_cast<float>(i / 2), (i % 2) ? -2.0f : -1.0f, 6.0f));
  static Material none, glassA, glassB;
  SetMaterial(none, MakeTexture("TRIBBON", false));
  uint32_t size = 0;
  void* p = ps2mesh_BuildSectorPackets(52, ribbon.data(), &size, PS2MESH_LIST_UNTEXTURED);
  // Header, one batch of 51 and one of 1 (12 + 12 words). The size follows from the vertex count
  // and not from the mode, so the strip built below is as long.
  EXPECT_EQ(size, 12u + 624 + 24);
  // Two overlapping translucent quads: B (queued second) goes first, A blends over it.
  const float colA[3] = {1, 0, 0}, colB[3] = {0, 0, 1};
  auto quad = [](float x, const float* c)
  {
    std::vector<Ps2SourceVertex> q = {V(x, 0, 6, 0, 0), V(x + 2, 0, 6, 1, 0), V(x + 2, 2, 6, 1, 1),
                                      V(x, 0, 6, 0, 0), V(x + 2, 2, 6, 1, 1), V(x, 2, 6, 0, 1)};
    for (auto& v : q)
      for (int k = 0; k < 3; ++k)
        v.rgba[k] = static_cast<uint8_t>(c[k] * 127);
    return q;
  };
  TmuTexture* white = MakeTexture("TWHITE", true);
  SetMaterial(glassA, white);
  SetMaterial(glassB, white);
  // A covers x from -1.5 to 0.5 and B from -0.5 to 1.5, so the band between -0.5 and 0.5 shows
  // which was blended last.
  std::vector<Ps2SourceVertex> qa = quad(-1.5f, colA), qb = quad(-0.5f, colB);
  void* pa = ps2mesh_BuildSectorPackets(6, qa.data(), nullptr, PS2MESH_LIST);
  void* pb = ps2mesh_BuildSectorPackets(6, qb.data(), nullptr, PS2MESH_LIST);
  static MeshMaterialEntry strip, ea, eb;
  strip = MeshMaterialEntry{0, 0, ee::AddrOf(none.bytes), ee::AddrOf(p) | PS2MESH_UNLIT};
  ea = MeshMaterialEntry{2, 0, ee::AddrOf(glassA.bytes), ee::AddrOf(pa) | PS2MESH_UNLIT};
  eb = MeshMaterialEntry{2, 0, ee::AddrOf(glassB.bytes), ee::AddrOf(pb) | PS2MESH_UNLIT};
  StartFrame();
  IdentityModel();
  ps2mesh_BeginObject(1);
  // The strip as mode 0.
  void* ps = ps2mesh_BuildSectorPackets(52, ribbon.data(), nullptr, PS2MESH_STRIP);
  strip.packet = ee::AddrOf(ps) | PS2MESH_UNLIT;
  ps2mesh_DrawMesh(&strip, none.bytes);
  ps2mesh_DrawMesh(&ea, glassA.bytes);
  ps2mesh_DrawMesh(&eb, glassB.bytes);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  ShowFrame();
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  EXPECT_EQ(backtest::MatchGolden("strip52_translucent", w, h, frame), "");
  // Freed only after the frame has been shown and read back, since the chain reads the packets by
  // address.
  ee::HeapFree(p);
  ee::HeapFree(ps);
  ee::HeapFree(pa);
  ee::HeapFree(pb);
  standins_Reset();
}

TEST(BoatMeshFrames, MeshMemoryIsReusedOnlyAfterTheDrawingWait)
{
  backtest::Reset();
  ee::Dmac& dmac = ee::DmaController();
  static Material none;
  SetMaterial(none, nullptr);
  const std::vector<Ps2SourceVertex> cube = Cube(2.0f);
  StartFrame();
  // Taken before the packet is built, so that releasing back to it gives up the packet's memory
  // too.
  const ObjectMark mark = obsys_GetMeshMark();
  // Mode 1 puts the packet in mesh memory, where the release returns it; it must not go to
  // HeapFree.
  ps2mesh_AllocMode = 1;
  void* p = ps2mesh_BuildLitPackets(static_cast<uint32_t>(cube.size()), cube.data(), nullptr,
                                    PS2MESH_LIST_UNTEXTURED);
  ps2mesh_AllocMode = 0;
  ASSERT_NE(p, nullptr);
  static MeshMaterialEntry entry;
  entry = MeshMaterialEntry{12, 0, ee::AddrOf(none.bytes), ee::AddrOf(p)};
  xform_FromEulerPos(mstack_ModelTop, 3000, 2000, 0, 0, 0, 5);
  ps2mesh_BeginObject(1);
  ps2mesh_DrawMesh(&entry, none.bytes);
  // Holds the chain back, so the packet has still to be read when its memory is released. Without
  // the wait inside the release, the fill below would destroy it first.
  dmac.SetDeferred(true);
  ShowFrame(); // the frame's chain is started but waits
  // The level goes: mesh memory is released (after the drawing wait) and reused at once.
  const uint32_t waits = boat_fakes::WaitDrawingCalls();
  obsys_ReleaseMeshMem(mark);
  EXPECT_EQ(boat_fakes::WaitDrawingCalls(), waits + 1);
  void* reused = meshmem_Alloc(ps2mesh_PacketWords(36, true) * 4, 0);
  // 36 lit vertices take 12 + 16 x 36 + 12 = 600 words, 2400 bytes. Getting the same address back
  // proves that the fill lands on the packet just drawn.
  EXPECT_EQ(reused, p);
  std::memset(reused, 0xEE, ps2mesh_PacketWords(36, true) * 4);
  dmac.SetDeferred(false);
  EXPECT_EQ(dmac.Errors(), 0u) << "the chain ran before its packet was overwritten";
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  EXPECT_NE(frame[(h / 2) * w + w / 2] & 0xFFFFFF, 0u) << "the cube was drawn";
  standins_Reset();
}

TEST(BoatMeshPackets, LoadedMeshesBecomeLitPacketsWithTurnedTallTextures)
{
  backtest::Reset();
  // One triangle: positions (32-byte records, x y z at 4), texture pairs, attributes (normal
  // index at 4, four floats at 12), normals; the material names a 32 x 64 (tall) texture.
  static float positions[3][8];
  // In texels. The first corner (64, 32) ends up as u = 32 / 256 = 0.125 and v = -64 / 128 = -0.5
  // after the turn.
  static float pairs[3][2] = {{64, 32}, {128, 0}, {0, 256}};
  static uint8_t attributes[3][32];
  static float normals[2][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}};
  for (int i = 0; i < 3; ++i)
  {
    positions[i][1] = static_cast<float>(i);
    positions[i][2] = 2.0f;
    positions[i][3] = 3.0f;
    // Corners 0 and 1 use normal 0 and corner 2 uses normal 1, so a builder that gave one normal
    // to the whole triangle would be caught.
    const uint16_t n = static_cast<uint16_t>(i == 2);
    std::memcpy(attributes[i] + 4, &n, 2);
    const float w[4] = {1.0f * static_cast<float>(i), 2, 3, 4};
    std::memcpy(attributes[i] + 12, w, 16);
  }
  static uint8_t triangle[64];
  const uint16_t corners[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  std::memcpy(triangle + 36, corners, 18);
  static Material mat;
  static uint32_t texels[4];
  backtest::WriteTexture("TTALL", 32, 64, Texel);
  TmuTexture* tall = tex_DownloadKind2("TTALL", 32, 64, 0, texels, nullptr, -1);
  SetMaterial(mat, tall);
  static MeshMaterialEntry entries[2];
  entries[0] = MeshMaterialEntry{1, ee::AddrOf(triangle), ee::AddrOf(mat.bytes), 0};
  static Material plain;
  SetMaterial(plain, nullptr);
  entries[1] = MeshMaterialEntry{1, ee::AddrOf(triangle), ee::AddrOf(plain.bytes), 0};
  const Ps2MeshGeometry g{reinterpret_cast<const uint8_t*>(positions), &pairs[0][0],
                          &attributes[0][0], &normals[0][0]};
  void* low = levelheap_GetEnd(0);
  float average[4];
  // Writes the address of each new packet into its entry, which started at 0; the caller then owns
  // the packets and frees them.
  ps2mesh_BuildPackets(g, entries, 2, average);
  EXPECT_EQ(levelheap_GetEnd(0), low) << "the level heap goes back to its mark";
  ASSERT_NE(entries[0].packet, 0u);
  const auto* p = ee::HostPtr<float>(entries[0].packet);
  // The batch's first vertex quadwords start at word 12 + 8.
  const float* v0 = p + 20;
  EXPECT_EQ(v0[0], 0.0f);
  EXPECT_EQ(v0[1], 2.0f);
  EXPECT_EQ(v0[4], 127.0f);
  // Turned: u = tv / 256, v = -tu / (256 x w / h) = -tu / 128.
  EXPECT_EQ(v0[8], 32.0f / 256.0f);
  EXPECT_EQ(v0[9], -64.0f / 128.0f);
  EXPECT_EQ(v0[14], -1.0f) << "the normal";
  // A lit vertex is 16 words: position at 0, colour at 4, texture coordinates at 8, normal at 12.
  // Word 13 of the third vertex is therefore the y of normal 1.
  EXPECT_EQ(p[20 + 2 * 16 + 13], 1.0f) << "the third corner's own normal";
  const auto* q = ee::HostPtr<uint32_t>(entries[1].packet);
  EXPECT_EQ((q[15] >> 15) & 0x7FF, 0x0Bu) << "untextured list";
  // The first weight is 0, 1 and 2 over the three corners, mean 1; the fourth is 4 at each of
  // them.
  EXPECT_FLOAT_EQ(average[0], 1.0f);
  EXPECT_FLOAT_EQ(average[3], 4.0f);
  ee::HeapFree(ee::HostPtr<void>(entries[0].packet));
  ee::HeapFree(ee::HostPtr<void>(entries[1].packet));
  standins_Reset();
}
} // namespace
