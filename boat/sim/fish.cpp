// fish.cpp -- fish schools: the nine school descriptions, their loops and their formations.
#include "boat/sim/fish.h"

#include <cmath>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/xform.h"

// Spawns the schools whose record carries the track's number and moves and draws them as single
// world objects. fish_SpawnSchool turns a record's four corners into eight waypoints,
// fish_UpdateSchool steers one position round them in the horizontal plane, and fish_DrawSchool
// draws the same mesh once for each fish at its formation offset. A FishSchool hangs on the
// object's racer pointer, so update and draw work only on objects spawned here.
const FishSchoolRecord fish_Schools[FISH_SCHOOL_RECORDS] = {
    {1,
     {{-20, -1075}, {150, -1125}, {150, -750}, {-110, -650}},
     -16,
     9,
     50,
     -800,
     "GJXFISH_AH0",
     7.75f,
     3.5f,
     0.85f,
     8.75f,
     1.25f,
     5.5f,
     1.85f},
    {1,
     {{-150, 175}, {-110, -500}, {150, -475}, {125, 150}},
     -16.5f,
     12,
     50,
     -200,
     "GJXFISH_AH0",
     7.85f,
     4.5f,
     1.25f,
     8.75f,
     1.45f,
     6.75f,
     2.1f},
    {1,
     {{1221, 8057}, {1185, 7600}, {1445, 8032}, {1475, 7620}},
     -247,
     13,
     1350,
     7800,
     "GJXFISH_AH0",
     6.75f,
     2,
     1.5f,
     8,
     1.05f,
     4.5f,
     1.5f},
    {3,
     {{-3100, 5300}, {-2950, 5350}, {-2800, 5000}, {-3050, 4900}},
     -197,
     15,
     -3100,
     5250,
     "GPXFISH_AH0",
     4.75f,
     2,
     2,
     8.15f,
     1,
     5,
     1},
    {3,
     {{-2900, 5900}, {-2500, 5900}, {-2400, 6000}, {-2600, 5850}},
     -199,
     15,
     -2500,
     6000,
     "GPXFISH_AH0",
     5.5f,
     2.75f,
     3.5f,
     9,
     1.25f,
     5,
     1},
    {69,
     {{-600, 150}, {200, -150}, {-600, -150}, {200, 150}},
     -13,
     8,
     -400,
     100,
     "GJXFISH_AH0",
     2.5f,
     4,
     0.7f,
     3.75f,
     1.25f,
     3.75f,
     1},
    {69,
     {{300, 100}, {600, 100}, {600, -100}, {300, -150}},
     -12,
     11,
     450,
     0,
     "GPXFISH_AH0",
     5.5f,
     3.5f,
     1.5f,
     6.5f,
     1.5f,
     4.25f,
     1},
    {1,
     {{-2240, 8450}, {-2070, 8500}, {-2000, 8385}, {-2335, 8235}},
     -270,
     5,
     -2030,
     8400,
     "GJXFISH_AH0",
     7.75f,
     3.75f,
     0.85f,
     8.5f,
     1.15f,
     5.25f,
     1.95f},
    {1,
     {{-2800, 8700}, {-2550, 8330}, {-2475, 8500}, {-2770, 8500}},
     -267,
     7,
     -2600,
     8600,
     "GJXFISH_AH0",
     7.75f,
     4.85f,
     1.1f,
     8.75f,
     1.65f,
     5.85f,
     2.15f},
};

// Rows are used from the front, so a school of five takes the first five. The first and third
// numbers are multiplied by the school's sx and sz, the middle one is used as it stands.
const float fish_Formation[FISH_FORMATION][3] = {
    {0, 0.1f, 0},         {1.8f, 1.3f, 0.4f},   {1.3f, 0.2f, 0.8f}, {-1.1f, -1.4f, 1.3f},
    {-2.4f, 0.1f, -0.4f}, {-1.2f, 1.4f, -1.1f}, {0.8f, 0.3f, -1},   {4.3f, -1.5f, 0.2f},
    {2.8f, 0.1f, 0.9f},   {2.4f, 1.5f, 1.8f},   {0.2f, 0.7f, 2.1f}, {-2.5f, -1.1f, 2.2f},
    {-3.2f, 0.4f, 1.3f},  {-4.1f, 1.7f, 0.5f},  {-3, 0.3f, -1},     {-2, -1.2f, -2},
};

namespace
{
FishSchool* SchoolOf(WorldOb* ob)
{
  return reinterpret_cast<FishSchool*>(ob->racer.get());
}

// The unit vector of (x, z), (0, 1) for a zero one.
void Unit(float* out, float x, float z)
{
  const float l = std::sqrt(x * x + z * z);
  if (l > 0.0f)
    out[0] = x / l, out[1] = z / l;
  else
    out[0] = 0.0f, out[1] = 1.0f;
}

void Advance(FishSchool* s)
{
  // The mask wraps 7 back to 0 and depends on there being exactly eight waypoints.
  s->waypoint = (s->waypoint + 1) & 7;
  s->speed += s->record->gain;
  if (s->speed > s->record->maxSpeed)
    s->speed = s->record->maxSpeed;
}

// Steers toward dir; false when the turn is too sharp and a quarter turn was taken instead.
bool Steer(FishSchool* s, const float* dir)
{
  // Both vectors must be unit length for the dot product to be a cosine; -0.9 is a turn of about
  // 154 degrees. For an exactly opposite heading the blend below would shorten it without turning
  // it: (0, -1) plus 0.706 x (0, 1) still points to (0, -1). The quarter turn gives (-1, 0)
  // instead, from which the next blend can turn.
  if (dir[0] * s->heading[0] + dir[1] * s->heading[1] <= -0.9f)
  {
    s->heading[0] = -dir[1];
    s->heading[1] = dir[0];
    return false;
  }
  // The sum is no longer unit length; fish_UpdateSchool normalises it afterwards.
  s->heading[0] += 0.706f * dir[0];
  s->heading[1] += 0.706f * dir[1];
  return true;
}
} // namespace

int fish_SpawnForTrack(int number)
{
  int n = 0;
  for (const FishSchoolRecord& r : fish_Schools)
    if (r.number == number && fish_SpawnSchool(&r))
      ++n;
  return n;
}

WorldOb* fish_SpawnSchool(const FishSchoolRecord* r)
{
  // The allocations are chained so that one failure makes the rest null, and a single test can
  // hand everything back to this mark.
  void* mark = level_GetMark();
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  auto* s = ob ? static_cast<FishSchool*>(level_AllocClear(sizeof(FishSchool))) : nullptr;
  auto* mesh = s ? static_cast<Mesh3dObject*>(obsys_Load(r->mesh)) : nullptr;
  if (!mesh)
  {
    level_Release(mark);
    return nullptr;
  }
  worldob_InitWithMesh(ob, mesh);
  ob->update = fish_UpdateSchool;
  ob->draw = fish_DrawSchool;
  ob->racer = reinterpret_cast<RacerRecord*>(s);
  s->record = r;
  s->speed = r->startSpeed;
  if (r->count >= 2)
  {
    float hi[3], lo[3];
    mesh3d_GetBounds(&mesh->bounds, hi, lo);
    // One formation unit across is a fish's own width plus the spread, which keeps neighbours a
    // unit apart from overlapping.
    s->sx = r->spreadX + (hi[0] - lo[0]);
    s->sz = r->spreadZ + (hi[2] - lo[2]);
    const float rad = mesh->bounds.radius;
    const float spread = std::sqrt(r->spreadX * r->spreadX + r->spreadZ * r->spreadZ);
    const bool big = r->count >= 8;
    for (int i = 0; i < 3; ++i)
      s->volume[i] = mesh->bounds.center[i];
    // From eight fish on, the formation includes the row that reaches 4.3 across, while the first
    // seven stay within 2.4, hence the larger radius. With rad 2 and spread 1 it is 22 instead of
    // 12.
    s->volume[3] = big ? 9.0f * rad + 4.0f * spread : 5.0f * rad + 2.0f * spread;
    s->volume[4] = 8.0f;
    // The box holds every fish of the formation: its offsets reach 4.3 across, 2.2 along and
    // 1.7 up or down, scaled across and along by the formation, plus the mesh itself.
    const float wx = 4.5f * s->sx, wz = 2.5f * s->sz;
    // The bits of c pick the low or high side per axis: c = 5 is high x, low y, high z. Three
    // floats per corner from index 5 fill the volume up to index 28.
    for (int c = 0; c < 8; ++c)
    {
      float* p = &s->volume[5 + 3 * c];
      p[0] = (c & 1) ? hi[0] + wx : lo[0] - wx;
      p[1] = (c & 2) ? hi[1] + 2.0f : lo[1] - 2.0f; // 1.7 up or down
      p[2] = (c & 4) ? hi[2] + wz : lo[2] - wz;
    }
  }
  // C2, C4, mid C1-C2, C3, C1, mid C3-C4, mid C2-C3, mid C4-C1.
  const float(*c)[2] = r->corners;
  // Corners are numbered from C1 = c[0]. For the first record the midpoint of C1 (-20, -1075) and
  // C2 (150, -1125) is (65, -1100).
  const float loop[8][2] = {
      {c[1][0], c[1][1]},
      {c[3][0], c[3][1]},
      {(c[0][0] + c[1][0]) * 0.5f, (c[0][1] + c[1][1]) * 0.5f},
      {c[2][0], c[2][1]},
      {c[0][0], c[0][1]},
      {(c[2][0] + c[3][0]) * 0.5f, (c[2][1] + c[3][1]) * 0.5f},
      {(c[1][0] + c[2][0]) * 0.5f, (c[1][1] + c[2][1]) * 0.5f},
      {(c[3][0] + c[0][0]) * 0.5f, (c[3][1] + c[0][1]) * 0.5f},
  };
  for (int i = 0; i < 8; ++i)
    s->waypoints[i][0] = loop[i][0], s->waypoints[i][1] = loop[i][1];
  s->waypoint = 0;
  s->heading[0] = 0.0f;
  // Steer needs a unit heading from the first frame on.
  s->heading[1] = 1.0f;
  ob->orient.pos[0] = r->startX;
  ob->orient.pos[1] = r->y;
  ob->orient.pos[2] = r->startZ;
  ob->scale = r->scale;
  worldob_Add(ob);
  return ob;
}

void fish_UpdateSchool(WorldOb* ob)
{
  FishSchool* s = SchoolOf(ob);
  ob->orient.pos[0] += s->heading[0] * s->speed;
  ob->orient.pos[2] += s->heading[1] * s->speed;
  // Taken before steering, so the fish face the way they have just moved.
  s->yaw = math_Atan2(s->heading[0], s->heading[1]);
  const float dx = s->waypoints[s->waypoint][0] - ob->orient.pos[0];
  const float dz = s->waypoints[s->waypoint][1] - ob->orient.pos[2];
  float dir[2];
  // The distance is squared, so a waypoint counts as reached within about 1.4 units.
  if (dx * dx + dz * dz <= 2.0f)
  {
    Advance(s);
    // The direction is worked out again because dx and dz still point to the waypoint just left
    // behind.
    Unit(dir, s->waypoints[s->waypoint][0] - ob->orient.pos[0],
         s->waypoints[s->waypoint][1] - ob->orient.pos[2]);
    if (!Steer(s, dir))
      return;
  }
  else
  {
    // Speed decays between waypoints, halving in about 39 frames unless it meets the minimum
    // first; Advance adds the gain back.
    s->speed *= 0.9824f;
    if (s->speed < s->record->minSpeed)
      s->speed = s->record->minSpeed;
    Unit(dir, dx, dz);
    if (!Steer(s, dir))
    {
      // A waypoint almost straight behind is given up for the next one, so the school does not
      // double back to a point it has passed.
      Advance(s);
      return;
    }
  }
  Unit(s->heading, s->heading[0], s->heading[1]);
  worldob_UpdateBounds(ob, 0);
}

void fish_DrawSchool(WorldOb* ob)
{
  FishSchool* s = SchoolOf(ob);
  auto* mesh = static_cast<Mesh3dObject*>(ob->mesh.get());
  if (!mesh)
    return;
  Xform xf;
  if (s->record->count < 2)
  {
    xform_RotationY(&xf, s->yaw);
    mstack_Push(&xf);
    mesh3d_DrawObjectLODs(mesh, 15, 1);
    mstack_Pop();
    return;
  }
  // One test against the school's enlarged volume covers the whole formation, since a mesh's own
  // bounds would not include the outlying fish.
  if (mesh3d_SphereVisible(s->volume) < 0)
    return;
  for (int k = 0; k < s->record->count && k < FISH_FORMATION; ++k)
  {
    const float* o = fish_Formation[k];
    // The wag repeats every 8 frames, and each fish is 2048 ahead of the one before, so fish 4
    // runs one frame (8192) ahead of fish 0 and the school does not wag in step.
    const int32_t wag = static_cast<int32_t>(
        1200.0f * math_Sin(static_cast<int32_t>(
                      (gameloop_FrameCounter * 8192u + uint32_t(k) * 2048u) & 0xFFFF)));
    xform_RotYTrans(&xf, s->yaw + wag, s->sx * o[0], o[1], s->sz * o[2]);
    mstack_Push(&xf);
    mesh3d_DrawObjectLODs(mesh, 15, 1);
    mstack_Pop();
  }
}
