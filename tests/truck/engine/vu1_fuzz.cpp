// vu1_fuzz.cpp -- fuzz target over the truck racer's mesh microprogram. Byte 0 picks the form:
// even, the input fills VU1 data memory 0-31 (the draw's context and the projection) and then
// runs as a VIF1 stream after a call's start (MSCALF, BASE, OFFSET); odd, it is read as vertices
// (36 bytes each, any float, NaN and infinity included) of a packet built in the mode of byte 1
// and drawn with a fixed context. Nothing may crash or read outside VU1 memory; the GS must stay
// sound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/ee/vif.h"
#include "console/hw/gs.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/vu1_fuzz_rig.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/vu1prog.h"

namespace
{
namespace ee = console::ee;

constexpr uint32_t CALL_START[4] = {0x15000000, 0x0300009D, 0x02000188, 0};
constexpr size_t MEMORY_BYTES = 32 * 16;

vu1rig::Rig& TheRig()
{
  static vu1rig::Rig rig({tvu1_Code(), TVU_CODE_BYTES, tvu1_Run, tvu1_Chain(), TVU_CODE_BYTES / 4});
  return rig;
}

// Model at the camera, the mesh-part flags, fog at 8000, ambient 1, two point lights, the
// projection of a 640 x 448 screen.
void FixedMemory(ee::Vu1& vu)
{
  const float ident[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  std::memcpy(vu.Floats(TVU_MODEL), ident, 64);
  const uint32_t flags[4] = {1, 1, 3, 0};
  std::memcpy(vu.Qword(TVU_FLAGS), flags, 16);
  const float fog[4] = {0, 0, 8000, 8000};
  std::memcpy(vu.Floats(TVU_FOG), fog, 16);
  const float ambient[4] = {1, 1, 1, 1};
  std::memcpy(vu.Floats(TVU_LIGHT_COLOUR + 3), ambient, 16);
  const uint32_t points[4] = {2, 0, 0, 0};
  std::memcpy(vu.Qword(TVU_POINT_COUNT), points, 16);
  for (uint32_t p = 0; p < 2; ++p)
  {
    const float falloff[4] = {400, 1, 1.0f / 400, 0}, colour[4] = {200, 100, 50, 0};
    std::memcpy(vu.Floats(TVU_POINT_FALLOFF + p), falloff, 16);
    std::memcpy(vu.Floats(TVU_POINT_COLOUR + p), colour, 16);
  }
  const float projection[8] = {320, 320, TVU_NEAR, 0, 320, 224, 0, 0};
  std::memcpy(vu.Floats(TVU_PROJECTION), projection, 32);
}
} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // A list crossing the near plane and the left edge, and a strip of the same vertices.
        std::vector<uint8_t> list = {1, PS2MESH_LIST};
        const StripVertex tri[3] = {{-1, -1, 0.5f, 0, 0, -1, 0, 0, 127, 127, 127, 127},
                                    {-30, -1, 10, 0, 0, -1, 1, 0, 127, 0, 0, 127},
                                    {-1, 1, 10, 0, 0, -1, 0, 1, 0, 127, 0, 127}};
        const auto* b = reinterpret_cast<const uint8_t*>(tri);
        list.insert(list.end(), b, b + sizeof tri);
        fuzz_seeds::Write("list", list);
        list[1] = PS2MESH_STRIP;
        fuzz_seeds::Write("strip", list);
        fuzz_seeds::Write("memory", std::vector<uint8_t>(1 + MEMORY_BYTES + 64, 0));
      });
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  vu1rig::Rig& rig = TheRig();
  rig.Upload();
  FixedMemory(rig.vif.vu());
  if (data[0] % 2 == 0)
  {
    rig.RunMemoryForm(data + 1, size - 1, MEMORY_BYTES, CALL_START);
    return 0;
  }
  const int mode = data[1] % 3;
  const size_t n = (size - 2) / sizeof(StripVertex);
  std::vector<StripVertex> v(n > 300 ? 300 : n);
  if (v.empty())
    return 0;
  std::memcpy(v.data(), data + 2, v.size() * sizeof(StripVertex));
  static std::vector<uint32_t> packet;
  const uint32_t words = ps2mesh_PacketWords(static_cast<uint32_t>(v.size()));
  packet.assign(words, 0);
  ps2mesh_Buffer = packet.data();
  ps2mesh_BuildStripPackets(static_cast<uint32_t>(v.size()), v.data(), nullptr, mode);
  ps2mesh_Buffer = nullptr;
  rig.vif.Feed(CALL_START, 4);
  rig.vif.FeedTag(packet.data() + 2);
  rig.vif.Feed(packet.data() + 4, words - 4);
  return 0;
}
