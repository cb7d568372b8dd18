// worldlight.cpp -- the world-light pool.
#include "truck/engine/worldlight.h"

#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/vec3.h"

namespace
{
// Null until worldlight_InitPool gets the block, and null again if that fails;
// worldlight_ResetPool tests it before chaining anything.
WorldLight* s_pool = nullptr;
List s_free;

// Builds the free list afresh from the whole block, so lights still handed out become free as
// well. No light pointer taken earlier may be used afterwards.
void ChainFree()
{
  list_Init(&s_free, WORLDLIGHT_LINK);
  list_AddBlock(&s_free, s_pool, sizeof(WorldLight), WORLDLIGHT_POOL);
}
} // namespace

int worldlight_InitPool()
{
  s_pool = static_cast<WorldLight*>(level_AllocClearChecked(WORLDLIGHT_POOL_BYTES));
  if (s_pool == nullptr)
  {
    debug_Print(">>> No room for the World Light pool (%u bytes)\n", WORLDLIGHT_POOL_BYTES);
    // Leaves a valid empty list, so worldlight_Alloc answers null instead of walking an old chain.
    list_Init(&s_free, WORLDLIGHT_LINK);
    return 0;
  }
  debug_Print("Allocated %i bytes for World Light pool.\n",
              static_cast<int>(WORLDLIGHT_POOL_BYTES));
  ChainFree();
  return 1;
}

void worldlight_ResetPool()
{
  if (s_pool != nullptr)
    ChainFree();
}

WorldLight* worldlight_Alloc()
{
  return static_cast<WorldLight*>(list_RemoveHead(&s_free));
}

void worldlight_Free(WorldLight* light)
{
  // Unfiled before it becomes free: the sectors' light lists lead back to the light through its
  // membership record.
  worldlight_ClearSectors(light);
  list_AddTail(&s_free, light);
}

void worldlight_Attach(WorldLight* light, void* owner)
{
  light->owner = owner;
  tws_Init(&light->membership, light, TWS_LIGHT);
}

void worldlight_UpdateSectors(WorldLight* light)
{
  vec3_Copy(light->membership.centre, light->position);
  light->membership.radius = light->range;
  tws_Update(&light->membership);
}

void worldlight_ClearSectors(WorldLight* light)
{
  tws_Clear(&light->membership);
}

WorldLightHook worldlight_CreateHook = nullptr;

void worldlight_SetFromDef(WorldLight* light, const LightDef& def)
{
  for (int k = 0; k < 3; ++k)
    light->colour[k] = def.colour[k];
  light->colour[3] = 1.0f;
  light->intensity = def.intensity;
  light->range = def.range;
  // Replaces the whole word, so a WORLDLIGHT_OFF left by an earlier use goes too. For the mode
  // below, flags 0x30 give 2 | 16 = 18.
  light->flags = def.flags;
  light->type = def.kind;
  light->colourSource = def.colourSource;
  // A pooled light keeps nothing of its last use.
  light->mode = static_cast<uint8_t>(((def.flags & 0x10) ? 2 : 0) | ((def.flags & 0x08) ? 4 : 0) |
                                     ((def.flags & 0x20) ? 16 : 0));
}

int worldlight_ModuleInit()
{
  worldlight_CreateHook = nullptr;
  return 1;
}

uint32_t worldlight_FreeCount()
{
  return s_free.count;
}
