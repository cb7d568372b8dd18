// mesh_fuzz.cpp -- fuzz target over mesh objects ('G' entries) of a world data file: the input
// changes counts, array words, indices, level-of-detail links and material words of two meshes;
// the file is loaded (set-up checks every object), each object is drawn with its levels of
// detail and as a sprite, and points are lit. Nothing may be written outside the level heap,
// whose neighbours are guarded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/vif.h"
#include "console/ee/vif_pipe.h"
#include "console/hw/gs.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkr2/r2_builder.h"
#include "tests/support/fuzz_target.h"

namespace
{
std::string g_path;

r2build::Mesh Base(const std::string& next)
{
  r2build::Mesh m;
  m.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  m.pairs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {2, 0}, {2, 2}, {0, 2}};
  m.normals = {{0, 0, -1}, {0, 1, 0}};
  m.colorNormals = {0, 0, 1, 1};
  m.colorWeights = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  r2build::MeshGroup textured, plain;
  textured.texture = "TFZ_TEX____";
  textured.pairCount = 4;
  textured.triangles = {{0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 2, 2, 2, 3, 3, 3}};
  plain.triangles = {{0, 3, 4, 2, 2, 5, 1, 1, 6}};
  plain.firstPair = 4;
  plain.flags = 0x40 | 0x10;
  r2build::MeshPart a, b;
  a.groups = {textured, plain};
  a.sphere[3] = 1.5f;
  a.corners = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  a.sources[0] = 1, a.sources[1] = 6;
  b.groups = {plain};
  b.sphere[3] = 1.5f;
  m.parts = {a, b};
  m.sphere[3] = 1.5f;
  m.lodDistance2 = 4.0f;
  r2build::MeshLight l;
  m.lights = {l};
  m.points = {{1, 0, 0, 0}};
  m.next = next;
  return m;
}

// Six bytes per change: what, where (two bytes), value (three bytes, sign-extended a little).
void Mutate(r2build::Entry& e, const uint8_t* p, size_t n)
{
  for (size_t i = 0; i + 6 <= n; i += 6)
  {
    const uint8_t what = p[i];
    const uint32_t where = uint32_t(p[i + 1]) | uint32_t(p[i + 2]) << 8;
    int32_t value =
        int32_t(uint32_t(p[i + 3]) | uint32_t(p[i + 4]) << 8 | uint32_t(p[i + 5]) << 16);
    if (value & 0x800000)
      value |= int32_t(0xFF000000u);
    const uint32_t size = static_cast<uint32_t>(e.data.size());
    uint32_t at;
    switch (what % 4)
    {
    case 0: // a header word
      at = (where % 51) * 4;
      break;
    case 1: // a 16-bit index anywhere (triangle corners, normal indices, pair ranges)
      at = where % (size - 1);
      if (at + 2 <= size)
      {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(e.data.data() + at, &v, 2);
      }
      continue;
    case 2: // a word of the meshes, entries and materials
      at = (r2build::MESH_HEADER_BYTES + 4 * (where % 200)) % (size - 3);
      break;
    default: // any word
      at = (4 * where) % (size - 3);
      break;
    }
    at &= ~3u;
    uint32_t old;
    std::memcpy(&old, e.data.data() + at, 4);
    const uint32_t v = (what & 0x80) ? uint32_t(value) : old + uint32_t(value);
    std::memcpy(e.data.data() + at, &v, 4);
  }
}

// The world file as the builder lays it out, written the way it writes it (the directory 2 MB in,
// the gap a hole). The bytes are built into one buffer kept from input to input: a fresh 2 MB
// each time cost a third of the target's time in page faults, and zeroing its gap again a tenth.
bool WriteWorld(const std::vector<r2build::Entry>& entries, std::string* error)
{
  static r2build::Bytes bytes;
  r2build::Options options;
  options.reuseGap = true;
  if (!r2build::Build(entries, options, &bytes, error))
    return false;
  constexpr size_t kHeader = 136, kDirectory = 0x200000;
  if (bytes.size() < kDirectory)
    return false;
  std::ofstream out(console::GetSetting("CONSOLE_HOST_ROOT") + "/" + g_path,
                    std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), kHeader);
  out.seekp(kDirectory);
  out.write(reinterpret_cast<const char*>(bytes.data()) + kDirectory,
            static_cast<std::streamsize>(bytes.size() - kDirectory));
  if (!out)
    *error = "cannot write " + g_path;
  return static_cast<bool>(out);
}

void Check(const char* where)
{
  if (!boat_fakes::GuardsIntact())
  {
    std::printf("mesh_fuzz: written outside the level heap (%s)\n", where);
    std::abort();
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // The console draws on the input's own thread (no helper threads for rows, no thread taking
  // VIF1's GIF traffic) and composes no frame at the blanks: nothing looks at the display, and
  // threads spinning for work cost more processor time than they save on a machine that has
  // none to spare.
  console::ee::GsDevice().SetDrawThreads(1);
  console::ee::GsDevice().SetPresenter(nullptr);
  console::ee::Vif1Unit().SetPipeUse(console::ee::PipeUse::NEVER);
  boat_fakes::SetFrameClear(false);
  backtest::Reset(); // sets the host root the file layer reads from
  g_path = "fzmesh.r2";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (g_path.empty())
    LLVMFuzzerInitialize(nullptr, nullptr);
  static const char* kLinks[] = {"GFZ_A______", "GFZ_B______", "GFZ_C______",
                                 "_FZ_DATA___", "TFZ_TEX____", "GFZ_MISSING"};
  const uint8_t link = size > 0 ? data[0] : 0;
  const size_t half = size > 1 ? (size - 1) / 2 : 0;
  // The entries as built, once: the input changes copies of them.
  static const std::vector<r2build::Entry> built = []
  {
    std::vector<r2build::Entry> v = {r2build::MeshEntry("GFZ_A______", Base("GFZ_B______")),
                                     r2build::MeshEntry("GFZ_C______", Base(""))};
    r2build::Entry d;
    d.name = "_FZ_DATA___";
    d.data.assign(64, 0xA5);
    v.push_back(d);
    r2build::Entry t;
    t.name = "TFZ_TEX____";
    t.data = r2build::TextureData(r2build::PatternTexture(16, 16, 4, 0, 7));
    v.push_back(t);
    for (const char* next : kLinks)
      v.push_back(r2build::MeshEntry("GFZ_B______", Base(next)));
    return v;
  }();
  static std::vector<r2build::Entry> world(5);
  world[0] = built[0];
  world[1] = built[4 + link % 6];
  world[2] = built[1];
  world[3] = built[2];
  world[4] = built[3];
  r2build::Entry& a = world[0];
  r2build::Entry& b = world[1];
  if (size > 1)
  {
    Mutate(a, data + 1, half);
    Mutate(b, data + 1 + half, size - 1 - half);
  }
  std::string error;
  if (!WriteWorld(world, &error))
  {
    std::fprintf(stderr, "mesh_fuzz: %s\n", error.c_str());
    std::abort();
  }
  backtest::Reset();
  // The objects are projected to the whole screen; the console fills a 16 x 16 window of the
  // frame (drawn at the next input's reset): its pixels are not what the target tests.
  backtest::NarrowWindow(16);
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  // A wide view (165 degrees): the objects cover a fiftieth of the screen they would at 90,
  // and the console's filling of their pixels was most of an input's time.
  gfx_SetProjection(30000, 2000.0f);
  view_InitCounters();
  mesh3d_Init();
  light_Init();
  file_Init();
  r2_Init();
  if (!r2_Open(g_path.c_str()))
    std::abort(); // the file is built whole: it always opens
  obsys_Init();
  Xform eye;
  xform_Identity(&eye);
  view_SetXform(&eye);
  static Light sun, lamp, spot;
  light_InitDirectional(&sun, 0, 1, -1);
  light_InitPoint(&lamp, 0, 1, 3, 5, 2);
  light_InitSpot(&spot, 0, 2, 4, 0, 1, 0, 6, 1);
  mesh3d_ResetLightRange();
  mesh3d_AddLight(&sun);
  mesh3d_AddLight(&lamp);
  mesh3d_AddLight(&spot);
  for (const char* name : {"GFZ_A______", "GFZ_B______"})
  {
    auto* o = static_cast<Mesh3dObject*>(obsys_Load(name));
    Check(name);
    if (!o)
      continue;
    for (const float z : {3.0f, 8.0f, 40.0f})
    {
      Xform at;
      xform_RotYTrans(&at, 3000, 0.2f, 0, z);
      mstack_Push(&at);
      mesh3d_DrawObjectLODs(o, 15, 0);
      const float p[3] = {0, 0, 0}, n[3] = {0, 0, -1};
      float out[4];
      mesh3d_LightPoint(p, n, out, 0);
      mstack_Pop();
    }
    mesh3d_SetBuildOnly(1);
    mesh3d_DrawObjectLODs(o, 15, 0);
    mesh3d_SetBuildOnly(0);
    mesh3d_DrawSprite(o, 5000, 10, 20, 2.0f, 30.0f);
    Check(name);
    ps2mesh_ResetBuffers();
  }
  return 0;
}
