// startup.cpp -- the simulation's start-up table. One line per module entry, in the order the
// game runs them: physics data and records, collision, racers and race control, animation,
// pickups, the ambient craft kinds' light transforms, then the world-object frame (glow offsets,
// display groups and storm, the late-draw list, the object-id registry and the tripwire registry).
#include "boat/sim/startup.h"

#include "boat/sim/anim.h"
#include "boat/sim/boats.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/craftkind.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/finale.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/waterfall.h"
#include "boat/sim/waterspray.h"

// The engine's registries (their headers carry the engine's view of the racer record).
int objectid_Init();
int tripwire_Init();

const SimStartupEntry sim_StartupTable[] = {
    {"physdata_Init", physdata_Init},
    {"phys_Startup", phys_Startup},
    {"physcoll_Startup", physcoll_Startup},
    {"waterspray_Startup", waterspray_Startup},
    {"racer_Startup", racer_Startup},
    {"racectl_Startup", racectl_Startup},
    {"racectl_StartupPacing", racectl_StartupPacing},
    {"racectl_StartupCraftList", racectl_StartupCraftList},
    {"boats_Init", boats_Init},
    {"anim_Init", anim_Init},
    {"powerup_Startup", powerup_Startup},
    {"waterfall_Startup", waterfall_Startup},
    {"craftkind_StartupP", craftkind_StartupP},
    {"craftkind_StartupV", craftkind_StartupV},
    {"craftkind_StartupG", craftkind_StartupG},
    {"craftkind_StartupR", craftkind_StartupR},
    {"craftkind_StartupC", craftkind_StartupC},
    {"craftkind_StartupY", craftkind_StartupY},
    {"craftkind_StartupA", craftkind_StartupA},
    {"craftkind_StartupJ", craftkind_StartupJ},
    {"scenery_InitGlowOffsets", scenery_InitGlowOffsets},
    {"worldfx_Init", worldfx_Init},
    {"nile_Init", nile_Init},
    {"sarcophagus_Init", sarcophagus_Init},
    {"finale_Init", finale_Init},
    {"latedraw_Init", latedraw_Init},
    {"objectid_Init", objectid_Init},
    {"tripwire_Init", tripwire_Init},
    {nullptr, nullptr},
};

int sim_RunStartup()
{
  int ok = 1;
  for (const SimStartupEntry* e = sim_StartupTable; e->name; ++e)
    ok &= e->entry() == 1;
  return ok;
}
