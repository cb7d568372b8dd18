// sim_fakes.cpp -- recording stand-ins of the simulation's entries the engine core calls (sim.h,
// flow.h), for the engine's own tests: a program or test that links the simulation never links
// these. Calls go to the stand-ins' log (sim_log.cpp).
#include "tests/support/boat/sim_fakes.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/coll.h"
#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "tests/support/boat/effect_standins.h"
#include "tests/support/boat/sim_log.h"

// Gives the engine core's tests replacements for the simulation functions it calls. Most of them
// write one line with their name and arguments to the log through boat_fakes::Log and do no other
// work; those that must answer return a knob or a fixed value. The knobs are the statics below,
// set by the boat_fakes setters, and the water height is worked out from them. ResetStandins puts
// the defaults back and is registered through OnReset, so a test that starts with ResetSim begins
// from a known state.
RacerRecord* racer_Records[2];
uint32_t* camera_Current;

namespace
{
using boat_fakes::Log;
using boat_fakes::Number;
using boat_fakes::SectorNumber;
// Added to the sector's surface height; not read while a fixed height or a plane is set.
float s_waterOffset;
float s_waterHeight;
bool s_waterFixed;
bool s_waterPlane;
// The factors of x and z and the constant, read only while s_waterPlane is true. ResetStandins
// clears just that flag and leaves these numbers as they were.
float s_plane[3];
int s_physWorld = 1;
int s_physBoats;
// One answer shared by all the object-id handlers, so a test tells them apart by the log and not
// by the result.
int s_objectIdResult;
bool s_pathFound;
// Only its address counts: path_FindSector hands it out and path_InitTracker compares against it.
// The value is never read here.
uint32_t s_pathSector;
// A camera record of 26 words, of which SetCameraSectors fills just the last two: word 24 is the
// address of the sector list, word 25 its length.
uint32_t s_camera[26];
uint32_t s_cameraSectors[64];
float s_waterFade = 1.0f, s_waterfallFade = 1.0f;
// One entry for each water_SetTextures call. ResetStandins does not empty it, so entries gather
// while the program runs; the newest is at the back.
std::vector<std::vector<void*>> s_water;
float s_waterTime;

// Turns a list of sector entries into their indices parted by blanks, such as "3 7 12", so that a
// log line can be compared as text. Each entry goes through sector_ListEntry to get the sector,
// then SectorNumber.
std::string SectorNumbers(const uint32_t* list, uint32_t count)
{
  std::string out;
  // A null list gives an empty string whatever the count says.
  for (uint32_t i = 0; i < count && list; ++i)
    out += (i ? " " : "") + std::to_string(SectorNumber(sector_ListEntry(list[i])));
  return out;
}

// Runs from ResetSim, which finds it through the list that OnReset adds to. A new knob in this
// file needs its default here as well as at its definition, or a value set by one test carries
// over into the next.
void ResetStandins()
{
  s_waterOffset = 0.0f;
  s_waterFixed = false;
  s_waterPlane = false;
  s_physWorld = 1;
  s_physBoats = 0;
  s_objectIdResult = 0;
  s_pathFound = false;
  s_waterFade = s_waterfallFade = 1.0f;
  // Drops the pointers only. Whoever set the records still owns them.
  racer_Records[0] = racer_Records[1] = nullptr;
  camera_Current = nullptr;
}
// ResetSim clears these too whenever they are linked.
const boat_fakes::OnReset s_reset{&ResetStandins};
} // namespace

namespace boat_fakes
{
int ObjectIdResult()
{
  return s_objectIdResult;
}
void SetWaterOffset(float offset)
{
  s_waterOffset = offset;
}
// With fixed false the height is stored but not read, and water_GetHeight goes back to the plane,
// if one is set, or to the sectors.
void SetWaterHeight(float height, bool fixed)
{
  s_waterHeight = height;
  s_waterFixed = fixed;
}
// Stays on until the next reset, as no setter turns it off. A fixed height set before or after
// still wins over it.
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
const std::vector<std::vector<void*>>& WaterCalls()
{
  return s_water;
}
float WaterFrameTime()
{
  return s_waterTime;
}
// Copies the addresses into static storage, so the caller's vector may go away afterwards. An
// empty vector gives a camera that sees no sectors, which differs from the null camera_Current
// after a reset.
void SetCameraSectors(const std::vector<uint32_t>& sectors)
{
  // The list has room for 64. With 70 sectors the first 64 are copied and the count reads 64; the
  // rest are dropped silently.
  const size_t n = sectors.size() < 64 ? sectors.size() : 64;
  std::memcpy(s_cameraSectors, sectors.data(), n * 4);
  std::memset(s_camera, 0, sizeof(s_camera));
  // The record holds 32-bit main-memory addresses and not host pointers, so the list's address
  // goes through AddrOf.
  s_camera[24] = console::ee::AddrOf(s_cameraSectors);
  s_camera[25] = static_cast<uint32_t>(n);
  camera_Current = s_camera;
}
} // namespace boat_fakes

// This and the resets after it change no state. Their lines land in the log in call order, so a
// test can check both which resets ran and in what order.
void objclass7_Reset()
{
  Log("objclass7_Reset");
}

void objclass5_Reset()
{
  Log("objclass5_Reset");
}

void displaygroup_Reset()
{
  Log("displaygroup_Reset");
}

void slidemesh_Reset()
{
  Log("slidemesh_Reset");
}

void objclass16_ResetA()
{
  Log("objclass16_ResetA");
}

void objclass16_ResetB()
{
  Log("objclass16_ResetB");
}

void objclass16_ResetC()
{
  Log("objclass16_ResetC");
}

void objclass17_Reset()
{
  Log("objclass17_Reset");
}

void objclass5_ResetTrip()
{
  Log("objclass5_ResetTrip");
}

void objclass5_ResetTripB()
{
  Log("objclass5_ResetTripB");
}

void objclass11_Reset()
{
  Log("objclass11_Reset");
}

// The object-id handlers share one form: the class and subtype, then the instance. Class 7,
// subtype 2, instance 1 logs "pickup_OnObject 7/2 1". The object is read without a null check, so
// the caller must pass a real one.
int pickup_OnObject(WorldOb* ob, int instance)
{
  Log("pickup_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int shuttle_OnObject(WorldOb* ob, int instance)
{
  Log("shuttle_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int dockship_OnObject(WorldOb* ob, int instance)
{
  Log("dockship_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int circler_OnObject(WorldOb* ob, int instance)
{
  Log("circler_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int tilter_OnObject(WorldOb* ob, int instance)
{
  Log("tilter_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int scenery_OnObject(WorldOb* ob, int instance)
{
  Log("scenery_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int flare_OnObject(WorldOb* ob, int instance)
{
  Log("flare_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int lighthouse_OnObject(WorldOb* ob, int instance)
{
  Log("lighthouse_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int cycler_OnObject(WorldOb* ob, int instance)
{
  Log("cycler_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

// The handler's name at the start of the line is what shows which one the engine picked for an
// object, since the rest of the text has the same form for all.
int floater_OnObject(WorldOb* ob, int instance)
{
  Log("floater_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int spinner_OnObject(WorldOb* ob, int instance)
{
  Log("spinner_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int dispgroup_OnObject(WorldOb* ob, int instance)
{
  Log("dispgroup_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int slidemesh_OnObject(WorldOb* ob, int instance)
{
  Log("slidemesh_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int flyer_OnObject(WorldOb* ob, int instance)
{
  Log("flyer_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int animob_OnObject(WorldOb* ob, int instance)
{
  Log("animob_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int circlecraft_OnObject(WorldOb* ob, int instance)
{
  Log("circlecraft_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int campoint_OnObject(WorldOb* ob, int instance)
{
  Log("campoint_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int nile_OnObject(WorldOb* ob, int instance)
{
  Log("nile_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int finale_OnObject(WorldOb* ob, int instance)
{
  Log("finale_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

int latedraw_OnObject(WorldOb* ob, int instance)
{
  Log("latedraw_OnObject %d/%d %d", ob->obClass, ob->obSubtype, instance);
  return s_objectIdResult;
}

// The tripwire handlers also share one form: the object's collision number, the argument and the
// direction. Object 12 with argument 3 and a nonzero forward logs "ob 12 arg 3 forwards" after the
// name; a null object is logged as -1.
void boats_HeadlightTripwire(WorldOb* ob, int argument, int forward)
{
  Log("boats_HeadlightTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void chasecam_SwayTripwireIn(WorldOb* ob, int argument, int forward)
{
  Log("chasecam_SwayTripwireIn ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void chasecam_SwayTripwireOut(WorldOb* ob, int argument, int forward)
{
  Log("chasecam_SwayTripwireOut ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void storm_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("storm_OnTripwire ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}

void arcjets_OnTripwireOn(WorldOb* ob, int argument, int forward)
{
  Log("arcjets_OnTripwireOn ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void arcjets_OnTripwireOff(WorldOb* ob, int argument, int forward)
{
  Log("arcjets_OnTripwireOff ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void switchscroll_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("switchscroll_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void flare_OnTripwireOff(WorldOb* ob, int argument, int forward)
{
  Log("flare_OnTripwireOff ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void flare_OnTripwireOn(WorldOb* ob, int argument, int forward)
{
  Log("flare_OnTripwireOn ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void lighthouse_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("lighthouse_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void dispgroup_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("dispgroup_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void sparkle_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("sparkle_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void dockship_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("dockship_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void takeoff_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("takeoff_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

// Several tripwires begin with the same prefix, so a test must match the whole name and not just
// its start.
void nile_OnStamperTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnStamperTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void sarcophagus_OnTripwire(WorldOb* ob, int argument, int forward)
{
  Log("sarcophagus_OnTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void nile_OnSlabTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnSlabTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void nile_OnLightTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnLightTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void finale_OnStartTripwire(WorldOb* ob, int argument, int forward)
{
  Log("finale_OnStartTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void nile_OnFollowerTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnFollowerTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void finale_OnResetTripwire(WorldOb* ob, int argument, int forward)
{
  Log("finale_OnResetTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void finale_OnStormTripwire(WorldOb* ob, int argument, int forward)
{
  Log("finale_OnStormTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void finale_OnStrikeTripwire(WorldOb* ob, int argument, int forward)
{
  Log("finale_OnStrikeTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

void nile_OnFlickerTripwire(WorldOb* ob, int argument, int forward)
{
  Log("nile_OnFlickerTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}

// The racer, the normal and the hit must all be valid, as they are read without a check; an owner
// that is null logs as -1. Numbers are rounded to three decimals, which hides small floating-point
// differences from a text comparison.
int phys_CollideWorldObject(WorldColl* racer, const float* n, const CollHit* hit)
{
  Log("phys_CollideWorldObject ob %d normal (%.3f %.3f %.3f) depth %.3f surface %d",
      Number(racer->owner.get()), n[0], n[1], n[2], hit->depth, hit->surface);
  // 1 unless SetPhysResults chose otherwise.
  return s_physWorld;
}
int phys_CollideBoats(WorldColl* racer, WorldColl* other, const float* towards, const float* away,
                      const float* point, const float* halfPush)
{
  (void)away;
  // The away vector is left out of the line, so a test cannot check it here. The contact point has
  // two decimals, the normal and the half push three.
  Log("phys_CollideBoats ob %d with ob %d normal (%.3f %.3f %.3f) at (%.2f %.2f %.2f) half "
      "(%.3f %.3f %.3f)",
      Number(racer->owner.get()), Number(other->owner.get()), towards[0], towards[1], towards[2],
      point[0], point[1], point[2], halfPush[0], halfPush[1], halfPush[2]);
  return s_physBoats;
}
void powerup_OnCollect(WorldOb* pickup, WorldOb* other)
{
  Log("powerup_OnCollect ob %d by ob %d", Number(pickup), Number(other));
}
void sensor_OnEnter(RacerRecord* racer, WorldOb* sensor)
{
  // A null racer logs as 0 and does not crash the call.
  Log("sensor_OnEnter racer %d ob %d", racer ? static_cast<int>(racerview_StartNumber(racer)) : 0,
      Number(sensor));
}
// Answers from its arguments and logs nothing. There is no upper limit: for a pickup at 100, a
// racer at 70 gives 0, at 70.5 gives 1 and at 500 also gives 1.
int pickup_HeightTest(float pickupHeight, float racerHeight)
{
  return racerHeight > pickupHeight - 30.0f ? 1 : 0;
}
// Weak where the simulation defines them: its water net replaces these when it is linked.
float water_GetHeight(const Sector* sector, float x, float z)
{
  // The order of these tests sets the priority: fixed height, then plane, then the sector's
  // surface. The first two ignore the sector and the offset.
  if (s_waterFixed)
    return s_waterHeight;
  // With a = 0.1, b = 0 and c = 5, the height at x = 20 is 0.1 * 20 + 5 = 7.
  if (s_waterPlane)
    return s_plane[0] * x + s_plane[1] * z + s_plane[2];
  // A caller without a sector gets the one found from x and z.
  if (!sector)
    sector = sector_Find(nullptr, x, z);
  // Outside the sectors the surface counts as height 0, which leaves the offset alone.
  if (!sector)
    return s_waterOffset;
  return sector_GetSurfaceHeight(sector, x, z) + s_waterOffset;
}
void sector_ComputeBounds()
{
  // Does real work besides logging: it fills the bounds of every sector's cache, so code that
  // reads them has a box to test against.
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    SectorCache* c = &sector_Caches[i];
    // Writes eight corners of three floats. The four x/z pairs in c are used twice, at height -70
    // for k 0 to 3 and at 70 for k 4 to 7. For k = 5, k % 4 is 1, so bounds[15] to bounds[17]
    // become c[2], 70 and c[3].
    for (int k = 0; k < 8; ++k)
      c->bounds[3 * k] = c->c[2 * (k % 4)], c->bounds[3 * k + 1] = k < 4 ? -70.0f : 70.0f,
                    c->bounds[3 * k + 2] = c->c[2 * (k % 4) + 1];
  }
  // One line for the whole pass, however many sectors there are.
  Log("sector_ComputeBounds");
}
void water_BuildNet(int argument)
{
  Log("water_BuildNet %d", argument);
}
void water_Unload()
{
  Log("water_Unload");
}
void waterfall_UnloadAll()
{
  Log("waterfall_UnloadAll");
}
void waterspray_Reset()
{
  Log("waterspray_Reset");
}
// Leaves no line in the log, unlike waterspray_Reset, so a test cannot count these calls.
void waterspray_RemoveForObject(WorldOb* ob)
{
  (void)ob;
}
void float_UpdateRig(WorldOb* ob)
{
  Log("float_UpdateRig ob %d", Number(ob));
}
// Pointers are logged as yes or no because their addresses would differ between runs. The body
// counts as yes only when the rig is there too. Nothing is written to the rig.
void float_InitRig(void* rig, const void* meshBounds, void* orient, int mode, void* body,
                   float parameter)
{
  Log("float_InitRig mode %d param %g bounds %s orient %s body %s", mode,
      static_cast<double>(parameter), meshBounds ? "yes" : "no", orient ? "yes" : "no",
      body && rig ? "yes" : "no");
}
Waterfall* waterfall_Add(const float* start, const float* end, uint32_t kind, float sizeA,
                         float sizeB)
{
  Log("waterfall_Add (%g %g %g) (%g %g %g) kind %u sizes %g %g", static_cast<double>(start[0]),
      static_cast<double>(start[1]), static_cast<double>(start[2]), static_cast<double>(end[0]),
      static_cast<double>(end[1]), static_cast<double>(end[2]), kind, static_cast<double>(sizeA),
      static_cast<double>(sizeB));
  // No waterfall is made, so the caller always gets null.
  return nullptr;
}
int path_FindSector(void** result, float x, float z, void* hint)
{
  Log("path_FindSector %g %g%s", static_cast<double>(x), static_cast<double>(z),
      hint ? " hint" : "");
  // The call is logged before this test, so a failed search shows in the log as well. On failure
  // *result keeps what the caller had in it.
  if (!s_pathFound)
    return 0;
  *result = &s_pathSector;
  return 1;
}
void path_InitTracker(void* pathSector, const float* point, void* tracker)
{
  // Logs "found" only for the sector that path_FindSector gave out, which shows that the caller
  // passed its result on.
  Log("path_InitTracker %s (%g %g %g)", pathSector == &s_pathSector ? "found" : "other",
      static_cast<double>(point[0]), static_cast<double>(point[1]), static_cast<double>(point[2]));
  // Marks the tracker's first word, so the memory behind it must hold at least four bytes.
  // path_ResetTrackerDistance prints that word in hex: "7A7A" there means the tracker went through
  // this call first.
  static_cast<uint32_t*>(tracker)[0] = 0x7A7A;
}
void path_ResetTrackerDistance(void* tracker)
{
  Log("path_ResetTrackerDistance %X", static_cast<uint32_t*>(tracker)[0]);
}
void water_AllowReflections(int on)
{
  Log("water_AllowReflections %d", on);
}
void water_SetReflections(int on)
{
  Log("water_SetReflections %d", on);
}
void camera_ApplyView()
{
  Log("camera_ApplyView");
}
// The count is logged even when the list is zero, as in "no list 5". A null camera sector logs as
// -1.
void water_DrawVisible(uint32_t waterList, uint32_t count, Sector* camera)
{
  Log("water_DrawVisible %s%u camera %d", waterList ? "list " : "no list ", count,
      SectorNumber(camera));
}
void water_DrawSectorList(const uint32_t* sectors, uint32_t count, Sector* sector)
{
  Log("water_DrawSectorList [%s] sector %d", SectorNumbers(sectors, count).c_str(),
      SectorNumber(sector));
}
// The fades are plain stored values: what is set here comes back from water_GetFade, with no range
// check and no log line.
void water_SetFade(float value)
{
  s_waterFade = value;
}
float water_GetFade()
{
  return s_waterFade;
}
void waterfall_SetFade(float value)
{
  s_waterfallFade = value;
}
float waterfall_GetFade()
{
  return s_waterfallFade;
}
void waterfall_DrawVisible()
{
  Log("waterfall_DrawVisible");
}
// Logs the indices of the visible sectors in list order, in the same brackets as
// water_DrawSectorList.
void waterspray_Draw(const uint32_t* visible, uint32_t count)
{
  Log("waterspray_Draw [%s]", SectorNumbers(visible, count).c_str());
}

// Kept in s_water and not in the log, because tests compare the texture pointers themselves. Two
// frames and one wave texture give four entries: frame 0, frame 1, null, wave 0.
void water_SetTextures(void** frames, int frameCount, void** waves, int waveCount, float frameTime)
{
  std::vector<void*> call;
  for (int i = 0; i < frameCount; ++i)
    call.push_back(frames[i]);
  // Parts the frames from the waves, so a reader can find where the second group starts without
  // knowing the counts.
  call.push_back(nullptr);
  for (int i = 0; i < waveCount; ++i)
    call.push_back(waves[i]);
  s_water.push_back(call);
  // Only the last call's frame time is kept.
  s_waterTime = frameTime;
}

// Neither logs nor stores its textures, so a test sees nothing of this call; the same holds for
// waterspray_SetTexture.
void waterfall_SetTextures(void**, int) {}

void waterspray_SetTexture(void*) {}

// Every object gets the same flags; null gets none.
uint32_t physdata_FlagsOf(const WorldOb* ob)
{
  return ob ? boat_fakes::PhysFlags : 0u;
}

// Hands out the shared array itself, so the pointer stays valid after the call.
const float* racer_SteamColour()
{
  return boat_fakes::RacerColour;
}

// The ambient craft are made only while the race reset's switch is on; off, the handler keeps
// the object out of the world, as the simulation's does.
int physcraft_OnObject(WorldOb* ob, int instance)
{
  // Built before the switch is tested, so both outcomes start with the same text and differ only
  // in the ending.
  const std::string call = "physcraft_OnObject " + std::to_string(ob->obClass) + "/" +
                           std::to_string(ob->obSubtype) + " " + std::to_string(instance);
  // While the switch is off the answer is 1 even if SetObjectIdResult chose another; the knob
  // counts only when it is on.
  if (!track_AmbientCraftSwitch)
  {
    boat_fakes::LogLine(call + ": ambient craft off");
    return 1;
  }
  boat_fakes::LogLine(call);
  return boat_fakes::ObjectIdResult();
}
