// probe_main.cpp -- the truck racer's engine probe (KLVRN_VX.ELF) until the game flow has its
// own program: the start-up with the klvrn driver and the demo archive, the engine's start-up
// table over the game flow's stand-ins, "gd3.r2" and main's pictures, the loop track loaded by
// the track loader's stand-in, then every frame one of two views:
//
// - the track (from the start): the world drawn by its sectors from a camera flown round the
//   loop, its terrain lit by the sector and terrain lights and fogged by its sectors' edges.
//   It flies by itself until the pad takes over: UP/DOWN move along the view, LEFT/RIGHT turn.
//   The camera keeps 7 ft over the ground under it (the upper floor where a bridge crosses the
//   road) and a step that would take it through a wall or a beacon's post is not made. CIRCLE (or
//   "-path") shows the track path's sector under it, the distance to go and how far across the
//   road; SQUARE throws a spark shower at the nearest wall; R1 goes on to the next sight (the
//   lightning's stretch, the bridge, beside the bridge's deck, the cards, the sign, the crates
//   and puddles, the water). The
//   track's emitters (a fountain, smoke, a fire, chips, leaves) run while their sectors are drawn,
//   and a mover ahead kicks up dust; CROSS (or "-trail") has it lay a flame trail on the ground
//   behind it. A marker 20 ft ahead, as a truck would, casts its shadow on the road. Past the
//   bridge animated cards flip and fade, a tree sways and a sign turns on its post; then two
//   puddles on the road ripple and step through their pictures, the marker asking for the water
//   under it, a pond waves by the verge, and a waterfall falls from a ledge beyond it with mist at
//   its foot. Between the cards and the puddles the marker runs into a stack of crates, which
//   splits into its parts, thrown up and out.
// - the scene ("-scene", or TRIANGLE): drawn through the engine's back end, a ground of road
//   tiles out to the horizon, a ribbon of 52 vertices, a lit cube, a translucent panel,
//   immediate textured and Gouraud triangles, a sprite, the menu bar and the controller
//   picture. A 240-frame cycle runs by itself: the cube slides out past the left edge, then
//   towards the camera through the near plane, then fog comes on (its distance ramps down to
//   the near distance). LEFT/RIGHT turn the camera, UP/DOWN move it, CROSS switches the fog,
//   SQUARE the controller picture, R1 steps the menu bar.
//
// With "-drive" a truck stands on the road where the flight starts; with "-ground" the trucks'
// test ground is loaded instead of the demo track and "-trucks N" trucks stand on its first N
// lanes (drive.h). The pad drives them all through the trucks' physics (UP the throttle, DOWN the
// brake, LEFT and RIGHT the steering, the gears shifted for them), the camera 20 ft behind the
// first; every 30 frames each one's place, speed, gear, rpm, wheels down and a hash of its state
// are printed ("-hashes": every frame's hash of them all).
//
// START goes back to the launcher.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "car/portglue/launch.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/ee/sif.h"
#include "engine/xform.h"
#include "port/dmaPkt.h"
#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/ps2File.h"
#include "port/ps2init.h"
#include "port/ps2pad.h"
#include "port/texture.h"
#include "engine/mesh3d.h"
#include "tests/support/truck/truck_main.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/trucksim/drive.h"
#include "tests/truck/trucksim/start.h"
#include "truck/sim/camera.h"
#include "truck/engine/cardanim.h"
#include "truck/engine/figure.h"
#include "truck/engine/genanim.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/r2.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/particle.h"
#include "truck/engine/hier.h"
#include "truck/engine/orient.h"
#include "truck/engine/puddle.h"
#include "truck/engine/waterfall.h"
#include "truck/engine/xlucent.h"
#include "truck/engine/spark.h"
#include "truck/engine/obsys.h"
#include "truck/engine/path.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/skid.h"
#include "truck/engine/actsys.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/engine/sys.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/vu1prog.h"
#include "truck/engine/xform.h"

namespace
{
namespace ee = console::ee;

constexpr uint32_t PAD_UP = 0x1000, PAD_DOWN = 0x4000, PAD_LEFT = 0x8000, PAD_RIGHT = 0x2000;
constexpr uint32_t PAD_START = 0x0800, PAD_CROSS = 0x0040, PAD_SQUARE = 0x0080, PAD_R1 = 0x0008;
constexpr uint32_t PAD_TRIANGLE = 0x0010, PAD_CIRCLE = 0x0020;
constexpr int CYCLE = 240;
// The recorded loading order of the probe's load, "cddata\track_00.lin" in the archive.
constexpr const char* LINER_NAME = "track_00.lin";
// Track 0's object, the demo track, and the trucks' test ground ("-ground").
constexpr const char* DEMO_TRACK = "HMTTUNNELH0";
constexpr const char* TEST_GROUND = "HTESTGROUND";
constexpr float TILE = 250.0f; // feet
constexpr int TILES = 32;

// ---- start-up ----

// main's pictures: the white texture (an engine entry and its port entry) and the menu
// pictures in port entries kept for the run.
void LoadPictures()
{
  static const uint32_t white[4] = {};
  ps2draw_WhiteTexture = tex_LoadTexture("WHITE000000", 16, 16, 0, white, 0, nullptr);
  if (ps2draw_WhiteTexture && ps2draw_WhiteTexture->info.portIndex >= 0)
  {
    ps2draw_WhiteEntry = texGetEntry(ps2draw_WhiteTexture->info.portIndex);
    texKeep(ps2draw_WhiteTexture->info.portIndex);
  }
  auto keep = [](const char* name) -> TextureEntry*
  {
    const int i = texLoad(name);
    if (i < 0)
      return nullptr;
    texKeep(i);
    return texGetEntry(i);
  };
  ps2draw_Pictures.opbar = keep("opbar");
  ps2draw_Pictures.pad[0] = keep("padklvrn_vx1");
  ps2draw_Pictures.pad[1] = keep("padklvrn_vx2");
  ps2draw_Pictures.panel = keep("pgtex");
  fontLoadDefault();
}

// ---- the scene's packets ----

StripVertex Vertex(float x, float y, float z, float s, float t, uint8_t r, uint8_t g, uint8_t b,
                   uint8_t a = 127)
{
  return StripVertex{x, y, z, 0, 1, 0, s, t, r, g, b, a};
}

uint32_t Build(const std::vector<StripVertex>& v, int mode)
{
  void* p = ps2mesh_BuildStripPackets(static_cast<uint32_t>(v.size()), v.data(), nullptr, mode);
  return p ? ee::AddrOf(p) | PS2MESH_PART_BIT : 0;
}

uint32_t Ground()
{
  std::vector<StripVertex> v;
  const float half = TILE * TILES / 2;
  for (int i = 0; i < TILES; ++i)
    for (int j = 0; j < TILES; ++j)
    {
      const float x0 = -half + TILE * static_cast<float>(i), x1 = x0 + TILE;
      const float z0 = -half + TILE * static_cast<float>(j), z1 = z0 + TILE;
      // A checker of two shades so the tiles read at a distance.
      const uint8_t c = ((i + j) & 1) ? 127 : 96;
      const StripVertex a = Vertex(x0, 0, z0, 0, 0, c, c, c), b = Vertex(x1, 0, z0, 16, 0, c, c, c);
      const StripVertex d = Vertex(x0, 0, z1, 0, 16, c, c, c),
                        e = Vertex(x1, 0, z1, 16, 16, c, c, c);
      for (const StripVertex& q : {a, d, b, b, d, e})
        v.push_back(q);
    }
  return Build(v, PS2MESH_LIST);
}

// 52 vertices (a chunk of 51 and one of 1): a waving band above the road.
uint32_t Ribbon()
{
  std::vector<StripVertex> v;
  for (int i = 0; i < 52; ++i)
  {
    const float x = -60.0f + 120.0f * static_cast<float>(i / 2) / 25.0f;
    const float y =
        22.0f + 3.0f * std::sin(static_cast<float>(i / 2) * 0.5f) + (i & 1 ? 6.0f : 0.0f);
    v.push_back(
        Vertex(x, y, 90.0f, static_cast<float>(i / 2) * 0.25f, i & 1 ? 1.0f : 0.0f, 127, 127, 127));
  }
  return Build(v, PS2MESH_STRIP);
}

// A box of half sizes (hx, hy, hz) standing on y 0 when lifted, its faces tinted.
std::vector<StripVertex> Box(float hx, float hy, float hz, float repeat)
{
  static const float corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  static const int face[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                                 {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
  static const uint8_t tint[6][3] = {{127, 60, 60},  {60, 127, 60},  {60, 60, 127},
                                     {127, 127, 60}, {60, 127, 127}, {127, 60, 127}};
  std::vector<StripVertex> v;
  const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int f = 0; f < 6; ++f)
    for (int k : {0, 1, 2, 0, 2, 3})
    {
      const float* c = corner[face[f][k]];
      v.push_back(Vertex(hx * c[0], hy * c[1], hz * c[2], repeat * st[k][0], repeat * st[k][1],
                         tint[f][0], tint[f][1], tint[f][2]));
    }
  return v;
}

uint32_t Cube()
{
  return Build(Box(4, 4, 4, 1), PS2MESH_LIST);
}

// A row of pillars across the view from 500 ft out to 7,700 ft: the fog thickens along it.
uint32_t Pillars()
{
  std::vector<StripVertex> v;
  for (int k = 0; k < 20; ++k)
    for (StripVertex p : Box(40, 200, 40, 6))
    {
      p.x += -1500.0f + 158.0f * static_cast<float>(k);
      p.y += 200.0f;
      p.z += 500.0f + 380.0f * static_cast<float>(k);
      v.push_back(p);
    }
  return Build(v, PS2MESH_LIST);
}

uint32_t Panel()
{
  std::vector<StripVertex> v;
  const StripVertex a = Vertex(-12, 4, 0, 0, 0, 127, 127, 127),
                    b = Vertex(12, 4, 0, 1, 0, 127, 127, 127);
  const StripVertex c = Vertex(-12, 14, 0, 0, 1, 127, 127, 127),
                    d = Vertex(12, 14, 0, 1, 1, 127, 127, 127);
  for (const StripVertex& q : {a, c, b, b, c, d})
    v.push_back(q);
  return Build(v, PS2MESH_LIST);
}

// ---- drawing ----

struct Scene
{
  uint32_t ground, ribbon, cube, panel, pillars;
  TmuTexture *dirt, *sky, *mud, *flag, *glass;
  float yaw = 0.0f, back = 40.0f;
  bool fogForced = false, fogOn = false, padPicture = true;
  int barLine = 0;
};

// Object to world: a turn about y (65536 a turn) and a place.
Xform Place(float x, float y, float z, int32_t turn)
{
  Xform xf;
  xform_RotYTrans(&xf, turn, x, y, z);
  return xf;
}

void DrawAt(const Xform& place, uint32_t packet, TmuTexture* texture, bool deferred)
{
  if (!packet)
    return;
  mstack_Push(&place);
  ps2draw_NewContext();
  if (deferred)
    ps2draw_DeferAdd(ps2draw_CurrentContext(), texture, packet, 1);
  else
    ps2draw_BatchAdd(ps2draw_CurrentContext(), texture, packet, 1);
  mstack_Pop();
}

GrVertex Screen(float x, float y, float s, float t, float r, float g, float b, float a = 255)
{
  GrVertex v{};
  v.x = x, v.y = y, v.z = 16000000.0f;
  v.r = r, v.g = g, v.b = b, v.a = a;
  v.s0 = s, v.t0 = t;
  v.oow = 1.0f;
  return v;
}

void DrawOverlays(const Scene& s, int f)
{
  // A textured triangle and a Gouraud one (the white texture modulated by its colours).
  tex_Bind(s.flag);
  const GrVertex t0 = Screen(20, 380, 0, 0, 255, 255, 255),
                 t1 = Screen(110, 380, 256, 0, 255, 255, 255);
  const GrVertex t2 = Screen(20, 290, 0, 256, 255, 255, 255);
  grDrawTriangle(&t0, &t1, &t2);
  tex_Bind(ps2draw_WhiteTexture);
  const GrVertex g0 = Screen(400, 380, 0, 0, 255, 40, 40),
                 g1 = Screen(490, 380, 256, 0, 40, 255, 40);
  const GrVertex g2 = Screen(445, 300, 128, 256, 40, 40, 255);
  grDrawTriangle(&g0, &g1, &g2);
  // The panel picture as a sprite in the lower right corner.
  ps2draw_Menu.active = 1;
  ps2draw_Menu.entry = ps2draw_Pictures.panel;
  const GrVertex p0 = Screen(540, 120, 0, 0, 255, 255, 255),
                 p1 = Screen(630, 20, 256, 256, 255, 255, 255);
  ps2draw_ScreenSprite(&p0, &p1);
  ps2draw_Menu.active = 0;
  ps2draw_Menu.line = s.barLine;
  ps2draw_MenuBar(255);
  if (s.padPicture && (f % CYCLE) >= 60 && (f % CYCLE) < 120)
  {
    ps2draw_Menu.padChoice = (f / CYCLE) % 2 + 1;
    ps2draw_PadPicture();
  }
}

void DrawFrame(Scene& s, View& view, int f)
{
  const int phase = f % CYCLE;
  truck_support::LookAt(&view, s.back * std::sin(s.yaw) * -1.0f, 8.0f, -s.back * std::cos(s.yaw), 0,
                        4, 0);
  // Fog: on through the cycle's second half, or as the player switched it.
  s.fogOn = s.fogForced ? !s.fogOn : phase >= 120;
  s.fogForced = false;
  if (s.fogOn)
    fog_Enable(1);
  else if (fog_IsEnabled())
    fog_Enable(0);
  ps2draw_ResetBatches();
  ps2draw_ResetDeferred();
  // The world: ground and ribbon in world space.
  ps2draw_NewContext();
  ps2draw_BatchAdd(ps2draw_CurrentContext(), s.dirt, s.ground, 1);
  ps2draw_BatchAdd(ps2draw_CurrentContext(), s.sky, s.ribbon, 1);
  ps2draw_BatchAdd(ps2draw_CurrentContext(), s.mud, s.pillars, 1);
  // The cube: out past the left edge, then through the near plane, then turning in place.
  float x = 0.0f, z = 0.0f;
  if (phase < 60)
    x = -38.0f * static_cast<float>(phase) / 59.0f;
  else if (phase < 120)
    z = -(s.back - 2.0f) * static_cast<float>(phase - 60) / 59.0f;
  const Xform cube = Place(x, 6.0f, z, f * 500);
  // A warm light beside the cube, in camera space.
  float lightWorld[3] = {x + 6.0f, 12.0f, z - 6.0f}, lightView[3];
  gfx_WorldToView(lightView, lightWorld);
  ps2draw_Lighting.count = 1;
  Ps2Light& light = ps2draw_Lighting.lights[0];
  std::memcpy(light.pos, lightView, sizeof(light.pos));
  light.colour[0] = 0.25f, light.colour[1] = 0.2f, light.colour[2] = 0.1f;
  light.falloff[0] = 400.0f, light.falloff[1] = 1.0f, light.falloff[2] = 1.0f / 400.0f;
  DrawAt(cube, s.cube, s.mud, false);
  ps2draw_Lighting.count = 0;
  DrawAt(Place(0, 0, 30, 0), s.panel, s.glass, true);
  ps2draw_Flush();
  DrawOverlays(s, f);
}

// ---- the track ----

// The beacon's collision (the game collision types' part): a post of four spheres standing on
// its foot, colliding with the world and with objects of level 3 or more.
CollSphere g_beaconSpheres[4] = {{0, 0, 1.5f, {0, 1.5f, 0}},
                                 {0, 1, 1.5f, {0, 4.5f, 0}},
                                 {0, 2, 1.5f, {0, 7.5f, 0}},
                                 {0, 3, 1.5f, {0, 10.5f, 0}}};
CollSphereSet g_beaconSet;
const CollDescriptor BEACON_COLLISION{COLLDESC_WORLD, 1, 0, 0, 3, 0, 1.0f, 0.3f, 0.5f};

// The class init of the demo track's instances (the game flow's part): each carries the beacon,
// whose light definition becomes its attached light, and its collision.
void InitBeacon(void* object)
{
  auto* ob = static_cast<WorldOb*>(object);
  auto* mesh = static_cast<Mesh*>(obsys_Load("ABEACON_LT0"));
  if (mesh == nullptr || mesh3d_IsRefused(mesh))
    return;
  ob->mesh = mesh;
  std::memcpy(ob->localSphere, mesh->bounds.centre, 12);
  ob->localSphere[3] = mesh->bounds.radius;
  worldob_UpdateBounds(ob, 1);
  worldob_CreateLights(ob, mesh);
  g_beaconSet = {4, g_beaconSpheres};
  if (SysColl* sc = syscoll_Alloc(1))
    syscoll_Init(sc, &BEACON_COLLISION, nullptr, nullptr, ob, &g_beaconSet, nullptr);
}

// The cards' frames (a fade card's value) in the order they were placed, and the generic
// animations' frames by id.
void PrintAnimations(int frame)
{
  std::string cards;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    const auto* ob = static_cast<const WorldOb*>(n);
    if (ob->classType != 3 || ob->record.get() == nullptr)
      continue;
    char one[16];
    if (ob->draw.get() == reinterpret_cast<void*>(&cardanim_DrawFades))
      std::snprintf(one, sizeof(one), " v%.0f",
                    static_cast<double>(static_cast<const CardFadeAnim*>(ob->record.get())->value));
    else
      std::snprintf(one, sizeof(one), " %d",
                    static_cast<const CardFrameAnim*>(ob->record.get())->current);
    cards += one;
  }
  std::string animations;
  for (uint32_t id = 1; id <= 2; ++id)
  {
    char one[24];
    const GenAnimRecord* r = genanim_FindById(id);
    std::snprintf(one, sizeof(one), " %u@%.1f", id, r ? static_cast<double>(r->current) : -1.0);
    animations += one;
  }
  // The sign's lamp, on its turning board, where the world has it.
  std::string lamp;
  const GenAnimRecord* sign = genanim_FindById(2);
  for (void* n = list_First(&worldob_Active); n != nullptr && sign != nullptr;
       n = list_Next(&worldob_Active, n))
  {
    auto* ob = static_cast<WorldOb*>(n);
    if (ob->record.get() != sign)
      continue;
    if (const auto* l = static_cast<const WorldLight*>(list_First(&ob->lights)))
    {
      char one[48];
      std::snprintf(one, sizeof(one), ", lamp %.1f %.1f", static_cast<double>(l->position[0]),
                    static_cast<double>(l->position[2]));
      lamp = one;
    }
  }
  // The tree's sound emitters where the world has them: the rustle on its swaying crown, the
  // creak on its trunk.
  std::string sounds;
  const GenAnimRecord* tree = genanim_FindById(1);
  for (void* n = list_First(&worldob_Active); n != nullptr && tree != nullptr;
       n = list_Next(&worldob_Active, n))
  {
    auto* ob = static_cast<WorldOb*>(n);
    const auto* instance = static_cast<const R2Instance*>(ob->instance.get());
    if (ob->record.get() != tree || instance == nullptr || instance->emitters.get() == nullptr)
      continue;
    const InstanceEmitters* list = instance->emitters.get();
    sounds = ", sounds";
    for (uint32_t i = 0; i < list->count; ++i)
    {
      char one[48];
      const float* w = list->records[i].world;
      std::snprintf(one, sizeof(one), " %.2f %.2f %.2f", static_cast<double>(w[0]),
                    static_cast<double>(w[1]), static_cast<double>(w[2]));
      sounds += one;
    }
  }
  std::printf("klvrn: frame %d cards%s, animations%s%s%s\n", frame, cards.c_str(),
              animations.c_str(), lamp.c_str(), sounds.c_str());
}

constexpr float RING = 6030.0f, PLACES = 60.0f, TWO_PI = 6.2831853f;

struct Flight
{
  bool loaded = false, manual = false;
  float x = 0, z = 0, heading = 0; // heading: radians from +z toward +x
  Sector* sector = nullptr;
  int sky = 0;
  uint32_t groups = 0;   // drawn in the last frame
  float ground = 0;      // under the camera
  bool atWall = false;   // the last step was not made
  bool atObject = false; // because an object's collision polygons were met
  bool showPath = false; // CIRCLE: the path sector, the distance to go and across the road
  PathSector* pathSector = nullptr; // found last frame: the next search's hint
  bool onPath = false;
  float toGo = 0, across = 0;
  uint32_t cardSlots = 0;       // card vertices taken in the last frame
  bool throwSparks = false;     // SQUARE: a shower at the nearest wall
  bool laying = false;          // CROSS: the mover ahead lays a flame trail
  float ahead = 25.0f;          // how far ahead the mover runs ("-ahead FT")
  bool dust = true;             // whether it kicks up dust ("-nodust": the trail alone)
  uint32_t shadowTriangles = 0; // laid by the marker's shadow in the last frame
  uint32_t trailTriangles = 0;
  uint32_t held = 0;         // the pad, for the trucks
  bool onward = false;       // R1: on to the next sight
  bool beside = false;       // standing beside the bridge, off the road
  float markerAhead = 20.0f; // how far ahead the marker runs
};

// Where R1 takes the flight, round the ring: the lightning's stretch with its lamp and light
// sprites, the bridge, the animated cards, the turning sign, the crates and the puddles, the
// pond and the waterfall.
// At the bridge's deck the camera stands beside it instead, off the road and over the deck's
// height, looking across at the marker on the deck and under the deck at the road beneath.
constexpr float SIGHTS[] = {40.0f, 46.0f, 47.5f, 52.0f, 54.0f, 55.0f, 56.9f};
constexpr float BESIDE_BRIDGE = 47.5f;

// The trucks ("-drive", "-ground"): drive.h.
drive::Options g_drive;

// The flame trail's style (the trucks' wheels will lay it): unlit, fading 0.1 and widening 5% a
// frame from the base intensity 0.7, its texture found once the track is in.
SkidStyle g_flameTrail{
    "FlameTrail", "TGFTRFLFX29", SKIDSTYLE_UNLIT, nullptr, 0.02f, 0.05f, 0.7f, 0.1f, 0.0f, 0.05f};
// The producer's pointer to the strip it feeds (a 32-bit address: in the static image).
Ptr32<SkidStrip> g_trailSlot;

// The dust type's particles behind an unseen mover ahead of the camera on the ground, one a
// frame, drifting back and up in the road's brown.
void KickDust(const Flight& f, float dx, float dz)
{
  ParticleType* dust = particle_FindType(1);
  const float at[3] = {f.x + f.ahead * dx, f.ground + 0.5f, f.z + f.ahead * dz};
  const float drift[3] = {-0.2f * dx, 0.25f, -0.2f * dz};
  if (Particle* p = particle_Emit(dust, at, drift))
  {
    p->flags |= PF_COLOR;
    p->color[0] = 0.55f, p->color[1] = 0.42f, p->color[2] = 0.3f;
    p->life = 40;
    p->size = 0.8f, p->sizeDelta = 0.06f;
    p->alpha = 160.0f, p->alphaDelta = -4.0f;
  }
}

// Where the camera stands on the track path: its sector, the distance to the track end and
// how far across the road.
void FindOnPath(Flight& f)
{
  const float p[2] = {f.x, f.z};
  f.onPath = path_FindSector(&f.pathSector, p, f.pathSector, 0) == 1;
  if (f.pathSector == nullptr)
    return;
  const PathSector* s = f.pathSector;
  const float along = pathsector_GetFraction(s, f.x, f.z);
  f.toGo = s->nearEdge->distance + (1.0f - along) * pathsector_GetLength(s);
  f.across = pathsector_GetLateralFraction(s, f.x, f.z);
}

int PathIndex(const PathSector* s)
{
  const PathSector* first = path_GetFirstSector(0);
  if (s == nullptr || first == nullptr)
    return -1;
  if (s >= first && s < first + path_GetSectorCount(0))
    return static_cast<int>(s - first);
  return static_cast<int>(path_GetSectorCount(0) + (s - path_Bridges));
}

// The track's collision classes: the road (ramps and decks too), verges, two kinds of wall (5
// and 6, the generated surface table's walls).
constexpr uint8_t CLASS_VERGE = 1, CLASS_LAST = 6;
const uint32_t GROUND_ONLY[CLASS_LAST + 1] = {1, 1, 0, 0, 0, 0, 0};
const uint32_t WALLS_ONLY[CLASS_VERGE + 1] = {0, 0};

float GroundUnder(float x, float z, float was)
{
  worldcoll_SetClassFilter(GROUND_ONLY, CLASS_LAST + 1);
  float p[3] = {x, was, z};
  return worldcoll_FindGroundHeight(p, 1.0f) ? p[1] : was;
}

// The camera as a world object of one sphere the camera's width, for the queries against an
// object's own collision polygons.
struct CameraBody
{
  WorldOb ob{};
  CollSphere sphere{0, 0, 2.0f, {0, 0, 0}};
  CollSphereSet set{1, nullptr};
};

// Whether a sphere at `to` moving by d meets a live object's collision polygons (the beacons'
// posts), each of them near enough to be tried.
bool MeetsAnObject(const float* to, const float* d)
{
  static CameraBody camera;
  worldob_Init(&camera.ob);
  std::memcpy(camera.ob.orient.pos, to, 12);
  camera.ob.localSphere[3] = camera.sphere.radius;
  camera.set.spheres = &camera.sphere;
  bool met = false;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    auto* ob = static_cast<WorldOb*>(n);
    const auto* mesh = static_cast<const Mesh*>(ob->mesh.get());
    if (mesh == nullptr)
      continue;
    const float dx = ob->orient.pos[0] - to[0], dz = ob->orient.pos[2] - to[2];
    const float reach = mesh->bounds.radius * ob->scale + camera.sphere.radius;
    if (dx * dx + dz * dz > reach * reach)
      continue;
    worldcoll_SetClassFilter(nullptr, 0);
    met = worldcoll_CollideWithObject(&camera.ob, d, &camera.set, 0, nullptr, ob) || met;
  }
  return met;
}

// A step along the ground, unless a sphere the camera's width at wall height meets a wall or a
// beacon's post.
bool StepClear(Flight& f, float x, float z)
{
  worldcoll_SetClassFilter(WALLS_ONLY, CLASS_VERGE + 1);
  worldcoll_ClearHits();
  const float to[3] = {x, f.ground + 2.0f, z}, d[3] = {x - f.x, 0.0f, z - f.z};
  if (worldcoll_SweepSphere(to, d, nullptr, 2.0f))
    return false;
  worldcoll_ClearHits();
  f.atObject = MeetsAnObject(to, d);
  return !f.atObject;
}

// The marker 20 ft ahead of the camera on the ground, turned with it, and its shadow (the
// trucks' will be made the same way): the shadow's 100 ft square spans its texture once. It is
// a world object moved by its update as a truck is, and crosses the track's tripwires.
WorldOb g_marker;
ShadowRecord* g_markerShadow = nullptr;
const Flight* g_markerFlight = nullptr; // what its update keeps it ahead of

// The frames the marker spent over a puddle's water since the last print, and the last water
// height there: asked every frame, as a truck's wheel asks.
int g_markerWetFrames = 0;
float g_markerWater = 0.0f;

void AskMarkerWater()
{
  float point[3];
  std::memcpy(point, g_marker.orient.pos, sizeof(point));
  if (puddle_FindAtPoint(point, &g_marker.membership) != nullptr)
  {
    ++g_markerWetFrames;
    g_markerWater = point[1];
  }
}

// The destructibles' part until the game's lands: the crates (class 7) split into their parts
// when the marker runs into them, each piece a world object of its own thrown up and out that
// falls back to the road.
constexpr int PIECES = 8;
WorldOb g_pieces[PIECES];
float g_pieceSpeed[PIECES][3];
int g_pieceCount = 0;
WorldOb* g_crates = nullptr;

void InitCrates(void* object)
{
  g_crates = static_cast<WorldOb*>(object);
}

void UpdatePiece(WorldOb* ob)
{
  float* v = g_pieceSpeed[ob - g_pieces];
  for (int k = 0; k < 3; ++k)
    ob->orient.pos[k] += v[k];
  v[1] -= 0.08f;
  if (ob->orient.pos[1] < 0.0f)
  {
    ob->orient.pos[1] = 0.0f;
    v[0] *= 0.5f, v[1] = 0.0f, v[2] *= 0.5f;
  }
  worldob_UpdateBounds(ob, 0);
}

void SplitCrates()
{
  if (g_crates == nullptr || (g_crates->flags & WOB_HIDDEN))
    return;
  const float dx = g_marker.orient.pos[0] - g_crates->orient.pos[0];
  const float dz = g_marker.orient.pos[2] - g_crates->orient.pos[2];
  if (dx * dx + dz * dz > 12.0f * 12.0f)
    return;
  auto* mesh = static_cast<Mesh*>(g_crates->mesh.get());
  for (uint32_t p = 0; mesh != nullptr && p < mesh->partCount && g_pieceCount < PIECES; ++p)
  {
    float centre[3];
    Mesh* piece = mesh3d_ExtractPart(mesh, mesh->parts[p].id, 0, centre, nullptr);
    if (piece == nullptr)
      continue;
    const int i = g_pieceCount++;
    WorldOb& ob = g_pieces[i];
    worldob_Init(&ob);
    ob.mesh = piece;
    std::memcpy(ob.localSphere, piece->bounds.centre, 12);
    ob.localSphere[3] = piece->bounds.radius;
    ob.orient = g_crates->orient;
    float placed[3];
    orient_LocalToWorld(placed, centre, &g_crates->orient);
    std::memcpy(ob.orient.pos, placed, 12);
    // Out from the stack's middle and up, the top one highest.
    g_pieceSpeed[i][0] = 0.12f * (placed[0] - g_crates->orient.pos[0]);
    g_pieceSpeed[i][1] = 0.5f + 0.05f * centre[1];
    g_pieceSpeed[i][2] = 0.12f * (placed[2] - g_crates->orient.pos[2]) + 0.2f * dz;
    ob.update = reinterpret_cast<void*>(&UpdatePiece);
    worldob_Add(&ob, nullptr);
  }
  g_crates->flags |= WOB_HIDDEN;
  std::printf("klvrn: the crates split into %d pieces\n", g_pieceCount);
}

// The pieces' heights.
void PrintPieces(int frame)
{
  if (g_pieceCount == 0)
    return;
  std::string heights;
  for (int i = 0; i < g_pieceCount; ++i)
  {
    char one[16];
    std::snprintf(one, sizeof(one), " %.1f", static_cast<double>(g_pieces[i].orient.pos[1]));
    heights += one;
  }
  std::printf("klvrn: frame %d pieces at%s\n", frame, heights.c_str());
}

// The puddles' frames in the order they were placed, and the marker's water.
void PrintPuddles(int frame)
{
  std::string frames;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    const auto* ob = static_cast<const WorldOb*>(n);
    if (ob->classType != 5 || ob->record.get() == nullptr)
      continue;
    char one[16];
    std::snprintf(one, sizeof(one), " %u", static_cast<const Puddle*>(ob->record.get())->frame);
    frames += one;
  }
  char wet[64] = "";
  if (g_markerWetFrames != 0)
    std::snprintf(wet, sizeof(wet), ", the marker in water %d frames, last at %.2f",
                  g_markerWetFrames, static_cast<double>(g_markerWater));
  g_markerWetFrames = 0;
  std::printf("klvrn: frame %d puddles%s%s\n", frame, frames.c_str(), wet);
}

// The waterfalls made and the triangles their sheets and mist drew since the last print.
void PrintWaterfalls(int frame)
{
  static uint32_t sheet = 0, mist = 0;
  int made = 0;
  for (int i = 0; i < WATERFALL_SLOTS; ++i)
    made += waterfall_Slot(i) != nullptr && waterfall_Slot(i)->inUse;
  std::printf("klvrn: frame %d waterfalls %d, %u sheet triangles, %u mist triangles\n", frame, made,
              waterfall_SheetTriangles() - sheet, waterfall_MistTriangles() - mist);
  sheet = waterfall_SheetTriangles(), mist = waterfall_MistTriangles();
}

void MakeMarker()
{
  auto* mesh = static_cast<Mesh*>(obsys_Load("AMARKER_LT0"));
  if (mesh == nullptr || mesh3d_IsRefused(mesh))
    return;
  worldob_Init(&g_marker);
  g_marker.mesh = mesh;
  std::memcpy(g_marker.localSphere, mesh->bounds.centre, 12);
  g_marker.localSphere[3] = mesh->bounds.radius;
  g_marker.flags |= WOB_TRIPWIRES;
  g_markerShadow = shadow_Create(&g_marker, "TSHADOWMRK0", 2.56f, 2.56f, 128.0f, 128.0f);
}

void PlaceMarker(const Flight& f, float dx, float dz)
{
  const float x = f.x + f.markerAhead * dx, z = f.z + f.markerAhead * dz;
  const float rot[9] = {dz, 0, -dx, 0, 1, 0, dx, 0, dz};
  std::memcpy(g_marker.orient.rot, rot, sizeof(rot));
  g_marker.orient.pos[0] = x, g_marker.orient.pos[2] = z;
  g_marker.orient.pos[1] = GroundUnder(x, z, f.ground);
  worldcoll_SetClassFilter(nullptr, 0);
  worldob_UpdateBounds(&g_marker, 0);
}

void UpdateMarker(WorldOb*)
{
  const Flight& f = *g_markerFlight;
  PlaceMarker(f, std::sin(f.heading), std::cos(f.heading));
  AskMarkerWater();
  SplitCrates();
}

// The game flow's tripwire handler until it lands: the crossings recorded.
void MarkerTripwire(WorldOb*, SectorConnection* connection, int forward)
{
  truck_support::tripwire_Dispatch(connection, forward);
}

// A spark shower where a way ahead of the camera and out to a side of the road (20 degrees off
// its heading) meets the wall, the outer side first, thrown back toward the road; filed in the
// camera's sector's spark list.
void ThrowSparks(Flight& f)
{
  f.throwSparks = false;
  const float fx = std::sin(f.heading), fz = std::cos(f.heading);
  worldcoll_SetClassFilter(WALLS_ONLY, CLASS_VERGE + 1);
  float hit[3] = {0, 0, 0};
  bool found = false;
  for (float side : {1.0f, -1.0f})
  {
    // The heading turned toward the side: right of it is (fz, -fx) in x-z.
    const float c = 0.9396926f, s = 0.3420201f * side;
    const float dir[2] = {c * fx + s * fz, c * fz - s * fx};
    worldcoll_ClearHits();
    const float d[3] = {dir[0] * 250.0f, 0, dir[1] * 250.0f};
    const float from[3] = {f.x, f.ground + 3.0f, f.z};
    const float to[3] = {from[0] + d[0], from[1], from[2] + d[2]};
    if (!worldcoll_SweepSphere(to, d, nullptr, 0.5f) || worldcoll_Nearest == nullptr)
      continue;
    // The hit records the sphere at the sweep's end: the wall is where the way crosses the
    // hit polygon's plane.
    const CollPolygon* wall = worldcoll_Nearest->polygon.get();
    const float across = wall != nullptr ? wall->n[0] * d[0] + wall->n[2] * d[2] : 0.0f;
    if (across == 0.0f)
      continue;
    const float t =
        -(wall->n[0] * from[0] + wall->n[1] * from[1] + wall->n[2] * from[2] + wall->d) / across;
    if (t < 0.0f || t > 1.0f)
      continue;
    // Half a foot short of it, the sweep's radius.
    const float at = std::fmax(t - 0.5f / 250.0f, 0.0f);
    for (int k = 0; k < 3; ++k)
      hit[k] = from[k] + at * d[k];
    found = true;
    break;
  }
  worldcoll_SetClassFilter(nullptr, 0);
  Sector* sector = f.sector;
  if (!found || sector == nullptr || sector->cache.get() == nullptr)
    return;
  const float back[3] = {(f.x - hit[0]) * 0.1f, 18.0f, (f.z - hit[2]) * 0.1f};
  const float fall[3] = {0, -32.0f, 0};
  if (SparkShower* shower =
          spark_Emit(nullptr, hit, back, fall, nullptr, 24, 0, 0.6f, 0.02f, 1.5f, 1.0f))
    list_AddTail(&sector->cache->lists[SECTOR_LIST_SPARKS], shower);
}

// A point of the flame trail where the mover ahead stands on the ground, across its way;
// the strip ended when no point is laid. The strips are drawn lifted by 2 ft: the points lie
// that much under the ground they mark.
void LayTrail(const Flight& f, float dx, float dz)
{
  if (!f.laying)
  {
    if (SkidStrip* strip = g_trailSlot.get())
      skid_EndStrip(strip);
    return;
  }
  const float x = f.x + f.ahead * dx, z = f.z + f.ahead * dz;
  Sector* sector = sector_Find(f.sector, x, z);
  const float at[3] = {x, GroundUnder(x, z, f.ground) - 1.9f, z};
  worldcoll_SetClassFilter(nullptr, 0);
  const float side[3] = {dz, 0.0f, -dx}, up[3] = {0, 1, 0};
  if (sector != nullptr)
    skid_AddPoint(g_trailSlot.get(), &g_trailSlot, sector,
                  skid_NewPoint(&g_flameTrail, at, side, up, g_flameTrail.producerValue, 1.2f), 0);
}

// On the road's middle at a place of the ring, facing along it.
void PlaceAt(Flight& f, float place)
{
  const float a = TWO_PI * place / PLACES;
  f.x = RING * std::cos(a);
  f.z = RING * std::sin(a);
  f.heading = std::atan2(-std::sin(a), std::cos(a));
}

// The first sight past a place of the ring (past the last, the first).
float NextSight(float place)
{
  for (float sight : SIGHTS)
    if (sight > place + 0.05f)
      return sight;
  return SIGHTS[0];
}

// The flight's camera record: no anchors (its offsets are the points), following at once.
CameraRecord g_camera = {0, nullptr, {}, nullptr, {}, {0, 1, 0}, 1, 1, 1, 1, 1, 0, 0};

void DrawTrack(Flight& f, View& view)
{
  if (f.onward)
  {
    f.onward = false;
    const float place = std::atan2(f.z, f.x) / TWO_PI * PLACES;
    const float sight = NextSight(place < 0.0f ? place + PLACES : place);
    PlaceAt(f, sight);
    f.sector = nullptr; // the search's hint is far behind
    f.beside = sight == BESIDE_BRIDGE;
    f.manual = f.beside;
    f.markerAhead = f.beside ? 38.0f : 20.0f;
    if (f.beside)
    {
      // 55 ft out from the road's middle, facing the ring's centre, the eye 22 ft up.
      const float a = TWO_PI * sight / PLACES;
      f.x = (RING + 55.0f) * std::cos(a), f.z = (RING + 55.0f) * std::sin(a);
      f.heading = std::atan2(-std::cos(a), -std::sin(a));
      f.ground = 15.0f;
    }
    std::printf("klvrn: on to place %.1f\n", static_cast<double>(sight));
  }
  if (!f.manual)
  {
    // Round the ring by itself: a place (628 ft) every 90 frames.
    const float place = std::atan2(f.z, f.x) / TWO_PI * PLACES + 1.0f / 90.0f;
    PlaceAt(f, place);
  }
  const float dx = std::sin(f.heading), dz = std::cos(f.heading);
  if (!f.beside)
    f.ground = GroundUnder(f.x, f.z, f.ground);
  truck_support::LookAt(&view, f.x, f.ground + 7.0f, f.z, f.x + 30.0f * dx, f.ground + 3.0f,
                        f.z + 30.0f * dz);
  // Beside the bridge the camera is in no sector: the world is drawn from the marker's.
  f.sector = f.beside ? sector_Find(f.sector, f.x + f.markerAhead * dx, f.z + f.markerAhead * dz)
                      : sector_Find(f.sector, f.x, f.z);
  // The activity pass: the camera module's view sector keeps its dynamic objects live. Its
  // record holds the flight's eye and look-at point, snapped to them every frame.
  if (f.sector == nullptr)
    camera_State.viewSector = nullptr; // a jump: the camera's last sector is far behind too
  CameraRecord& c = g_camera;
  c.eyeOffset[0] = f.x, c.eyeOffset[1] = f.ground + 7.0f, c.eyeOffset[2] = f.z;
  c.targetOffset[0] = f.x + 30.0f * dx, c.targetOffset[1] = f.ground + 3.0f;
  c.targetOffset[2] = f.z + 30.0f * dz;
  camera_SetCurrent(&c);
  camera_Snap(c.eyeOffset, c.targetOffset);
  actsys_NextFrame();
  camera_Update();
  actsys_Work();
  // The race process's collision pass.
  objcoll_Update();
  // Dust kicked up by a mover ahead on the road (25 ft; beside the bridge it would hang in the
  // air between the camera and the marker), then the particle driver: its live emitters and
  // every particle, the cards queued before the scene's translucent pass.
  if (f.dust && !f.beside)
    KickDust(f, dx, dz);
  LayTrail(f, dx, dz);
  particle_UpdateAll();
  if (f.throwSparks)
    ThrowSparks(f);
  // The game loop's object pass (the marker moves and crosses tripwires), then its shadow
  // pass, after the objects have moved and before the draw.
  worldob_UpdateAll(1);
  shadow_UpdateAll();
  f.sky = sector_UpdateFog(f.sector, f.x, f.z);
  ps2draw_ResetBatches();
  ps2draw_ResetDeferred();
  light_AnimateAll();
  // The scene driver's part: the glow area rewound and the attached lights moved every frame.
  light_ResetGlowBuffer();
  worldob_UpdateAttachedLights();
  mesh3d_SetColor(0.55f, 0.55f, 0.6f, 1.0f);
  mesh3d_SetAlpha(1.0f);
  const uint32_t before = mesh3d_Stats.groupsDrawn;
  sector_RenderWorld(f.sector);
  if (g_markerShadow != nullptr)
    worldob_Draw(&g_marker);
  if (g_drive.on)
    drive::Draw();
  // The scene driver's translucent pass: what the objects and puddles queued after the world
  // drew its bins (the water's translucent groups).
  xlucent_Draw();
  xlucent_Reset();
  f.shadowTriangles = shadow_TakeTrianglesBuilt();
  f.trailTriangles = skid_TrianglesDrawn();
  f.cardSlots = static_cast<uint32_t>(particle_SlotsUsed());
  particle_FreeFrameSlots();
  f.groups = mesh3d_Stats.groupsDrawn - before;
  // The flight's counts over the picture, in the port font.
  char line[96];
  fontSetColour(255, 255, 255, 255);
  fontSetScale(0.6f, 0.6f);
  fontSetLineWidth(640);
  std::snprintf(line, sizeof(line), "SECTOR %d  %u VISIBLE  %u GROUPS", sector_IndexOf(f.sector),
                sector_VisibleNow, f.groups);
  fontDrawText(24.0f, 24.0f, line);
  std::snprintf(line, sizeof(line), "%u FIGURE TRIANGLES  FOG %d%s", figure_TriangleCount(),
                fog_IsEnabled(), f.sky ? " OVER THE SKY" : "");
  fontDrawText(24.0f, 44.0f, line);
  FindOnPath(f);
  if (f.showPath)
  {
    std::snprintf(line, sizeof(line), "PATH SECTOR %d%s  %.0f FT TO GO  ACROSS %.2f",
                  PathIndex(f.pathSector), f.onPath ? "" : " (NEAREST)",
                  static_cast<double>(f.toGo), static_cast<double>(f.across));
    fontDrawText(24.0f, 64.0f, line);
  }
}

void ReadPad(Scene& s, Flight& t, bool* track, bool* leave)
{
  padRead();
  const uint32_t held = padGetButtons(), before = padGetPrevButtons();
  const uint32_t pressed = held & ~before;
  if ((before & PAD_START) && !(held & PAD_START))
    *leave = true;
  if ((pressed & PAD_TRIANGLE) && t.loaded && !g_drive.on)
    *track = !*track;
  if (g_drive.on)
  {
    t.held = held;
    return;
  }
  if (*track)
  {
    if (held & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT))
      t.manual = true;
    const float step = (held & PAD_UP) ? 6.0f : (held & PAD_DOWN) ? -6.0f : 0.0f;
    const float x = t.x + step * std::sin(t.heading), z = t.z + step * std::cos(t.heading);
    t.atObject = false;
    t.atWall = step != 0.0f && !StepClear(t, x, z);
    if (!t.atWall)
      t.x = x, t.z = z;
    if (held & PAD_LEFT)
      t.heading -= 0.04f;
    if (held & PAD_RIGHT)
      t.heading += 0.04f;
    if (pressed & PAD_CIRCLE)
      t.showPath = !t.showPath;
    if (pressed & PAD_SQUARE)
      t.throwSparks = true;
    if (pressed & PAD_CROSS)
      t.laying = !t.laying;
    if (pressed & PAD_R1)
      t.onward = true;
    return;
  }
  if (held & PAD_LEFT)
    s.yaw -= 0.03f;
  if (held & PAD_RIGHT)
    s.yaw += 0.03f;
  if (held & PAD_UP)
    s.back = s.back > 12.0f ? s.back - 0.5f : s.back;
  if (held & PAD_DOWN)
    s.back += 0.5f;
  if (pressed & PAD_CROSS)
    s.fogForced = true;
  if (pressed & PAD_SQUARE)
    s.padPicture = !s.padPicture;
  if (pressed & PAD_R1)
    s.barLine = (s.barLine + 1) % 5;
}
} // namespace

int main(int argc, char** argv)
{
  // Test switches: "-shot" takes one developer screenshot at frame 10 (as from the host), "-late"
  // makes frame 30 finish three fields late, "-at PLACE" starts the flight at that place,
  // "-ahead FT" puts the mover that far ahead (a trail far enough out merges its segments),
  // "-nodust" has it kick up none.
  bool shot = false, late = false, track = true, showPath = false, trail = false, dust = true;
  float start = 18.0f, ahead = 25.0f;
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "-at") == 0 && i + 1 < argc)
      start = static_cast<float>(std::atof(argv[i + 1]));
    if (std::strcmp(argv[i], "-ahead") == 0 && i + 1 < argc)
      ahead = static_cast<float>(std::atof(argv[i + 1]));
    shot = shot || std::strcmp(argv[i], "-shot") == 0;
    late = late || std::strcmp(argv[i], "-late") == 0;
    track = track && std::strcmp(argv[i], "-scene") != 0;
    showPath = showPath || std::strcmp(argv[i], "-path") == 0;
    trail = trail || std::strcmp(argv[i], "-trail") == 0;
    dust = dust && std::strcmp(argv[i], "-nodust") != 0;
  }
  g_drive = drive::ReadOptions(argc, argv);
  drive::StartConsole(argc, argv);
  // Everything the probe loads, from the engine's start to the track, is one loading phase: its
  // reads replayed from the recorded loading order under "-ll", recorded under "-sle" (the
  // build's recording run), else read from the files.
  const truck_support::LoadingPhase phase = truck_support::BeginLoadingPhase(LINER_NAME);
  if (truck_support::StartEngine() != 1 || r2_Open("gd3.r2") != 0)
  {
    std::printf("klvrn: the engine did not start\n");
    launch_Program("hub.elf");
  }
  truck_support::StartDrawing();
  LoadPictures();
  Scene s{};
  // The engine's entries hold their images in the port table: the data only says there is one.
  static const uint32_t image[4] = {};
  s.dirt = tex_LoadTexture("TROAD_DIRAA", 64, 64, 0, image, 0, nullptr);
  s.mud = tex_LoadTexture("TROAD_MUDBA", 32, 32, 0, image, 0, nullptr);
  s.sky = tex_LoadTexture("TSKY_CLOUKA", 64, 32, 0, image, 1, nullptr);
  s.flag = tex_LoadTexture("TFLAG_PALCA", 16, 16, 0, image, 0, nullptr);
  s.glass = tex_LoadTexture("opbar", 256, 64, 0, image, 0, nullptr);
  s.ground = Ground();
  s.ribbon = Ribbon();
  s.cube = Cube();
  s.panel = Panel();
  s.pillars = Pillars();
  // The lamps' glows: the white texture, tinted by each glow's colour.
  light_SetGlowTexture(ps2draw_WhiteTexture, nullptr);
  Flight flight;
  flight.showPath = showPath;
  flight.laying = trail;
  flight.ahead = ahead;
  // The ground has no particle types of its own: no dust there.
  flight.dust = dust && !g_drive.ground;
  // The demo track from the demo world, as the track loader will read it.
  // Classes 0-2 carry the beacon; class 3 is the card animations, 5 the puddles, 7 the
  // crates, 8 the generic animations.
  for (int c = 0; c < 3; ++c)
    truck_support::g_objectClasses[c].init = InitBeacon;
  truck_support::UseAnimationClasses();
  truck_support::g_objectClasses[5] = {nullptr, puddle_Init};
  truck_support::g_objectClasses[7] = {nullptr, InitCrates};
  flight.loaded =
      truck_support::LoadTrackObject(g_drive.ground ? TEST_GROUND : DEMO_TRACK) != nullptr;
  if (!flight.loaded)
  {
    std::printf("klvrn: the track did not load\n");
    track = false;
  }
  g_flameTrail.texture = static_cast<TmuTexture*>(obsys_Load(g_flameTrail.textureName));
  const truck_support::LoadingPhaseEnd loaded = truck_support::EndLoadingPhase();
  if (phase == truck_support::LoadingPhase::Replay)
    std::printf("klvrn: the load replayed %d bytes of %s, %d left over%s\n", loaded.bytes,
                LINER_NAME, loaded.left, loaded.left != 0 ? ": a stale recording" : "");
  else if (phase == truck_support::LoadingPhase::Record)
    std::printf("klvrn: the load recorded %d bytes into %s\n", loaded.bytes, LINER_NAME);
  std::fflush(stdout);
  // The game flow's part: the shadow module's start and reset, and the sky set-up naming the
  // world record as the mesh whose sector draws receive shadows.
  shadow_ModuleInit();
  shadow_ModuleReset();
  // The camera module over the demo track, set up as the race flow's stand-in's track 0.
  camera_ModuleInit();
  camera_ModuleReset();
  truck_support::Racers().track = 0;
  sky_SpecialMesh = static_cast<Mesh*>(sector_World());
  if (flight.loaded && !g_drive.ground)
    MakeMarker();
  PlaceAt(flight, start);
  if (g_markerShadow != nullptr)
  {
    g_markerFlight = &flight;
    g_marker.update = reinterpret_cast<void*>(&UpdateMarker);
    worldob_SetTripwireHandler(MarkerTripwire);
    PlaceMarker(flight, std::sin(flight.heading), std::cos(flight.heading));
    worldob_Add(&g_marker, nullptr);
  }
  worldcoll_SetMaxClass(CLASS_LAST);
  // After the loading phase: the recorded loading order stays the flight's.
  g_drive.on = g_drive.on && flight.loaded;
  if (g_drive.on)
  {
    drive::Start(g_drive, flight.x, GroundUnder(flight.x, flight.z, 20.0f), flight.z,
                 flight.heading);
    worldcoll_SetMaxClass(CLASS_LAST);
  }
  ps2draw_Fog.k = 0.0f;
  std::printf("klvrn: drawing from field %llu\n",
              static_cast<unsigned long long>(ps2GetFrameCount()));
  std::fflush(stdout);
  View view{};
  bool leave = false;
  const uint64_t first = ps2GetFrameCount();
  for (int f = 0; !leave; ++f)
  {
    ReadPad(s, flight, &track, &leave);
    if (g_drive.on)
    {
      // The camera follows the first truck; the step's world queries leave their class
      // settings, the probe's own are put back.
      drive::Frame(flight.held, f);
      drive::Follow(&flight.x, &flight.z, &flight.heading);
      flight.manual = true;
      worldcoll_SetClassFilter(nullptr, 0);
      worldcoll_SetMaxClass(CLASS_LAST);
    }
    if (track)
      DrawTrack(flight, view);
    else
      DrawFrame(s, view, f);
    if (shot && f == 10)
    {
      GSettings.bCd = 0;
      ps2disp_RequestScreenshot();
    }
    if (late && f == 30)
      for (int field = 0; field < 3; ++field)
        sceGsSyncV(0);
    if (late && f >= 29 && f <= 32)
      std::printf("klvrn: frame %d done at field %llu\n", f,
                  static_cast<unsigned long long>(ps2GetFrameCount() - first));
    if (track && f % 60 == 0)
      std::printf("klvrn: frame %d at field %llu, sector %d, %u visible, %u groups, %u figure "
                  "triangles, fog %d%s\n",
                  f, static_cast<unsigned long long>(ps2GetFrameCount() - first),
                  sector_IndexOf(flight.sector), sector_VisibleNow, flight.groups,
                  figure_TriangleCount(), fog_IsEnabled(), flight.sky ? " over the sky" : "");
    if (track && f % 30 == 0)
      std::printf("klvrn: frame %d over ground %.1f at %.0f %.0f%s, %u live\n", f,
                  static_cast<double>(flight.ground), static_cast<double>(flight.x),
                  static_cast<double>(flight.z),
                  flight.atObject ? ", held at an object"
                  : flight.atWall ? ", held at a wall"
                                  : "",
                  worldob_Active.count);
    if (track && f % 30 == 0)
    {
      uint32_t onWorld = 0;
      for (void* n = list_First(&objcoll_Active); n != nullptr; n = list_Next(&objcoll_Active, n))
        onWorld += (static_cast<ObjColl*>(n)->hits & OBJCOLL_HIT_WORLD) != 0;
      std::printf("klvrn: frame %d collision pass over %u records, %u on the world\n", f,
                  objcoll_Active.count, onWorld);
      std::printf("klvrn: frame %d %u particles live, %u card vertices, %u spark showers\n", f,
                  particle_Active.count, flight.cardSlots, 256 - spark_FreeCount());
      std::printf("klvrn: frame %d %u trail points, %u trail triangles\n", f,
                  1024 - skid_FreePoints(), flight.trailTriangles);
      PrintAnimations(f);
      PrintPuddles(f);
      PrintWaterfalls(f);
      PrintPieces(f);
      if (g_markerShadow != nullptr)
        std::printf("klvrn: frame %d marker at %.0f %.1f %.0f, %u shadow triangles\n", f,
                    static_cast<double>(g_marker.orient.pos[0]),
                    static_cast<double>(g_marker.orient.pos[1]),
                    static_cast<double>(g_marker.orient.pos[2]), flight.shadowTriangles);
    }
    if (track)
      for (const std::string& crossed : truck_support::TakeTripwires())
        std::printf("klvrn: frame %d the marker crossed %s\n", f, crossed.c_str());
    if (track && flight.showPath && f % 30 == 0)
      std::printf("klvrn: frame %d on path sector %d%s, %.0f ft to go, across %.2f\n", f,
                  PathIndex(flight.pathSector), flight.onPath ? "" : " (nearest)",
                  static_cast<double>(flight.toGo), static_cast<double>(flight.across));
    if (!track && (f % 60 == 0 || f == 120 || f == 170))
    {
      std::printf("klvrn: frame %d at field %llu, fog distance %.1f, %u dropped\n", f,
                  static_cast<unsigned long long>(ps2GetFrameCount() - first),
                  static_cast<double>(ps2draw_FogDistance()), dmaPktDropped());
      std::fflush(stdout);
    }
    ps2disp_EndFrame();
    if (late && f >= 29 && f <= 32)
      std::printf("klvrn: frame %d flipped at field %llu\n", f,
                  static_cast<unsigned long long>(ps2GetFrameCount() - first));
    if (shot && f == 10)
    {
      std::printf("klvrn: screenshot %u taken\n", ps2disp_State.shotNumber - 1);
      GSettings.bCd = 1;
    }
    gameloop_AdvanceFrame(1, 0);
  }
  std::printf("klvrn: back to the launcher\n");
  launch_Program("hub.elf");
}
