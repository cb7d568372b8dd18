// sys.cpp -- engine start-up and shut-down.
#include "truck/engine/sys.h"

#include "truck/engine/figure.h"
#include "truck/engine/file.h"
#include "truck/engine/flow.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/r2.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"
#include "truck/engine/rand.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/particle.h"
#include "truck/engine/spark.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/waterfall.h"
#include "truck/engine/skid.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/tmu.h"

namespace
{
// Brings the engine up in a fixed order and takes it down again. sys_Init prepares the level heap,
// the sample memory and the world-file state, then runs the start-up table until an entry returns
// 0, which ends the start through sys_Shutdown. s_started records whether there is anything to
// shut down.
bool s_started = false;

// Runs top to bottom, each init returning nonzero on success. The array is sized by
// SYS_STARTUP_ENTRIES, so a missing row would leave a null init to be called.
constexpr SysStartupEntry STARTUP[SYS_STARTUP_ENTRIES] = {
    {"obsys", obsys_Init},
    {"tex", tex_EngineInit},
    {"list", list_EngineInit},
    {"rand", rand_Seed},
    {"mstack", mstack_Init},
    {"mesh3d", mesh3d_Init},
    {"gfx", gfx_Init},
    {"light", light_ModuleInit},
    {"file", file_Init},
    {"sector", sector_Init},
    {"worldob", worldob_ModuleInit},
    {"worldlight", worldlight_ModuleInit},
    {"water", water_ModuleInit},
    {"rbody", rbody_InitPool},
    {"worldcoll", worldcoll_StartUp},
    {"fog", fog_Init},
    {"figure", figure_ModuleInit},
    {"objcoll", objcoll_ModuleInit},
    {"syscoll", syscoll_Clear},
    {"particle", particle_Init},
    {"tws", tws_ModuleInit},
    {"skid", skid_EngineInit},
    {"spark", spark_EngineInit},
    {"samplebanks", sound_InitBanks},
    {"sound", sound_Init},
    {"streams", stream_CheckIdle},
};
} // namespace

// Returns 1 because a 0 would stop sys_Init.
int list_EngineInit()
{
  return 1;
}

const SysStartupEntry* sys_StartupTable()
{
  return STARTUP;
}

int sys_Init(void* heapBase, uint32_t heapSize, void* sampleBase, uint32_t sampleSize)
{
  s_started = false;
  if (!levelheap_Init(heapBase, heapSize, 0))
    return 0;
  if (!sound_InitSampleMemory(sampleBase, sampleSize))
    return 0;
  r2_Init();
  // Set before the table runs, so that sys_Shutdown does its work when an entry fails; the two
  // failures above return with it still false.
  s_started = true;
  rand_LcgSetSeed(1177114387u);
  for (const SysStartupEntry& e : STARTUP)
    if (!e.init())
    {
      debug_Print(">>> Engine start-up entry '%s' failed.\n", e.name);
      sys_Shutdown();
      return 0;
    }
  return 1;
}

void sys_Shutdown()
{
  // Makes a second call, or one after an early failure, do nothing.
  if (!s_started)
    return;
  r2_Shutdown();
  sector_UnloadCache();
  stream_Shutdown();
  s_started = false;
}

bool sys_IsStarted()
{
  return s_started;
}
