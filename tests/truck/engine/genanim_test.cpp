// genanim_test.cpp -- generic mesh animations: the control calls' ranges, the tripwire
// functions and their messages, the frame advance over loops, the poses a track gives (keys
// turned into quaternions at load, interpolation, the ends of a key list, translation), levels
// of detail with a missing one, cut-short data and the registry's limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/truck/engine/draw_fixture.h"
#include "tools/mktruckdata/truck_mesh.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "truck/engine/actsys.h"
#include "truck/engine/cardanim.h"
#include "truck/engine/view.h"
#include "truck/engine/genanim.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mtx4.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"

namespace
{
using truckworld::AnimData;

// Static image: records keep 32-bit addresses.
R2Instance s_instances[GENANIM_REGISTRY + 1];
WorldOb s_ob;
// An instance's three sound emitters.
alignas(4) uint8_t s_emitterBytes[4 + 3 * sizeof(InstanceEmitter)];

truckmesh::MeshSpec TwoParts(const std::string& next = "")
{
  truckmesh::MaterialSpec plain;
  plain.mode = 0;
  truckmesh::MeshSpec m = truckmesh::Join(
      {truckmesh::Box(0, 1, 0, 1, 1, 1, 1, plain), truckmesh::Box(0, 4, 0, 1, 1, 1, 1, plain)},
      {1, 2});
  m.nextLevel = next;
  m.lodDistance2 = 100.0f;
  return m;
}

// Part 2 turned a quarter about y at frame 100 and back to an eighth at its last key (199, of
// its own angle), part 1 listed nowhere in the directory; and a mesh with four levels whose
// lowest has no data.
std::vector<truckworld::Entry> AnimWorld()
{
  std::vector<truckworld::Entry> w = truck_test::Demo();
  w.push_back(truckmesh::MeshEntry("AGENTEST_P0", TwoParts()));
  w.push_back(truckworld::Entry{
      "XGANTEST_P0",
      AnimData({{2,
                 {{0, 99, {0, 0, 0}, {0, 0.1f, 0}}},
                 {{0, 100, {0, 0, 0}}, {100, 199, {0, 16384, 0}}, {199, 199, {0, 8192, 0}}}}}),
      {}});
  for (const char* level : {"L", "M", "H", "P"})
  {
    const std::string lower = std::string(level) == "L"   ? ""
                              : std::string(level) == "M" ? "AGENLODS_L0"
                              : std::string(level) == "H" ? "AGENLODS_M0"
                                                          : "AGENLODS_H0";
    w.push_back(truckmesh::MeshEntry(std::string("AGENLODS_") + level + "0", TwoParts(lower)));
    if (std::string(level) != "L")
      w.push_back(truckworld::Entry{
          std::string("XGANLODS_") + level + "0", AnimData({{2, {}, {{0, 10, {0, 0, 0}}}}}), {}});
  }
  // Lights on the turning part 2, on part 1 (no track), and on part 5 (a track and a directory
  // entry, but no such part in the mesh).
  truckmesh::MeshSpec lit = TwoParts();
  for (uint32_t part : {1u, 2u, 5u})
    lit.lights.push_back({{1, 0, 0}, {1, 1, 1}, {3, 4, 0}, 1.0f, 20.0f, 0, 0x10, 0, part});
  w.push_back(truckmesh::MeshEntry("AGENLITE_P0", lit));
  w.push_back(truckworld::Entry{
      "XGANLITE_P0",
      AnimData({{2,
                 {{0, 99, {0, 0, 0}, {0, 0.1f, 0}}},
                 {{0, 100, {0, 0, 0}}, {100, 199, {0, 16384, 0}}, {199, 199, {0, 8192, 0}}}},
                {5, {}, {{0, 199, {0, 0, 0}}}}}),
      {}});
  // Twenty-six parts, one past the pose buffer, each turned a quarter, with a light on part 2
  // and one on part 26.
  {
    truckmesh::MaterialSpec plain;
    plain.mode = 0;
    std::vector<truckmesh::MeshSpec> boxes;
    std::vector<uint16_t> ids;
    std::vector<truckworld::AnimTrack> turns;
    for (uint16_t i = 1; i <= 26; ++i)
    {
      boxes.push_back(truckmesh::Box(0, 2.0f * i, 0, 0.5f, 0.5f, 0.5f, 1, plain));
      ids.push_back(i);
      turns.push_back({i, {}, {{0, 199, {0, 16384, 0}}}});
    }
    truckmesh::MeshSpec many = truckmesh::Join(boxes, ids);
    for (uint32_t part : {2u, 26u})
      many.lights.push_back({{1, 0, 0}, {1, 1, 1}, {3, 4, 0}, 1.0f, 20.0f, 0, 0x10, 0, part});
    w.push_back(truckmesh::MeshEntry("AGENMANY_P0", many));
    w.push_back(truckworld::Entry{"XGANMANY_P0", AnimData(turns), {}});
  }
  // Its directory claims more bytes than the object holds.
  truckworld::Bytes cut = AnimData({{2, {}, {{0, 10, {0, 0, 0}}}}});
  cut.resize(cut.size() - 8);
  w.push_back(truckmesh::MeshEntry("AGENCUTS_P0", TwoParts()));
  w.push_back(truckworld::Entry{"XGANCUTS_P0", cut, {}});
  return w;
}

class TruckGenanim : public truck_test::TruckDraw
{
protected:
  std::vector<truckworld::Entry> World() override { return AnimWorld(); }
  void SetUp() override
  {
    TruckDraw::SetUp();
    truck_test::LookDownZ(&view);
    genanim_ModuleInit();
    genanim_TrackMirrored = 0;
    mesh = static_cast<Mesh*>(obsys_Load("AGENTEST_P0"));
    ASSERT_NE(mesh, nullptr);
  }
  GenAnimRecord* Load(Mesh* m, uint16_t id = 7, uint32_t word = 1u | 100u << 1)
  {
    s_instances[0] = R2Instance{};
    s_instances[0].classType = 8;
    s_instances[0].argument = id;
    s_instances[0].value = word;
    worldob_Init(&s_ob);
    s_ob.mesh = m;
    genanim_Init(&s_ob, &s_instances[0]);
    return static_cast<GenAnimRecord*>(s_ob.record.get());
  }
  // Part index p's pose at frame t.
  const float* PoseAt(GenAnimRecord* r, float t, int p)
  {
    GenAnimPose* pose = genanim_PoseBuffer();
    for (int i = 0; i < GENANIM_POSE_ENTRIES; ++i)
    {
      std::memset(&pose[i], 0, sizeof(GenAnimPose));
      mtx4_Identity(pose[i].m);
    }
    for (uint32_t i = 0; i < r->trackCount; ++i)
      genanim_EvaluatePose(r, r->tracks[i].get(), mesh, t, pose);
    return pose[p].m;
  }
  Mesh* mesh = nullptr;
  View view{};
};

// The turn about y by `a` (16-bit units) as our matrices hold it.
std::vector<float> TurnY(int32_t a)
{
  float m[16];
  mtx4_Identity(m);
  mtx4_RotateY(m, a);
  return {m[0], m[2], m[8], m[10]};
}

void ExpectTurn(const float* m, int32_t a, const char* what)
{
  const std::vector<float> want = TurnY(a);
  EXPECT_NEAR(m[0], want[0], 1e-3f) << what;
  EXPECT_NEAR(m[2], want[1], 1e-3f) << what;
  EXPECT_NEAR(m[8], want[2], 1e-3f) << what;
  EXPECT_NEAR(m[10], want[3], 1e-3f) << what;
}

TEST_F(TruckGenanim, LoadingSetsTheDefaultsAndTheInstanceRate)
{
  GenAnimRecord* r = Load(mesh, 7, 1u | 150u << 1);
  ASSERT_NE(r, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(r->enabled, 1u);
  EXPECT_EQ(r->loopCount, 65535u);
  EXPECT_FLOAT_EQ(r->rate, 1.5f);
  EXPECT_EQ(r->current, 0.0f);
  EXPECT_EQ(r->low, 0.0f);
  EXPECT_EQ(r->high, 199.0f);
  EXPECT_EQ(r->trackCount, 1u);
  EXPECT_EQ(genanim_FindById(7), r);
  EXPECT_EQ(genanim_FindById(8), nullptr);
  // Bit 0 clear: no rate from the word.
  GenAnimRecord* still = Load(mesh, 9, 150u << 1);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->rate, 0.0f);
}

TEST_F(TruckGenanim, TheControlsRefuseFramesOutsideTheirRange)
{
  GenAnimRecord* r = Load(mesh);
  ASSERT_NE(r, nullptr);
  struct Case
  {
    float low, high;
    int answer;
  };
  for (const Case& c : {Case{5, 3, -2}, Case{0, 200, -3}, Case{-1, 10, -1}, Case{2, 150, 0}})
    EXPECT_EQ(genanim_SetFrameRange(r, c.low, c.high), c.answer) << c.low << " " << c.high;
  EXPECT_EQ(r->low, 2.0f);
  EXPECT_EQ(r->high, 150.0f);
  EXPECT_EQ(genanim_SetFrame(r, -1), -1);
  EXPECT_EQ(genanim_SetFrame(r, 200), -2);
  EXPECT_EQ(genanim_SetFrame(r, 199.5f), 0);
  EXPECT_EQ(genanim_SetLoopCount(r, 4), 0);
  EXPECT_EQ(genanim_GetLoopCount(r), 4u);
  EXPECT_EQ(r->loopCount, 65535u) << "the weather's count is its own";
}

TEST_F(TruckGenanim, TripwiresSetTheAnimationOrSayWhyNot)
{
  GenAnimRecord* r = Load(mesh, 7);
  ASSERT_NE(r, nullptr);
  truck_support::TakeDebugLog();
  struct Case
  {
    uint8_t sub;
    uint32_t id, value;
    const char* message; // empty: none
  };
  const Case cases[] = {
      {1, 7, 150, ""},
      {1, 7, 19901, "genanim_TW_EntryPoint: out of range setRate\n\n"},
      {1, 3, 10, "\ngenanim_TW_EntryPoint: unknown id in setRate\n"},
      {0, 7, 42, ""},
      {0, 7, 200, "genanim_TW_EntryPoint: out of range setFrame\n\n"},
      {0, 3, 1, "\ngenanim_TW_EntryPoint: unknown genanim id in setFrame\n"},
      {3, 7, 10, ""},
      {3, 7, 250, "genanim_TW_EntryPoint: out of range setFrameLow\n\n"},
      {4, 7, 120, ""},
      {4, 7, 200, "genanim_TW_EntryPoint: out of range setFrameHigh\n\n"},
      {4, 3, 1, "\ngenanim_TW_EntryPoint: unknown id in setFrameHigh\n"},
      {2, 7, 3, ""},
      {2, 3, 3, "\ngenanim_TW_EntryPoint: unknown id in loopCount\n"},
      {5, 3, 0, "\ngenanim_TW_EntryPoint: unknown id in setRate\n"},
      {6, 7, 0, "\ngenanim: Unknown tripwire sub function!\n"},
  };
  for (const Case& c : cases)
  {
    uint8_t entry[16] = {};
    entry[4] = 2, entry[5] = c.sub;
    std::memcpy(entry + 8, &c.id, 4);
    std::memcpy(entry + 12, &c.value, 4);
    genanim_TW_EntryPoint(nullptr, entry, 1);
    EXPECT_EQ(truck_support::TakeDebugLog(), c.message) << int(c.sub) << " " << c.value;
  }
  EXPECT_FLOAT_EQ(r->rate, 1.5f);
  EXPECT_EQ(r->current, 42.0f);
  EXPECT_EQ(r->low, 10.0f);
  EXPECT_EQ(r->high, 120.0f);
  EXPECT_EQ(r->loopCount, 3u);
  uint8_t off[16] = {0, 0, 0, 0, 2, 5, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  genanim_TW_EntryPoint(nullptr, off, 1);
  EXPECT_EQ(r->enabled, 0u);
}

TEST_F(TruckGenanim, TheFrameWrapsWhileLoopsAreLeftThenHoldsTheHighFrame)
{
  GenAnimRecord* r = Load(mesh);
  ASSERT_NE(r, nullptr);
  genanim_SetFrameRange(r, 10, 20);
  genanim_SetRate(r, 4);
  genanim_SetFrame(r, 18);
  r->loopCount = 1;
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i)
  {
    genanim_Advance(r);
    seen.push_back(r->current);
  }
  EXPECT_EQ(seen, (std::vector<float>{12, 16, 20, 20, 20}));
  EXPECT_EQ(r->loopCount, 0u);
  // A step past the whole range lands on the high frame; rate 0 stands still.
  r->loopCount = 5;
  genanim_SetRate(r, 30);
  genanim_Advance(r);
  EXPECT_EQ(r->current, 20.0f);
  genanim_SetRate(r, 0);
  genanim_SetFrame(r, 11);
  genanim_Advance(r);
  EXPECT_EQ(r->current, 11.0f);
}

TEST_F(TruckGenanim, PosesTurnBetweenKeysAndHoldTheLastKeysOwnAngle)
{
  GenAnimRecord* r = Load(mesh);
  ASSERT_NE(r, nullptr);
  ExpectTurn(PoseAt(r, 0, 1), 0, "frame 0");
  ExpectTurn(PoseAt(r, 50, 1), 8192, "halfway to the quarter turn");
  ExpectTurn(PoseAt(r, 100, 1), 16384, "the quarter turn");
  ExpectTurn(PoseAt(r, 199, 1), 8192, "the last key: its own eighth turn");
  ExpectTurn(PoseAt(r, 199.5f, 1), 8192, "past every key: the last one holds");
  // Translation: 0.1 a frame up to 99, then its end value held, added to the turned pose.
  EXPECT_NEAR(PoseAt(r, 50, 1)[13], 5.0f, 1e-4f);
  EXPECT_NEAR(PoseAt(r, 150, 1)[13], 9.9f, 1e-4f);
  // Part 1 has no directory entry: left at the identity.
  const float* still = PoseAt(r, 150, 0);
  EXPECT_EQ(still[0], 1.0f);
  EXPECT_EQ(still[13], 0.0f);
}

TEST_F(TruckGenanim, MirroredTracksNegateTheFirstColumn)
{
  // Through the draw's pose step: evaluated, then mirrored in x.
  GenAnimRecord* r = Load(mesh);
  ASSERT_NE(r, nullptr);
  const float plain = PoseAt(r, 150, 1)[8];
  genanim_TrackMirrored = 1;
  s_ob.flags = 0;
  genanim_SetRate(r, 0);
  genanim_SetFrame(r, 150);
  genanim_Draw(&s_ob);
  genanim_TrackMirrored = 0;
  EXPECT_NEAR(genanim_PoseBuffer()[1].m[8], -plain, 1e-5f);
  EXPECT_EQ(genanim_PoseBuffer()[0].m[0], -1.0f);
}

// Only a light on a part that a track poses is bound; the draw carries it (place and
// direction) round with its part, and the object's attached light follows.
TEST_F(TruckGenanim, ALightOnAnAnimatedPartMovesWithIt)
{
  auto* m = static_cast<Mesh*>(obsys_Load("AGENLITE_P0"));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->lightCount, 3u);
  GenAnimRecord* r = Load(m);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->lightBindCount, 1u) << "part 1 has no track, the mesh no part 5";
  const GenAnimLightBind& b = r->lightBinds.get()[0];
  EXPECT_EQ(b.part, 1u);
  EXPECT_EQ(b.light.get(), &m->lights.get()[1]);
  EXPECT_EQ(b.local[0], 3.0f);
  EXPECT_EQ(b.localDirection[0], 1.0f);

  ASSERT_EQ(worldlight_InitPool(), 1);
  ASSERT_EQ(worldob_CreateLights(&s_ob, m), 1);
  genanim_SetRate(r, 0);
  struct Case
  {
    float frame;
    float rise; // the part's translation then (held past its key)
    int32_t turn;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{50, 5.0f, 8192}, Case{100, 9.9f, 16384}})
  {
    genanim_SetFrame(r, c.frame);
    genanim_Draw(&s_ob);
    const std::vector<float> t = TurnY(c.turn); // m[0], m[2], m[8], m[10]
    const LightDef& d = m->lights.get()[1];
    EXPECT_NEAR(d.position[0], 3.0f * t[0], 1e-3f) << c.frame;
    EXPECT_NEAR(d.position[1], 4.0f + c.rise, 1e-3f) << c.frame;
    EXPECT_NEAR(d.position[2], 3.0f * t[1], 1e-3f) << c.frame;
    EXPECT_NEAR(d.direction[0], t[0], 1e-3f) << c.frame;
    EXPECT_NEAR(d.direction[1], 0.0f, 1e-5f) << c.frame << ": a direction takes no translation";
    EXPECT_NEAR(d.direction[2], t[1], 1e-3f) << c.frame;
    const auto* attached =
        static_cast<WorldLight*>(list_Next(&s_ob.lights, list_First(&s_ob.lights)));
    ASSERT_NE(attached, nullptr);
    EXPECT_NEAR(attached->localOffset[0], d.position[0], 1e-6f) << c.frame;
    EXPECT_NEAR(attached->localOffset[1], d.position[1], 1e-6f) << c.frame;
    EXPECT_NEAR(attached->localDirection[2], d.direction[2], 1e-6f) << c.frame;
  }
  // The unbound lights stay where they were made.
  EXPECT_EQ(m->lights.get()[0].position[0], 3.0f);
  EXPECT_EQ(m->lights.get()[2].position[1], 4.0f);
  worldob_FreeLights(&s_ob);
}

// The instance's emitters on the turning part 2, on part 1 (no track) and on part 5 (no such
// part): the world object's record binds the first, which the draw carries round with the part
// and the world update places from the object; a record loaded for an intermediate object binds
// none.
TEST_F(TruckGenanim, ASoundEmitterOnAnAnimatedPartMovesWithIt)
{
  auto* m = static_cast<Mesh*>(obsys_Load("AGENLITE_P0"));
  ASSERT_NE(m, nullptr);
  auto* list = reinterpret_cast<InstanceEmitters*>(s_emitterBytes);
  std::memset(s_emitterBytes, 0, sizeof(s_emitterBytes));
  list->count = 3;
  const uint32_t parts[3] = {2, 1, 5};
  for (int i = 0; i < 3; ++i)
  {
    InstanceEmitter& e = list->records[i];
    e.partId = parts[i];
    e.local[0] = 3.0f, e.local[1] = 4.0f, e.local[2] = static_cast<float>(i);
  }
  s_instances[1] = R2Instance{};
  s_instances[1].emitters = list;
  Ptr32<GenAnimRecord> immd;
  genanim_LoadMesh("AGENLITE_P0", &immd, m, &s_instances[1]);
  ASSERT_NE(immd.get(), nullptr);
  EXPECT_EQ(immd->emitterBindCount, 0u) << "not for an intermediate object";

  s_instances[0] = R2Instance{};
  s_instances[0].classType = 8;
  s_instances[0].argument = 7;
  s_instances[0].emitters = list;
  worldob_Init(&s_ob);
  s_ob.mesh = m;
  s_ob.instance = &s_instances[0];
  s_ob.orient.pos[0] = 100.0f, s_ob.orient.pos[2] = 200.0f;
  genanim_Init(&s_ob, &s_instances[0]);
  auto* r = static_cast<GenAnimRecord*>(s_ob.record.get());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->emitterBindCount, 1u) << "part 1 has no track, the mesh no part 5";
  const GenAnimEmitterBind& b = r->emitterBinds.get()[0];
  EXPECT_EQ(b.part, 1u);
  EXPECT_EQ(b.emitter.get(), &list->records[0]);
  EXPECT_EQ(b.local[0], 3.0f);
  genanim_SetRate(r, 0);
  struct Case
  {
    float frame;
    float rise;
    int32_t turn;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{50, 5.0f, 8192}, Case{100, 9.9f, 16384}})
  {
    genanim_SetFrame(r, c.frame);
    genanim_Draw(&s_ob);
    emitter_UpdatePositions(&s_ob);
    const std::vector<float> t = TurnY(c.turn);
    const InstanceEmitter& e = list->records[0];
    EXPECT_NEAR(e.local[0], 3.0f * t[0], 1e-3f) << c.frame;
    EXPECT_NEAR(e.local[1], 4.0f + c.rise, 1e-3f) << c.frame;
    EXPECT_NEAR(e.local[2], 3.0f * t[1], 1e-3f) << c.frame;
    EXPECT_NEAR(e.world[0], 100.0f + e.local[0], 1e-3f) << c.frame;
    EXPECT_NEAR(e.world[1], e.local[1], 1e-3f) << c.frame;
    EXPECT_NEAR(e.world[2], 200.0f + e.local[2], 1e-3f) << c.frame;
    // The unbound ones keep their places on the object.
    EXPECT_EQ(list->records[1].local[2], 1.0f);
    EXPECT_EQ(list->records[2].world[0], 103.0f);
  }
  const std::vector<std::string> calls = truck_support::TakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "sound_UpdateEmitters 3"), calls.end())
      << "handed to the sound engine";
}

TEST_F(TruckGenanim, AMissingLowerLevelStopsTheChainWithItsLetter)
{
  auto* top = static_cast<Mesh*>(obsys_Load("AGENLODS_P0"));
  ASSERT_NE(top, nullptr);
  truck_support::TakeDebugLog();
  GenAnimRecord* r = Load(top);
  ASSERT_NE(r, nullptr);
  int levels = 0;
  const Mesh* last = nullptr;
  for (GenAnimRecord* k = r; k != nullptr; k = k->next.get(), ++levels)
    last = k->mesh.get();
  EXPECT_EQ(levels, 3) << "P, H and M";
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->nextLod.get(), nullptr) << "the M level no longer leads to L";
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("\nWarning: GenAnim mesh AGENLODS_L0 is missing lower LOD 'L' XGA file!\n"
                     "\nDisabling lower LODs of previous mesh!\n"),
            std::string::npos)
      << log;
}

TEST_F(TruckGenanim, PartsPastThePoseBufferDrawUnposedWithOneWarning)
{
  auto* m = static_cast<Mesh*>(obsys_Load("AGENMANY_P0"));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->partCount, 26u);
  truck_support::TakeDebugLog();
  ASSERT_NE(Load(m), nullptr);
  GenAnimRecord* r = Load(m);
  ASSERT_NE(r, nullptr);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("AGENMANY_P0 has 26 parts; parts past 25 are not posed"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("not posed", log.find("not posed") + 1), std::string::npos) << "once";
  genanim_SetRate(r, 0);
  genanim_SetFrame(r, 50);
  genanim_Draw(&s_ob);
  const LightDef* d = m->lights.get();
  const std::vector<float> quarter = TurnY(16384);
  EXPECT_NEAR(d[0].position[0], 3.0f * quarter[0], 1e-3f) << "part 2 turned";
  EXPECT_NEAR(d[0].position[2], 3.0f * quarter[1], 1e-3f) << "part 2 turned";
  EXPECT_EQ(d[1].position[0], 3.0f) << "part 26 drawn unposed, its light where it was made";
  EXPECT_EQ(d[1].position[2], 0.0f);
}

TEST_F(TruckGenanim, CutShortDataAnimatesNothing)
{
  EXPECT_EQ(Load(static_cast<Mesh*>(obsys_Load("AGENCUTS_P0"))), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find("XGANCUTS_P0 is cut short"), std::string::npos);
}

TEST_F(TruckGenanim, TheRegistryTakesFiftyAndWarnsOnceAboutTheRest)
{
  GenAnimRecord* r = Load(mesh);
  ASSERT_NE(r, nullptr);
  genanim_ModuleReset();
  truck_support::TakeDebugLog();
  for (int i = 0; i <= GENANIM_REGISTRY; ++i)
  {
    s_instances[i] = R2Instance{};
    s_instances[i].argument = static_cast<uint16_t>(100 + i);
    worldob_Init(&s_ob);
    s_ob.mesh = mesh;
    genanim_Init(&s_ob, &s_instances[i]);
    ASSERT_NE(s_ob.record.get(), nullptr) << i;
  }
  EXPECT_NE(genanim_FindById(100 + GENANIM_REGISTRY - 1), nullptr);
  EXPECT_EQ(genanim_FindById(100 + GENANIM_REGISTRY), nullptr);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("the registry holds 50"), std::string::npos) << log;
  EXPECT_EQ(log.find("registry", log.find("registry") + 1), std::string::npos) << "once";
}
} // namespace

namespace
{
// The demo track loaded as the probe loads it (its class table the game flow's part): the
// placed cards and both generic animations get their records.
class TruckDemoAnimations : public truck_test::TruckDraw
{
};

TEST_F(TruckDemoAnimations, TheTracksCardsTreeAndSignGetTheirRecords)
{
  truck_support::UseAnimationClasses();
  ASSERT_NE(truck_support::LoadTrackObject(truckworld::DEMO_TRACK), nullptr);
  const std::string log = truck_support::TakeDebugLog();
  truck_support::g_objectClasses[3] = {};
  truck_support::g_objectClasses[8] = {};
  truck_support::g_engineClasses[8] = {};
  int frames = 0, fades = 0, frameGroup7 = 0;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    const auto* ob = static_cast<const WorldOb*>(n);
    if (ob->classType != 3 || ob->record.get() == nullptr)
      continue;
    if (ob->draw.get() == reinterpret_cast<void*>(&cardanim_DrawFades))
    {
      ++fades;
      EXPECT_EQ(static_cast<const CardFadeAnim*>(ob->record.get())->group, 7) << "a fade group";
    }
    else
    {
      ++frames;
      frameGroup7 += static_cast<const CardFrameAnim*>(ob->record.get())->group == 7;
    }
  }
  EXPECT_EQ(frames, 4) << log;
  EXPECT_EQ(fades, 1);
  EXPECT_EQ(frameGroup7, 2) << "frame group 7 beside fade group 7";
  GenAnimRecord* tree = genanim_FindById(1);
  ASSERT_NE(tree, nullptr) << log;
  EXPECT_EQ(tree->next.get(), nullptr) << "its lower level has no data";
  EXPECT_NE(log.find("\nWarning: GenAnim mesh ATRESWAY_H0 is missing lower LOD 'H' XGA file!\n"),
            std::string::npos)
      << log;
  EXPECT_NE(genanim_FindById(2), nullptr) << "the dynamic sign, as an intermediate object";
  EXPECT_EQ(log.find(">>> Cardanim"), std::string::npos) << log;
  EXPECT_EQ(log.find(">>> GenAnim"), std::string::npos) << log;
}

// Every card and the tree stand where a sector takes them (an object touching none is never
// drawn), and the first frame's prime, which draws every object once for each sector, steps
// no animation: the once-only card has not run out before it is first seen.
TEST_F(TruckDemoAnimations, TheCardsAndTreeAreFiledAndThePrimeStepsNone)
{
  truck_support::UseAnimationClasses();
  ASSERT_NE(truck_support::LoadTrackObject(truckworld::DEMO_TRACK), nullptr);
  std::vector<const WorldOb*> cards;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    const auto* ob = static_cast<const WorldOb*>(n);
    if (ob->classType == 3 || ob->classType == 8)
    {
      EXPECT_GT(ob->membership.links.count, 0u)
          << "class " << ob->classType << " at " << ob->orient.pos[0] << " " << ob->orient.pos[2];
    }
    if (ob->classType == 3 && ob->draw.get() != reinterpret_cast<void*>(&cardanim_DrawFades))
      cards.push_back(ob);
  }
  ASSERT_EQ(cards.size(), 4u);
  View view{};
  const float a = 2.0f * 3.14159265f * 52.3f / 60.0f, r = 6030.0f;
  truck_support::LookAt(&view, r * std::cos(a), 7, r * std::sin(a),
                        r * std::cos(a) - 30 * std::sin(a), 3, r * std::sin(a) + 30 * std::cos(a));
  Sector* camera = sector_Find(nullptr, r * std::cos(a), r * std::sin(a));
  ASSERT_NE(camera, nullptr);
  gameloop_AdvanceFrame(1, 0);
  sector_RenderWorld(camera);
  for (const WorldOb* ob : cards)
  {
    const auto* c = static_cast<const CardFrameAnim*>(ob->record.get());
    EXPECT_LE(c->current, c->first + 1) << "stepped at most once, at " << ob->orient.pos[0];
  }
  const GenAnimRecord* tree = genanim_FindById(1);
  ASSERT_NE(tree, nullptr);
  EXPECT_LE(tree->current, 1.0f) << "the tree stepped at most once";
  sector_UnloadCache();
  truck_support::g_objectClasses[3] = {};
  truck_support::g_objectClasses[8] = {};
  truck_support::g_engineClasses[8] = {};
}

// The dynamic sign is filed in the sector holding its place (one off every sector is in no
// list and never comes live); the camera's activity in that sector turns it into a world
// object that draws its animation.
TEST_F(TruckDemoAnimations, TheDynamicSignComesLiveWithItsSectorsActivity)
{
  truck_support::UseAnimationClasses();
  ASSERT_NE(truck_support::LoadTrackObject(truckworld::DEMO_TRACK), nullptr);
  const GenAnimRecord* sign = genanim_FindById(2);
  ASSERT_NE(sign, nullptr);
  int filedIn = -1;
  for (uint32_t i = 0; i < sector_Count && filedIn < 0; ++i)
    for (void* n = list_First(&actsys_Sectors[i].immds); n != nullptr;
         n = list_Next(&actsys_Sectors[i].immds, n))
      if (static_cast<ActsysObject*>(n)->classWord == console::ee::AddrOf(sign))
        filedIn = static_cast<int>(i);
  ASSERT_GE(filedIn, 0) << "the sign is in no sector's list";
  actsys_NextFrame();
  actsys_ActivateSector(&sector_Array[filedIn], 1); // as the camera's sector
  actsys_Work();
  const WorldOb* live = nullptr;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
    if (static_cast<const WorldOb*>(n)->record.get() == sign)
      live = static_cast<const WorldOb*>(n);
  ASSERT_NE(live, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(live->draw.get(), reinterpret_cast<void*>(&genanim_Draw));
  EXPECT_EQ(live->classType, 8);
  truck_support::g_objectClasses[3] = {};
  truck_support::g_objectClasses[8] = {};
  truck_support::g_engineClasses[8] = {};
}
} // namespace
