// anim_test.cpp -- animation playback: stepping, tracks, objects that do not hold what their
// header says, the posed draw and the camera-facing rotations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/xform.h"
#include "boat/sim/anim.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"

namespace
{
// An animation of `frames` frames for meshes `ids`: mesh m's frame f translates by
// (f, 10 m, -f) and turns by f x 0x1000 about Y.
std::vector<uint8_t> Animation(uint16_t frames, const std::vector<int32_t>& ids)
{
  const uint16_t meshes = static_cast<uint16_t>(ids.size());
  // An 8-byte header, one 116-byte record per mesh, then one 108-byte transform per frame and
  // mesh. Three frames of one mesh take 8 + 116 + 324 = 448 bytes. Header bytes 4 to 7 stay zero.
  std::vector<uint8_t> data(8 + 116 * meshes + 108 * frames * meshes);
  std::memcpy(&data[0], &frames, 2);
  std::memcpy(&data[2], &meshes, 2);
  for (uint16_t m = 0; m < meshes; ++m)
  {
    AnimMeshRecord rec{};
    rec.meshId = ids[m];
    // Offsets count from the start of the object, not from the record, and each mesh's frames lie
    // in one unbroken run. With 4 frames of 2 meshes the runs start at 240 and 672.
    rec.frameOffset = 8 + 116 * meshes + 108 * frames * m;
    xform_Identity(&rec.base);
    std::memcpy(&data[8 + 116 * m], &rec, sizeof(rec));
    for (uint16_t f = 0; f < frames; ++f)
    {
      Xform xf;
      xform_RotYTrans(&xf, f * 0x1000, static_cast<float>(f), 10.0f * m, -static_cast<float>(f));
      std::memcpy(&data[rec.frameOffset + 108 * f], &xf, sizeof(xf));
    }
  }
  return data;
}

r2build::Entry AnimEntry(const std::string& name, const std::vector<uint8_t>& data)
{
  r2build::Entry e;
  e.name = name;
  e.data = data;
  return e;
}

// Returns void because ASSERT_EQ leaves the function with a bare return. A second call within one
// test puts a new set of objects in place of the first.
void Start(const std::vector<r2build::Entry>& entries)
{
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  boat_boats::Reset();
  r2test::WriteR2("anim.r2", entries);
  ASSERT_EQ(r2_Open("anim.r2"), 1);
  obsys_Init();
  anim_Init();
}

// A mesh object of meshes with these ids (billboard modes in their flags), visible anywhere.
Mesh3dObject* MeshObject(const std::vector<std::pair<uint16_t, uint16_t>>& meshes)
{
  auto* obj = static_cast<Mesh3dObject*>(level_AllocClear(sizeof(Mesh3dObject)));
  auto* recs = static_cast<MeshRecord*>(level_AllocClear(sizeof(MeshRecord) * meshes.size()));
  for (size_t i = 0; i < meshes.size(); ++i)
  {
    recs[i].id = meshes[i].first;
    recs[i].meshFlags = meshes[i].second;
  }
  obj->meshCount = static_cast<uint32_t>(meshes.size());
  // The object holds its mesh table as a console address, so the records come from the level heap
  // and not from a host vector; Meshes() turns the address back into a pointer.
  obj->meshes = console::ee::AddrOf(recs);
  obj->bounds.radius = 1e6f;
  return obj;
}

MeshRecord* Meshes(Mesh3dObject* obj)
{
  return console::ee::HostPtr<MeshRecord>(obj->meshes);
}
} // namespace

// Playback loops over frames 1 to count - 1 and leaves frame 0 out, so three frames give 2, 1, 2,
// 1 from the starting frame 1.
TEST(BoatAnim, ThreeFramesStepOneTwoOneTwo)
{
  Start({AnimEntry("ABBTESTPUP0", Animation(3, {7}))});
  AnimState state{};
  ASSERT_EQ(anim_Load("abbtestpup0", &state), &state); // upper-cased
  EXPECT_EQ(state.frame, 1);
  EXPECT_EQ(state.firstMesh.get(), reinterpret_cast<AnimMeshRecord*>(state.anim.get() + 1));
  std::vector<int> frames, results;
  for (int i = 0; i < 4; ++i)
  {
    results.push_back(anim_NextFrame(&state));
    frames.push_back(state.frame);
  }
  EXPECT_EQ(frames, (std::vector<int>{2, 1, 2, 1}));
  // anim_NextFrame gives 1 when it moves on and 0 when it wraps to frame 1. anim_TrackStep below
  // reports the other way round, 1 at the wrap, so the two results can't be swapped for each
  // other.
  EXPECT_EQ(results, (std::vector<int>{1, 0, 1, 0}));

  AnimTrack track{};
  // The last two arguments ask for the position table and the angle table, each on its own.
  ASSERT_EQ(anim_LoadTrack("ABBTESTPUP0", &track, 1, 1), &track);
  EXPECT_EQ(track.count, 3);
  EXPECT_EQ(track.frame, 1);
  EXPECT_EQ(anim_TrackPosition(&track)[0], 1.0f);
  EXPECT_EQ(anim_TrackPosition(&track)[2], -1.0f);
  // Angle 0 is the turn about Y. It is worked back from a stored transform, so two units of
  // rounding are allowed.
  EXPECT_NEAR(anim_TrackAngles(&track)[0], 0x1000, 2);
  results.clear();
  for (int i = 0; i < 4; ++i)
    results.push_back(anim_TrackStep(&track));
  EXPECT_EQ(results, (std::vector<int>{0, 1, 0, 1}));
  // Four steps are two whole loops, which puts the track back on frame 1 and its 0x1000 turn.
  EXPECT_NEAR(anim_TrackAngles(&track)[0], 0x1000, 2);
  EXPECT_EQ(anim_TrackAngles(&track)[1], 0);
  EXPECT_EQ(anim_TrackAngles(&track)[2], 0);

  // Neither table: the counts and two null pointers.
  ASSERT_EQ(anim_LoadTrack("ABBTESTPUP0", &track, 0, 0), &track);
  EXPECT_EQ(track.count, 3);
  EXPECT_EQ(anim_TrackPosition(&track), nullptr);
  EXPECT_EQ(anim_TrackAngles(&track), nullptr);
  // Missing objects and records.
  EXPECT_EQ(anim_Load("ABBNONEPUP0", &state), nullptr);
  EXPECT_EQ(anim_Load("ABBTESTPUP0", nullptr), nullptr);
  EXPECT_EQ(anim_LoadTrack("ABBNONEPUP0", &track, 1, 1), nullptr);
  EXPECT_EQ(anim_LoadTrack("ABBTESTPUP0", nullptr, 1, 1), nullptr);
}

TEST(BoatAnim, ObjectsThatLeaveTheirData)
{
  // Four frames of two meshes: 1,104 bytes, with the frame runs at 240 and 672, each 432 bytes
  // long. Every case below but the four-byte one is this object with one thing changed.
  std::vector<uint8_t> good = Animation(4, {1, 2});
  struct Case
  {
    const char* what;
    std::vector<uint8_t> data;
    int ok;
  };
  // Overwrites four bytes at an offset. At offset 0 that is both counts at once, frames in the low
  // half and meshes in the high half.
  auto with = [&](size_t at, uint32_t v)
  {
    std::vector<uint8_t> d = good;
    std::memcpy(&d[at], &v, 4);
    return d;
  };
  std::vector<uint8_t> shortRun = good;
  shortRun.resize(good.size() - 4);
  // Each bad case breaks one rule. 400 records need 46,408 bytes; nine frames carry mesh 0's run
  // from 240 to 1,212. The wrapping offset plus 432 comes to 424 in 32 bits, which looks in range
  // unless the sum is guarded. The unaligned run, 242 to 674, fits the data, so alignment alone
  // rejects it. With no frames the runs are empty and the object is accepted.
  const Case cases[] = {
      {"as built", good, 1},
      {"shorter than the header", {1, 0, 0, 0}, 0},
      {"more mesh records than bytes", with(0, 4u | (400u << 16)), 0},
      {"more frames than transforms", with(0, 9u | (2u << 16)), 0},
      {"a frame run past the end", shortRun, 0},
      {"a frame offset past the end", with(8 + 116 + 4, 0x7FFFFFF0u), 0},
      {"an offset that wraps", with(8 + 4, 0xFFFFFFF8u), 0},
      {"an unaligned offset", with(8 + 4, 8 + 2 * 116 + 2), 0},
      {"no frames", with(0, 0u | (2u << 16)), 1},
  };
  std::vector<r2build::Entry> entries;
  // Counting from 10 keeps the number at two digits, so every name has the same eleven characters
  // as the others in these tests.
  for (size_t i = 0; i < std::size(cases); ++i)
    entries.push_back(AnimEntry("ABBCASEP" + std::to_string(10 + i) + "0", cases[i].data));
  Start(entries);
  for (size_t i = 0; i < std::size(cases); ++i)
  {
    SCOPED_TRACE(cases[i].what);
    const std::string name = "ABBCASEP" + std::to_string(10 + i) + "0";
    AnimState state{};
    AnimTrack track{};
    EXPECT_EQ(anim_Load(name.c_str(), &state) != nullptr, cases[i].ok == 1);
    // Both loaders have to give the same verdict on the same bytes.
    EXPECT_EQ(anim_LoadTrack(name.c_str(), &track, 1, 1) != nullptr, cases[i].ok == 1);
  }
  // A track of one frame steps to frame 1, which it does not have: no position or angles.
  Start({AnimEntry("ABBONE_PUP0", Animation(1, {1}))});
  AnimTrack one{};
  ASSERT_EQ(anim_LoadTrack("ABBONE_PUP0", &one, 1, 1), &one);
  anim_TrackStep(&one);
  EXPECT_EQ(anim_TrackPosition(&one), nullptr);
  EXPECT_EQ(anim_TrackAngles(&one), nullptr);
}

TEST(BoatAnim, DrawPosedFrames)
{
  Start({AnimEntry("ABBDRAWPUP0", Animation(3, {5, 6, 9})),
         AnimEntry("ABBPAIRPUP0", Animation(3, {5, 6}))});
  // A drawn mesh record is stamped with this counter in drawFrame. Changing it before a draw shows
  // which meshes that draw reached.
  gameloop_FrameCounter = 77;
  AnimState state{};
  ASSERT_NE(anim_Load("ABBDRAWPUP0", &state), nullptr);
  Mesh3dObject* obj = MeshObject({{5, 0}, {6, 3}});
  // Mesh 9 is not in the object: mesh 5 and 6 are drawn, then the draw stops.
  EXPECT_EQ(anim_DrawFrame(obj, &state, 1), 0);
  EXPECT_EQ(Meshes(obj)[0].drawFrame, 77u);
  EXPECT_EQ(Meshes(obj)[1].drawFrame, 77u);
  // curMesh stays on the last record that found its mesh, the one for mesh 6.
  EXPECT_EQ(state.curMesh.get(), state.firstMesh.get() + 1);

  ASSERT_NE(anim_Load("ABBPAIRPUP0", &state), nullptr);
  // A transform stored with kind 7 is drawn as a general one and kept so.
  auto* rec = state.firstMesh.get();
  // Frame 2 of the first mesh, inside the loaded object itself: 240 + 2 x 108 = 456 bytes in. The
  // draw's change to kind is therefore seen through this pointer.
  auto* xf = reinterpret_cast<Xform*>(reinterpret_cast<uint8_t*>(state.anim.get()) +
                                      rec->frameOffset + 108 * 2);
  xf->kind = 7;
  gameloop_FrameCounter = 78;
  EXPECT_EQ(anim_DrawFrame(obj, &state, 2), 1);
  EXPECT_EQ(xf->kind, XFORM_GENERAL);
  EXPECT_EQ(Meshes(obj)[1].drawFrame, 78u);
  // Frame 0 is drawn when asked for; frameCount and past it draw nothing.
  EXPECT_EQ(anim_DrawFrame(obj, &state, 0), 1);
  // The last successful draw was at 78, so a stray draw from here on would leave a 79.
  gameloop_FrameCounter = 79;
  EXPECT_EQ(anim_DrawFrame(obj, &state, 3), 0);
  EXPECT_EQ(anim_DrawFrame(obj, &state, -1), 0);
  EXPECT_EQ(Meshes(obj)[0].drawFrame, 78u);
  // The packet pass draws nothing.
  mesh3d_SetBuildOnly(1);
  EXPECT_EQ(anim_DrawFrame(obj, &state, 1), 0);
  // The build-only switch is global; left on, it would stop the draws that follow.
  mesh3d_SetBuildOnly(0);
  EXPECT_EQ(Meshes(obj)[0].drawFrame, 78u);
  // Draw and step: 2, then 1 at the wrap; -1 when nothing was drawn, the frame kept.
  state.frame = 1;
  EXPECT_EQ(anim_DrawAndStep(obj, &state), 2);
  EXPECT_EQ(anim_DrawAndStep(obj, &state), 1);
  EXPECT_EQ(state.frame, 1);
  // The animation's first record wants mesh 5, which this object lacks, so the draw fails at once.
  Mesh3dObject* lacking = MeshObject({{6, 0}});
  EXPECT_EQ(anim_DrawAndStep(lacking, &state), -1);
  EXPECT_EQ(state.frame, 1);
}

TEST(BoatAnim, CameraFacingRotations)
{
  Xform xf;
  // The cosine is b over the length of (a, b) and the sine is a over it: (3, 4) has length 5,
  // giving 0.8 and 0.6. For (0, 0) there is no length to divide by, and the expected result is no
  // turn.
  const struct
  {
    float a, b;
    float c, s;
  } cases[] = {{0, 0, 1, 0}, {0, 5, 1, 0}, {3, 0, 0, 1}, {-3, 0, 0, -1}, {3, 4, 0.8f, 0.6f}};
  for (const auto& k : cases)
  {
    xform_Identity(&xf);
    anim_SetBillboardY(&xf, k.a, k.b);
    EXPECT_FLOAT_EQ(xf.mtx[0], k.c);
    EXPECT_FLOAT_EQ(xf.mtx[8], k.c);
    EXPECT_FLOAT_EQ(xf.mtx[6], k.s);
    EXPECT_FLOAT_EQ(xf.mtx[2], -k.s);
    // The inverse of a rotation is its transpose, so the sine terms trade places between mtx and
    // invMtx.
    EXPECT_FLOAT_EQ(xf.invMtx[2], k.s);
    EXPECT_FLOAT_EQ(xf.invMtx[6], -k.s);
    // Cleared again so that terms left by the Y turn can't pass for results of the X turn.
    xform_Identity(&xf);
    anim_SetBillboardX(&xf, k.a, k.b);
    EXPECT_FLOAT_EQ(xf.mtx[4], k.c);
    EXPECT_FLOAT_EQ(xf.mtx[5], k.s);
    EXPECT_FLOAT_EQ(xf.mtx[7], -k.s);
    EXPECT_FLOAT_EQ(xf.invMtx[5], -k.s);
  }
  anim_Init();
  EXPECT_EQ(anim_BillboardY.kind, XFORM_ROTATION);
  EXPECT_EQ(anim_BillboardX.mtx[4], 1.0f);
}
