// batch_test.cpp -- mesh packets (chunks, sizes, texture coordinates, references and their
// marks), the draw batches (staging halves, bin and deferred order, limits), the 29-quadword
// upload, the lighting contexts and the fog distance with the frame start's ramps.
#include <algorithm>
#include <cmath>
#include <string>

#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "engine/xform.h"
#include "tests/truck/engine/draw_fixture.h"
#include "truck/engine/fog.h"
#include "truck/engine/mstack.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"

namespace
{
using namespace truck_test;

// Builds n strip vertices whose texture s cycles 0, 1, 2 and whose first colour byte is 10, so a
// packet's words can be checked against known inputs. For n of 0 it gives an empty vector.
std::vector<StripVertex> Strip(uint32_t n)
{
  std::vector<StripVertex> v(n);
  for (uint32_t i = 0; i < n; ++i)
    v[i] = StripVertex{float(i), 1, 2, 0, 1, 0, float(i % 3), 0.5f, 10, 20, 30, 40};
  return v;
}

TEST_F(TruckDraw, PacketsChunkAt51VerticesWithTheirHeadersAndTags)
{
  // A packet is a 12-word header plus, for each chunk, 12 words of framing and 12 a vertex. 52
  // vertices split into 51 and 1: 12 + (12 + 612) + (12 + 12) = 660 words.
  const struct
  {
    uint32_t vertices, words, lastChunk;
  } cases[] = {{0, 12, 0}, {3, 12 + 48, 3}, {51, 636, 51}, {52, 660, 1}, {102, 1260, 51}};
  for (const auto& c : cases)
  {
    const std::vector<StripVertex> v = Strip(c.vertices);
    uint32_t words = 0;
    auto* p = static_cast<uint32_t*>(ps2mesh_BuildStripPackets(c.vertices, v.data(), &words, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(words, c.words) << c.vertices;
    EXPECT_EQ(words, ps2mesh_PacketWords(c.vertices));
    // The tag's count leaves out the quadword it sits in: 3 vertices give 60 words, 15 quadwords,
    // so the tag holds 14.
    EXPECT_EQ(p[0], 0x60000000u | (c.words / 4 - 1)) << "RET with the packet's quadwords";
    EXPECT_EQ(p[3], 0x6C018000u);
    EXPECT_EQ(p[4], 0x800Bu) << "the list's fan template";
    EXPECT_EQ(p[5], 0x303EE000u);
    EXPECT_EQ(p[8], 0x17000000u) << "MSCNT";
    // With 0 vertices there is no chunk, and the address worked out below would be the packet's
    // header instead.
    if (c.lastChunk)
    {
      // The last chunk is found from the packet's end: 8 words of header, 12 for each vertex and 4
      // closing words. For 52 vertices it starts at word 660 - 24 = 636.
      const uint32_t* last = p + c.words - (12 * c.lastChunk + 12);
      EXPECT_EQ(last[2], 0x8000u | c.lastChunk) << c.vertices;
      EXPECT_EQ(last[3], 0x303DE000u);
      // Each vertex takes three quadwords, so a full chunk of 51 puts 153 in this word's count,
      // which has eight bits.
      EXPECT_EQ(last[7], 0x6C008001u | (3 * c.lastChunk) << 16);
      EXPECT_EQ(last[8 + 12 * c.lastChunk], 0x17000000u);
      EXPECT_FLOAT_EQ(AsFloat(last[8 + 3]), 1.0f) << "w of the first position";
      EXPECT_FLOAT_EQ(AsFloat(last[8 + 4]), 10.0f) << "colour from the vertex's bytes";
    }
    console::ee::HeapFree(p);
  }
}

TEST_F(TruckDraw, ChunkTextureOffsetsByTriangleOrByCentring)
{
  std::vector<PlainVertex> v = {
      {0, 0, 0, 10.4f, 3.0f}, {0, 0, 0, 11.6f, 4.0f}, {0, 0, 0, 12.5f, 5.0f}};
  auto* p = static_cast<uint32_t*>(ps2mesh_BuildPlainPackets(3, v.data(), nullptr, 0));
  ASSERT_NE(p, nullptr);
  // Offsets are the triangle's averages truncated: s 11, t 4.
  EXPECT_FLOAT_EQ(AsFloat(p[12 + 8 + 8]), 10.4f - 11.0f);
  // The t average is (3 + 4 + 5) / 3 = 4, so the first corner's t of 3 becomes -1. The index skips
  // the 12-word packet header and the chunk's 8 header words.
  EXPECT_FLOAT_EQ(AsFloat(p[12 + 8 + 9]), -1.0f);
  EXPECT_FLOAT_EQ(AsFloat(p[12 + 8 + 4]), 128.0f) << "plain vertices are grey";
  EXPECT_FLOAT_EQ(AsFloat(p[12 + 8 + 7]), 100.0f);
  console::ee::HeapFree(p);
  // This switch is a global that later tests share, so it is put back to 0 further down, as is the
  // allocation mode.
  ps2mesh_CentreChunks = 1;
  p = static_cast<uint32_t*>(ps2mesh_BuildPlainPackets(3, v.data(), nullptr, 0));
  EXPECT_FLOAT_EQ(AsFloat(p[12 + 8 + 8]), 10.4f) << "spans within 5: unchanged";
  console::ee::HeapFree(p);
  // The s values now span 19.6, past the limit of 5, so the chunk is moved by its middle, (10.4 +
  // 30) / 2 = 20.2, with no truncation.
  v[2].s = 30.0f;
  p = static_cast<uint32_t*>(ps2mesh_BuildPlainPackets(3, v.data(), nullptr, 0));
  EXPECT_FLOAT_EQ(AsFloat(p[12 + 8 + 8]), 10.4f - 20.2f) << "the chunk's middle";
  console::ee::HeapFree(p);
  ps2mesh_CentreChunks = 0;
  ps2mesh_AllocMode = 7;
  // Empties the log first, so that the text searched for below can come from the refused build
  // alone.
  truck_support::TakeDebugLog();
  EXPECT_EQ(ps2mesh_BuildPlainPackets(3, v.data(), nullptr, 0), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find("mode 7"), std::string::npos);
  ps2mesh_AllocMode = 0;
}

// One triangle with its tables, kept in a single console heap block because the part tables refer
// to their data by console address.
struct MeshFixture
{
  float positions[3][6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  float texCoords[3][2] = {{64, 128}, {0, 0}, {32, 64}};
  uint16_t normalRefs[1][12] = {{0}};
  float normals[1][3] = {{0, 1, 0}};
  // The first and third index of each corner run from 0 to 2; the middle one stays 0, as there is
  // a single row of normal references.
  Ps2MeshTriangle triangle{{{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}};
  // Word 5 takes the texture's address; the others stay 0.
  uint32_t material[6] = {};
  // A part starts with its triangle count in the first word. The packet build keeps that count in
  // the low 16 bits and puts the packet reference's index in the high 16.
  Ps2MeshPart parts[2];
};

TEST_F(TruckDraw, PartPacketsNormaliseTallTexturesAndRecordReferences)
{
  auto* m = static_cast<MeshFixture*>(console::ee::HeapAllocAligned(16, sizeof(MeshFixture)));
  // The heap returns raw memory, so the fixture is constructed in place to run its member
  // initialisers.
  new (m) MeshFixture;
  // Static, because the material stores the texture's address in a 32-bit word.
  static TmuTexture tall{};
  std::snprintf(tall.name, sizeof(tall.name), "TTALL_____A");
  tall.width = 64, tall.height = 128;
  m->material[5] = console::ee::AddrOf(&tall);
  m->parts[0] = {1, console::ee::AddrOf(&m->triangle), console::ee::AddrOf(m->material)};
  m->parts[1] = {0, 0, 0};
  const Ps2MeshTables tables{console::ee::AddrOf(m->positions), console::ee::AddrOf(m->texCoords),
                             console::ee::AddrOf(m->normalRefs), console::ee::AddrOf(m->normals)};
  const Ps2PartList list{2, m->parts};
  // References are counted globally and other code may already hold some, so the checks are
  // relative to this mark, and releasing to it gives back what this test took.
  const uint32_t mark = pktref_Count();
  ps2mesh_BuildPartPackets(&tables, &list);
  ASSERT_EQ(pktref_Count(), mark + 2) << "a part of 0 triangles still gets a packet";
  const PacketRef* ref = pktref_At(m->parts[0].first >> 16);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(m->parts[0].first & 0xFFFF, 1u);
  EXPECT_NE(ref->word & PS2MESH_PART_BIT, 0u);
  const auto* p = console::ee::HostPtr<uint32_t>(ps2draw_PacketAddress(ref->word));
  // The corner (64, 128) of a 64 x 128 texture (normalised 128 x 256) is (0.5, -0.5), less the
  // triangle's truncated average offsets (0 and 0).
  EXPECT_FLOAT_EQ(AsFloat(p[12 + 8 + 8]), 0.5f);
  // The three t values are -0.5, 0 and -0.25, averaging -0.25. Truncation toward zero makes the
  // offset 0; rounding down would make it -1 and this result 0.5.
  EXPECT_FLOAT_EQ(AsFloat(p[12 + 8 + 9]), -0.5f);
  EXPECT_EQ(p[12 + 3], 0x303DE000u) << "textured: mode 1";
  const PacketRef* empty = pktref_At(m->parts[1].first >> 16);
  // The empty part's packet is the 12-word header alone: 3 quadwords, less the tag's own, is 2.
  EXPECT_EQ(console::ee::HostPtr<uint32_t>(ps2draw_PacketAddress(empty->word))[0], 0x60000002u);
  pktref_ReleaseTo(pktref_Count());
  EXPECT_EQ(pktref_Count(), mark + 2) << "a release to the count changes nothing";
  pktref_ReleaseTo(mark);
  EXPECT_EQ(pktref_Count(), mark);
  // The pointer is still readable after the release, since it points at the reference's slot; the
  // release clears the word in it.
  EXPECT_EQ(ref->word, 0u);
  console::ee::HeapFree(m);
}

TEST_F(TruckDraw, PacketReferencesStopAt5000WithOneWarning)
{
  const uint32_t mark = pktref_Count();
  while (pktref_Count() < PKTREF_MAX)
    ASSERT_NE(pktref_Alloc(), nullptr);
  truck_support::TakeDebugLog();
  EXPECT_EQ(pktref_Alloc(), nullptr);
  EXPECT_EQ(pktref_Alloc(), nullptr);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("5000 packet references"), std::string::npos) << log;
  // The search starts at 1 to step over the first warning at the head of the log; a second refusal
  // must not add another.
  EXPECT_EQ(log.find("WARNING", 1), std::string::npos) << "once";
  // The count stands at 5,000 here, so any mark plus 10,000 lies above it. The call must warn and
  // leave the real release to the next one.
  pktref_ReleaseTo(mark + 10000);
  EXPECT_NE(truck_support::TakeDebugLog().find("above the count"), std::string::npos);
  pktref_ReleaseTo(mark);
}

// ---- batches ----

class TruckBatch : public TruckDraw
{
protected:
  void SetUp() override
  {
    TruckDraw::SetUp();
    ps2mesh_Init();
    ps2draw_ResetDeferred();
    // The -1 means no lamp record is in force. This has to be set before the context at the end of
    // the setup, because a context takes its lighting when it is made.
    ps2draw_Lighting = Ps2Lighting{0, {}, 0, {}, 0.0f, -1, {}};
    // Near is 8,000 and far 100,000; the negative ramp values mean that neither ramp is running.
    ps2draw_Fog = Ps2Fog{8000.0f, 100000.0f, -1.0f, -1.0f, 1.0f, 0, 0, 0, 0};
    // The four packets have the same contents but different addresses, which is how the tests tell
    // the order in which they are drawn.
    for (uint32_t i = 0; i < 4; ++i)
      packet[i] = static_cast<uint32_t*>(ps2mesh_BuildPlainPackets(3, plain, nullptr, 0));
    a = Load("TROAD_DIRAA", 64, 64);
    b = Load("TROAD_MUDBA", 32, 32);
    glass = Load("opbar", 256, 64);
    ps2draw_NewContext();
  }
  void TearDown() override
  {
    for (uint32_t* p : packet)
      console::ee::HeapFree(p);
  }
  // The form a packet reference's word takes: the packet's address with the mesh-part flag set.
  uint32_t Word(int i) { return console::ee::AddrOf(packet[i]) | PS2MESH_PART_BIT; }
  // The address the DMA list should name for packet i, with the flag removed, for comparison with
  // what was really called.
  uint32_t Called(int i) { return console::ee::DmaAddr(ps2draw_PacketAddress(Word(i))); }
  PlainVertex plain[3] = {{0, 0, 10, 0, 0}, {1, 0, 10, 1, 0}, {0, 1, 10, 0, 1}};
  uint32_t* packet[4] = {};
  TmuTexture *a = nullptr, *b = nullptr, *glass = nullptr;
};

TEST_F(TruckBatch, BinsDrawLowestTextureFirstAndNewestFirstThenTheDeferred)
{
  // The texture's port index picks its bin, and the expected order below holds only if a's bin
  // comes before b's.
  ASSERT_LT(a->info.portIndex, b->info.portIndex);
  DrawContext* c = ps2draw_CurrentContext();
  // The requests go in almost the reverse of the expected draw order, so drawing them as they were
  // added would fail.
  ps2draw_DeferAdd(c, glass, Word(3), 1);
  ps2draw_BatchAdd(c, b, Word(0), 1);
  ps2draw_BatchAdd(c, a, Word(1), 1); // A
  ps2draw_BatchAdd(c, a, Word(2), 1); // B
  ps2draw_DeferAdd(c, nullptr, Word(0), 1);
  const uint32_t from = dmaPktCount();
  ps2draw_Flush();
  EXPECT_EQ(CalledPackets(from),
            (std::vector<uint32_t>{Called(2), Called(1), Called(0), Called(3)}))
      << "B before A in the lower bin, then the other bin, then the translucent; the deferred "
         "request without a texture is dropped";
  EXPECT_EQ(ps2draw_DeferredCount(), 0u);
  EXPECT_EQ(ps2draw_ContextCount(), 0u);
}

TEST_F(TruckBatch, SubmittedTranslucentPartsAreDeferredPastEveryBin)
{
  static uint32_t parts[2];
  static uint32_t matOpaque[6], matGlass[6];
  PacketRef* r0 = pktref_Alloc();
  PacketRef* r1 = pktref_Alloc();
  r0->word = Word(0);
  r1->word = Word(1);
  // A part's high 16 bits carry the reference index; the triangle count below them is left 0.
  parts[0] = static_cast<uint32_t>(pktref_IndexOf(r0)) << 16;
  parts[1] = static_cast<uint32_t>(pktref_IndexOf(r1)) << 16;
  matOpaque[5] = console::ee::AddrOf(a);
  matGlass[5] = console::ee::AddrOf(glass);
  EXPECT_EQ(ps2draw_SubmitPart(&parts[1], matGlass), 1);
  EXPECT_EQ(ps2draw_SubmitPart(&parts[0], matOpaque), 1);
  // Clearing the word after the first glass submission shows that a queued draw has its own copy
  // of it: packet 1 is still drawn at the flush, while a new submission is refused.
  r1->word = 0;
  EXPECT_EQ(ps2draw_SubmitPart(&parts[1], matGlass), 0) << "a reference holding 0";
  const uint32_t from = dmaPktCount();
  ps2draw_Flush();
  EXPECT_EQ(CalledPackets(from), (std::vector<uint32_t>{Called(0), Called(1)}));
}

TEST_F(TruckBatch, StagingHalvesCommitAt512AndLimitsFlushEarly)
{
  DrawContext* c = ps2draw_CurrentContext();
  for (int i = 0; i < 512; ++i)
    ps2draw_BatchAdd(c, a, Word(0), 1);
  EXPECT_EQ(ps2draw_StagingHalf(), 1) << "the 513th entry lands in the second half";
  EXPECT_EQ(ps2draw_StagingCount(), 0u);
  ps2draw_BatchAdd(c, a, Word(0), -1);
  EXPECT_EQ(ps2draw_StagingCount(), 1u);
  ps2draw_Flush();
  EXPECT_EQ(ps2draw_StagingHalf(), 0) << "a flush starts at the first half again";
  EXPECT_EQ(ps2draw_CommittedCount(), 0u);

  // Past 600 contexts, 9,000 entries and 1,000 deferred draws: early flushes, one warning each.
  truck_support::TakeDebugLog();
  for (uint32_t i = 0; i < PS2DRAW_CONTEXTS + 5; ++i)
    ps2draw_NewContext();
  EXPECT_LE(ps2draw_ContextCount(), PS2DRAW_CONTEXTS);
  // The current context is fetched again for each entry, because an early flush discards the
  // contexts and a kept pointer would be stale.
  for (uint32_t i = 0; i < PS2DRAW_COMMITTED + 5; ++i)
    ps2draw_BatchAdd(ps2draw_CurrentContext(), a, Word(0), 1);
  EXPECT_LE(ps2draw_CommittedCount(), 6u);
  for (uint32_t i = 0; i < PS2DRAW_DEFERRED + 5; ++i)
    ps2draw_DeferAdd(ps2draw_CurrentContext(), glass, Word(1), 1);
  // The 1,001st request finds the list full and flushes it, so that request and the four after it
  // remain: 1,005 - 1,000 = 5.
  EXPECT_EQ(ps2draw_DeferredCount(), 5u);
  static TmuTexture outside{};
  // Bins run from 0 to 799, so 800 is the first index past the end.
  outside.info.portIndex = 800;
  ps2draw_BatchAdd(ps2draw_CurrentContext(), &outside, Word(0), 1);
  const std::string log = truck_support::TakeDebugLog();
  for (const char* limit :
       {"600 draw contexts", "9000 batch entries", "1000 deferred draws", "800 bins"})
    EXPECT_NE(log.find(limit), std::string::npos) << limit << "\n" << log;
  ps2draw_EndScene();
}

TEST_F(TruckBatch, TheUploadCarriesTheContextAndTheLamp)
{
  Xform m{};
  for (int i = 0; i < 3; ++i)
    m.mtx[4 * i] = 2.0f;
  m.trans[0] = 5, m.trans[1] = 6, m.trans[2] = 7;
  // The view stack's top is pointed at a local matrix only while the context is made. It is
  // restored before the draw, so the values found in the upload prove that the context copied
  // them.
  Xform* const top = mstack_ViewTop;
  mstack_ViewTop = &m;
  ps2draw_NewContext();
  mstack_ViewTop = top;
  uint32_t from = dmaPktCount();
  ps2draw_DrawPacket(Word(0), ps2draw_CurrentContext());
  std::vector<uint32_t> q = PacketWords(from);
  ASSERT_EQ(q.size(), 29u * 4);
  // The tag counts the 28 quadwords after itself. Words 4 to 111 are the 27 quadwords of context
  // data and the last quadword holds the closing codes.
  EXPECT_EQ(q[0], 0x5000001Cu);
  EXPECT_EQ(q[1], Called(0));
  EXPECT_EQ(q[2], 0x13000000u);
  EXPECT_EQ(q[3], 0x6C1B0000u);
  EXPECT_FLOAT_EQ(AsFloat(q[4]), 2.0f);
  EXPECT_FLOAT_EQ(AsFloat(q[4 + 12]), 5.0f) << "row 4 the translation";
  EXPECT_FLOAT_EQ(AsFloat(q[4 + 15]), 1.0f);
  EXPECT_EQ(q[20], 1u);
  EXPECT_EQ(q[22], 3u) << "a mesh-part packet";
  EXPECT_EQ(q[60], 0u) << "no dynamic lights, no lamp: no point lights";
  for (int i = 64; i < 112; ++i)
    ASSERT_EQ(q[i], 0u) << "no point-light quadwords";
  EXPECT_EQ(q[112], 0x15000000u);
  EXPECT_EQ(q[113], 0x0300009Du);
  EXPECT_EQ(q[114], 0x02000188u);
  // The normal-light matrix: (-0.5, 0.5, 0.5) negated and normalised, as column 0's x.
  EXPECT_NEAR(AsFloat(q[28]), 0.5f / std::sqrt(0.75f), 1e-6f);
  EXPECT_FLOAT_EQ(AsFloat(q[56]), 1.0f) << "ambient (1, 1, 1, 1)";

  from = dmaPktCount();
  ps2draw_DrawPacketLate(Word(0) & ~PS2MESH_PART_BIT, ps2draw_CurrentContext());
  q = PacketWords(from);
  EXPECT_EQ(q[21], 0u) << "a late packet without bit 29 draws unblended";
  EXPECT_EQ(q[22], 4u);

  // A lamp record in force: three lights at the eye, colour by the lamp state.
  ps2draw_Lighting.lampRecord = 2;
  ps2draw_Lighting.lampState[2] = 12;
  ps2draw_NewContext();
  const DrawContext* c = ps2draw_CurrentContext();
  EXPECT_EQ(c->pointCount[0], 3u);
  EXPECT_FLOAT_EQ(c->pointColour[2][1], 35.0f);
  EXPECT_FLOAT_EQ(c->pointFalloff[0][0], 40000.0f);
  EXPECT_FLOAT_EQ(c->lightColour[1][2], 1.0f);
  ps2draw_Lighting.lampRecord = -1;
}

// ---- fog ----

float FrameD()
{
  return ps2draw_FogDistance();
}

TEST_F(TruckBatch, FogDistanceRampsDownWhenFogComesOnAndUpWhenItGoes)
{
  ps2draw_Fog.k = 0.25f;
  // Two frames without a request, then fog on every frame.
  ps2disp_FrameStart();
  ps2disp_FrameStart();
  std::vector<float> d;
  for (int frame = 1; frame <= 51; ++frame)
  {
    fog_Enable(1);
    d.push_back(FrameD());
    // The distance must not move on a second read, or packets drawn later in a frame would be
    // fogged differently.
    EXPECT_EQ(FrameD(), d.back()) << "every packet of a frame gets the same D";
    ps2disp_FrameStart();
  }
  // The on ramp covers 100,000 - 8,000 in 50 steps of 1,840, so the first frame gives 100,000 -
  // 1,840 = 98,160.
  EXPECT_FLOAT_EQ(d[0], 98160.0f);
  EXPECT_FLOAT_EQ(d[1], 96320.0f);
  // 100,000 - 49 x 1,840 = 9,840, which is below the resting 10,000: the ramp is not clamped, and
  // the distance goes back up a little on the next frame.
  EXPECT_FLOAT_EQ(d[48], 9840.0f) << "the 49th frame";
  EXPECT_FLOAT_EQ(d[49], 10000.0f) << "from the 50th: near + near x K";
  EXPECT_FLOAT_EQ(d[50], 10000.0f);
  // Fog off: two more frames at near + near K, then the off ramp from |K| + 0.1.
  fog_Enable(0);
  std::vector<float> off;
  for (int frame = 0; frame < 4; ++frame)
  {
    off.push_back(FrameD());
    ps2disp_FrameStart();
  }
  EXPECT_FLOAT_EQ(off[0], 10000.0f);
  EXPECT_FLOAT_EQ(off[1], 10000.0f);
  EXPECT_NEAR(off[2], 8000.0f * (1.0f + 0.25f + 0.1f), 0.01f);
  // The ramp grows by 0.1 of the near distance a frame: 10,800 and then 11,600.
  EXPECT_NEAR(off[3] - off[2], 800.0f, 0.01f);
  // Fog on again cancels the off ramp and starts the on ramp.
  fog_Enable(1);
  // The change shows at once, without a frame start between the request and the read.
  EXPECT_FLOAT_EQ(FrameD(), 98160.0f);
  EXPECT_LT(ps2draw_Fog.offRamp, 0.0f);
}

// FOGCOL in the frame start's list: sent after a frame with fog on and while a ramp runs.
bool SendsFogColour()
{
  // Taken before the frame start, so that only the words this frame adds are searched.
  const uint32_t from = dmaPktCount();
  ps2disp_FrameStart();
  const std::vector<uint32_t> w = PacketWords(from);
  // Goes a quadword at a time, with the register's data in the first word and its number, 0x3D for
  // FOGCOL, in the third. The bound keeps a short tail from being read.
  for (size_t i = 0; i + 3 < w.size(); i += 4)
    if (w[i + 2] == 0x3D && w[i] == 0xE1E1E1)
      return true;
  return false;
}

TEST_F(TruckBatch, FogColourFollowsTheRequestsAndTheRamps)
{
  ps2disp_FrameStart();
  ps2disp_FrameStart();
  EXPECT_FALSE(SendsFogColour()) << "no fog, no ramp";
  fog_Enable(1);
  EXPECT_TRUE(SendsFogColour()) << "a frame with fog on";
  EXPECT_FALSE(ps2draw_Fog.pending) << "the request is taken";
  fog_Enable(0);
  std::vector<bool> sent;
  // 600 frames outlast the ramp, which needs fewer than 500 or so steps of 0.1 to reach 50, so the
  // run includes frames after its end.
  for (int frame = 0; frame < 600; ++frame)
    sent.push_back(SendsFogColour());
  EXPECT_FALSE(sent[0]) << "the frame after the last one with fog on sends nothing yet";
  EXPECT_TRUE(sent[1]) << "then the off ramp runs";
  EXPECT_GT(std::count(sent.begin(), sent.end(), true), 400) << "to 50 at 0.1 a frame";
  EXPECT_FALSE(sent.back()) << "once it has passed 50 nothing is sent";
}
} // namespace
