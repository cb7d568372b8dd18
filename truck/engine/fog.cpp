// fog.cpp -- the truck racer's fog (see fog.h).
#include "truck/engine/fog.h"

#include <cstring>

#include "truck/engine/glide.h"
#include "truck/engine/ps2draw.h"

// Keeps the fog colour, table and scale in force and passes them on to Glide. fog_Blend mixes two
// records, scales the table and hands the result to fog_Apply, which compares it with s_current
// and issues the parts that differ. fog_Init has to run first, so that s_current matches what
// Glide was given. fog_PublishColor copies the colour out for the back end.
float ps2draw_FogColour[3] = {1.0f, 1.0f, 1.0f};

namespace
{
int s_enabled = 0;
float s_scale = 1.0f;
FogSettings s_current{};

bool SameTable(const FogSettings& a, const FogSettings& b)
{
  return std::memcmp(a.table, b.table, sizeof(a.table)) == 0;
}

bool SameColour(const FogSettings& a, const FogSettings& b)
{
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

uint32_t Byte(float channel)
{
  // Cut, not rounded: a channel of 0.5 gives 127.5 and so 127.
  const float v = channel * 255.0f;
  return v <= 0.0f ? 0u : (v >= 255.0f ? 255u : static_cast<uint32_t>(v));
}

void IssueColour()
{
  grFogColorValue(Byte(s_current.red) << 16 | Byte(s_current.green) << 8 | Byte(s_current.blue));
}

// A table byte after scaling or blending, kept in 0..255 (a scale above 1 would wrap).
uint8_t TableByte(float v)
{
  return v <= 0.0f ? 0 : (v >= 255.0f ? 255 : static_cast<uint8_t>(v));
}
} // namespace

int fog_Init()
{
  s_enabled = 0;
  grFogMode(0);
  s_scale = 1.0f;
  s_current = FogSettings{1.0f, 1.0f, 1.0f, {}};
  grFogTable(s_current.table);
  IssueColour();
  return 1;
}

int fog_IsEnabled()
{
  return s_enabled;
}

int fog_Enable(int on)
{
  ps2draw_Fog.on = on;
  // Set on every call that asks for fog, even when it was on already; grFogMode below waits for a
  // real change.
  if (on)
    ps2draw_Fog.pending = 1;
  const int previous = s_enabled;
  s_enabled = on;
  if (!previous && on)
    grFogMode(2);
  else if (previous && !on)
    grFogMode(0);
  return previous;
}

float fog_SetScale(float scale)
{
  const float previous = s_scale;
  s_scale = scale;
  return previous;
}

void fog_Apply(const FogSettings* record, int force)
{
  if (!record)
    return;
  if (force || !SameColour(*record, s_current))
  {
    s_current.red = record->red;
    s_current.green = record->green;
    s_current.blue = record->blue;
    IssueColour();
  }
  if (force || !SameTable(*record, s_current))
  {
    std::memcpy(s_current.table, record->table, sizeof(s_current.table));
    grFogTable(s_current.table);
  }
}

void fog_Blend(const FogSettings* a, const FogSettings* b, int force, float t)
{
  if (!a || !b)
    return;
  const FogSettings* source = nullptr;
  if (t == 0.0f)
    source = a;
  else if (t == 1.0f)
    source = b;
  else if (SameTable(*a, *b) && SameColour(*a, *b))
    source = a;
  if (!source)
  {
    FogSettings mix;
    const float u = 1.0f - t;
    mix.red = t * b->red + u * a->red;
    mix.green = t * b->green + u * a->green;
    mix.blue = t * b->blue + u * a->blue;
    // With t 0.25, a scale of 0.5 and bytes 100 in a and 200 in b, the mix is 125 and the stored
    // byte 62.
    for (int i = 0; i < 64; ++i)
      mix.table[i] = TableByte(
          s_scale * (t * static_cast<float>(b->table[i]) + u * static_cast<float>(a->table[i])));
    fog_Apply(&mix, force);
    return;
  }
  if (s_scale < 1.0f)
  {
    // Scaled in a copy, so the caller's record keeps its full table and can be scaled afresh on
    // the next call.
    FogSettings thin = *source;
    for (int i = 0; i < 64; ++i)
      thin.table[i] = TableByte(s_scale * static_cast<float>(source->table[i]));
    fog_Apply(&thin, force);
    return;
  }
  fog_Apply(source, force);
}

void fog_PublishColor()
{
  ps2draw_FogColour[0] = s_current.red;
  ps2draw_FogColour[1] = s_current.green;
  ps2draw_FogColour[2] = s_current.blue;
}

const FogSettings& fog_Current()
{
  return s_current;
}
