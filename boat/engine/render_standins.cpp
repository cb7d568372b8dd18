// render_standins.cpp -- recording stand-ins for the texture-memory manager, mesh memory, mesh
// set-up, the back end's view and the screen mode (640 x 480), until those modules are in.
#include "boat/engine/render_standins.h"

#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>

#include "boat/engine/util.h"
#include "console/ee/memory.h"

namespace
{
TmuTexture s_textures[STANDIN_TEXTURES];
uint32_t s_textureCount;
constexpr uint32_t MESH_SIZE = 1u << 20;
alignas(64) uint8_t s_mesh[MESH_SIZE];
uint8_t* s_meshLow = s_mesh;
uint8_t* s_meshHigh = s_mesh + MESH_SIZE;
StandinLog s_log;
// Upper-cased name -> index of its first record (the table's own first-match look-up, kept
// fast so that benchmarks measure the loader rather than this stand-in).
std::unordered_map<std::string, uint32_t> s_byName;

std::string Key(const char* name)
{
  std::string k(name);
  for (char& c : k)
    c = util_ToUpper(c);
  return k;
}

void Log(const char* what, const char* name)
{
  s_log.calls.push_back(std::string(what) + " " + (name ? name : ""));
}

TmuTexture* Create(const char* kind, const char* name, uint32_t w, uint32_t h, uint32_t format,
                   void* data, void* palette, int32_t mode)
{
  Log(kind, name);
  if (s_log.onPrepare)
    s_log.onPrepare();
  if (s_textureCount >= s_log.textureCapacity || s_textureCount >= STANDIN_TEXTURES)
    return nullptr;
  TmuTexture* t = &s_textures[s_textureCount];
  std::memset(t, 0, sizeof(*t));
  std::strncpy(t->name, name, 11);
  s_byName.emplace(Key(t->name), s_textureCount++);
  t->unitMode = mode;
  t->width = w;
  t->height = h;
  t->format = format;
  t->data = data ? console::ee::AddrOf(data) : 0;
  t->palette = palette ? console::ee::AddrOf(palette) : 0;
  return t;
}
} // namespace

StandinLog& standins_Log()
{
  return s_log;
}

void standins_Reset()
{
  s_textureCount = 0;
  s_byName.clear();
  s_meshLow = s_mesh;
  s_meshHigh = s_mesh + MESH_SIZE;
  s_log = StandinLog{};
}

const TmuTexture* standins_Textures()
{
  return s_textures;
}

void* standins_MeshBase()
{
  return s_mesh;
}

uint32_t standins_MeshSize()
{
  return MESH_SIZE;
}

TmuTexture* tex_Find(const char* name)
{
  const auto it = s_byName.find(Key(name));
  return it == s_byName.end() ? nullptr : &s_textures[it->second];
}

uint32_t tex_Count()
{
  return s_textureCount;
}

void tex_ReleaseTo(uint32_t count, void*)
{
  if (count < s_textureCount)
  {
    s_textureCount = count;
    for (auto it = s_byName.begin(); it != s_byName.end();)
      it = it->second >= count ? s_byName.erase(it) : std::next(it);
  }
}

TmuTexture* tex_DownloadKind0(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette)
{
  return Create("tex_DownloadKind0", name, width, height, format, data, palette, 3);
}

TmuTexture* tex_DownloadKind1(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette)
{
  return Create("tex_DownloadKind1", name, width, height, format, data, palette, 2);
}

TmuTexture* tex_DownloadKind2(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette, int unit)
{
  return Create("tex_DownloadKind2", name, width, height, format, data, palette,
                unit < 0 ? 0 : unit);
}

int32_t tex_UnitMode(const TmuTexture* texture)
{
  return texture->unitMode;
}

void* meshmem_Alloc(uint32_t size, int end)
{
  size = (size + 31) & ~31u;
  if (end == 0)
  {
    uint8_t* p = s_meshLow;
    s_meshLow += size;
    return p;
  }
  s_meshHigh -= size;
  return s_meshHigh;
}

void* meshmem_GetEnd(int end)
{
  return end == 0 ? s_meshLow : s_meshHigh;
}

void meshmem_SetEnd(void* address, int end)
{
  (end == 0 ? s_meshLow : s_meshHigh) = static_cast<uint8_t*>(address);
}

void mesh3d_SetupLODs(void*, const char* name)
{
  Log("mesh3d_SetupLODs", name);
  if (s_log.onPrepare)
    s_log.onPrepare();
}

void mesh3d_CheckSceneMaterials(void*, const char* name)
{
  Log("mesh3d_CheckSceneMaterials", name);
}

void mesh3d_GetBounds(const void* mesh, float* lo, float* hi)
{
  // The bounds sit at byte 76 of a mesh: minimum corner, then maximum corner.
  const auto* words = reinterpret_cast<const float*>(static_cast<const uint8_t*>(mesh) + 76);
  std::memcpy(lo, words, 3 * sizeof(float));
  std::memcpy(hi, words + 3, 3 * sizeof(float));
}

void ps2view_SetCamera(const Xform* cameraToWorld)
{
  ++s_log.cameraLoads;
  s_log.lastCamera = *cameraToWorld;
}

void ps2view_Load()
{
  ++s_log.viewLoads;
}

void gfx_GetScreenSize(int32_t* width, int32_t* height)
{
  *width = 640;
  *height = 480;
}

float gfx_SetGamma(float gamma)
{
  const float previous = s_log.gamma;
  s_log.gamma = gamma;
  return previous;
}
