// vu1_fuzz.cpp -- fuzz target over the car racer's VU1 microprogram. Byte 0 picks the form:
// even, the input fills VU1 data memory 0-140 (the model and view blocks, the clipper's fan and
// polygons) and then runs as a VIF1 stream after a call's start (MSCALF 0, BASE 141, OFFSET
// 400); odd, the rest is read as vertices (36 bytes each: position, normal, u and v, colour; any
// float, NaN and infinity included) of a mesh block in the form byte 1 picks (strip or list,
// short form, clipped, view-dependent), drawn through the view and model blocks the main
// processor writes for a fixed camera. Nothing may crash or read outside VU1 memory; the GS must
// stay sound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/mdraw.h"
#include "car/core/obj.h"
#include "car/core/pkt.h"
#include "car/core/view.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "console/ee/memory.h"
#include "tests/car/core/frame_fixture.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/vu1_fuzz_rig.h"
#include "tools/mkcarsets/object_builder.h"

namespace
{
namespace ee = console::ee;

constexpr uint32_t CALL_START[4] = {0x15000000, 0x03000000 | VU1_INPUT_BASE,
                                    0x02000000 | VU1_INPUT_OFFSET, 0};
constexpr size_t MEMORY_BYTES = VU1_INPUT_BASE * 16;
constexpr size_t VERTEX_BYTES = 36;
constexpr uint32_t MAX_VERTICES = 300;

vu1rig::Rig& TheRig()
{
  static vu1rig::Rig rig(
      {vu1prog_Code(), VU1_CODE_INSTRUCTIONS * 8, vu1prog_Run, vu1prog_Chain(), 325 * 4});
  return rig;
}

// 640 x 448 with a field of view of tan 1, fog from the far value 4000.
Viewport View()
{
  Viewport v{};
  v.width = 640.0f;
  v.height = 448.0f;
  v.centreX = 320.0f;
  v.centreY = 224.0f;
  v.fovX = 1.5707964f;
  v.fovY = 1.2f;
  v.tanHalfFovX = 1.0f;
  v.tanHalfFovY = 0.7f;
  v.nearZ = 1.0f;
  v.farZ = 4000.0f;
  return v;
}

// The frame packet from `from` into the rig: cnt pieces, and the mesh blocks their calls name.
void Feed(vu1rig::Rig& rig, uint64_t from)
{
  for (uint64_t q = from; q < g_pktUsed;)
  {
    const auto* tag = reinterpret_cast<const uint32_t*>(g_pktBase.get() + 16 * q);
    const uint32_t qwc = tag[0] & 0xFFFF, id = (tag[0] >> 28) & 7;
    rig.vif.FeedTag(tag + 2);
    rig.vif.Feed(tag + 4, qwc * 4);
    if (id == 5)
    {
      const auto* block = ee::HostPtr<uint32_t>(tag[1]);
      rig.vif.FeedTag(block + 2);
      rig.vif.Feed(block + 4, (block[0] & 0xFFFF) * 4);
    }
    q += 1 + qwc;
  }
}

void DrawVertices(vu1rig::Rig& rig, uint8_t form, const uint8_t* data, size_t size)
{
  uint32_t n = static_cast<uint32_t>(size / VERTEX_BYTES);
  n = n > MAX_VERTICES ? MAX_VERTICES : n;
  carset::Mesh mesh;
  mesh.strip = form & 1;
  mesh.texture.assign(1, 'T');
  for (uint32_t i = 0; i < n; ++i)
  {
    carset::MeshVertex v;
    const uint8_t* at = data + VERTEX_BYTES * i;
    std::memcpy(v.pos, at, 12);
    std::memcpy(v.normal, at + 12, 12);
    std::memcpy(v.uv, at + 24, 8);
    std::memcpy(v.colour, at + 32, 4);
    mesh.vertices.push_back(v);
  }
  const bool shortForm = form & 2;
  const carset::Bytes bytes = carset::BuildMeshBlock(mesh, shortForm);
  if (bytes.empty())
    return;
  void* block = heap_Alloc(nullptr, static_cast<int>(bytes.size()));
  if (!block)
    return;
  std::memcpy(block, bytes.data(), bytes.size());
  uint32_t word = obj_WordOf(block) | (shortForm ? PKT_SHORT : 0);
  word |= (form & 4) ? PKT_CLIPPED : 0;
  word |= (form & 8) ? PKT_VIEWDEP : 0;

  Matrix33 rows{};
  rows.at(0, 0) = rows.at(1, 1) = rows.at(2, 2) = 1.0f;
  const Vec3 at{0, 0, 0};
  rend_SetupViewCamera(&rows, &at);
  const Viewport view = View();
  const uint64_t from = g_pktUsed;
  rend_SetupViewVU1(&view);
  Matrix44 model{};
  for (int k = 0; k < 16; k += 5)
    model.m[k] = 1.0f;
  rend_SendModelPacket(word, &model, form >> 4 & 1, 1.0f);
  Feed(rig, from);
  // The frame named a block only this input holds: dropped, not sent.
  pkt_Close();
  g_pktState[g_pktCurrent] = PKT_SENT;
  pkt_Kick();
  gs_StartFrame();
  heap_Free(block);
}

std::vector<uint8_t> VertexSeed(uint8_t form, const std::vector<carset::MeshVertex>& vertices)
{
  std::vector<uint8_t> seed{1, form};
  for (const carset::MeshVertex& v : vertices)
  {
    uint8_t b[VERTEX_BYTES];
    std::memcpy(b, v.pos, 12);
    std::memcpy(b + 12, v.normal, 12);
    std::memcpy(b + 24, v.uv, 8);
    std::memcpy(b + 32, v.colour, 4);
    seed.insert(seed.end(), b, b + VERTEX_BYTES);
  }
  return seed;
}

carset::MeshVertex V(float x, float y, float z)
{
  carset::MeshVertex v;
  v.pos[0] = x, v.pos[1] = y, v.pos[2] = z;
  v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = -1;
  return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // A strip crossing the near plane on the clipping path, a list in front, a long strip
        // over two batches in the short form, and an empty memory image.
        fuzz_seeds::Write("strip_near", VertexSeed(1 | 4, {V(-10, -10, 0.5f), V(-10, 10, 100),
                                                           V(10, -10, 100), V(10, 10, 0.5f)}));
        fuzz_seeds::Write("list", VertexSeed(0, {V(-10, -10, 50), V(-10, 10, 50), V(10, -10, 50)}));
        std::vector<carset::MeshVertex> ring;
        for (int i = 0; i < 60; ++i)
          ring.push_back(V(float(i % 2 ? 10 : -10), float(i) - 30, 200));
        fuzz_seeds::Write("short_two_batches", VertexSeed(1 | 2, ring));
        fuzz_seeds::Write("viewdep", VertexSeed(1 | 8 | 16, {V(-5, -5, 40), V(-5, 5, 40),
                                                             V(5, -5, 40), V(5, 5, 40)}));
        fuzz_seeds::Write("memory", std::vector<uint8_t>(1 + MEMORY_BYTES + 64, 0));
      });
  cartest::StartFrame();
  rend_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  vu1rig::Rig& rig = TheRig();
  rig.Upload();
  if (data[0] % 2 == 0)
    rig.RunMemoryForm(data + 1, size - 1, MEMORY_BYTES, CALL_START);
  else
    DrawVertices(rig, data[1], data + 2, size - 2);
  return 0;
}
