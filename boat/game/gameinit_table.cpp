// gameinit_table.cpp -- the engine start-up: the services under the table, the 96 module rows in
// calling order, and the shut-down that undoes them.
#include <cstring>

#include "boat/engine/coll.h"
#include "boat/engine/collpart.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/fog.h"
#include "boat/engine/gfx.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/rand.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/splash.h"
#include "boat/engine/steam.h"
#include "boat/engine/text.h"
#include "boat/engine/timer.h"
#include "boat/engine/track.h"
#include "boat/engine/tws.h"
#include "boat/engine/view.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/game/controls.h"
#include "boat/game/gameinit.h"
#include "boat/game/gameinit_state.h"
#include "boat/game/gameloop.h"
#include "boat/game/hud.h"
#include "boat/game/nvram.h"
#include "boat/game/race.h"
#include "boat/game/sky.h"
#include "boat/game/audio.h"
#include "boat/game/link.h"
#include "boat/game/gameseed.h"
#include "boat/game/attract.h"
#include "boat/game/coins.h"
#include "boat/game/credits.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"
#include "boat/game/statemgr.h"
#include "boat/sim/anim.h"
#include "boat/sim/banshee.h"
#include "boat/sim/boats.h"
#include "boat/sim/camera.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/corvale.h"
#include "boat/sim/craftkind.h"
#include "boat/sim/cutthroat.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/finale.h"
#include "boat/sim/hovercraft.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/mpboat.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/radhazard.h"
#include "boat/sim/razorback.h"
#include "boat/sim/seadog.h"
#include "boat/sim/thresher.h"
#include "boat/sim/tidalblade.h"
#include "boat/sim/tinytanic.h"
#include "boat/sim/torpedoes.h"
#include "boat/sim/water.h"
#include "boat/sim/waterfall.h"
#include "boat/sim/waterspray.h"

// The engine's registries (their headers carry the engine's view of the racer record).
int objectid_Init();
int tripwire_Init();

namespace
{
// The world objects' drawing transforms and the pool of their sector-touch records.
int WorldObjectsInit()
{
  return worldob_InitDraw() && tws_InitPool();
}

int WorldLightsInit()
{
  return worldlight_InitHook() && worldlight_InitPool();
}

// The fog record and the operator image's engine word it keeps.
int FogInit()
{
  return fog_Init() && fog_LoadStoredWord();
}
} // namespace

// Rows without a function are modules that need no start-up in this build (texture placement:
// the screen's opening sets both units' ranges).
InitTableEntry gameinit_Table[GAMEINIT_ROWS + 1] = {
    /*  0 main loop state          */ {gameloop_Init, nullptr, 0},
    /*  1 object loader            */ {obsys_Init, nullptr, 0},
    /*  2 texture-memory placement */ {nullptr, nullptr, 0},
    /*  3 render-state defaults    */ {rstate_InitDefaults, nullptr, 0},
    /*  4 random generator         */ {rand_Seed, nullptr, 0},
    /*  5 view counters            */ {view_InitCounters, nullptr, 0},
    /*  6 mesh renderer            */ {mesh3d_Init, nullptr, 0},
    /*  7 graphics helpers         */ {gfx_Init, nullptr, 0},
    /*  8 lights                   */ {light_Init, nullptr, 0},
    /*  9 sector cache             */ {sector_Init, nullptr, 0},
    /* 10 world-object list        */ {WorldObjectsInit, nullptr, 0},
    /* 11 world-light pool         */ {WorldLightsInit, nullptr, 0},
    /* 12 collision list           */ {worldcoll_InitList, nullptr, 0},
    /* 13 water tables             */ {water_Init, nullptr, 0},
    /* 14 waterfalls               */ {waterfall_Startup, nullptr, 0},
    /* 15 water spray              */ {waterspray_Startup, nullptr, 0},
    /* 16 particles                */ {particle_Init, nullptr, 0},
    /* 17 floating objects         */ {nullptr, nullptr, 0},
    /* 18 rigid bodies             */ {nullptr, nullptr, 0},
    /* 19 steam                    */ {steam_Init, nullptr, 0},
    /* 20 fog                      */ {FogInit, nullptr, 0},
    /* 21 display gamma            */ {gfx_ApplyGammaAdjustment, nullptr, 0},
    /* 22 high-score tables        */ {hiscore_LoadTables, nullptr, 0},
    /* 23 debug-draw queue         */ {nullptr, nullptr, 0},
    /* 24 HUD                      */ {hud_Init, nullptr, 0},
    /* 25 NVRAM statistics         */ {nvram_Init, nvram_Shutdown, 0},
    /* 26 coins and credits        */ {coin_ModuleInit, nullptr, 0},
    /* 27 arrow indicator          */ {nullptr, nullptr, 0},
    /* 28 racers                   */ {racer_Startup, nullptr, 0},
    /* 29 sky                      */ {sky_Init, nullptr, 0},
    /* 30 controls                 */ {controls_Init, controls_Shutdown, 0},
    /* 31 track tuning             */ {track_InitTweaks, nullptr, 0},
    /* 32 mesh animations          */ {anim_Init, nullptr, 0},
    /* 33 race random table        */ {race_InitRandomTable, nullptr, 0},
    /* 34 boat world objects       */ {boats_Init, nullptr, 0},
    /* 35 track projection         */ {nullptr, nullptr, 0},
    /* 36 boat 0                   */ {banshee_Init, nullptr, 0},
    /* 37 boat 1                   */ {tidalblade_Init, nullptr, 0},
    /* 38 boat 2                   */ {radhazard_Init, nullptr, 0},
    /* 39 boat 3                   */ {missbehave_Init, nullptr, 0},
    /* 40 boat 4                   */ {torpedoes_Init, nullptr, 0},
    /* 41 boat 5                   */ {cutthroat_Init, nullptr, 0},
    /* 42 boat 6                   */ {razorback_Init, nullptr, 0},
    /* 43 boat 7                   */ {thresher_Init, nullptr, 0},
    /* 44 boat 8                   */ {corvale_Init, nullptr, 0},
    /* 45 boat 9                   */ {seadog_Init, nullptr, 0},
    /* 46 boat 10                  */ {mpboat_Init, nullptr, 0},
    /* 47 boat 11                  */ {hovercraft_Init, nullptr, 0},
    /* 48 boat 12                  */ {tinytanic_Init, nullptr, 0},
    /* 49 boat physics list        */ {phys_Startup, nullptr, 0},
    /* 50 physics data tables      */ {physdata_Init, nullptr, 0},
    /* 51 track paths              */ {path_Startup, nullptr, 0},
    /* 52 patrol craft             */ {craftkind_StartupP, nullptr, 0},
    /* 53 speedboats               */ {craftkind_StartupV, nullptr, 0},
    /* 54 gliders                  */ {craftkind_StartupG, nullptr, 0},
    /* 55 rafts                    */ {craftkind_StartupR, nullptr, 0},
    /* 56 cruisers                 */ {craftkind_StartupC, nullptr, 0},
    /* 57 yachts                   */ {craftkind_StartupY, nullptr, 0},
    /* 58 airships                 */ {craftkind_StartupA, nullptr, 0},
    /* 59 jet craft                */ {craftkind_StartupJ, nullptr, 0},
    /* 60 docking ships' glows     */ {scenery_InitGlowOffsets, nullptr, 0},
    /* 61 race control             */ {racectl_Startup, nullptr, 0},
    /* 62 race pacing              */ {racectl_StartupPacing, nullptr, 0},
    /* 63 collision primitives     */ {coll_Init, nullptr, 0},
    /* 64 object identifiers       */ {objectid_Init, nullptr, 0},
    /* 65 tripwires                */ {tripwire_Init, nullptr, 0},
    /* 66 ambient craft list       */ {racectl_StartupCraftList, nullptr, 0},
    /* 67 storm, flare and groups  */ {worldfx_Init, nullptr, 0},
    /* 68 temple traps             */ {nile_Init, nullptr, 0},
    /* 69 sarcophagus              */ {sarcophagus_Init, nullptr, 0},
    /* 70 finale                   */ {finale_Init, nullptr, 0},
    /* 71 late-drawn objects       */ {latedraw_Init, nullptr, 0},
    /* 72 object behaviour         */ {nullptr, nullptr, 0},
    /* 73 object behaviour         */ {nullptr, nullptr, 0},
    /* 74 splashes                 */ {splash_Init, nullptr, 0},
    /* 75 collision particles      */ {collpart_Init, nullptr, 0},
    /* 76 state manager variables  */ {statemgr_ModuleInit, nullptr, 0},
    /* 77 machine link             */ {netlink_ModuleInit, nullptr, 0},
    /* 78 link transport           */ {netcomm_ModuleInit, nullptr, 0},
    /* 79 audio                    */ {audio_ModuleInit, audio_ModuleShutdown, 0},
    /* 80 race audio               */ {audio_RaceModuleInit, nullptr, 0},
    /* 81 3D speakers              */ {audio_SpeakerModuleInit, nullptr, 0},
    /* 82 track marks              */ {track_InitMarks, nullptr, 0},
    /* 83 attract mode             */ {attract_ModuleInit, nullptr, 0},
    /* 84 credits and start screen */ {credits_Init, nullptr, 0},
    /* 85 front-end menus          */ {menu_Init, nullptr, 0},
    /* 86 high-score mode          */ {hiscore_Init, nullptr, 0},
    /* 87 floating letters         */ {letter_ResetAll, nullptr, 0},
    /* 88 falls view               */ {nullptr, nullptr, 0},
    /* 89 text                     */ {text_Init, nullptr, 0},
    /* 90 collision types          */ {gameinit_InitCollisionTypes, nullptr, 0},
    /* 91 pickups                  */ {powerup_Startup, nullptr, 0},
    /* 92 object behaviour         */ {nullptr, nullptr, 0},
    /* 93 physics collision        */ {physcoll_Startup, nullptr, 0},
    /* 94 cameras                  */ {camera_Startup, nullptr, 0},
    /* 95 race camera              */ {chasecam_Startup, nullptr, 0},
    /* terminator                  */ {nullptr, nullptr, 0},
};

int gameinit_Init(void* levelHeapBase, uint32_t levelHeapSize, void* meshMemBase,
                  uint32_t meshMemSize, int32_t startValueB, const char* text, int32_t startValueA,
                  int32_t ticksPerFrame)
{
  GameInitState& s = gameinit_State;
  if (text)
  {
    std::strncpy(s.text, text, GAMEINIT_TEXT_MAX);
    s.text[GAMEINIT_TEXT_MAX] = '\0';
  }
  for (InitTableEntry& e : gameinit_Table)
    e.started = 0;
  s.startValueB = startValueB;
  s.startValueA = startValueA;
  s.ticksPerFrame = ticksPerFrame;
  s.engineStarted = 0;

  gameloop_SetTickRate(ticksPerFrame);
  track_Init();
  if (!timer_Init())
    return 0;
  levelheap_Init(levelHeapBase, levelHeapSize);
  if (!meshmem_Init(meshMemBase, meshMemSize))
    return 0;
  nvram_Boot();
  if (!file_Init())
    return 0;
  if (!r2_Init())
    return 0; // the file layer holds nothing to give back
  s.engineStarted = 1;
  return gameinit_StartTable(gameinit_Table, GAMEINIT_ROWS);
}

void gameinit_Shutdown()
{
  gameinit_StopTable(gameinit_Table, GAMEINIT_ROWS);
  if (gameinit_State.engineStarted)
  {
    r2_Shutdown();
    track_ClearActive();
  }
  gameinit_State.engineStarted = 0;
}
