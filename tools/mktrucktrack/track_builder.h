// track_builder.h -- the truck racer's track objects as the engine reads them (the 'H' object's
// data, truck/engine/sector.h): sectors between shared edges, connections with tripwire
// entries, visible lists, ambient colours, sector lights, the world record with terrain lights
// and static spheres, instances, waterfalls and particle types. Words are offsets from the
// object's start; sector_LoadCache checks them and turns them into addresses.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mktrucktrack
{
struct Edge
{
  float x, z, sideX, sideZ;
  uint32_t kind; // 1 at the wrap
  float distance;
  int fog = -1;       // index into the track's fogs
  uint32_t flags = 0; // 8: the fog covers the sky
};

// An edge's fog settings: colour (0..1) and a 64-entry table from 0 (clear) rising to `top`.
struct Fog
{
  float red, green, blue;
  uint8_t top;
};

struct Light
{
  std::array<float, 3> direction, colour, position;
  float intensity, range;
  uint8_t kind, flags;
  // Terrain and object lights: above 1, the animation type their colour follows.
  uint8_t source = 0;
  // A world object's lights: the mesh part it rides on (an animated part takes it along).
  uint32_t part = 0;
};

// A glow over a lamp: where, its colour (blue, green, red) and size; it fades with distance. As
// a light sprite (the light module's glow record as it is) its kind, when a light animation type,
// scales its alpha by the animation.
struct Glow
{
  std::array<float, 3> position, colour;
  float size;
  int32_t kind = 0;
};

// A figure instance: where, which tree, and the copy tree it draws instead when `copy`.
struct FigurePlace
{
  std::array<float, 3> position;
  uint16_t tree;
  uint16_t copyTree = 0;
  bool copy = false;
};

// A flat four-cornered piece over the terrain (a ramp, a bridge's deck, a floor), drawn with its
// sector's terrain and taken into the collision grid with its class.
struct Slab
{
  std::array<std::array<float, 3>, 4> corners; // round the top face, counter-clockwise from above
  int sector;
  uint8_t cls;
  bool earth = false; // drawn as a dirt road is, not in the slabs' grey
};

// An 88-byte particle type (truck/engine/particle.h): its frames' textures or meshes by name
// (references the object system patches); an index of -1 selects no function.
struct ParticleTypeDef
{
  uint32_t id = 0, defaultFlags = 0;
  std::vector<std::string> textures, meshes; // one a frame; the longer gives the frame count
  int16_t collisionMesh = -1;
  float gravity = 0, drag = 0, alphaLimit = 0, sizeLimit = 0, scaleLimit = 0;
  int16_t cardDraw = -1, meshDraw = -1, work = -1, collide = -1;
};

// A 216-byte sector emitter (truck/engine/particle.h) of the track's particle type `type`.
struct EmitterDef
{
  int type = 0;
  uint32_t flags = 0, particleFlags = 0;
  std::array<float, 3> position{}, velocity{}, direction{0, 1, 0}, spinAxis{0, 1, 0};
  uint16_t count = 1;
  float gravity = 0, rate = 0, spin = 0;
  int16_t life = 0;
  float speed = 0, spread = 0;
  float size = 1, sizeDelta = 0, scale = 1, scaleDelta = 0, alpha = 255, alphaDelta = 0;
  int16_t frameDelay = 3, particleLife = 30;
};

struct SectorDef
{
  int nearEdge, farEdge;
  float forward[2];
  float innerNear[2], innerFar[2], outerNear[2], outerFar[2];
  std::vector<int> forwardList, backwardList;
  std::array<float, 2> wind{0, 0}; // the field wind over it (x, z)
  uint32_t colourKind = 0;
  float intensity = 1.0f;
  std::array<float, 4> colour{1, 1, 1, 1};
  int light = -1;      // index into lights
  bool terrain = true; // false: no road, verges or walls, its ground is the slabs filed in it
  std::vector<uint16_t> spheres;
  std::vector<Glow> glows, sprites;
  std::vector<FigurePlace> figures;
  std::vector<EmitterDef> emitters;
};

struct Connection
{
  int from, to;
  std::vector<uint32_t> tripwires; // ids; each a 16-byte entry
};

// A path point: an edge across the road (its 3D line flat, along the side direction).
struct PathPointDef
{
  float x, y, z, dirX, dirZ, width;
  float rangeOffset, rangeWidth, limitLow, limitHigh;
  uint8_t flags = 0x80; // the edge carries road surface data
};

// A path sector between two points (near towards the track end); prev and next index the
// path sectors, or the lists with the list flags (0x2, 0x1); -1 none.
struct PathSectorDef
{
  uint32_t flags;
  int nearPoint, farPoint;
  int prev = -1, next = -1;
  uint32_t hints[16] = {}; // the drones' driving hint word of each truck type
};

struct Track
{
  std::vector<Edge> edges;
  std::vector<SectorDef> sectors;
  std::vector<Connection> connections;
  std::vector<Fog> fogs;
  std::vector<Light> lights;        // sector lights
  std::vector<Light> terrainLights; // the world record's
  std::vector<std::array<float, 4>> spheres;
  std::vector<std::array<float, 3>> instances; // positions of 52-byte instances
  // Dynamic instances (flag 0x400, class type 3, kept live by the camera's activity) after them.
  std::vector<std::array<float, 3>> dynamicInstances;
  // Instances of a class of their own after those: their mesh named, the class's fields.
  struct Placed
  {
    std::array<float, 3> pos;
    uint16_t classType;
    uint16_t argument; // the field behind the class type
    uint32_t value;    // the class's flag word
    std::string mesh;
    std::array<int16_t, 3> angles = {0, 0, 0};
    uint16_t flags = 0;    // 0x400: dynamic
    uint16_t activity = 0; // the activity kinds that keep it live
    // A wave record (puddles, wave surfaces): flags, type, amplitude, at u = 1, at v = 1,
    // frequency, speed, second type, transition frames and step.
    struct Wave
    {
      uint16_t flags = 0, type = 0;
      float amplitude = 0, amplitudeU = 0, amplitudeV = 0, frequency = 0, speed = 0;
      uint16_t secondType = 0, transitionFrames = 0;
      float transitionStep = 0;
    };
    bool hasWave = false;
    Wave wave;
    float scale = 1.0f;
    float mass = 0.0f; // a loose object's body (obstructions)
    // Positional sound emitters (212-byte records): the mesh part each sits on, its place in
    // the object's space.
    struct Emitter
    {
      uint32_t partId;
      std::array<float, 3> local;
    };
    std::vector<Emitter> emitters;
    // The game-collision type it names (flag 0x4), plus 1.
    uint16_t gameColl = 0;
  };
  std::vector<Placed> placed;
  // Waterfall records: the lip, the flow, the kind (1 hidden, 2 no mist, 4 spreading edges),
  // width and height. `waterfalls` reserves that many records in all, empty past `falls`.
  struct Fall
  {
    std::array<float, 3> start, flow;
    uint32_t kind;
    float width, height;
  };
  std::vector<Fall> falls;
  uint32_t waterfalls = 0;
  std::vector<ParticleTypeDef> particleTypes;
  int terrainSteps = 1; // cuts of a sector's terrain along it
  // Texture entries the road and the verges are drawn with, named through Build's list (empty,
  // or no list: untextured); the road's repeats every `roadTile` ft along the sector.
  std::string roadTexture, vergeTexture;
  float roadTile = 60.0f;
  std::vector<int> lightningSectors; // their terrain flashes with the lightning
  std::vector<int> dirtSectors;      // their road is dirt (the verges' class), drawn brown
  std::vector<Slab> slabs;
  float collisionCell = 20.0f; // the grid's cell side (feet)
  std::vector<PathPointDef> pathPoints;
  std::vector<PathSectorDef> pathSectors;
  std::vector<std::vector<int>> pathLists; // the arms of branches and merges
};

// Collision classes of the terrain's polygons: the road, the verges, the two kinds of wall. They
// are the surface numbers of the generated default table (tarmac, dirt, the wall and the silent
// wall), so the trucks meet the walls as walls.
constexpr uint8_t CLASS_ROAD = 0, CLASS_VERGE = 1, CLASS_WALL = 5, CLASS_BLUE_WALL = 6;

// A 60-byte light definition (sector, terrain and mesh lights).
constexpr uint32_t LIGHT_DEF_BYTES = 60;
void WriteLight(uint8_t* to, const Light& l);
// An 80-byte collision polygon (truck/engine/worldcoll.h) over three corners, their vertex
// indices and its unit normal: the plane, projection plane, inverse area and edges.
void WriteCollPolygon(uint8_t* to, const std::array<std::array<float, 3>, 3>& corners,
                      const std::array<uint16_t, 3>& index, const std::array<float, 3>& n,
                      uint8_t cls);
// The object's bytes; `names` (when given) gets the references the object system patches with
// named objects: (name, offset of the word).
std::vector<uint8_t> Build(const Track& track,
                           std::vector<std::pair<std::string, uint32_t>>* names = nullptr);
// A loop of 24 sectors round a ring of 22 places, with a fork into two lanes over places 10
// and 11 and the wrap edge at place 0.
Track LoopFixture();
// The demo track: a loop of 60 sectors round a ring of 6,000 ft, 60 ft of road, visible lists
// 7,500 ft ahead (and behind, facing back), sector colours and lights (a lightning lamp among
// them), terrain lamps along the road, fog on a stretch of edges (one fogging the sky), and
// the figure model's trees along the verges (one place drawing its copy tree); its path has
// a branch into two lanes over places 10-11 and their merge at 12, a bridging sector after
// sector 30 and shadow-receiving road over places 16-23; a dirt road over places 4-6 with a
// kicker across it at place 5, whose jump lands on the dirt.
Track DemoLoop();
// The demo track's dirt stretch: its road sectors and the kicker's foot, length and height.
namespace dirt
{
constexpr int FIRST = 4, LAST = 6, KICKER = 5;
constexpr float KICKER_LENGTH = 50.0f, KICKER_TOP = 10.0f;
} // namespace dirt
// The trucks' test ground: side by side along +z, lanes 80 ft wide every 100 ft (lane k over
// x 100k to 100k + 80), each one sector whose ground is slabs: a tarmac runway, a 20-degree
// slope of tarmac and one of ice, flat ice, a booster patch, bumps, a ramp before a wall with a
// silent wall beside it, and a patch of each other surface; a tarmac catch floor fills the gaps
// between the lanes and a margin beside the outer ones. Its surface table is the ground's own
// ("DGTSURFACE0"); the classes are surface numbers.
namespace ground
{
constexpr int LANES = 8;
constexpr float PITCH = 100.0f, WIDTH = 80.0f, NEAR = -200.0f, FAR = 6200.0f;
// The catch floor's margin beside the outer lanes (the floor also fills the gaps between lanes).
constexpr float MARGIN = 100.0f;
constexpr float SLOPE_TAN = 0.36397023f; // tan 20 degrees
enum Lane
{
  RUNWAY,
  SLOPE,
  ICE_SLOPE,
  ICE,
  BOOSTER,
  BUMPS,
  RAMP,
  PATCHES
};
// Where the slopes rise (z 0 to 200), the booster patch lies (z 100 to 400), the bumps start (1 ft
// high, 10 ft long, every 60 ft from z 200, ten of them), the ramp rises 20 ft (z 300 to 375),
// the wall stands across the ramp's lane (z 2500, 20 ft high) and the patches follow each other
// (200 ft each from z 0: dirt, mud, the speed hazard, shallow water, gravel, the gravity pad).
constexpr float SLOPE_FROM = 0.0f, SLOPE_TO = 200.0f, BOOSTER_FROM = 100.0f, BOOSTER_TO = 400.0f;
constexpr float BUMPS_FROM = 200.0f, RAMP_FROM = 300.0f, RAMP_TO = 375.0f, RAMP_TOP = 20.0f;
constexpr float WALL_Z = 2500.0f, WALL_TOP = 20.0f, PATCH = 200.0f;
// The surface numbers the ground uses (the generated tables').
constexpr uint8_t TARMAC = 0, DIRT = 1, MUD = 2, ICE_SURFACE = 3, BOOST = 4, WALL = 5,
                  SILENT_WALL = 6, HAZARD = 7, SPLASH = 8, LOW_WALL = 9, FLIP_HAZARD = 10,
                  GRAVEL = 20, GRAVITY_PAD = 21;
// The centre line of a lane, and the height of its ground at z (the top face a wheel meets).
inline float LaneX(int lane)
{
  return PITCH * static_cast<float>(lane) + 0.5f * WIDTH;
}

inline float Height(int lane, float z)
{
  switch (lane)
  {
  case SLOPE:
  case ICE_SLOPE:
    return SLOPE_TAN * std::clamp(z, SLOPE_FROM, SLOPE_TO);
  case BUMPS:
  {
    const float into = z - BUMPS_FROM, at = std::fmod(into, 60.0f);
    if (into < 0.0f || into >= 600.0f || at >= 10.0f)
      return 0.0f;
    return at < 5.0f ? at / 5.0f : (10.0f - at) / 5.0f;
  }
  case RAMP:
    return z >= RAMP_FROM && z < RAMP_TO ? RAMP_TOP * (z - RAMP_FROM) / (RAMP_TO - RAMP_FROM)
                                         : 0.0f;
  default:
    return 0.0f;
  }
}
} // namespace ground
Track TestGround();
// A path round a ring of `places` places (point k across place k, from the inner edge
// outwards, the road's width): sector i from place i to i + 1, the last one the track end.
void RingPath(Track& t, int places, float radius, float road);
// A top view of the sectors, connections and edges.
std::string Svg(const Track& track);
// The centre of a sector's inner outline.
std::array<float, 2> SectorCentre(const Track& track, int sector);
} // namespace mktrucktrack
