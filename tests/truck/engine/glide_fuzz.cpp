// glide_fuzz.cpp -- fuzz target over the immediate path: three vertices (any float, NaN and
// infinity included) drawn through grDrawTriangle, the screen triangle or the sprite, with a
// texture of any size (0 included) over a port entry with a picture or none, flags, the no-divide
// switch and the menu-picture state from the input's first bytes. Nothing may crash, and a piece is
// 11 quadwords (8 for a sprite) or nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_disc.h"
#include "truck/engine/glide.h"
#include "truck/engine/tmu.h"

namespace
{
constexpr size_t HEAD = 8;

// An image block the bind may point its reference tags at (never sent here).
alignas(16) uint8_t s_image[16 * 16];

void Start()
{
  static bool started = false;
  if (started)
    return;
  started = true;
  truck_support::InitFrame();
  texInit();
}
} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        std::vector<uint8_t> seed(HEAD + 3 * sizeof(GrVertex), 0);
        seed[0] = 64, seed[1] = 64, seed[2] = 1;
        auto* v = reinterpret_cast<GrVertex*>(seed.data() + HEAD);
        const float xy[3][2] = {{256, 200}, {306, 200}, {256, 100}};
        for (int i = 0; i < 3; ++i)
        {
          v[i].x = xy[i][0], v[i].y = xy[i][1], v[i].z = 1000;
          v[i].r = v[i].g = v[i].b = v[i].a = 255;
          v[i].s0 = 300.0f + 10.0f * static_cast<float>(i);
        }
        fuzz_seeds::Write("triangle", seed);
        seed[3] = 1;
        fuzz_seeds::Write("screen", seed);
        seed[3] = 2, seed[4] = 1;
        fuzz_seeds::Write("sprite_menu", seed);
      });
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < HEAD + 3 * sizeof(GrVertex))
    return 0;
  Start();
  dmaPktEnd();
  dmaPktBegin();
  tex_Init();
  // Bytes 0-1 the texture's sides (0 included), 2 whether it has a picture, 3 the path, 4 the
  // menu-picture state, 5 the port flags, 6 the no-divide switch.
  TmuTexture* t = tex_NewEntry("TFUZZ_____A", 0, 0, 3, 0, nullptr, nullptr, data[0], data[1]);
  TextureEntry* e = texGetEntry(200);
  std::memset(e, 0, sizeof(*e));
  e->loaded = 1;
  e->image = data[2] & 1 ? s_image : nullptr;
  // A port entry with a picture comes from a checked ".tps": sides of 8 to 1024.
  e->width = static_cast<uint16_t>(8 << (data[0] % 8));
  e->height = static_cast<uint16_t>(8 << (data[1] % 8));
  e->flags = data[5] & 3;
  t->info.portIndex = data[2] & 2 ? -1 : 200;
  tex_Bind(t);
  ps2draw_Menu.active = data[4] & 1;
  ps2draw_Menu.square = (data[4] >> 1) & 1;
  ps2draw_Menu.entry = data[4] & 4 ? nullptr : e;
  ps2draw_NoDivide = data[6] & 1;
  GrVertex v[3];
  std::memcpy(v, data + HEAD, sizeof v);
  const uint32_t before = dmaPktCount();
  switch (data[3] % 3)
  {
  case 0:
    grDrawTriangle(&v[0], &v[1], &v[2]);
    break;
  case 1:
    ps2draw_ScreenTriangle(&v[0], &v[1], &v[2]);
    break;
  default:
    ps2draw_ScreenSprite(&v[0], &v[1]);
    break;
  }
  ps2draw_Menu = Ps2MenuPicture{};
  ps2draw_NoDivide = 0;
  texForgetBound();
  const uint32_t added = dmaPktCount() - before;
  // A bind adds its reference tags (or none) and its selection piece before the triangle's.
  if (added != 0 && added < 8)
    std::abort();
  return 0;
}
