// anim_fuzz.cpp -- fuzz target over animation objects and hull bounds blocks: the input is an
// animation object (checked, turned into a track and, when it holds what its header says,
// stepped and drawn at every frame and a few past the end against a mesh object of three meshes
// whose ids and billboard modes come from the input's last bytes), and its first 116 bytes are a
// hull bounds block, saved and put back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/xform.h"
#include "boat/sim/anim.h"
#include "boat/sim/boats.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
std::vector<uint8_t> Seed(uint16_t frames, const std::vector<int32_t>& ids)
{
  const uint16_t meshes = static_cast<uint16_t>(ids.size());
  std::vector<uint8_t> out(8 + 116 * meshes + 108 * frames * meshes);
  std::memcpy(&out[0], &frames, 2);
  std::memcpy(&out[2], &meshes, 2);
  for (uint16_t m = 0; m < meshes; ++m)
  {
    AnimMeshRecord rec{};
    rec.meshId = ids[m];
    rec.frameOffset = 8 + 116 * meshes + 108 * frames * m;
    xform_Identity(&rec.base);
    std::memcpy(&out[8 + 116 * m], &rec, sizeof(rec));
    for (uint16_t f = 0; f < frames; ++f)
    {
      Xform xf;
      xform_RotYTrans(&xf, f * 5000, 1.0f * f, 0.0f, 2.0f * m);
      xf.kind = static_cast<int32_t>(f % 9);
      std::memcpy(&out[rec.frameOffset + 108 * f], &xf, sizeof(xf));
    }
  }
  return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        fuzz_seeds::Write("three", Seed(3, {1, 2, 3}));
        fuzz_seeds::Write("one", Seed(1, {2}));
        std::vector<uint8_t> bad = Seed(4, {1, 2});
        bad[12] = 0xFF;
        fuzz_seeds::Write("offset", bad);
      });
  boat_fakes::Init(4u << 20);
  boat_game::Reset();
  anim_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20))
    return 0;
  // An exact-size host copy, so that a read past the object is caught.
  std::vector<uint8_t> copy(data, data + size);
  const uint32_t n = static_cast<uint32_t>(size);
  void* mark = level_GetMark();
  void* high = levelheap_GetEnd(1);
  const int ok = anim_Check(copy.data(), n);
  AnimTrack track{};
  const uint8_t want = size ? data[0] : 0;
  AnimTrack* built = anim_BuildTrack(copy.data(), n, &track, want & 1, want & 2);
  if ((built != nullptr) != (ok == 1))
    std::abort();
  if (built)
    for (int i = 0; i < 2 * track.count + 2; ++i)
    {
      anim_TrackStep(&track);
      const float* p = anim_TrackPosition(&track);
      const int32_t* a = anim_TrackAngles(&track);
      if ((p && track.frame >= track.count) || (a && (a[0] < 0 || a[0] > 65535)))
        std::abort();
    }
  if (ok && size >= 8)
  {
    // Drawn from main memory as the loader leaves it.
    auto* anim = static_cast<AnimObject*>(level_Alloc(n));
    auto* recs = static_cast<MeshRecord*>(level_AllocClear(3 * sizeof(MeshRecord)));
    auto* obj = static_cast<Mesh3dObject*>(level_AllocClear(sizeof(Mesh3dObject)));
    if (anim && recs && obj)
    {
      std::memcpy(anim, data, n);
      for (int m = 0; m < 3; ++m)
      {
        recs[m].id = static_cast<uint16_t>(m + 1 + (data[size - 1] >> (2 * m) & 1) * 4);
        recs[m].meshFlags = static_cast<uint16_t>(data[size - 1 - m] & 3);
      }
      obj->meshCount = 3;
      obj->meshes = console::ee::AddrOf(recs);
      obj->bounds.radius = 1e6f;
      AnimState state{};
      state.anim = anim;
      state.firstMesh = reinterpret_cast<AnimMeshRecord*>(anim + 1);
      state.frame = 1;
      for (int32_t f = -1; f <= static_cast<int32_t>(anim->frameCount) + 1; ++f)
        anim_DrawFrame(obj, &state, f);
      for (int i = 0; i < 4; ++i)
        anim_DrawAndStep(obj, &state);
    }
  }
  // The input's first bytes as a hull bounds block.
  MeshBounds bounds{};
  if (size)
    std::memcpy(&bounds, data, size < sizeof(bounds) ? size : sizeof(bounds));
  BoatHullBounds saved;
  boats_SaveHullBounds(&saved, &bounds);
  MeshBounds back{};
  boats_RestoreHullBounds(&back, &saved);
  if (saved.count > 8 || back.cornerCount != saved.count)
    std::abort();
  level_Release(mark);
  levelheap_SetEnd(high, 1);
  return 0;
}
