// steam.cpp -- plume slots and their creation.
#include "boat/engine/steam.h"

#include <cmath>
#include <cstring>

// Holds the plume types and turns effect records into running plumes. steam_Create picks a free
// slot, makes an emitter from the record's type row and fills the slot with values worked out from
// the record; emitter and slot point at each other, which is how the plume callbacks reach their
// settings. The position and group calls later edit the slot in place, without remaking the
// emitter.
const SteamType steam_Types[STEAM_TYPES] = {
    {"T_XSTEA_A01", steam_Update, steam_DrawAlt, 2, 1, 0.75f, 0.9f, 0.75f, 6.0f, 0.75f, 7000},
    {"T_XSTEA_A01", steam_Update, steam_DrawAlt, 2, 1, 0.15f, 0.95f, 0.05f, 2.0f, 0.15f, 3500},
    {"T_XSTEA_A01", steam_Update, steam_DrawAlt, 2, 1, 0.25f, 0.9f, 0.15f, 2.75f, 0.25f, 0},
    {"T_XSTEA_A01", steam_Update, steam_DrawAlt, 2, 1, 0.4f, 0.8f, 0.3f, 3.25f, 0.75f, 7000},
    {"T_XSTEA_A02", steam_Update, steam_DrawAlt, 2, 1, 0.75f, 0.95f, 0.1f, 3.0f, 0.075f, 0},
    {"T_XSTEA_A02", steam_Update, steam_DrawAlt, 2, 1, 0.05f, 0.8f, 0.3f, 3.5f, 0.75f, 3500},
    {"T_XSTEA_A01", steam_Update, steam_DrawAlt, 2, 1, 0.015f, 0.85f, 0.14f, 2.5f, 0.85f, 700},
    {"T_FSMOKPA20", steam_Update, steam_Draw, 2, 1, 0.035f, 0.6f, 0.4f, 3.0f, 1.0f, 5000},
    {"T_FSMOKPA20", steam_Update, steam_Draw, 2, 1, 0.015f, 0.85f, 0.14f, 2.5f, 0.75f, 700},
    {"T_FFIREPA20", steam_Update, steam_Draw, 2, 1, 0.02f, 0.8f, 0.2f, 1.5f, 1.0f, 750},
    {"T_FFIREPA20", steam_Update, steam_Draw, 2, 1, 0.05f, 0.9f, 0.1f, 1.25f, 0.5f, 1500},
};

SteamSlot steam_Slots[STEAM_SLOTS];

namespace
{
uint32_t s_counter;
} // namespace

void steam_CreateFromTrack(const void* record)
{
  SteamRecord r;
  std::memcpy(&r, record, sizeof(r));
  steam_Create(&r);
}

// The slot and the counter are touched only after the emitter exists, so a failed call changes
// neither.
int steam_Create(const SteamRecord* r)
{
  int slot = 0;
  while (slot < STEAM_SLOTS && steam_Slots[slot].emitter)
    ++slot;
  if (slot == STEAM_SLOTS)
    return -1;
  // A type past the table has no row to make the emitter from.
  if (r->type >= STEAM_TYPES)
    return -2;
  const SteamType* t = &steam_Types[r->type];
  Emitter* e = particle_CreateEmitter(t->update, t->draw, t->pass, t->mode, t->texture,
                                      (r->flags & STEAM_LIT) ? 1 : 0, 1, r->width, r->height);
  if (!e)
    return -2;
  SteamSlot& s = steam_Slots[slot];
  e->owner = &s;
  s.emitter = e;
  s.group = r->group;
  // The number wraps after 255; it serves to give plumes different phases.
  s.sequence = static_cast<uint8_t>(s_counter++);
  s.flags = r->flags;
  s.type = t;
  std::memcpy(s.position, r->position, sizeof(s.position));
  if (r->flags & STEAM_RING)
  {
    // A ring keeps only its radius, taken from the x and z extents: 3 and 4 give 5.
    s.extent[0] = std::sqrt(r->extent[0] * r->extent[0] + r->extent[2] * r->extent[2]);
    s.extent[1] = s.extent[2] = 0.0f;
  }
  else
    std::memcpy(s.extent, r->extent, sizeof(s.extent));
  std::memcpy(s.direction, r->direction, sizeof(s.direction));
  if (r->flags & STEAM_LINE)
  {
    const float* d = r->direction;
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0.0f)
      for (int k = 0; k < 3; ++k)
        s.direction[k] = d[k] / len;
    else
    {
      // A line without length cannot be normalised, so it points along x.
      s.direction[0] = 1.0f;
      s.direction[1] = s.direction[2] = 0.0f;
    }
  }
  s.rate = r->rate;
  // Spreads plumes over different start phases, shrinking each until it is at most 1.1234568:
  // number 11 keeps 1.086, while number 12 starts at 1.185 and is cut once to about 0.879.
  s.phase = 0.09876543f * static_cast<float>(s.sequence);
  while (s.phase > 1.1234568f)
    s.phase *= 0.741369f;
  s.brightnessBase = r->brightnessLow;
  s.brightnessRange = r->brightnessHigh - r->brightnessLow;
  // Keeps the top of the range at 1: low 0.6 and high 1.3 give a range of 0.4.
  if (s.brightnessBase + s.brightnessRange > 1.0f)
    s.brightnessRange = 1.0f - s.brightnessBase;
  s.scaleFactor = r->scaleFactor;
  s.alphaFactor = r->alphaFactor;
  s.velocityFactor = r->velocityFactor;
  // Only the low 16 bits of an angle count: a record's huge spin wraps instead of overflowing.
  s.spin = static_cast<int32_t>(static_cast<uint32_t>(r->spinDegrees) * 182u);
  return slot;
}

void steam_SetPosition(const float* position, int slot)
{
  if (slot < 0 || slot >= STEAM_SLOTS || !steam_Slots[slot].emitter)
    return;
  std::memcpy(steam_Slots[slot].position, position, sizeof(steam_Slots[slot].position));
}

// Only the flag changes; a disabled plume keeps its slot and emitter.
void steam_EnableGroup(int on, int group)
{
  for (SteamSlot& s : steam_Slots)
    if (s.emitter && s.group == group)
    {
      if (on)
        s.flags &= static_cast<uint16_t>(~STEAM_DISABLED);
      else
        s.flags |= STEAM_DISABLED;
    }
}

// Clears the emitter pointers without destroying the emitters, and restarts the numbering so that
// the same order of creation gives the same phases.
void steam_Reset()
{
  std::memset(static_cast<void*>(steam_Slots), 0, sizeof(steam_Slots));
  s_counter = 0;
}

int steam_Init()
{
  steam_Reset();
  return 1;
}
