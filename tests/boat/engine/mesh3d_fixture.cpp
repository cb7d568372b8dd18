// mesh3d_fixture.cpp -- mesh objects for the mesh tests.
#include "tests/boat/engine/mesh3d_fixture.h"

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/mstack.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "console/base/settings.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/backend_fixture.h"

namespace meshtest
{
namespace ee = console::ee;

namespace
{
// Puts builder-made mesh objects into the level heap and draws them for the mesh tests. Start
// resets the back end and the engine modules and must run before objects are made. Place copies an
// entry and turns its references into 32-bit console addresses, which the accessors follow back to
// host pointers. This map keeps the size of each object that Place or Bare made; Start empties it,
// so Size throws for an object from before the last Start.
std::map<const void*, uint32_t> s_sizes;

uint32_t Checker(uint32_t x, uint32_t y)
{
  // Squares of 4 x 4 texels: (0, 0) is dark, (4, 0) light, (4, 4) dark again.
  return ((x / 4 + y / 4) % 2) ? 0x80FFFFFFu : 0x80202020u;
}
} // namespace

void Start()
{
  backtest::Reset();
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_FullScreenClip();
  gfx_Init();
  gfx_SetProjection(16384, 2000.0f);
  view_InitCounters();
  mesh3d_Init();
  light_Init();
  gameloop_FrameCounter = 100;
  s_sizes.clear();
}

TmuTexture* Texture(const char* name, uint32_t w, uint32_t h)
{
  static uint32_t data[16];
  backtest::WriteTexture(name, w, h, Checker);
  return tex_DownloadKind2(name, w, h, 0, data, nullptr, -1);
}

r2build::Mesh Quad()
{
  r2build::Mesh m;
  m.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  m.pairs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.normals = {{0, 0, -1}};
  m.colorNormals = {0, 0, 0, 0};
  m.colorWeights = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  // The corners lie about 1.414 from the centre, so a radius of 1.5 encloses them.
  m.sphere[3] = 1.5f;
  r2build::MeshPart part;
  part.sphere[3] = 1.5f;
  part.groups = {Group("")};
  m.parts = {part};
  return m;
}

r2build::MeshGroup Group(const std::string& texture)
{
  r2build::MeshGroup g;
  g.texture = texture;
  // Two triangles sharing the diagonal 0-2. Each corner is three indices: vertex, colour record,
  // texture pair.
  g.triangles = {{0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 2, 2, 2, 3, 3, 3}};
  return g;
}

Mesh3dObject* Place(const r2build::Entry& entry, const std::map<std::string, const void*>& named)
{
  const uint32_t size = static_cast<uint32_t>(entry.data.size());
  // The 32 extra bytes are not part of the recorded size, so checks against Size still see the
  // true end of the data.
  auto* data = static_cast<uint8_t*>(levelheap_Alloc(size + 32, 0));
  std::memcpy(data, entry.data.data(), size);
  const uint32_t base = ee::AddrOf(data);
  for (const r2build::Reference& r : entry.refs)
  {
    uint32_t* word = reinterpret_cast<uint32_t*>(data + r.place);
    // An internal reference already holds an offset into the data, so adding the base completes
    // it: offset 64 becomes base + 64. It must be applied just once.
    if (r.name.empty())
      *word += base;
    else
    {
      auto it = named.find(r.name);
      *word = it != named.end() && it->second ? ee::AddrOf(it->second) : 0;
    }
  }
  s_sizes[data] = size;
  return reinterpret_cast<Mesh3dObject*>(data);
}

Mesh3dObject* Bare()
{
  auto* o = static_cast<Mesh3dObject*>(levelheap_Alloc(sizeof(Mesh3dObject), 0));
  std::memset(o, 0, sizeof *o);
  o->bounds.radius = 1.0f;
  s_sizes[o] = sizeof *o;
  return o;
}

uint32_t Size(const Mesh3dObject* o)
{
  return s_sizes.at(o);
}

MeshRecord* Mesh(const Mesh3dObject* o, uint32_t i)
{
  // The index is not checked, and the record is found through the object's current meshes word, so
  // tests that move that word see the new place.
  return ee::HostPtr<MeshRecord>(o->meshes) + i;
}

MeshMaterialEntry* Entries(const Mesh3dObject* o, uint32_t mesh)
{
  return ee::HostPtr<MeshMaterialEntry>(Mesh(o, mesh)->entries);
}

MaterialDesc* Material(const MeshMaterialEntry& e)
{
  return ee::HostPtr<MaterialDesc>(e.material);
}

MeshTriangle* Triangle(const Mesh3dObject* o, uint32_t mesh, uint32_t tri)
{
  return ee::HostPtr<MeshTriangle>(Entries(o, mesh)[0].triangles) + tri;
}

void FrontView()
{
  // The engine keeps the view's address (view_Current) for the draws after this call.
  static Xform eye;
  xform_Identity(&eye);
  view_SetXform(&eye);
  ps2view_SetCamera(&eye);
  ps2view_Load();
  ps2mesh_ResetBuffers();
}

void DrawObserved(Mesh3dObject* o, std::vector<MeshColorConstant>* constants,
                  std::vector<std::vector<std::string>>* logs)
{
  constants->clear();
  logs->clear();
  MeshRecord* m = Mesh(o, 0);
  // Kept before the loop, since each pass overwrites both words of the record.
  const uint32_t entries = m->entries, count = m->entryCount;
  for (uint32_t e = 0; e < count; ++e)
  {
    // The word is an address, so the step is in bytes, 16 to an entry: entry 2 starts 32 bytes on.
    m->entries = entries + 16 * e;
    m->entryCount = 1;
    glide_Log().clear();
    mesh3d_DrawMesh(o, m, 15, 0);
    constants->push_back(mesh3d_ColorConstant);
    logs->push_back(glide_Log());
  }
  // Without this the mesh would stay cut down to its last entry for later draws.
  m->entries = entries;
  m->entryCount = count;
}

bool WriteWorld(const std::string& file, const std::vector<r2build::Entry>& entries,
                std::string* error)
{
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  return r2build::Write(root + "/" + file, entries, {}, error);
}

std::string Join(const std::vector<std::string>& lines)
{
  std::string out;
  for (const std::string& l : lines)
    out += l + "; ";
  return out;
}
} // namespace meshtest
