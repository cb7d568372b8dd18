// unbuilt_engine.cpp -- STAND-INS, all weak, of what the engine core calls of modules not built
// yet (the HUD's timing points and radar zones, the sky's switches, the race sounds' tripwires,
// the object sounds, the simulation's unbuilt world-object classes, the race values the engine
// reads, the tuning file): inert, so that the program links and its
// screens run until those modules land and replace them.
#include "boat/engine/flow.h"
#include "boat/engine/sim.h"
#include "boat/game/sky.h"

#define WEAK __attribute__((weak))

// ---- race and front-end values the engine reads -----------------------------------------------

WEAK int32_t game_TrackNumber;
WEAK int32_t race_Type;
WEAK int32_t race_ActiveAreaMode;
WEAK int32_t attract_Instancing;
WEAK int32_t race_Running;
WEAK int32_t hiscore_TerrainOff;
WEAK float hud_TimeLeft;
WEAK float hud_TimeElapsed;
WEAK uint32_t* camera_Current;

WEAK uint32_t race_LocalPlace()
{
  return 1;
}
WEAK void menu_UnlockAllEntries() {}
WEAK void tweak_LoadFile() {}
WEAK int sky_Init()
{
  return 1;
}
WEAK void sky_Load(int) {}
WEAK void sky_Unload() {}
WEAK void sky_SetFade(float) {}
WEAK void sky_DrawBackdrop() {}
WEAK void audio_ClearBanks(int) {}
WEAK void hiscore_ResetState() {}
WEAK void audio_RemoveObjectSounds(void*) {}

// ---- tripwire handlers ---------------------------------------------------------------------------

WEAK void hud_OnCheckpoint(WorldOb*, int, int) {}
WEAK void hud_OnFinishLine(WorldOb*, int, int) {}
WEAK void hud_OnLapLine(WorldOb*, int, int) {}
WEAK void hud_OnRadarBurst(WorldOb*, int, int) {}
WEAK void hud_OnRadarClearZone(WorldOb*, int, int) {}
WEAK void hud_OnRadarStaticZone(WorldOb*, int, int) {}
WEAK void sky_OnBrighten(WorldOb*, int, int) {}
WEAK void sky_OnDarken(WorldOb*, int, int) {}
WEAK void sky_OnSwitch(WorldOb*, int, int) {}
WEAK void sky_OnTunnel(WorldOb*, int, int) {}
WEAK void audio_OnAnnouncerTripwire(WorldOb*, int, int) {}
WEAK void audio_OnSoundTripwire(WorldOb*, int, int) {}
WEAK void audio_OnZoneTripwireA(WorldOb*, int, int) {}
WEAK void audio_OnZoneTripwireB(WorldOb*, int, int) {}
WEAK void takeoff_OnTripwire(WorldOb*, int, int) {}
WEAK void audio_AttachObjectSound(WorldOb*, int) {}
WEAK void sensor_OnEnter(RacerRecord*, WorldOb*) {}

// ---- world-object classes not built yet ----------------------------------------------------------

WEAK int flyer_OnObject(WorldOb*, int)
{
  return 0;
}
WEAK int slidemesh_OnObject(WorldOb*, int)
{
  return 0;
}
WEAK int circlecraft_OnObject(WorldOb*, int)
{
  return 0;
}
WEAK void slidemesh_Reset() {}
WEAK void objclass5_Reset() {}
WEAK void objclass5_ResetTrip() {}
WEAK void objclass5_ResetTripB() {}
WEAK void objclass7_Reset() {}
WEAK void objclass11_Reset() {}
WEAK void objclass17_Reset() {}
WEAK void waterspray_Draw(const uint32_t*, uint32_t) {}
