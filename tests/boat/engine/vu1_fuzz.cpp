// vu1_fuzz.cpp -- fuzz target over the mesh microprogram. Byte 0 picks the form: even, the
// input fills VU1 data memory 0-46 (matrices, flags, lights, the clip tag) and then runs as a
// VIF1 stream after a call packet's start (MSCALF, BASE, OFFSET); odd, it is read as vertices
// (36 bytes each, any float, NaN and infinity included) of a prepared packet in the mode of
// byte 1, drawn with fixed view and lights. Nothing may crash or read outside VU1 memory; the
// GS must stay sound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "boat/engine/ps2mesh.h"
#include "boat/engine/vu1prog.h"
#include "console/ee/vif.h"
#include "console/hw/gs.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/vu1_fuzz_rig.h"

namespace
{
namespace ee = console::ee;

constexpr uint32_t CALL_START[4] = {0x15000000, 0x03000000 | VU1_INPUT_BASE,
                                    0x02000000 | VU1_INPUT_OFFSET, 0};

vu1rig::Rig& TheRig()
{
  static vu1rig::Rig rig({vu1prog_Code(), VU1_CODE_BYTES, vu1prog_Run, vu1prog_Chain(), 968});
  return rig;
}

// A view of the origin along +z and a lit object, as the main processor writes them.
void FixedMemory(ee::Vu1& vu)
{
  const float ident[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float vs[4][4], vc[4][4], cg[4][4];
  ps2view_SetProjection(vs, vc, cg, 320, 1, 0.93333334f, 2048, 2048, 1, 16777000, 1, 1600000);
  std::memcpy(vu.Floats(VU1_MODEL), ident, 64);
  const uint32_t flags[4] = {1, 0, 4, 0};
  std::memcpy(vu.Qword(VU1_FLAGS), flags, 16);
  std::memcpy(vu.Floats(VU1_NORMAL_LIGHT), ident, 64);
  std::memcpy(vu.Floats(VU1_LIGHT_COLOR), ident, 64);
  const uint32_t points[4] = {2, 0, 0, 0};
  std::memcpy(vu.Qword(VU1_POINT_COUNT), points, 16);
  for (uint32_t p = 0; p < 4; ++p)
  {
    const float par[4] = {100, 1, 0.01f, 0};
    std::memcpy(vu.Floats(VU1_POINT_PARAM + p), par, 16);
  }
  std::memcpy(vu.Floats(VU1_WORLD_SCREEN), vs, 64);
  std::memcpy(vu.Floats(VU1_WORLD_CLIP), vc, 64);
}
} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // A crossing triangle list and a strip, as vertex inputs.
        std::vector<uint8_t> list = {1, PS2MESH_LIST};
        const float tri[3][9] = {{-1, -1, 0.5f, 0, 0, -1, 0, 0},
                                 {30, -1, 10, 0, 0, -1, 1, 0},
                                 {-1, 1, 10, 0, 0, -1, 0, 1}};
        for (const auto& v : tri)
        {
          Ps2SourceVertex s{};
          std::memcpy(s.pos, v, 12);
          std::memcpy(s.normal, v + 3, 12);
          std::memcpy(s.uv, v + 6, 8);
          s.rgba[0] = s.rgba[1] = s.rgba[2] = s.rgba[3] = 127;
          const auto* b = reinterpret_cast<const uint8_t*>(&s);
          list.insert(list.end(), b, b + sizeof s);
        }
        fuzz_seeds::Write("list", list);
        list[1] = PS2MESH_STRIP;
        fuzz_seeds::Write("strip", list);
        std::vector<uint8_t> memory(1 + 47 * 16 + 64, 0);
        fuzz_seeds::Write("memory", memory);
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
    rig.RunMemoryForm(data + 1, size - 1, 47 * 16, CALL_START);
    return 0;
  }
  const int mode = data[1] % 3;
  const uint32_t n = static_cast<uint32_t>((size - 2) / sizeof(Ps2SourceVertex));
  std::vector<Ps2SourceVertex> v(n > 300 ? 300 : n);
  if (v.empty())
    return 0;
  std::memcpy(v.data(), data + 2, v.size() * sizeof(Ps2SourceVertex));
  static std::vector<uint32_t> packet;
  packet.assign(ps2mesh_PacketWords(static_cast<uint32_t>(v.size()), true) + 4, 0);
  ps2mesh_AllocMode = 3;
  ps2mesh_BuildLitPackets(static_cast<uint32_t>(v.size()), v.data(), packet.data(), mode);
  ps2mesh_AllocMode = 0;
  rig.vif.Feed(CALL_START, 4);
  rig.vif.FeedTag(packet.data() + 2);
  rig.vif.Feed(packet.data() + 4, ps2mesh_PacketWords(static_cast<uint32_t>(v.size()), true) - 4);
  return 0;
}
