// sim_fakes.cpp -- recording stand-ins of the simulation and the game flow (sim.h, flow.h).
#include "tests/support/boat/sim_fakes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "tests/support/call_log.h"

// Weak where the game flow's own modules define them.
[[gnu::weak]] int32_t statemgr_GameState;
[[gnu::weak]] int32_t race_Type;
[[gnu::weak]] int32_t race_ActiveAreaMode;
[[gnu::weak]] int32_t attract_Instancing;
// Weak, as the game flow's and the simulation's own will replace them.
__attribute__((weak)) int32_t race_Running;
__attribute__((weak)) int32_t hiscore_TerrainOff;
[[gnu::weak]] float gameloop_FrameTime = 1.0f / 60.0f;
[[gnu::weak]] float gameloop_FrameRate = 60.0f;
[[gnu::weak]] uint32_t gameloop_DrawCounter;
[[gnu::weak]] uint32_t gameloop_PauseCounter;
[[gnu::weak]] uint32_t gameloop_PauseFlags[2];
[[gnu::weak]] int32_t controls_CurrentPlayer;
// Weak: the simulation's racer table defines it where it is linked.
__attribute__((weak)) RacerRecord* racer_Records[2];
[[gnu::weak]] uint32_t* camera_Current;

namespace
{
std::vector<std::string> s_log;
bool s_echo;
bool s_quiet;
float s_waterOffset;
float s_waterHeight;
bool s_waterFixed;
bool s_waterPlane;
float s_plane[3];
int s_physWorld = 1;
int s_physBoats;
int s_objectIdResult;
bool s_pathFound;
uint32_t s_pathSector;
uint32_t s_camera[26];
uint32_t s_cameraSectors[64];
float s_waterFade = 1.0f, s_waterfallFade = 1.0f;

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...)
{
  if (s_quiet)
    return;
  va_list args;
  va_start(args, fmt);
  test_support::CallLog(&s_log).Write(fmt, args);
  va_end(args);
  if (s_echo)
    std::printf("  %s\n", s_log.back().c_str());
}

int Number(const WorldOb* ob)
{
  return ob ? static_cast<int>(ob->collisionId) : -1;
}

int SectorNumber(const Sector* s)
{
  return s && sector_Sectors ? static_cast<int>(sector_Index(s)) : -1;
}

std::string SectorNumbers(const uint32_t* list, uint32_t count)
{
  std::string out;
  for (uint32_t i = 0; i < count && list; ++i)
    out += (i ? " " : "") + std::to_string(SectorNumber(sector_ListEntry(list[i])));
  return out;
}
} // namespace

namespace boat_fakes
{
void ResetSim()
{
  s_log.clear();
  s_echo = false;
  s_quiet = false;
  s_waterOffset = 0.0f;
  s_waterFixed = false;
  s_waterPlane = false;
  s_physWorld = 1;
  s_physBoats = 0;
  s_objectIdResult = 0;
  s_pathFound = false;
  statemgr_GameState = 5;
  race_Type = 3;
  race_ActiveAreaMode = 0;
  attract_Instancing = 0;
  race_Running = 0;
  hiscore_TerrainOff = 0;
  s_waterFade = s_waterfallFade = 1.0f;
  gameloop_FrameTime = 1.0f / 60.0f;
  gameloop_FrameRate = 60.0f;
  controls_CurrentPlayer = 0;
  racer_Records[0] = racer_Records[1] = nullptr;
  camera_Current = nullptr;
}
void LogLine(const std::string& line)
{
  Log("%s", line.c_str());
}

int ObjectIdResult()
{
  return s_objectIdResult;
}

std::vector<std::string>& SimLog()
{
  return s_log;
}
void SetSimQuiet(bool on)
{
  s_quiet = on;
}
void SetSimEcho(bool on)
{
  s_echo = on;
}
void SetWaterOffset(float offset)
{
  s_waterOffset = offset;
}
void SetWaterHeight(float height, bool fixed)
{
  s_waterHeight = height;
  s_waterFixed = fixed;
}
void SetWaterPlane(float a, float b, float c)
{
  s_waterPlane = true;
  s_plane[0] = a;
  s_plane[1] = b;
  s_plane[2] = c;
}
void SetPhysResults(int world, int boats)
{
  s_physWorld = world;
  s_physBoats = boats;
}
void SetPathFound(bool found)
{
  s_pathFound = found;
}

void SetObjectIdResult(int result)
{
  s_objectIdResult = result;
}
void SetCameraSectors(const std::vector<uint32_t>& sectors)
{
  const size_t n = sectors.size() < 64 ? sectors.size() : 64;
  std::memcpy(s_cameraSectors, sectors.data(), n * 4);
  std::memset(s_camera, 0, sizeof(s_camera));
  s_camera[24] = console::ee::AddrOf(s_cameraSectors);
  s_camera[25] = static_cast<uint32_t>(n);
  camera_Current = s_camera;
}
} // namespace boat_fakes

__attribute__((weak)) void objclass7_Reset()
{
  Log("objclass7_Reset");
}

__attribute__((weak)) void objclass5_Reset()
{
  Log("objclass5_Reset");
}

__attribute__((weak)) void displaygroup_Reset()
{
  Log("displaygroup_Reset");
}

__attribute__((weak)) void slidemesh_Reset()
{
  Log("slidemesh_Reset");
}

__attribute__((weak)) void objclass16_ResetA()
{
  Log("objclass16_ResetA");
}

__attribute__((weak)) void objclass16_ResetB()
{
  Log("objclass16_ResetB");
}

__attribute__((weak)) void objclass16_ResetC()
{
  Log("objclass16_ResetC");
}

__attribute__((weak)) void objclass17_Reset()
{
  Log("objclass17_Reset");
}

__attribute__((weak)) void objclass5_ResetTrip()
{
  Log("objclass5_ResetTrip");
}

__attribute__((weak)) void objclass5_ResetTripB()
{
  Log("objclass5_ResetTripB");
}

__attribute__((weak)) void objclass11_Reset()
{
  Log("objclass11_Reset");
}

__attribute__((weak)) int pickup_OnObject(WorldOb* ob, int instance)
{
  Log("pickup_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int shuttle_OnObject(WorldOb* ob, int instance)
{
  Log("shuttle_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int dockship_OnObject(WorldOb* ob, int instance)
{
  Log("dockship_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int circler_OnObject(WorldOb* ob, int instance)
{
  Log("circler_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int tilter_OnObject(WorldOb* ob, int instance)
{
  Log("tilter_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int scenery_OnObject(WorldOb* ob, int instance)
{
  Log("scenery_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int flare_OnObject(WorldOb* ob, int instance)
{
  Log("flare_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int lighthouse_OnObject(WorldOb* ob, int instance)
{
  Log("lighthouse_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int cycler_OnObject(WorldOb* ob, int instance)
{
  Log("cycler_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int floater_OnObject(WorldOb* ob, int instance)
{
  Log("floater_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int spinner_OnObject(WorldOb* ob, int instance)
{
  Log("spinner_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int dispgroup_OnObject(WorldOb* ob, int instance)
{
  Log("dispgroup_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int slidemesh_OnObject(WorldOb* ob, int instance)
{
  Log("slidemesh_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int flyer_OnObject(WorldOb* ob, int instance)
{
  Log("flyer_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int animob_OnObject(WorldOb* ob, int instance)
{
  Log("animob_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int circlecraft_OnObject(WorldOb* ob, int instance)
{
  Log("circlecraft_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int campoint_OnObject(WorldOb* ob, int instance)
{
  Log("campoint_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int nile_OnObject(WorldOb* ob, int instance)
{
  Log("nile_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int finale_OnObject(WorldOb* ob, int instance)
{
  Log("finale_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

__attribute__((weak)) int latedraw_OnObject(WorldOb* ob, int instance)
{
  Log("latedraw_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

[[gnu::weak]] void hud_OnCheckpoint(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnCheckpoint ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

[[gnu::weak]] void hud_OnFinishLine(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnFinishLine ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

// Weak, like the radar handlers below: a test linking the sky or the radar takes theirs.
[[gnu::weak]] void sky_OnSwitch(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnSwitch ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

[[gnu::weak]] void hud_OnLapLine(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnLapLine ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

[[gnu::weak]] void sky_OnDarken(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnDarken ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

[[gnu::weak]] void sky_OnBrighten(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnBrighten ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

__attribute__((weak)) void boats_HeadlightTripwire(WorldOb* ob, int argument, int forward)
{
  Log("boats_HeadlightTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

[[gnu::weak]] void hud_OnRadarBurst(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarBurst ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

[[gnu::weak]] void hud_OnRadarStaticZone(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarStaticZone ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

[[gnu::weak]] void hud_OnRadarClearZone(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarClearZone ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void chasecam_SwayTripwireIn(WorldOb* ob, int argument, int forward)
{
  Log("chasecam_SwayTripwireIn ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void chasecam_SwayTripwireOut(WorldOb* ob, int argument, int forward)
{
  Log("chasecam_SwayTripwireOut ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void storm_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("storm_OnTripwire ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

[[gnu::weak]] void sky_OnTunnel(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnTunnel ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

__attribute__((weak)) void arcjets_OnTripwireOn(WorldOb* ob, int argument, int forward)
{
  Log("arcjets_OnTripwireOn ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void arcjets_OnTripwireOff(WorldOb* ob, int argument, int forward)
{
  Log("arcjets_OnTripwireOff ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void switchscroll_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("switchscroll_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void flare_OnTripwireOff(WorldOb* ob, int argument, int forward)
{
  Log("flare_OnTripwireOff ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void flare_OnTripwireOn(WorldOb* ob, int argument, int forward)
{
  Log("flare_OnTripwireOn ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void audio_OnZoneTripwireA(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnZoneTripwireA ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void audio_OnZoneTripwireB(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnZoneTripwireB ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void lighthouse_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("lighthouse_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void dispgroup_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("dispgroup_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void sparkle_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("sparkle_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void dockship_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("dockship_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void takeoff_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("takeoff_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void audio_OnAnnouncerTripwire(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnAnnouncerTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void audio_OnSoundTripwire(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnSoundTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void nile_OnStamperTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnStamperTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void sarcophagus_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("sarcophagus_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void nile_OnSlabTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnSlabTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void nile_OnLightTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnLightTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void finale_OnStartTripwire(WorldOb* ob, int argument, int forward)
{
  Log("finale_OnStartTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void nile_OnFollowerTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnFollowerTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void finale_OnResetTripwire(WorldOb* ob, int argument, int forward)
{
  Log("finale_OnResetTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void finale_OnStormTripwire(WorldOb* ob, int argument, int forward)
{
  Log("finale_OnStormTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void finale_OnStrikeTripwire(WorldOb* ob, int argument, int forward)
{
  Log("finale_OnStrikeTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) void nile_OnFlickerTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnFlickerTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

__attribute__((weak)) int phys_CollideWorldObject(WorldColl* racer, const float* n,
                                                  const CollHit* hit)
{
  Log("phys_CollideWorldObject ob %d normal (%.3f %.3f %.3f) depth %.3f surface %d",
      Number(racer->owner.get()), n[0], n[1], n[2], hit->depth, hit->surface);
  return s_physWorld;
}
__attribute__((weak)) int phys_CollideBoats(WorldColl* racer, WorldColl* other,
                                            const float* towards, const float* away,
                                            const float* point, const float* halfPush)
{
  (void)away;
  Log("phys_CollideBoats ob %d with ob %d normal (%.3f %.3f %.3f) at (%.2f %.2f %.2f) half "
      "(%.3f %.3f %.3f)",
      Number(racer->owner.get()), Number(other->owner.get()), towards[0], towards[1], towards[2],
      point[0], point[1], point[2], halfPush[0], halfPush[1], halfPush[2]);
  return s_physBoats;
}
__attribute__((weak)) void powerup_OnCollect(WorldOb* pickup, WorldOb* other)
{
  Log("powerup_OnCollect ob %d by ob %d", Number(pickup), Number(other));
}
__attribute__((weak)) void sensor_OnEnter(RacerRecord* racer, WorldOb* sensor)
{
  Log("sensor_OnEnter racer %d ob %d", racer ? static_cast<int>(racerview_StartNumber(racer)) : 0,
      Number(sensor));
}
__attribute__((weak)) int pickup_HeightTest(float pickupHeight, float racerHeight)
{
  return racerHeight > pickupHeight - 30.0f ? 1 : 0;
}
// Weak where the simulation defines them: its water net replaces these when it is linked.
__attribute__((weak)) float water_GetHeight(const Sector* sector, float x, float z)
{
  if (s_waterFixed)
    return s_waterHeight;
  if (s_waterPlane)
    return s_plane[0] * x + s_plane[1] * z + s_plane[2];
  if (!sector)
    sector = sector_Find(nullptr, x, z);
  if (!sector)
    return s_waterOffset;
  return sector_GetSurfaceHeight(sector, x, z) + s_waterOffset;
}
__attribute__((weak)) void sector_ComputeBounds()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    SectorCache* c = &sector_Caches[i];
    for (int k = 0; k < 8; ++k)
      c->bounds[3 * k] = c->c[2 * (k % 4)], c->bounds[3 * k + 1] = k < 4 ? -70.0f : 70.0f,
                    c->bounds[3 * k + 2] = c->c[2 * (k % 4) + 1];
  }
  Log("sector_ComputeBounds");
}
__attribute__((weak)) void water_BuildNet(int argument)
{
  Log("water_BuildNet %d", argument);
}
__attribute__((weak)) void water_Unload()
{
  Log("water_Unload");
}
__attribute__((weak)) void waterfall_UnloadAll()
{
  Log("waterfall_UnloadAll");
}
__attribute__((weak)) void waterspray_Reset()
{
  Log("waterspray_Reset");
}
__attribute__((weak)) void waterspray_RemoveForObject(WorldOb* ob)
{
  (void)ob;
}
__attribute__((weak)) void float_UpdateRig(WorldOb* ob)
{
  Log("float_UpdateRig ob %d", Number(ob));
}
__attribute__((weak)) void float_InitRig(void* rig, const void* meshBounds, void* orient, int mode,
                                         void* body, float parameter)
{
  Log("float_InitRig mode %d param %g bounds %s orient %s body %s", mode,
      static_cast<double>(parameter), meshBounds ? "yes" : "no", orient ? "yes" : "no",
      body && rig ? "yes" : "no");
}
__attribute__((weak)) Waterfall* waterfall_Add(const float* start, const float* end, uint32_t kind,
                                               float sizeA, float sizeB)
{
  Log("waterfall_Add (%g %g %g) (%g %g %g) kind %u sizes %g %g", static_cast<double>(start[0]),
      static_cast<double>(start[1]), static_cast<double>(start[2]), static_cast<double>(end[0]),
      static_cast<double>(end[1]), static_cast<double>(end[2]), kind, static_cast<double>(sizeA),
      static_cast<double>(sizeB));
  return nullptr;
}
__attribute__((weak)) int path_FindSector(void** result, float x, float z, void* hint)
{
  Log("path_FindSector %g %g%s", static_cast<double>(x), static_cast<double>(z),
      hint ? " hint" : "");
  if (!s_pathFound)
    return 0;
  *result = &s_pathSector;
  return 1;
}
__attribute__((weak)) void path_InitTracker(void* pathSector, const float* point, void* tracker)
{
  Log("path_InitTracker %s (%g %g %g)", pathSector == &s_pathSector ? "found" : "other",
      static_cast<double>(point[0]), static_cast<double>(point[1]), static_cast<double>(point[2]));
  static_cast<uint32_t*>(tracker)[0] = 0x7A7A;
}
__attribute__((weak)) void path_ResetTrackerDistance(void* tracker)
{
  Log("path_ResetTrackerDistance %X", static_cast<uint32_t*>(tracker)[0]);
}
__attribute__((weak)) void water_AllowReflections(int on)
{
  Log("water_AllowReflections %d", on);
}
__attribute__((weak)) void water_SetReflections(int on)
{
  Log("water_SetReflections %d", on);
}
[[gnu::weak]] int audio_ClearBanks(int kind)
{
  Log("audio_ClearBanks %d", kind);
  return 1;
}
__attribute__((weak)) void hiscore_ResetState()
{
  Log("hiscore_ResetState");
}
__attribute__((weak)) void audio_AttachObjectSound(WorldOb* ob, int argument)
{
  Log("audio_AttachObjectSound ob %d %d", Number(ob), argument);
}
[[gnu::weak]] int controls_ReadPadUnlock()
{
  Log("controls_ReadPadUnlock");
  return 1;
}
__attribute__((weak)) void audio_RemoveObjectSounds(void* sounds)
{
  (void)sounds;
  Log("audio_RemoveObjectSounds");
}
__attribute__((weak)) void camera_ApplyView()
{
  Log("camera_ApplyView");
}
__attribute__((weak)) void water_DrawVisible(uint32_t waterList, uint32_t count, Sector* camera)
{
  Log("water_DrawVisible %s%u camera %d", waterList ? "list " : "no list ", count,
      SectorNumber(camera));
}
__attribute__((weak)) void water_DrawSectorList(const uint32_t* sectors, uint32_t count,
                                                Sector* sector)
{
  Log("water_DrawSectorList [%s] sector %d", SectorNumbers(sectors, count).c_str(),
      SectorNumber(sector));
}
__attribute__((weak)) void water_SetFade(float value)
{
  s_waterFade = value;
}
__attribute__((weak)) float water_GetFade()
{
  return s_waterFade;
}
__attribute__((weak)) void waterfall_SetFade(float value)
{
  s_waterfallFade = value;
}
__attribute__((weak)) float waterfall_GetFade()
{
  return s_waterfallFade;
}
__attribute__((weak)) void waterfall_DrawVisible()
{
  Log("waterfall_DrawVisible");
}
__attribute__((weak)) void waterspray_Draw(const uint32_t* visible, uint32_t count)
{
  Log("waterspray_Draw [%s]", SectorNumbers(visible, count).c_str());
}

// The HUD's and the sky's entries the simulation and the engine call, for tests linked without
// those modules (boat/sim/game.h declares them over the simulation's racer record).
void hud_ShowMessage(int on, uint32_t bits);
void sky_SetTrackHeight();
void sky_SetViewAngles(int yaw, int pitch, int roll);
void sky_SetFade(float fade);
void nvram_AddRaceTime();
[[gnu::weak]] int32_t hudRacePhase;
[[gnu::weak]] float hud_TimeLeft;
[[gnu::weak]] float hud_TimeElapsed;
[[gnu::weak]] void hud_ShowMessage(int on, uint32_t bits)
{
  Log("hud_ShowMessage %d 0x%x", on, bits);
}
[[gnu::weak]] void sky_SetTrackHeight() {}
[[gnu::weak]] void sky_SetViewAngles(int, int, int) {}
[[gnu::weak]] void sky_SetFade(float) {}
[[gnu::weak]] void nvram_AddRaceTime() {}
