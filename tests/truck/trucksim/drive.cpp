// drive.cpp -- the harness's and the probe's trucks: the physics records in the static image (they
// hold 32-bit addresses), one set of pad controls for all of them, and the per-frame log.
#include "tests/truck/trucksim/drive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/mktruckphys/truck_phys.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/orient.h"
#include "truck/engine/rbody.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

namespace drive
{
namespace
{
constexpr uint32_t PAD_UP = 0x1000, PAD_DOWN = 0x4000, PAD_LEFT = 0x8000, PAD_RIGHT = 0x2000;

// For a truck whose body has no animation data: wheels 0 front -x, 1 front +x, 2 rear +x, 3
// rear -x; radius, width, travel minimum and maximum per axle.
constexpr float LAYOUT[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                               0,  -6, 2.0f, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};

Options g_options;
int g_count = 0;
WorldOb g_obs[MAX_TRUCKS];
PhysTruck g_trucks[MAX_TRUCKS];
PhysControls g_controls[MAX_TRUCKS];
int g_upFrames[MAX_TRUCKS], g_downFrames[MAX_TRUCKS]; // the gearbox's counts
// Each truck's roster truck and paint scheme, and its animation channels.
int16_t g_roster[MAX_TRUCKS], g_schemes[MAX_TRUCKS];
Ptr32<TruckAnimChannel> g_channels[MAX_TRUCKS];
// Until the racers' flag words take them, the flame channels run while the throttle is down,
// on the racer's trigger bits for channels 2-4.
constexpr uint32_t FLAME_BITS[3] = {0x8, 0x10, 0x20}, FLAMES_ON = 0x38;
uint32_t g_flameWord[MAX_TRUCKS];
// Each truck's animation records and shadow; its wheels' display spin angles and suspension
// positions (the racer's step writes them, its draw callback reads them) and the level of
// detail last drawn.
Ptr32<TruckAnimRecord> g_records[MAX_TRUCKS];
ShadowRecord* g_shadows[MAX_TRUCKS];
uint32_t g_spinAngle[MAX_TRUCKS][4];
float g_suspension[MAX_TRUCKS][4];
int g_drawnLevel[MAX_TRUCKS];

// Where truck k starts on the ground: its lane's centre, 150 ft past the lane's near end, or
// half-way up the slopes, facing along +z (uphill).
void StartOnLane(int k, float* x, float* z)
{
  using namespace mktrucktrack::ground;
  *x = LaneX(k);
  *z = (k == SLOPE || k == ICE_SLOPE) ? 0.5f * (SLOPE_FROM + SLOPE_TO) : NEAR + 150.0f;
}

// The racer's truck draw callback, until the racers land: the level by distance, the wheels
// posed from their display values (the front ones steered), the axles between them, the truck
// drawn with its wheels' spin and its channels.
void DrawTruck(WorldOb* ob)
{
  const int k = static_cast<int>(ob - g_obs);
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  TruckAnimRecord* r = g_records[k].get();
  if (k < 0 || k >= g_count || mesh == nullptr || r == nullptr)
    return;
  uint32_t n = 0;
  Mesh* level = mesh3d_SelectLOD(mesh, &n);
  truckanim_ResetPartSlots(level);
  const PhysTruck& t = g_trucks[k];
  const auto steer = static_cast<int32_t>(7281.0f * g_controls[k].steering);
  float centres[4][3], m[16], spin[4];
  for (int w = 0; w < 4; ++w)
  {
    truckanim_PoseWheel(r, w, w < 2 ? steer : 0, static_cast<int32_t>(g_spinAngle[k][w] & 0xFFFF),
                        level, centres[w], m, g_suspension[k][w]);
    spin[w] = t.wheels[w].spin;
  }
  truckanim_PoseAxles(r, centres[0], centres[1], centres[2], centres[3], level);
  truckanim_DrawTruck(r, ob, nullptr, 1, spin, g_channels[k].get());
  g_drawnLevel[k] = static_cast<int>(n);
}

// The racer's step callback's display values: each wheel's spin angle (65536 a turn) and its
// suspension from -1 at the bump stop to 1 at full drop.
void Display(int k)
{
  const PhysTruck& t = g_trucks[k];
  for (int w = 0; w < 4; ++w)
  {
    const PhysWheel& pw = t.wheels[w];
    const float turn = 0.5f + 10430.378f * pw.spin / 60.0f;
    const float step = turn < -10000.0f ? -10000.0f : turn > 10000.0f ? 10000.0f : turn;
    g_spinAngle[k][w] += static_cast<uint32_t>(static_cast<int32_t>(step));
    const float span = pw.travelMax - pw.travelMin;
    g_suspension[k][w] =
        span > 0.0f ? 2.0f * (pw.drop * pw.invSpringScale - pw.travelMin) / span - 1.0f : 0.0f;
  }
}

// The physics paints mud through a racer's records and the ground's trucks are no racers: mud
// off a wheel turning on a muddy surface is thrown onto the body here, from ahead of the wheel,
// back along the truck, more the faster the wheel turns.
void ThrowMud(int k)
{
  const PhysTruck& t = g_trucks[k];
  TruckAnimRecord* r = g_records[k].get();
  if (r == nullptr)
    return;
  const float* rot = g_obs[k].orient.rot;
  for (int w = 0; w < 4; ++w)
  {
    const PhysWheel& pw = t.wheels[w];
    const SurfaceType* s = pw.surface.get();
    if (!(pw.flags & WHEEL_CONTACT) || s == nullptr || !(s->flags & SURF_MUD) ||
        std::fabs(pw.spin) < 1.0f)
      continue;
    float point[3], direction[3];
    for (int i = 0; i < 3; ++i)
    {
      // The truck's forward is its third row; up its second.
      point[i] = pw.worldAttach[i] + 12.0f * rot[6 + i] + 1.0f * rot[3 + i];
      direction[i] = -30.0f * rot[6 + i];
    }
    truckanim_AddMud(&g_obs[k], r, point, direction, 0.002f * std::fabs(pw.spin), 1.0f, 0.0f);
  }
}

void Place(int k, float x, float y, float z, float heading)
{
  WorldOb& ob = g_obs[k];
  // The truck's body, its records and the wheel layout they measure; its shadow unless it is
  // the player's.
  truckanim_LoadTruckMesh(g_roster[k], g_schemes[k], &ob, 0);
  auto* mesh = static_cast<Mesh*>(ob.mesh.get());
  g_records[k] = nullptr;
  float layout[WHEEL_LAYOUT_FLOATS];
  std::memcpy(layout, LAYOUT, sizeof(layout));
  if (mesh != nullptr)
    truckanim_LoadTextures(g_roster[k], &g_records[k], mesh);
  if (TruckAnimRecord* r = g_records[k].get())
  {
    TruckWheelGeometry g;
    truckanim_MeasureWheels(r, &g, mesh);
    truckanim_WheelLayout(g, layout);
  }
  else
    ob.instanceWord = static_cast<uint16_t>(g_roster[k]), ob.localSphere[3] = 10.0f;
  g_shadows[k] = k != 0 ? truckanim_LoadShadow(&ob, g_roster[k]) : nullptr;
  ob.draw = reinterpret_cast<void*>(&DrawTruck);
  std::memset(g_spinAngle[k], 0, sizeof(g_spinAngle[k]));
  std::memset(g_suspension[k], 0, sizeof(g_suspension[k]));
  g_drawnLevel[k] = -1;
  const float dx = std::sin(heading), dz = std::cos(heading);
  const float rot[9] = {dz, 0, -dx, 0, 1, 0, dx, 0, dz};
  std::memcpy(ob.orient.rot, rot, sizeof(rot));
  ob.orient.pos[0] = x, ob.orient.pos[1] = y + 6.0f, ob.orient.pos[2] = z;
  PhysTruck& t = g_trucks[k];
  physics_InitTruck(&t, &ob, layout);
  g_controls[k] = PhysControls{};
  g_controls[k].gear = 1;
  g_upFrames[k] = g_downFrames[k] = 0;
  t.controls = &g_controls[k];
  if (k == 0)
    physics_MarkHuman(&t);
  const int wheels = physics_PlaceOnGround(&t);
  physics_ResetWheelHistory(&t);
  physics_FindGround(&t);
  std::printf("klvrn: truck %d (type %d) at %.0f %.1f %.0f, %d wheels down\n", k, g_roster[k],
              static_cast<double>(ob.orient.pos[0]), static_cast<double>(ob.orient.pos[1]),
              static_cast<double>(ob.orient.pos[2]), wheels);
  int levels = 0;
  for (const TruckAnimRecord* r = g_records[k].get(); r != nullptr; r = r->next.get())
    ++levels;
  std::printf("klvrn: truck %d body %s, %d levels, wheels %.1f %.1f apart, radii %.1f %.1f, "
              "travel %.1f %.1f, %s\n",
              k, mesh ? "loaded" : "missing", levels, static_cast<double>(layout[3] - layout[0]),
              static_cast<double>(layout[2] - layout[8]), static_cast<double>(layout[12]),
              static_cast<double>(layout[13]), static_cast<double>(layout[16]),
              static_cast<double>(layout[18]), g_shadows[k] ? "shadowed" : "unshadowed");
}

// Truck 0 is the chosen truck; the others too or, with "-drones", the drone list's (a truck
// without a turning table is never a drone). Each truck's channels and flame flipbooks.
void Roster(const Options& o)
{
  trucks_ModuleReset();
  for (int k = 0; k < g_count; ++k)
    g_roster[k] = static_cast<int16_t>(k == 0 || !o.drones ? o.type : -1), g_schemes[k] = 0;
  if (o.drones)
  {
    std::printf("klvrn: drone list %02x:", trucks_GenerateDroneList(g_roster, g_schemes, g_count));
    for (int k = 0; k < g_count; ++k)
      std::printf(" %d/%d", g_roster[k], g_schemes[k]);
    std::printf("\n");
  }
  for (int k = 0; k < g_count; ++k)
  {
    const int loaded = trucks_LoadAssets(g_roster[k], k == 0 ? 0x2 : 0, &g_channels[k]);
    TruckAnimChannel* ch = g_channels[k].get();
    int frames = 0;
    for (int c = 2; ch && c <= 4; ++c)
      if (const TruckFlipbook* book = ch[c].items.get())
      {
        frames += book->frameCount;
        ch[c].flagWord = &g_flameWord[k];
        ch[c].triggerMask = FLAME_BITS[c - 2];
      }
    g_flameWord[k] = 0;
    const TruckInfo& info = trucks_Info[g_roster[k]];
    if (trucks_LoadSounds(g_roster[k]) && info.soundCategories.get())
    {
      const TruckSoundCategory* s = info.soundCategories.get();
      std::printf("klvrn: truck %d sounds %u %u %u %u\n", k, s[0].count, s[1].count, s[2].count,
                  s[3].count);
    }
    std::printf("klvrn: truck %d is %s, channels %s, %d flame frames\n", k,
                trucks_Info[g_roster[k]].name,
                !ch           ? "none"
                : loaded == 0 ? "loaded"
                              : "without flames",
                frames);
  }
}

void Release(PhysTruck& t)
{
  t.flags |= PT_RELEASED;
  t.body.Flags &= ~(RB_FREEZE_X | RB_FREEZE_Z);
}

// The automatic gearbox's rule: a neighbouring gear pulling harder at this speed for six frames
// in a row, while a rear wheel touches. Unlike the race's box it climbs to fourth, so a truck on
// the runway reaches its top speed.
void Shift(int k, PhysControls& c)
{
  PhysTruck& t = g_trucks[k];
  if (!((t.wheels[2].flags | t.wheels[3].flags) & (WHEEL_CONTACT | WHEEL_SECONDARY)))
    return;
  const auto pull = [&t](int gear)
  {
    float f = 0.0f;
    physics_GetDriveForce(&t, gear, &f, DRIVE_FORWARD_SPEED, 1.0f);
    return f;
  };
  const float p = t.netThrottle, here = pull(c.gear);
  g_upFrames[k] = c.gear < PHYS_GEARS - 1 && pull(c.gear + 1) > (p + 0.9f * (1.0f - p)) * here
                      ? g_upFrames[k] + 1
                      : 0;
  if (g_upFrames[k] >= 6)
  {
    c.previousGear = c.gear, ++c.gear, g_upFrames[k] = g_downFrames[k] = 0;
    return;
  }
  if (c.gear < 2 || (c.throttle <= 0.05f && c.brake <= 0.05f))
    return;
  g_downFrames[k] = pull(c.gear - 1) > (p + 0.75f * (1.0f - p)) * here ? g_downFrames[k] + 1 : 0;
  if (g_downFrames[k] >= 6)
    c.previousGear = c.gear, --c.gear, g_upFrames[k] = g_downFrames[k] = 0;
}

void Mix(uint32_t& h, const void* v, size_t n)
{
  const auto* b = static_cast<const uint8_t*>(v);
  for (size_t i = 0; i < n; ++i)
    h = (h ^ b[i]) * 16777619u;
}

// A truck's state: its placement, velocities and engine.
uint32_t Hash(int k, uint32_t h = 2166136261u)
{
  const PhysTruck& t = g_trucks[k];
  Mix(h, &g_obs[k].orient, sizeof(Orient));
  Mix(h, t.body.LinearVelocity_WS, 12);
  Mix(h, t.body.AngularMomentum_WS, 12);
  Mix(h, &t.engineRpm, 4);
  return h;
}

// The angle whose sine a row's y is: a truck's pitch (forward row) or roll (side row).
float Degrees(float sine)
{
  return std::asin(std::clamp(sine, -1.0f, 1.0f)) * 57.29578f;
}
} // namespace

Options ReadOptions(int argc, char** argv)
{
  Options o;
  for (int i = 1; i < argc; ++i)
  {
    const bool value = i + 1 < argc;
    o.ground = o.ground || std::strcmp(argv[i], "-ground") == 0;
    o.on = o.on || o.ground || std::strcmp(argv[i], "-drive") == 0;
    if (std::strcmp(argv[i], "-hashes") == 0)
      o.hashEvery = 1;
    if (value && std::strcmp(argv[i], "-truck") == 0)
      o.type = std::atoi(argv[i + 1]) & (PHYSDATA_TRUCKS - 1);
    if (value && std::strcmp(argv[i], "-trucks") == 0)
    {
      const int n = std::atoi(argv[i + 1]);
      o.trucks = n < 1 ? 1 : n > MAX_TRUCKS ? MAX_TRUCKS : n;
    }
    o.drones = o.drones || std::strcmp(argv[i], "-drones") == 0;
    if (value && std::strcmp(argv[i], "-release") == 0)
      o.release = std::atoi(argv[i + 1]);
  }
  return o;
}

void Start(const Options& o, float x, float y, float z, float heading)
{
  g_options = o;
  surface_ModuleInit();
  if (o.ground)
    surface_LoadTrackTypes(truckphys::GROUND_CHAR);
  physdata_ModuleInit();
  physics_LoadSurfaceFlags();
  g_count = o.ground ? o.trucks : 1;
  Roster(o);
  for (int k = 0; k < g_count; ++k)
  {
    if (o.ground)
    {
      StartOnLane(k, &x, &z);
      heading = 0.0f;
      y = mktrucktrack::ground::Height(k, z);
    }
    Place(k, x, y, z, heading);
  }
  if (o.release <= 0)
    for (int k = 0; k < g_count; ++k)
      Release(g_trucks[k]);
  // The wheel queries leave their class settings: the probe's own are put back.
  worldcoll_SetClassFilter(nullptr, 0);
}

uint32_t Frame(uint32_t held, int frame)
{
  for (int k = 0; k < g_count; ++k)
  {
    PhysControls& c = g_controls[k];
    c.throttle = (held & PAD_UP) ? 1.0f : 0.0f;
    c.brake = (held & PAD_DOWN) ? 1.0f : 0.0f;
    c.steering = (held & PAD_LEFT) ? -1.0f : (held & PAD_RIGHT) ? 1.0f : 0.0f;
    Shift(k, c);
    if (frame == g_options.release)
      Release(g_trucks[k]);
    physics_Step(&g_trucks[k]);
    physics_UpdateWheelSpheres(&g_trucks[k]);
    Display(k);
    ThrowMud(k);
    g_flameWord[k] = c.throttle > 0.0f ? FLAMES_ON : 0u;
    if (TruckAnimChannel* ch = g_channels[k].get())
      trucks_UpdateChannels(ch);
  }
  worldcoll_SetClassFilter(nullptr, 0);
  uint32_t all = 2166136261u;
  for (int k = 0; k < g_count; ++k)
    all = Hash(k, all);
  if (frame % g_options.hashEvery == 0 || frame % g_options.logEvery == 0)
    std::printf("klvrn: frame %d trucks %08x\n", frame, all);
  if (frame % g_options.logEvery != 0)
    return all;
  for (int k = 0; k < g_count; ++k)
  {
    const PhysTruck& t = g_trucks[k];
    const float* p = g_obs[k].orient.pos;
    const float* rot = g_obs[k].orient.rot;
    std::printf("klvrn: frame %d truck %d at %.1f %.1f %.1f, %.1f ft/s, gear %d, rpm %.2f, "
                "wheels %x, state %08x, pitch %.1f, roll %.1f\n",
                frame, k, static_cast<double>(p[0]), static_cast<double>(p[1]),
                static_cast<double>(p[2]), static_cast<double>(t.forwardSpeed), g_controls[k].gear,
                static_cast<double>(t.engineRpm), t.groundMask, Hash(k),
                static_cast<double>(Degrees(rot[7])), static_cast<double>(Degrees(rot[1])));
    if (g_drawnLevel[k] >= 0)
    {
      float mud = 0.0f;
      const TruckAnimRecord* r = g_records[k].get();
      for (uint32_t i = 0; r && r->mudAmounts.get() && i < 3 * r->mudTriangles; ++i)
        mud += r->mudAmounts.get()[i];
      std::printf("klvrn: frame %d truck %d drawn at level %d, suspension %.2f %.2f %.2f %.2f, "
                  "spin %.0f, mud %.0f\n",
                  frame, k, g_drawnLevel[k], static_cast<double>(g_suspension[k][0]),
                  static_cast<double>(g_suspension[k][1]), static_cast<double>(g_suspension[k][2]),
                  static_cast<double>(g_suspension[k][3]), static_cast<double>(t.wheels[3].spin),
                  static_cast<double>(mud));
    }
    if (const TruckAnimChannel* ch = g_channels[k].get(); ch && ch[2].items.get())
      std::printf("klvrn: frame %d truck %d flames %s at %.0f\n", frame, k,
                  ch[2].active ? "lit" : "out", static_cast<double>(ch[2].current));
  }
  return all;
}

void Draw()
{
  for (int k = 0; k < g_count; ++k)
    worldob_Draw(&g_obs[k]);
}

void Follow(float* x, float* z, float* heading)
{
  const PhysTruck& t = g_trucks[0];
  const float* p = g_obs[0].orient.pos;
  *heading = std::atan2(t.heading[0], t.heading[1]);
  *x = p[0] - 20.0f * t.heading[0];
  *z = p[2] - 20.0f * t.heading[1];
}

float FirstHeight()
{
  return g_obs[0].orient.pos[1];
}

std::string Summary()
{
  const PhysTruck& t = g_trucks[0];
  char line[64];
  std::snprintf(line, sizeof(line), "%.0f FT/S  GEAR %d  RPM %.2f  WHEELS %X",
                static_cast<double>(t.forwardSpeed), g_controls[0].gear,
                static_cast<double>(t.engineRpm), t.groundMask);
  return line;
}
} // namespace drive
