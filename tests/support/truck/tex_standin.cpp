// tex_standin.cpp -- the texture manager until it lands: a table of 88-byte entries by name
// (word 4 the kind or unit), the loads recorded with their parameters, releases by count, and a
// limit past which texture memory counts as exhausted.
#include <cstdio>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_tex.h"
#include "truck/engine/render_calls.h"

struct TmuTexture
{
  uint32_t words[22];
};
static_assert(sizeof(TmuTexture) == 88);

namespace
{
constexpr uint32_t TEXTURES = 512;
TmuTexture s_tex[TEXTURES];
char s_names[TEXTURES][16];
uint32_t s_count = 0;
uint32_t s_limit = TEXTURES;

int Place(const char* name, uint32_t kind, uint32_t p20, uint32_t p24, uint32_t p16,
          const void* palette)
{
  char call[128];
  std::snprintf(call, sizeof(call), "tex_Load %s unit %d %u %u %u%s", name, int(kind), p20, p24,
                p16, palette ? " palette" : "");
  truck_support::Record(call);
  if (s_count >= s_limit)
    return 0;
  TmuTexture& t = s_tex[s_count];
  std::memset(&t, 0, sizeof(t));
  t.words[TEX_KIND_WORD] = kind;
  t.words[5] = p20;
  t.words[6] = p24;
  std::snprintf(s_names[s_count], sizeof(s_names[0]), "%s", name);
  ++s_count;
  return 1;
}
} // namespace

namespace truck_support
{
void ResetTextures(uint32_t limit)
{
  s_count = 0;
  s_limit = limit < TEXTURES ? limit : TEXTURES;
}
} // namespace truck_support

int tex_EngineInit()
{
  truck_support::ResetTextures(TEXTURES);
  return truck_support::EntryOk("tex");
}

TmuTexture* tex_Find(const char* name)
{
  // The latest entry of a name: a texture loaded again for another unit supersedes the first.
  for (uint32_t i = s_count; i-- > 0;)
    if (strcasecmp(s_names[i], name) == 0)
      return &s_tex[i];
  return nullptr;
}

int tex_LoadTexture(const char* name, uint32_t p20, uint32_t p24, uint32_t p16, const void*,
                    int unit, const void* palette)
{
  return Place(name, static_cast<uint32_t>(unit), p20, p24, p16, palette);
}

int tex_LoadTextureBothUnits(const char* name, uint32_t p20, uint32_t p24, uint32_t p16,
                             const void*, const void* palette)
{
  return Place(name, 2, p20, p24, p16, palette);
}

uint32_t tex_Count()
{
  return s_count;
}

void tex_ReleaseTo(uint32_t count, void*)
{
  if (count < s_count)
    s_count = count;
}

void tex_ResetState() {}
