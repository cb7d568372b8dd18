// turn_recorder.cpp -- the turning tables driven on a flat pad by the trucks' physics.
#include "tools/mkturntables/turn_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mkrecord/record_text.h"
#include "tools/mktruckphys/truck_phys.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/rbody.h"
#include "truck/engine/record.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace turnrec
{
namespace
{
// The pad: tarmac over x -HALF..HALF and z NEAR..FAR, one sector; the trucks start at z START
// facing +z and are up to speed well before the turns take them toward the sides.
constexpr float HALF = 8000.0f, NEAR = -1000.0f, FAR = 15000.0f, START = 0.0f, TILE = 2000.0f;
constexpr float EDGE = 200.0f; // a truck this close to the pad's edge has left the test
constexpr int SETTLE = 45;     // frames held before the release
constexpr int ACCELERATE = 1200, TURN = 1800; // frame limits

uint8_t s_heap[1 << 22];
// In the static image: the records hold 32-bit addresses.
WorldOb s_ob;
PhysTruck s_truck;
PhysControls s_controls;

// The generated trucks' measured wheel layout: the wheels at x +-4, z 7 and -6, radii 2.0 and
// 2.2, widths 1.5 and 1.8, travel 0.5 up and 2 down.
const float LAYOUT[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                           0,  -6, 2.0f, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};

mktrucktrack::Track Pad()
{
  mktrucktrack::Track t;
  t.edges = {{0.0f, NEAR, 1.0f, 0.0f, 1u, 0.0f}, {0.0f, FAR, 1.0f, 0.0f, 0u, FAR - NEAR}};
  mktrucktrack::SectorDef s{};
  s.nearEdge = 0, s.farEdge = 1;
  s.forward[0] = 0.0f, s.forward[1] = 1.0f;
  s.innerNear[0] = s.innerFar[0] = s.outerNear[0] = s.outerFar[0] = -HALF;
  s.innerNear[1] = s.innerFar[1] = s.outerNear[1] = s.outerFar[1] = HALF;
  s.forwardList = s.backwardList = {0};
  s.terrain = false;
  t.sectors.push_back(s);
  for (float x = -HALF; x < HALF; x += TILE)
    for (float z = NEAR; z < FAR; z += TILE)
      t.slabs.push_back(
          {{{{x, 0.0f, z}, {x, 0.0f, z + TILE}, {x + TILE, 0.0f, z + TILE}, {x + TILE, 0.0f, z}}},
           0,
           mktrucktrack::ground::TARMAC});
  t.collisionCell = 250.0f;
  return t;
}

// An object's record stream parsed into `first` (and what `next` gives after it); the parse's
// result.
int ParseInto(const std::string& text, const RecordField* table, void* first, RecordNextFn next,
              std::string* error)
{
  const mkrecord::Bytes bytes = mkrecord::Parse(text, error);
  if (bytes.size() < 8)
    return -1;
  int32_t count;
  std::memcpy(&count, bytes.data() + 4, 4);
  return record_Parse(bytes.data() + 8, bytes.data() + bytes.size(), count, table, first, next);
}

// The race's automatic gearbox rule, up to fourth: a neighbouring gear pulling harder for six
// frames in a row while a rear wheel touches.
int s_up = 0, s_down = 0;
void Shift(PhysTruck& t, PhysControls& c)
{
  if (!((t.wheels[2].flags | t.wheels[3].flags) & (WHEEL_CONTACT | WHEEL_SECONDARY)))
    return;
  const auto pull = [&t](int gear)
  {
    float f = 0.0f;
    physics_GetDriveForce(&t, gear, &f, DRIVE_FORWARD_SPEED, 1.0f);
    return f;
  };
  const float p = t.netThrottle, here = pull(c.gear);
  s_up =
      c.gear < PHYS_GEARS - 1 && pull(c.gear + 1) > (p + 0.9f * (1.0f - p)) * here ? s_up + 1 : 0;
  if (s_up >= 6)
  {
    c.previousGear = c.gear, ++c.gear, s_up = s_down = 0;
    return;
  }
  if (c.gear < 2 || (c.throttle <= 0.05f && c.brake <= 0.05f))
    return;
  s_down = pull(c.gear - 1) > (p + 0.75f * (1.0f - p)) * here ? s_down + 1 : 0;
  if (s_down >= 6)
    c.previousGear = c.gear, --c.gear, s_up = s_down = 0;
}

void Place(int truck)
{
  tws_Clear(&s_ob.membership);
  worldob_Init(&s_ob);
  std::memset(s_ob.orient.rot, 0, sizeof(s_ob.orient.rot));
  s_ob.orient.rot[0] = s_ob.orient.rot[4] = s_ob.orient.rot[8] = 1.0f;
  s_ob.instanceWord = static_cast<uint32_t>(truck);
  s_ob.localSphere[3] = 10.0f;
  s_ob.orient.pos[0] = 0.0f, s_ob.orient.pos[1] = 6.0f, s_ob.orient.pos[2] = START;
  float layout[WHEEL_LAYOUT_FLOATS];
  std::memcpy(layout, LAYOUT, sizeof(layout));
  physics_InitTruck(&s_truck, &s_ob, layout);
  s_controls = PhysControls{};
  s_controls.gear = 1;
  s_truck.controls = &s_controls;
  physics_PlaceOnGround(&s_truck);
  physics_ResetWheelHistory(&s_truck);
  physics_FindGround(&s_truck);
  s_up = s_down = 0;
}

void Step()
{
  gameloop_AdvanceFrame(1, 0);
  physics_Step(&s_truck);
  physics_UpdateWheelSpheres(&s_truck);
  Shift(s_truck, s_controls);
}

bool OnPad()
{
  const float* p = s_ob.orient.pos;
  return std::fabs(p[0]) < HALF - EDGE && p[2] > NEAR + EDGE && p[2] < FAR - EDGE &&
         std::isfinite(p[1]);
}

float GroundSpeed()
{
  const float* v = s_truck.body.LinearVelocity_WS;
  return std::sqrt(v[0] * v[0] + v[2] * v[2]);
}

struct Frame
{
  float x, z, heading, t; // the start's ground frame; heading turned toward +x; frames
};

// One block: the truck brought to `speed` straight ahead, then steered at `steering` while its
// velocity turns through 180 degrees, the frames from the turn's start.
bool Drive(int truck, float speed, float steering, std::vector<Frame>* frames, std::string* error)
{
  Place(truck);
  for (int f = 0; f < SETTLE; ++f)
    Step();
  s_truck.flags |= PT_RELEASED;
  s_truck.body.Flags &= ~(RB_FREEZE_X | RB_FREEZE_Z);
  s_controls.throttle = 1.0f;
  int f = 0;
  for (; f < ACCELERATE && GroundSpeed() < speed; ++f)
  {
    // Straight: the drift of an uneven start taken out by a touch of steering.
    s_controls.steering = std::clamp(-0.02f * s_ob.orient.pos[0], -0.1f, 0.1f);
    Step();
  }
  if (f == ACCELERATE || !OnPad())
  {
    *error = "never reached " + std::to_string(static_cast<int>(speed)) + " ft/s";
    return false;
  }
  // The heading is the way the truck moves: each frame's step, whose chord runs as the path does
  // at its middle, so the samples lie where the path itself has turned.
  float ox = s_ob.orient.pos[0], oz = s_ob.orient.pos[2];
  Step();
  float hx = s_ob.orient.pos[0] - ox, hz = s_ob.orient.pos[2] - oz;
  const float l = std::sqrt(hx * hx + hz * hz);
  if (!(l > 0.0f))
  {
    *error = "did not move";
    return false;
  }
  hx /= l, hz /= l;
  ox = s_ob.orient.pos[0], oz = s_ob.orient.pos[2];
  float px = hx, pz = hz, lx = 0.0f, lz = 0.0f, turned = 0.0f;
  frames->assign(1, Frame{0.0f, 0.0f, 0.0f, 0.0f});
  s_controls.steering = steering;
  for (f = 1; f <= TURN && std::fabs(turned) < 180.0f; ++f)
  {
    const float err = speed - GroundSpeed();
    // The speed held: the throttle by the shortfall, the brakes past a small overshoot.
    s_controls.throttle = std::clamp(0.4f + err / 20.0f, 0.0f, 1.0f);
    s_controls.brake = std::clamp((-err - 5.0f) / 20.0f, 0.0f, 1.0f);
    Step();
    if (!OnPad())
    {
      *error = "left the pad";
      return false;
    }
    const float dx = s_ob.orient.pos[0] - ox, dz = s_ob.orient.pos[2] - oz;
    const float x = hz * dx - hx * dz, z = hx * dx + hz * dz;
    const float sx = x - lx, sz = z - lz, s = std::sqrt(sx * sx + sz * sz);
    if (s < 0.03f)
    {
      *error = "stopped in the turn";
      return false;
    }
    const float cx = sx / s, cz = sz / s;
    turned += std::atan2(pz * cx - px * cz, px * cx + pz * cz) * (180.0f / 3.14159265f);
    px = cx, pz = cz;
    frames->push_back({0.5f * (x + lx), 0.5f * (z + lz), turned, static_cast<float>(f) - 0.5f});
    lx = x, lz = z;
  }
  if (f > TURN)
  {
    *error = "turned only " + std::to_string(static_cast<int>(turned)) + " degrees";
    return false;
  }
  // The table's turns run toward +x.
  if (turned < 0.0f)
    for (Frame& fr : *frames)
      fr.x = -fr.x, fr.heading = -fr.heading;
  return true;
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& b, float f)
{
  uint32_t v;
  static_assert(sizeof(v) == sizeof(f));
  std::memcpy(&v, &f, sizeof(v));
  Put32(b, v);
}
} // namespace

bool Recorder::Start(std::string* error)
{
  sector_UnloadCache();
  levelheap_Init(s_heap, sizeof(s_heap), 0);
  worldcoll_ModuleReset();
  if (truck_support::LoadTrack(mktrucktrack::Build(Pad())) == nullptr)
  {
    *error = "the pad did not load: " + truck_support::TakeDebugLog();
    return false;
  }
  rbody_InitPool();
  surface_ModuleInit();
  if (ParseInto(truckphys::SurfaceText(false), surface_FieldTable(), surface_GetType(0),
                surface_NextRecord, error) < 0)
  {
    *error = "the surface table did not read " + *error;
    return false;
  }
  physics_LoadSurfaceFlags();
  physdata_ModuleInit();
  const auto texts = truckphys::PhysicsTexts(truckphys::Table(), error);
  if (texts.size() != PHYSDATA_TRUCKS)
    return false;
  for (int t = 0; t < PHYSDATA_TRUCKS; ++t)
  {
    TruckPhysData* d = physdata_Get(t);
    if (ParseInto(texts[static_cast<size_t>(t)].second, physdata_KeyTable(), d, nullptr, error) < 0)
    {
      *error = "truck " + std::to_string(t) + "'s physics data did not read " + *error;
      return false;
    }
  }
  gameloop_SetTickRate(2); // 30 steps a second
  gameloop_ResetFrameTiming();
  return true;
}

std::vector<uint8_t> Recorder::Table(int truck, std::string* error)
{
  std::vector<uint8_t> b;
  Put32(b, DEGREES);
  Put32(b, LEVELS);
  Put32(b, CLASSES);
  Put32(b, 0);
  std::vector<Frame> frames;
  for (uint32_t c = 0; c < CLASSES; ++c)
    for (uint32_t j = 0; j < LEVELS; ++j)
    {
      const float steering = static_cast<float>(j + 1) / static_cast<float>(LEVELS);
      if (!Drive(truck, CLASS_SPEEDS[c], steering, &frames, error))
      {
        *error = "truck " + std::to_string(truck) + " class " + std::to_string(c) + " level " +
                 std::to_string(j) + ": " + *error;
        return {};
      }
      // Sample n where the heading first reaches (n + 1) g, between the frames either side.
      size_t k = 1;
      for (uint32_t n = 0; n < SAMPLES; ++n)
      {
        const float want = static_cast<float>((n + 1) * DEGREES);
        while (k + 1 < frames.size() && frames[k].heading < want)
          ++k;
        const Frame &a = frames[k - 1], &e = frames[k];
        const float span = e.heading - a.heading;
        const float w = span > 0.0f ? std::clamp((want - a.heading) / span, 0.0f, 1.0f) : 1.0f;
        PutFloat(b, a.x + w * (e.x - a.x));
        PutFloat(b, a.z + w * (e.z - a.z));
        PutFloat(b, a.t + w * (e.t - a.t));
      }
    }
  return b;
}
} // namespace turnrec
