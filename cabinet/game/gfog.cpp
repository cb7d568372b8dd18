// gfog.cpp -- the fog tables and the frame's fog.
#include "cabinet/game/gfog.h"

#include "board/glide/glide.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gworld.h"
#include "cabinet/libc/cab_math.h"

namespace game
{
namespace
{
// The tracks' fog, ours: from 400 ft to 4000 ft up to three quarters, a blue-grey haze.
constexpr float TRACK_NEAR = 400, TRACK_FAR = 4000, TRACK_DENSITY = 0.75f;
constexpr uint32_t TRACK_COLOUR = 0x8090A0;
// A fog volume's (ours): at its thickest inside its sphere, thinning out to three times its
// squared radius of clearance.
constexpr float VOLUME_DENSITY = 0.004f;
constexpr int32_t VOLUME_MAX = 0xE0;
constexpr uint32_t VOLUME_COLOUR = 0xA0A8B0;
// The density last sent for a volume. -1 equals no density above 0, so the first frame inside a
// volume sends its table.
float s_volume_density = -1;
struct Linear
{
  float near, far, density;
  uint32_t colour;
  bool set;
};
// The linear values sent last, so that an unchanged frame rebuilds nothing. `set` turns false when
// another kind of fog replaces the table, since equal values would then no longer mean the right
// table is loaded.
Linear s_linear{};

void Send(const uint8_t table[FOG_ENTRIES], uint32_t colour)
{
  grFogTable(table);
  grFogColorValue(colour);
  grFogMode(GR_FOG_WITH_TABLE);
}
} // namespace

// With near 400, far 4000 and density 0.75, w = 2200 gives 0.75 x 255 x 0.5 = 95.6, stored as 95;
// from 4000 on it is 191.
void fog_table_linear(float near, float far, float density, uint8_t out[FOG_ENTRIES])
{
  for (int i = 0; i < FOG_ENTRIES; i++)
  {
    const float w = guFogTableIndexToW(i);
    float f = 0;
    if (w <= near)
      f = 0;
    else if (w < far)
      f = density * 255 * (w - near) / (far - near); // far > w > near: never 0
    else
      f = density * 255;
    out[i] = uint8_t(f < 0 ? 0 : f > 255 ? 255 : f);
  }
}

void fog_table_exp(float density, int32_t maximum, uint8_t out[FOG_ENTRIES])
{
  const auto e = [density](int i)
  {
    const double x = -double(density) * double(guFogTableIndexToW(i));
    return x < -50 ? 0.0 : libc::exp(x);
  };
  const double last = 1 - e(FOG_ENTRIES - 1);
  for (int i = 0; i < FOG_ENTRIES; i++)
  {
    // Density 0 makes `last` 0, and the ratio below would divide by it.
    if (density == 0 || last <= 0)
    {
      out[i] = 0;
      continue;
    }
    double r = (1 - e(i)) / last;
    r = r < 0 ? 0 : r > 1 ? 1 : r;
    int32_t v = int32_t(255 * r);
    // The cut comes after the scaling, so only the dense end flattens: with a maximum of 224 a
    // ratio of 0.5 stays 127, while 1 drops from 255 to 224.
    v = v > maximum ? maximum : v;
    out[i] = uint8_t(v < 0 ? 0 : v);
  }
}

void fog_linear(float near, float far, float density, uint32_t colour)
{
  Linear& l = s_linear;
  if (l.set && l.near == near && l.far == far && l.density == density && l.colour == colour)
    return;
  l = {near, far, density, colour, true};
  uint8_t table[FOG_ENTRIES];
  fog_table_linear(near, far, density, table);
  Send(table, colour);
}

void fog_exp(float density, int32_t maximum, uint32_t colour)
{
  uint8_t table[FOG_ENTRIES];
  fog_table_exp(density, maximum, table);
  Send(table, colour);
  s_linear.set = false;
}

void fog_flat(int32_t value, uint32_t colour)
{
  uint8_t table[FOG_ENTRIES];
  const uint8_t v = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
  // Entry 0 stays clear whatever the value; the others all get the clamped one.
  for (int i = 0; i < FOG_ENTRIES; i++)
    table[i] = i ? v : 0;
  Send(table, colour);
  s_linear.set = false;
}

// Radius 10 reaches 300: a clearance of 150 gives half the density, 0.002. A zero radius returns
// before the division.
float fog_volume_density(float clearance, float radius)
{
  const float reach = 3 * radius * radius;
  if (clearance <= 0)
    return VOLUME_DENSITY;
  if (reach <= 0 || clearance >= reach)
    return 0;
  return VOLUME_DENSITY * (1 - clearance / reach);
}

void fog_frame()
{
  // In other states the fog sent last stays in force.
  if (!(g_state == PLAYGAME || g_state == ATTRACT || g_state == COUNTDOWN || g_state == ENDGAME ||
        g_state == GAMEOVER))
    return;
  // The nearest fog volume drives the exponential fog while it reaches the viewed car.
  float density = 0;
  if (g_nearest_fog >= 0 && g_groups[g_nearest_fog].count > 0)
    density = fog_volume_density(g_nearest_fog_clearance, g_groups[g_nearest_fog].radius);
  if (density > 0)
  {
    if (density != s_volume_density)
      fog_exp(density, VOLUME_MAX, VOLUME_COLOUR);
    s_volume_density = density;
    return;
  }
  // Forgets the volume, so that entering one again sends its table even at the same density.
  // fog_exp has cleared `set`, so the track's fog goes out once and then rests.
  s_volume_density = -1;
  fog_linear(TRACK_NEAR, TRACK_FAR, TRACK_DENSITY, TRACK_COLOUR);
}
} // namespace game
