// fog.cpp -- fog state, blend and apply.
#include "boat/engine/fog.h"

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/glide.h"

// Keeps a copy of the colour and table last sent to the drawing layer, so that a new record is
// compared with it and only the differences are sent. fog_Blend mixes two records into a scratch
// record and hands the result to fog_Apply, which updates the copy and issues the calls. fog_Init
// sends its values without comparing, so it has to run before the copy can be relied on.
uint32_t fog_StoredWord;

namespace
{
uint32_t s_enabled;
FogSettings s_current;
FogSettings s_scratch;

uint32_t Byte(float c)
{
  // Truncated; a component outside 0..1 saturates instead of wrapping into its neighbour.
  const float v = 255.0f * c;
  // The negated test also catches NaN, which must not reach the integer conversion. In range, 0.5
  // gives 127.5 and so 127.
  if (!(v > 0.0f))
    return 0;
  if (v >= 255.0f)
    return 255;
  return uint32_t(v);
}

void IssueColor()
{
  grFogColorValue(Byte(s_current.red) << 16 | Byte(s_current.green) << 8 | Byte(s_current.blue));
}

bool SameColor(const FogSettings& a, const FogSettings& b)
{
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool SameTable(const FogSettings& a, const FogSettings& b)
{
  return std::memcmp(a.table, b.table, sizeof a.table) == 0;
}
} // namespace

int fog_Init()
{
  s_enabled = 0;
  grFogMode(0);
  s_current.red = s_current.green = s_current.blue = 1.0f;
  std::memset(s_current.table, 0, sizeof s_current.table);
  grFogTable(s_current.table);
  IssueColor();
  return 1;
}

uint32_t fog_IsEnabled()
{
  return s_enabled;
}

uint32_t fog_Enable(uint32_t on)
{
  const uint32_t previous = s_enabled;
  const uint32_t flag = on ? 1 : 0;
  if (flag != (previous ? 1u : 0u))
    grFogMode(flag ? 2 : 0);
  s_enabled = flag;
  return previous;
}

void fog_Blend(const FogSettings* a, const FogSettings* b, int force, float t)
{
  if (t == 0.0f)
    return fog_Apply(a, force);
  if (t == 1.0f)
    return fog_Apply(b, force);
  if (SameTable(*a, *b) && SameColor(*a, *b))
    return fog_Apply(a, force);
  const float u = 1.0f - t;
  s_scratch.red = t * b->red + u * a->red;
  s_scratch.green = t * b->green + u * a->green;
  s_scratch.blue = t * b->blue + u * a->blue;
  for (int i = 0; i < 64; ++i)
  {
    // With a = 100, b = 200 and t = 0.25 this is 50 + 75 = 125. The clamp below matters when t
    // lies outside 0..1 and the sum can leave the byte range.
    const float v = t * float(b->table[i]) + u * float(a->table[i]);
    s_scratch.table[i] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(v);
  }
  fog_Apply(&s_scratch, force);
}

void fog_Apply(const FogSettings* record, int force)
{
  // Forcing resends even values equal to s_current, which is needed once the drawing layer's own
  // fog state has been changed by other means.
  if (force)
  {
    std::memcpy(s_current.table, record->table, sizeof s_current.table);
    grFogTable(s_current.table);
    s_current.red = record->red;
    s_current.green = record->green;
    s_current.blue = record->blue;
    IssueColor();
    return;
  }
  if (!SameColor(*record, s_current))
  {
    s_current.red = record->red;
    s_current.green = record->green;
    s_current.blue = record->blue;
    IssueColor();
  }
  if (!SameTable(*record, s_current))
  {
    std::memcpy(s_current.table, record->table, sizeof s_current.table);
    grFogTable(s_current.table);
  }
}

void fog_ClearSettings(FogSettings* record)
{
  record->red = record->green = record->blue = 0.0f;
  std::memset(record->table, 0, sizeof record->table);
}

int fog_LoadStoredWord()
{
  fog_StoredWord = nvram_StoredWord();
  return 1;
}

const FogSettings& fog_Current()
{
  return s_current;
}
