// sky.cpp -- the SKY module.
#include "truck/sim/sky.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/mesh3d.h"
#include "engine/xform.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"

// Draws the sky behind the world: a dome centred on the eye, three lights that move over time, the
// sun, its lens flare and a scrolling cloud layer. sky_ModuleReset reads the definitions,
// sky_LoadSun loads a track's dome and textures and returns the index, and sky_Setup makes a
// definition current. sky_ClearScreen then does a frame's work in order: time, lights, dome with
// sun, clouds. sky_Draw adds the flare from the screen position the sun left behind. Nearly
// everything passes through sky_State.
SkyModule sky_State;
SkyStats sky_Stats;
// After the texture name come the place on the line from the sun through the screen centre (1 at
// the sun, 0 at the centre, negative beyond it) and the size in pixels. sky_LoadSun fills in the
// last field.
LensFlareElement sky_Flare[SKY_FLARE_ELEMENTS] = {
    {"T_FFLR1_A20", 1.0f, 100, nullptr}, {"T_FFLR3_A20", 0.75f, 50, nullptr},
    {"T_FFLR2_A20", 0.5f, 30, nullptr},  {"T_FFLR3_A20", 0.4f, 25, nullptr},
    {"T_FFLR3_A20", 0.2f, 15, nullptr},  {"T_FFLR3_A20", -0.2f, 20, nullptr},
    {"T_FFLR3_A20", -0.3f, 30, nullptr}};

namespace
{
// Angles count 65536 to a full turn, so 16384 is a quarter turn.
constexpr float TURN = 6.2831853f / 65536.0f;
// An A selects definition 0 in sky_LoadSun, so a sky file without a track map gives these tracks
// the first sky.
constexpr char EMPTY_MAP_FILL[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

constexpr std::array<RecordField, SKY_KEYS + 1> KeyTable()
{
  // The table is built at compile time, so one put too many is an out-of-range index and fails to
  // compile. Names rely on the zeroed records for their terminators.
  std::array<RecordField, SKY_KEYS + 1> t{};
  int n = 0;
  auto put = [&](const char* prefix, const char* key, uint8_t kind, uint8_t type, uint16_t width,
                 uint32_t offset)
  {
    RecordField& f = t[n++];
    size_t i = 0;
    for (size_t k = 0; prefix[k]; ++k)
      f.name[i++] = prefix[k];
    for (size_t k = 0; key[k]; ++k)
      f.name[i++] = key[k];
    f.kind = kind, f.type = type, f.width = width, f.offset = offset;
  };
  constexpr uint8_t F32 = 0, I16 = 2;
  put("", "SKY_NAME", 0, 0, 30, offsetof(SkyDefinition, name));
  put("", "DOME_MESH_NAME", 0, 0, 12, offsetof(SkyDefinition, domeMesh));
  put("", "CLOUD_LAYER_TEXTURE", 0, 0, 12, offsetof(SkyDefinition, cloudTexture));
  put("", "FLAGS", 1, I16, 0, offsetof(SkyDefinition, flags));
  put("", "BLOCK_SIZE_LB2", 1, I16, 0, offsetof(SkyDefinition, blockSizeLog2));
  put("", "SKY_HEIGHT", 1, F32, 0, offsetof(SkyDefinition, skyHeight));
  put("", "TILE_FACTOR", 1, F32, 0, offsetof(SkyDefinition, tileFactor));
  put("", "VIEWABLE_DISTANCE", 1, F32, 0, offsetof(SkyDefinition, viewableDistance));
  put("", "SCROLL_SPEED", 1, I16, 0, offsetof(SkyDefinition, scrollSpeed));
  put("", "SCROLL_DIRECTION", 1, I16, 0, offsetof(SkyDefinition, scrollDirection));
  put("", "ALPHA_SCALE", 1, F32, 0, offsetof(SkyDefinition, alphaScale));
  put("", "AMBIENT", 4, F32, 0, offsetof(SkyDefinition, ambient));
  const char* const prefixes[3] = {"LIGHT0_", "LIGHT1_", "LIGHT2_"};
  for (uint32_t l = 0; l < 3; ++l)
  {
    // The three lights share one set of keys: the prefix gives the name and the light's offset
    // gives the place, so LIGHT1_SPEED lands in lights[1].speed.
    const uint32_t at = offsetof(SkyDefinition, lights) + l * sizeof(SkyLight);
    put(prefixes[l], "START_ELEV", 1, I16, 0, at + offsetof(SkyLight, startElevation));
    put(prefixes[l], "START_ANG", 1, I16, 0, at + offsetof(SkyLight, startAngle));
    put(prefixes[l], "END_ELEV", 1, I16, 0, at + offsetof(SkyLight, endElevation));
    put(prefixes[l], "END_ANG", 1, I16, 0, at + offsetof(SkyLight, endAngle));
    put(prefixes[l], "SPEED", 1, I16, 0, at + offsetof(SkyLight, speed));
    put(prefixes[l], "MOTIF", 1, I16, 0, at + offsetof(SkyLight, motif));
    put(prefixes[l], "FLAGS", 1, I16, 0, at + offsetof(SkyLight, flags));
    put(prefixes[l], "POWER", 1, I16, 0, at + offsetof(SkyLight, power));
    put(prefixes[l], "COLOR", 4, F32, 0, at + offsetof(SkyLight, colour));
    put(prefixes[l], "INTENSITY", 1, F32, 0, at + offsetof(SkyLight, intensity));
    put(prefixes[l], "RADIAL_ATTENUATION", 1, F32, 0, at + offsetof(SkyLight, radialAttenuation));
    put(prefixes[l], "RADIUS", 1, F32, 0, at + offsetof(SkyLight, radius));
  }
  put("", "SKY_CONTROLS_WORLD_AMBIENT", 1, I16, 0, offsetof(SkyDefinition, controlsWorldAmbient));
  put("", "SUN_START_ANG", 1, I16, 0, offsetof(SkyDefinition, sunStartAngle));
  put("", "SUN_START_ELEV", 1, I16, 0, offsetof(SkyDefinition, sunStartElevation));
  put("", "SUN_END_ANG", 1, I16, 0, offsetof(SkyDefinition, sunEndAngle));
  put("", "SUN_END_ELEV", 1, I16, 0, offsetof(SkyDefinition, sunEndElevation));
  put("", "SUN_CYCLE_TIME", 1, F32, 0, offsetof(SkyDefinition, sunCycleTime));
  put("", "DEFAULT_TRACK_SKY_MAP", 0, 0, 32, offsetof(SkyDefinition, trackSkyMap));
  return t;
}
constexpr std::array<RecordField, SKY_KEYS + 1> KEYS = KeyTable();

void Copy(char* out, size_t n, const char* text)
{
  // Clears the field, then copies at most n - 1 characters, so long text is cut and the result is
  // always terminated.
  std::memset(out, 0, n);
  std::memcpy(out, text, std::min(std::strlen(text), n - 1));
}

int IndexOf(const SkyDefinition* d)
{
  // The pointer must lie within sky_State.definitions; null gives -1.
  return d != nullptr ? static_cast<int>(d - sky_State.definitions) : -1;
}

// A direction at an elevation from the zenith and an angle round it.
void Direction(float elevation, float angle, float* out)
{
  // Gives a unit vector: elevation 0 points straight up, 16384 points at the horizon.
  const float e = elevation * TURN, a = angle * TURN;
  out[0] = std::sin(e) * std::cos(a);
  out[1] = std::cos(e);
  out[2] = std::sin(e) * std::sin(a);
}

const float* Eye()
{
  return camera_State.eye;
}

void SetAmbient(const SkyDefinition& d)
{
  // The components are passed last to first, as the light colours are in sky_SetLights.
  mesh3d_SetColor(d.ambient[2], d.ambient[1], d.ambient[0], 1.0f);
}

// Holds one saved light window between sky_SetLights(1) and sky_SetLights(0), so those calls must
// come in pairs and cannot nest.
uint32_t s_window = 0;

int BlockLog2(const SkyDefinition& d)
{
  // Below 3 the shift by log2 - 3 used for the cloud cells would go negative; at 14 the mask of
  // 16383 still fits its 16 bits.
  return std::clamp<int>(d.blockSizeLog2, 3, 14);
}

// The cloud texture and the layer's buffers from the level heap; without either, no layer.
void LoadClouds(SkyDefinition& d)
{
  SkyModule& m = sky_State;
  // Cleared first, so an early return for a missing texture or failed allocation leaves the layer
  // off while the dome can still be drawn.
  m.cloudsReady = 0;
  d.cloud =
      obsys_Exists(d.cloudTexture) ? static_cast<TmuTexture*>(obsys_Load(d.cloudTexture)) : nullptr;
  if (d.cloud.get() == nullptr)
  {
    debug_Print("sky: Missing texture %s\n", d.cloudTexture);
    return;
  }
  const int log2 = BlockLog2(d);
  // A log2 of 11 gives mask 2047 and size 2048. The power of two lets the layer round to blocks
  // with a mask.
  d.blockMask = static_cast<uint16_t>((1 << log2) - 1);
  d.blockSize = static_cast<float>(d.blockMask + 1);
  auto* grid = static_cast<CloudCell*>(level_Alloc(CLOUD_GRID * CLOUD_GRID * sizeof(CloudCell)));
  auto* vertices = static_cast<CloudVertex*>(level_Alloc(CLOUD_VERTICES * sizeof(CloudVertex)));
  auto* drawn = static_cast<uint16_t*>(level_Alloc(CLOUD_VERTICES * sizeof(uint16_t)));
  if (grid == nullptr || vertices == nullptr || drawn == nullptr)
  {
    debug_Print("Unable to alloc verts\n");
    return;
  }
  // Chains the vertices into a free list by index, ended by -1.
  for (int k = 0; k < CLOUD_VERTICES; ++k)
    vertices[k].next = k + 1 < CLOUD_VERTICES ? k + 1 : -1;
  for (int k = 0; k < CLOUD_GRID * CLOUD_GRID; ++k)
    grid[k] = CloudCell{0, 0xFFFF};
  m.cloudGrid = grid, m.cloudVertices = vertices, m.cloudDrawn = drawn;
  m.cloudFree = 0, m.cloudDrawnCount = 0;
  m.cloudsReady = 1;
}

// The layer's own frame: the world turned about the vertical by the scroll direction.
struct CloudFrame
{
  // Cosine and sine of the turn. The two conversions undo each other: with direction 8192, an
  // eighth of a turn, layer point (1, 0) is about (0.707, -0.707) in the world.
  float c, s;
  void ToWorld(float x, float z, float* wx, float* wz) const
  {
    *wx = c * x + s * z, *wz = -s * x + c * z;
  }
  void FromWorld(float wx, float wz, float* x, float* z) const
  {
    *x = c * wx - s * wz, *z = s * wx + c * wz;
  }
};

// Shared by the cloud helpers, which read it without setting it, so SetCloudFrame must run before
// sky_GetCloudSubdivision or sky_GetCloudVertexColor.
CloudFrame s_frame{1.0f, 0.0f};

void SetCloudFrame(const SkyDefinition& d)
{
  const float turn = static_cast<float>(d.scrollDirection) * TURN;
  s_frame = CloudFrame{std::cos(turn), std::sin(turn)};
}

// A triangle through the view's four side planes: not drawn when all three corners are outside
// one, clipped when a plane cuts it, else straight to the screen.
void DrawClippedTriangle(ClipVertex* a, ClipVertex* b, ClipVertex* c)
{
  int cut = 0;
  for (int p = 0; p < 4; ++p)
  {
    const float* n = gfx_Projection.cullNormals[p];
    int outside = 0;
    // The small offset counts a corner lying on the plane as inside, so touching triangles are not
    // sent to the clipper.
    for (const ClipVertex* v : {a, b, c})
      outside += n[0] * v->x + n[1] * v->y + n[2] * v->z + 1e-8f < 0.0f ? 1 : 0;
    if (outside == 3)
      return;
    // One bit per plane that cuts the triangle, so the clipper works on those planes alone.
    if (outside > 0)
      cut |= 1 << p;
  }
  if (cut == 0)
  {
    // Uses the screen coordinates directly, so the corners must already have been projected, as
    // the layer does when it first makes a vertex.
    grDrawTriangle(&a->screen, &b->screen, &c->screen);
    return;
  }
  ClipVertex* tri[3] = {a, b, c};
  xlucent_ClipTriangle(tri, cut);
}
} // namespace

const RecordField* sky_KeyTable()
{
  return KEYS.data();
}

SkyDefinition sky_BuiltIn(int index)
{
  // What is not set below stays zero: a built-in sky has no cloud, sun or flare flags, and its
  // lights have power 0 and are skipped.
  SkyDefinition d{};
  char name[30];
  std::snprintf(name, sizeof(name), "Sky%d", index);
  Copy(d.name, sizeof(d.name), name);
  Copy(d.domeMesh, sizeof(d.domeMesh), "G_XCLWDOBP0");
  Copy(d.cloudTexture, sizeof(d.cloudTexture), "M_XCLOUDF20");
  d.blockSizeLog2 = 11;
  d.skyHeight = 512.0f, d.tileFactor = 512.0f, d.viewableDistance = 5200.0f;
  d.scrollSpeed = 2, d.scrollDirection = 8192;
  d.alphaScale = 0.5f;
  return d;
}

void* sky_NextDefinitionRecord(void* definition)
{
  auto* d = static_cast<SkyDefinition*>(definition);
  const int k = IndexOf(d);
  // Null after the last definition stops a file with more records than the table from running past
  // its end.
  return k >= 0 && k + 1 < SKY_DEFINITIONS ? d + 1 : nullptr;
}

int sky_ReadDefinition(const char* name)
{
  // Filled before reading, so definitions the file does not reach still hold a usable sky.
  SkyModule& m = sky_State;
  for (int k = 0; k < SKY_DEFINITIONS; ++k)
    m.definitions[k] = sky_BuiltIn(k);
  if (record_Load(name, KEYS.data(), m.definitions, &sky_NextDefinitionRecord) < 0)
  {
    // What a failed read left half written is not kept: the built-in table stands.
    for (int k = 0; k < SKY_DEFINITIONS; ++k)
      m.definitions[k] = sky_BuiltIn(k);
    return 0;
  }
  for (SkyDefinition& d : m.definitions)
  {
    // The texts are later used as C strings, so a value that fills its field must still end in a
    // zero.
    d.name[sizeof(d.name) - 1] = d.domeMesh[sizeof(d.domeMesh) - 1] = '\0';
    d.cloudTexture[sizeof(d.cloudTexture) - 1] = d.trackSkyMap[sizeof(d.trackSkyMap) - 1] = '\0';
    if (d.trackSkyMap[0] == '\0')
      Copy(d.trackSkyMap, sizeof(d.trackSkyMap), EMPTY_MAP_FILL);
  }
  return 1;
}

int sky_ModuleInit()
{
  SkyModule& m = sky_State;
  m.ready = 0;
  m.scale = 1.0f;
  m.sunHalfSize = 3.0f;
  m.sunAngle = 0xABE0, m.sunElevation = 0xCB20;
  m.pending = -1;
  m.glare = m.glareStep = m.sunHalfSizeStep = 0.0f;
  m.ready = 1;
  return 1;
}

void sky_ModuleReset()
{
  SkyModule& m = sky_State;
  m.sun = nullptr;
  m.flareOff = 1;
  m.enabled = 1;
  m.sunTimer = 0.0f;
  // No sky is current until sky_Setup succeeds; sky_ClearScreen and sky_Draw test for this and
  // return.
  m.current = nullptr;
  if (!sky_ReadDefinition("D_SKYDEFS01"))
    debug_Print("Unable to load sky file -- reverting to #define array");
  for (SkyDefinition& d : m.definitions)
  {
    // The definitions were just rebuilt and their dome pointers are empty. Whatever the file put
    // in this flag must go, or sky_Setup would skip loading the dome.
    d.flags &= ~SKY_LOADED;
    // A cycle of 120 gives 1/120 per second. At 1 or below the rate is 0 and the sun stays at its
    // start.
    d.sunRate = d.sunCycleTime > 1.0f ? 1.0f / d.sunCycleTime : 0.0f;
  }
  m.scale = 1.0f;
  m.ambientOverride = 0;
  for (float& c : m.overrideColour)
    c = 1.0f;
  m.cloudDensity = 1.0f;
  m.cloudsReady = 0;
  m.cloudGrid = nullptr, m.cloudVertices = nullptr, m.cloudDrawn = nullptr;
  m.cloudFree = -1, m.cloudDrawnCount = 0;
  world_SetColorW(0.0f);
  m.sunScreen[0] = m.sunScreen[1] = -1.0f;
}

int sky_LoadSun(char trackLetter)
{
  SkyModule& m = sky_State;
  // The letter picks a place in the first definition's map, and the character there picks the sky:
  // track C reads map[2], and a B there selects definition 1. A track beyond the map's length
  // counts as A.
  const int c = trackLetter - 'A';
  const char* map = m.definitions[0].trackSkyMap;
  const int letter = c >= 0 && c < static_cast<int>(std::strlen(map)) ? map[c] : 'A';
  // A map letter past the table's fifteen takes the first sky.
  int index = letter - 'A';
  if (index < 0 || index >= SKY_DEFINITIONS)
    index = 0;
  // This loads the sky but does not make it current; the returned index is for sky_Setup.
  sky_LoadDome(index);
  char name[12] = "T_FSUN1_A20";
  // Replaces the second character, so track C looks for TCFSUN1_A20.
  name[1] = trackLetter;
  m.sun = obsys_Exists(name) ? static_cast<TmuTexture*>(obsys_Load(name)) : nullptr;
  if (m.sun.get() == nullptr)
  {
    debug_Print("sky: Missing sun texture %s, sun disabled\n", name);
    m.flareOff = 1;
    return index;
  }
  m.flareOff = 0;
  for (LensFlareElement& e : sky_Flare)
  {
    e.object = obsys_Exists(e.texture) ? static_cast<TmuTexture*>(obsys_Load(e.texture)) : nullptr;
    if (e.object.get() == nullptr)
    {
      debug_Print("sky: Missing lens flare texture %s, lens flare disabled\n", e.texture);
      // One missing texture turns the whole flare off, though the loop still loads the rest. The
      // sun itself is drawn regardless.
      m.flareOff = 1;
    }
  }
  return index;
}

void sky_LoadDome(int index)
{
  SkyModule& m = sky_State;
  if (index < 0 || index >= SKY_DEFINITIONS)
    return;
  SkyDefinition& d = m.definitions[index];
  // Stays 0 if the mesh is missing, which keeps sky_ClearScreen and sky_Draw from doing anything.
  m.ready = 0;
  // Half the field of view plus about fifteen degrees, so the cloud extent reaches past the screen
  // edges. A 60 degree view becomes 75, and the tangent of 37.5 degrees is about 0.77.
  m.tanHalfView = std::tan(static_cast<float>(gfx_Projection.fieldOfView + 0xAAA) / 2.0f * TURN);
  d.dome = obsys_Exists(d.domeMesh) ? static_cast<Mesh*>(obsys_Load(d.domeMesh)) : nullptr;
  if (d.dome.get() == nullptr)
  {
    debug_Print("sky: Missing mesh %s\n", d.domeMesh);
    return;
  }
  if (d.flags & SKY_CLOUDS)
    LoadClouds(d);
  m.ready = 1;
  d.flags |= SKY_LOADED;
}

int sky_Setup(int index)
{
  SkyModule& m = sky_State;
  const int previous = IndexOf(m.current);
  if (index < 0 || index >= SKY_DEFINITIONS)
    index = 0;
  SkyDefinition& d = m.definitions[index];
  if (!(d.flags & SKY_LOADED))
    sky_LoadDome(index);
  Mesh* dome = d.dome.get();
  // Without a dome the sky that was current stays current.
  if (dome == nullptr)
    return previous;
  for (SkyLight& l : d.lights)
  {
    l.attenuation2 = l.radialAttenuation * l.radialAttenuation;
    l.ticks = 0;
    // The ramp takes speed seconds at 60 ticks each: speed 10 gives 1/600 per tick.
    l.rampRate = l.speed > 0 ? 1.0f / (60.0f * static_cast<float>(l.speed)) : 0.0f;
  }
  const auto* world = static_cast<const Mesh*>(sector_World());
  const float worldRadius = world != nullptr ? world->bounds.radius : 0.0f;
  const float domeRadius = dome->bounds.radius;
  // Sizes the dome to 1.1 times the world's radius so it encloses the world: radius 5000 over a
  // dome of 100 gives 55. Without both radii it keeps its own size.
  m.scale = worldRadius > 0.0f && domeRadius > 0.0f ? 1.1f * worldRadius / domeRadius : 1.0f;
  // A grid wider than its buffers is held to them.
  const int shift = std::max(BlockLog2(d) - 4, 0);
  // Counted in sixteenths of a block while the drawing uses eighths, so the width covers twice
  // this distance. Distance 5200 with 2048 blocks gives 13392 >> 7, or 104, before the clamp.
  m.gridWidth =
      std::clamp(static_cast<int>(d.viewableDistance + 4.0f * d.blockSize) >> shift, 0, CLOUD_GRID);
  // Used for the clouds' fade: it takes half the alpha away at the viewable distance.
  m.invTwoDistance2 =
      d.viewableDistance != 0.0f ? 1.0f / (2.0f * d.viewableDistance * d.viewableDistance) : 0.0f;
  SetCloudFrame(d);
  m.current = &d;
  return previous;
}

void sky_UpdateTime()
{
  SkyModule& m = sky_State;
  SkyDefinition& d = *m.current;
  const uint32_t ticks = gameloop_Clock.framesThisStep * gameloop_Clock.tickRate;
  for (SkyLight& l : d.lights)
  {
    l.ticks += ticks;
    // A light of speed 0 is at its end from the first frame.
    const float t = static_cast<float>(l.ticks) > 60.0f * static_cast<float>(l.speed)
                        ? 1.0f
                        : l.rampRate * static_cast<float>(l.ticks);
    l.angle = static_cast<float>(l.startAngle) + t * static_cast<float>(l.endAngle - l.startAngle);
    l.elevation = static_cast<float>(l.startElevation) +
                  t * static_cast<float>(l.endElevation - l.startElevation);
  }
  // Counts seconds at 30 frames each. sky_Setup does not reset it, so the sun's travel runs on
  // through a change of sky.
  m.sunTimer += static_cast<float>(gameloop_Clock.framesThisStep) / 30.0f;
  const float u = d.sunCycleTime == 0.0f ? 0.0f : std::min(m.sunTimer * d.sunRate, 1.0f);
  // The cast wraps the angle within one turn. From 0 to 16384 over 120 seconds, the sun is at 4096
  // after 30.
  m.sunAngle = static_cast<uint16_t>(
      d.sunStartAngle + static_cast<int>(u * static_cast<float>(d.sunEndAngle - d.sunStartAngle)));
  m.sunElevation = static_cast<uint16_t>(
      d.sunStartElevation +
      static_cast<int>(u * static_cast<float>(d.sunEndElevation - d.sunStartElevation)));
}

void sky_SetLights(int on)
{
  SkyModule& m = sky_State;
  const SkyDefinition& d = *m.current;
  if (on)
  {
    // Colour state and light window are both saved before the lights are added, so the off call
    // can remove the lights and restore the caller's colours.
    mesh3d_SaveColorState(m.savedColour);
    s_window = mesh3d_GetLightWindow();
    if (m.ambientOverride)
      mesh3d_SetColor(m.overrideColour[0], m.overrideColour[1], m.overrideColour[2],
                      m.overrideColour[3]);
    else
      SetAmbient(d);
    const float* eye = Eye();
    for (int k = 0; k < 3; ++k)
    {
      const SkyLight& s = d.lights[k];
      if (s.power == 0)
        continue;
      float dir[3];
      Direction(s.elevation, s.angle, dir);
      // The light stands 90 units from the eye and moves with it, so its direction on the dome
      // does not change as the camera travels.
      const float p[3] = {eye[0] + 90.0f * dir[0], eye[1] + 90.0f * dir[1],
                          eye[2] + 90.0f * dir[2]};
      SkyLight& w = m.current->lights[k];
      // A second, distant position for the clouds, which use x and z to brighten and subdivide
      // near a light. The height leaves out the eye's.
      for (int i = 0; i < 3; ++i)
        w.farPosition[i] = d.viewableDistance * dir[i] + (i == 1 ? 0.0f : p[i]);
      // The light lives in the module state, not on the stack, because its address is handed to
      // mesh3d_AddLight.
      Light& l = m.lights[k];
      l = Light{};
      light_InitPoint(&l, p[0], p[1], p[2], s.radius, s.radialAttenuation);
      light_SetColor(&l, s.colour[2], s.colour[1], s.colour[0]);
      light_SetIntensity(&l, s.intensity);
      if (s.flags & 1)
        light_SetColorMode(&l, static_cast<uint8_t>(s.motif & 0xFF));
      mesh3d_AddLight(&l);
    }
  }
  else
  {
    mesh3d_SetLightWindow(s_window);
    mesh3d_RestoreColorState(m.savedColour);
  }
  // Runs on both calls: switching on, it replaces even an override colour; switching off, it
  // leaves the sky's ambient in force for the world instead of the restored one.
  if (d.controlsWorldAmbient != 0)
    SetAmbient(d);
}

void sky_DrawDome()
{
  SkyModule& m = sky_State;
  Mesh* dome = m.current->dome.get();
  if (dome == nullptr)
    return;
  const int depth = gfx_SetDepthMode(0);
  const float* eye = Eye();
  Xform at, scale;
  xform_TranslationVec(&at, eye);
  xform_UniformScale(&scale, m.scale);
  // Translation first, then scale: the dome grows about its own origin, which is placed at the
  // eye, so the camera cannot approach it.
  mstack_Push(&at);
  mstack_Push(&scale);
  // The dome's packets are built at its first draw, inside its parts' own frame bookkeeping.
  mesh3d_DrawMeshCulled(dome, 15, nullptr);
  mstack_PopN(2);
  // The sky lies under the world: its batches go out before the world's.
  ps2draw_SwapBatch();
  ps2draw_FlushBins();
  ps2draw_FlushDeferred();
  // The dome's packets write depth: cleared again, the sky hides nothing and the sun's probe
  // finds the cleared depth wherever the world has not drawn.
  ps2disp_ClearDepth();
  sky_DrawSun();
  gfx_SetDepthMode(depth);
}

void sky_DrawSun()
{
  SkyModule& m = sky_State;
  // Reset before any return, so a sun that is not drawn counts as off screen in sky_Draw and no
  // flare appears for it.
  m.sunScreen[0] = m.sunScreen[1] = -1.0f;
  TmuTexture* sun = m.sun.get();
  if (!m.enabled || sun == nullptr || camera_BuildPass)
    return;
  // The drawn sun stands at a fixed height, its angle a little on from the cycle's.
  m.sunElevation = 13652;
  m.sunAngle = static_cast<uint16_t>(m.sunAngle + 256);
  float dir[3];
  Direction(static_cast<float>(m.sunElevation), static_cast<float>(m.sunAngle), dir);
  const float* eye = Eye();
  const float s[3] = {eye[0] + 100.0f * dir[0], eye[1] + 100.0f * dir[1], eye[2] + 100.0f * dir[2]};
  float v[3];
  gfx_WorldToView(v, s);
  // A negative view depth is behind the camera, where a projected centre would be meaningless.
  if (v[2] < 0.0f || !(m.current->flags & SKY_SUN))
    return;
  const float h = m.sunHalfSize;
  ClipVertex* c = xlucent_AllocVertices(4);
  if (c == nullptr)
    return;
  static const float CORNER[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k)
  {
    ClipVertex& x = c[k];
    std::memset(&x, 0, sizeof(x));
    // The corners are offset in view space, so the quad faces the camera. At 100 units away the
    // resting half size of 3 keeps the sun small.
    x.x = v[0] + h * CORNER[k][0], x.y = v[1] + h * CORNER[k][1], x.z = v[2];
    x.s = x.screen.s0 = CORNER[k][0] > 0 ? 255.0f : 0.0f;
    x.t = x.screen.t0 = CORNER[k][1] > 0 ? 255.0f : 0.0f;
    x.screen.r = x.screen.g = x.screen.b = 180.0f;
    x.screen.a = 240.0f;
  }
  TranslucentContext& ctx = xlucent_Context;
  // The translucent context is shared, so texture, queuing and record flags are put back after the
  // two triangles; later users would otherwise inherit them.
  ctx.queuing = 1, ctx.texture = sun, ctx.mode = 0, ctx.colorSource = nullptr;
  ctx.stateIndex = -1, ctx.recordFlags = XLUCENT_NO_FOG | XLUCENT_NO_DEPTH_WRITE;
  ClipVertex* a[3] = {&c[0], &c[1], &c[2]};
  ClipVertex* b[3] = {&c[1], &c[3], &c[2]};
  xlucent_ClipTriangle(a, 15);
  xlucent_ClipTriangle(b, 15);
  ctx.queuing = 0, ctx.texture = nullptr, ctx.recordFlags = 0;
  // The centre on the translucent path's screen; the display's probe reads its pixels.
  ClipVertex centre{};
  centre.x = v[0], centre.y = v[1], centre.z = v[2];
  xlucent_Project(&centre, 0.0f);
  m.sunScreen[0] = centre.screen.x, m.sunScreen[1] = centre.screen.y;
  // Scales from the 512 by 400 drawing screen to the 640 by 448 display: the centre (256, 200)
  // becomes (320, 224).
  ps2disp_State.sunX = static_cast<int>(centre.screen.x * 640.0f / 512.0f);
  ps2disp_State.sunY = static_cast<int>(centre.screen.y * 448.0f / 400.0f);
}

void sky_Draw()
{
  SkyModule& m = sky_State;
  if (!m.ready || !m.enabled || m.flareOff || m.current == nullptr)
    return;
  if (!(m.current->flags & SKY_FLARE))
  {
    world_SetColorW(0.0f);
    return;
  }
  const float x = m.sunScreen[0], y = m.sunScreen[1];
  if (x < 0.0f || x > 511.0f || y < 0.0f || y > 399.0f)
  {
    // With the sun off screen both steps turn negative: the half size shrinks towards 3 and the
    // glare towards 0, a little per call.
    m.sunHalfSizeStep = -3.0f, m.glareStep = -0.01f;
    m.sunHalfSize = std::max(m.sunHalfSize + m.sunHalfSizeStep, 3.0f);
    m.glare = std::clamp(m.glare + m.glareStep, 0.0f, 0.1f);
    return;
  }
  // No flare while the probe finds the sun covered; the glare is left as it was.
  if (!ps2disp_State.sunVisible)
    return;
  const float dx = x - 256.0f, dy = y - 200.0f;
  m.glare = std::clamp(m.glare + m.glareStep, 0.0f, 0.1f);
  // The glare is strongest with the sun at the centre and weaker towards the edges: 256 pixels to
  // one side halves it. It is capped at 0.1.
  const float w = m.glare != 0.0f ? std::min(m.glare * std::fabs(1.0f - std::fabs(dx) / 512.0f) *
                                                 std::fabs(1.0f - std::fabs(dy) / 400.0f),
                                             0.1f)
                                  : 0.0f;
  world_SetColorW(w);
  mesh3d_SetColorW(w);
  const int depth = gfx_SetDepthMode(0);
  for (const LensFlareElement& e : sky_Flare)
  {
    auto* texture = e.object.get();
    if (texture == nullptr)
      continue;
    tex_Bind(texture);
    // Places the element along the line through the centre in whole pixels: for a sun at x 356, dx
    // is 100 and scale -0.2 puts the element at 236.
    const float cx = 256.0f + static_cast<float>(static_cast<int>(dx * e.scale));
    const float cy = 200.0f + static_cast<float>(static_cast<int>(dy * e.scale));
    const float h = 0.5f * static_cast<float>(e.size);
    static const float CORNER[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    GrVertex q[4]{};
    for (int k = 0; k < 4; ++k)
    {
      GrVertex& g = q[k];
      g.x = cx + h * CORNER[k][0], g.y = cy + h * CORNER[k][1];
      g.r = g.g = g.b = g.a = 255.0f;
      g.oow = g.oow0 = g.oow1 = 1.0f;
      g.s0 = g.s1 = CORNER[k][0] > 0 ? 255.0f : 0.0f;
      g.t0 = g.t1 = CORNER[k][1] > 0 ? 255.0f : 0.0f;
    }
    GrVertex list[6] = {q[0], q[1], q[2], q[1], q[3], q[2]};
    gfx_DrawTriangleList(list, 6);
  }
  gfx_SetDepthMode(depth);
}

void sky_ClearScreen()
{
  SkyModule& m = sky_State;
  ++sky_Stats.passes;
  if (camera_BuildPass)
    ++sky_Stats.buildPasses;
  if (!m.ready || m.current == nullptr || !m.enabled)
    return;
  // A requested sky is taken up before anything is drawn, so one pass does not mix two skies. It
  // takes effect only once some sky is current, because of the test above.
  if (m.pending >= 0)
  {
    sky_Setup(m.pending);
    m.pending = -1;
  }
  if (m.current->dome.get() == nullptr)
    return;
  sky_UpdateTime();
  sky_SetLights(1);
  sky_DrawDome();
  // Counted once per pass, because the cloud grid uses it as a stamp: its vertices are in view
  // space and must not carry over to a pass with another camera.
  ++m.frames;
  const int speed = std::clamp<int>(m.current->scrollSpeed, 0, 15);
  // Speed 2 moves the clouds 4 units per pass. The 16-bit wrap causes no jump, since 65536 is a
  // multiple of any block size up to 16384.
  m.scroll = static_cast<uint16_t>(m.scroll + (1 << speed));
  // The lights go off before the clouds, whose vertex colours are computed from the definition
  // instead.
  sky_SetLights(0);
  if (m.current->flags & SKY_CLOUDS)
    sky_DrawCloudLayer();
}

void sky_SetAmbientOverride(int on, float a, float b, float c, float d)
{
  SkyModule& m = sky_State;
  m.ambientOverride = on;
  m.overrideColour[0] = a, m.overrideColour[1] = b, m.overrideColour[2] = c,
  m.overrideColour[3] = d;
}

void sky_SetCloudDensity(float density)
{
  // A density outside 0 to 1, or a NaN, is ignored and the old one kept.
  if (density >= 0.0f && density <= 1.0f)
    sky_State.cloudDensity = density;
}

int sky_GetCloudSubdivision(float x, float z)
{
  const SkyModule& m = sky_State;
  const SkyDefinition& d = *m.current;
  const int shift = BlockLog2(d) - 3;
  const float* eye = Eye();
  float ex, ez;
  s_frame.FromWorld(eye[0], eye[2], &ex, &ez);
  // Distance from the eye in steps of an eighth of a block, x and z added together. With 2048
  // blocks a step is 256 units, so the finest base level reaches about 4096.
  const int cells = std::abs((static_cast<int>(x) >> shift) - (static_cast<int>(ex) >> shift)) +
                    std::abs((static_cast<int>(z) >> shift) - (static_cast<int>(ez) >> shift));
  int level = cells < 16 ? 2 : cells < 32 ? 1 : 0;
  float wx, wz;
  s_frame.ToWorld(x, z, &wx, &wz);
  for (const SkyLight& l : d.lights)
  {
    if (level >= 3)
      break;
    if (l.radialAttenuation == 0.0f)
      continue;
    const float dx = wx - l.farPosition[0], dz = wz - l.farPosition[2];
    // The small term keeps a point exactly under the light from dividing by zero.
    const float v = l.radialAttenuation / (1e-8f + dx * dx + dz * dz);
    level += v > 0.1f ? 3 : v > 0.05f ? 2 : v > 0.02f ? 1 : 0;
  }
  // Level 3 cuts a block into 8 by 8 quads, each the size of one grid cell. A higher level would
  // put two corners in one cell and make them share a vertex.
  return std::min(level, 3);
}

void sky_GetCloudVertexColor(float x, float z, float* rgba)
{
  const SkyModule& m = sky_State;
  const SkyDefinition& d = *m.current;
  const float* eye = Eye();
  float wx, wz;
  s_frame.ToWorld(x, z, &wx, &wz);
  const float ex = wx - eye[0], ez = wz - eye[2];
  // Fades with the square of the distance: at the viewable distance half is left, which with
  // density 1 and alpha scale 0.5 gives about 64.
  rgba[3] = std::max(0.0f, 1.0f - (ex * ex + ez * ez) * m.invTwoDistance2) * 255.0f *
            m.cloudDensity * d.alphaScale;
  rgba[3] = std::clamp(rgba[3], 0.0f, 255.0f);
  for (int i = 0; i < 3; ++i)
    rgba[i] = 32.0f;
  for (const SkyLight& l : d.lights)
  {
    if (l.power == 0)
      continue;
    const float dx = wx - l.farPosition[0], dz = wz - l.farPosition[2];
    const float d2 = dx * dx + dz * dz;
    // Within one unit of the light nothing is added, which avoids a division by nearly zero.
    // Radius 10 at 100 units gives 1, so the light's full colour is added to the base of 32.
    const float f = d2 <= 1.0f ? 0.0f : 100.0f * l.radius * l.radius / d2;
    for (int i = 0; i < 3; ++i)
      rgba[i] += 255.0f * f * l.colour[i];
  }
  for (int i = 0; i < 3; ++i)
    rgba[i] = std::min(rgba[i], 255.0f);
}

void sky_DrawCloudLayer()
{
  SkyModule& m = sky_State;
  const SkyDefinition& d = *m.current;
  m.cloudQuads = m.cloudSkipped = 0;
  if (!m.cloudsReady || d.cloud.get() == nullptr || camera_BuildPass)
    return;
  SetCloudFrame(d);
  // The extent: the view's far corners and the point over the eye, in the layer's frame.
  const float t = m.tanHalfView, D = d.viewableDistance, H = d.skyHeight;
  const float corners[3][3] = {{-t * D, H, D}, {t * D, H, D}, {0.0f, H, 0.0f}};
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const auto& c : corners)
  {
    float w[3], x, z;
    gfx_ViewToWorld(w, c);
    s_frame.FromWorld(w[0], w[2], &x, &z);
    lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
    lo[1] = std::min(lo[1], z), hi[1] = std::max(hi[1], z);
  }
  const int log2 = BlockLog2(d), shift = log2 - 3;
  const int mask = d.blockMask, block = mask + 1;
  // Masking rounds down for negative values too: -100 with mask 2047 becomes -2048, and the extra
  // block takes it to -4096. That margin covers the gap left when the scroll shifts the layer by
  // up to a block.
  int x0 = (static_cast<int>(std::floor(lo[0])) & ~mask) - block;
  int z0 = (static_cast<int>(std::floor(lo[1])) & ~mask) - block;
  const int x1 = (static_cast<int>(std::floor(hi[0])) & ~mask) + block;
  const int z1 = (static_cast<int>(std::floor(hi[1])) & ~mask) + block;
  const int originX = x0 >> shift, originZ = z0 >> shift;
  TmuTexture* texture = d.cloud.get();
  tex_Bind(texture);
  const int depth = gfx_SetDepthMode(0);
  TranslucentContext& ctx = xlucent_Context;
  ctx.queuing = 0, ctx.texture = texture, ctx.mode = 0, ctx.colorSource = nullptr;
  const float* eye = Eye();
  const float y = eye[1] + H;
  // The scroll is kept within one block: as it wraps, the pattern has moved on by a whole block
  // and the blocks look the same again.
  const int s = m.scroll & mask;
  const auto stamp = static_cast<uint16_t>(m.frames);
  CloudCell* grid = m.cloudGrid.get();
  // A stamp 65536 frames old would pass for this frame's: the grid is forgotten as it wraps.
  if (stamp == 0)
    for (int k = 0; k < CLOUD_GRID * CLOUD_GRID; ++k)
      grid[k].stamp = 0xFFFF;
  CloudVertex* pool = m.cloudVertices.get();
  uint16_t* drawn = m.cloudDrawn.get();
  // Returns the shared vertex at a layer position. The first request in a pass takes a free
  // record, transforms, lights and projects it; neighbouring quads then reuse it through the
  // cell's stamp.
  const auto vertexAt = [&](float X, float Z) -> ClipVertex*
  {
    // Taking the scroll off first puts the corners back on whole cells, so the cell does not
    // depend on how far the clouds have moved.
    const int cx = (static_cast<int>(X - static_cast<float>(s)) >> shift) - originX;
    const int cz = (static_cast<int>(Z) >> shift) - originZ;
    // gridWidth is at most CLOUD_GRID, so this test also keeps the index inside the grid.
    if (cx < 0 || cz < 0 || cx >= m.gridWidth || cz >= m.gridWidth)
      return nullptr;
    CloudCell& cell = grid[cz * CLOUD_GRID + cx];
    if (cell.stamp != stamp)
    {
      if (m.cloudFree < 0)
        return nullptr;
      const int k = m.cloudFree;
      m.cloudFree = pool[k].next;
      // Records the index so the loop at the end can return it to the free list.
      drawn[m.cloudDrawnCount++] = static_cast<uint16_t>(k);
      cell.vertex = static_cast<uint16_t>(k);
      cell.stamp = stamp;
      ClipVertex& c = pool[k].v;
      std::memset(&c, 0, sizeof(c));
      float w[3] = {0.0f, y, 0.0f}, view[3];
      s_frame.ToWorld(X, Z, &w[0], &w[2]);
      gfx_WorldToView(view, w);
      c.x = view[0], c.y = view[1], c.z = view[2];
      float rgba[4];
      sky_GetCloudVertexColor(X, Z, rgba);
      c.screen.r = c.r = rgba[0], c.screen.g = c.g = rgba[1], c.screen.b = c.b = rgba[2];
      c.screen.a = c.a = rgba[3];
      xlucent_Project(&c, 0.0f);
    }
    return &pool[cell.vertex].v;
  };
  for (int bx = x0 + s; bx < x1; bx += block)
    for (int bz = z0; bz < z1; bz += block)
    {
      const auto fx = static_cast<float>(bx), fz = static_cast<float>(bz);
      // Subdivision is chosen per block from its low corner, so neighbouring blocks can differ in
      // level.
      const int level = sky_GetCloudSubdivision(fx, fz);
      const int k = 1 << level;
      // At level 2 a 2048 block has quads of 512, and a tile factor of 512 gives each a texture
      // span of 128. The texture thus covers the block the same way at any level.
      const float quad = static_cast<float>(block) / static_cast<float>(k);
      const float span = d.tileFactor / static_cast<float>(k);
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
        {
          // Strip order: the two triangles 0, 1, 2 and 1, 2, 3 share the edge between corners 1
          // and 2.
          static constexpr int ORDER[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
          ClipVertex* c[4];
          bool whole = true;
          for (int n = 0; n < 4 && whole; ++n)
          {
            const int u = ORDER[n][0], v = ORDER[n][1];
            c[n] = vertexAt(fx + static_cast<float>(i + u) * quad,
                            fz + static_cast<float>(j + v) * quad);
            whole = c[n] != nullptr;
          }
          // A corner without a cell or a record: the quad is skipped.
          if (!whole)
          {
            ++m.cloudSkipped;
            continue;
          }
          // The shared vertices' texture coordinates are each quad's own.
          ClipVertex q[4];
          for (int n = 0; n < 4; ++n)
          {
            // Works on copies, because a shared vertex serves quads that need different texture
            // coordinates at the same corner.
            q[n] = *c[n];
            q[n].s = q[n].screen.s0 = q[n].screen.s1 = span * static_cast<float>(i + ORDER[n][0]);
            q[n].t = q[n].screen.t0 = q[n].screen.t1 = span * static_cast<float>(j + ORDER[n][1]);
          }
          DrawClippedTriangle(&q[0], &q[1], &q[2]);
          DrawClippedTriangle(&q[1], &q[2], &q[3]);
          ++m.cloudQuads;
        }
    }
  ctx.texture = nullptr;
  gfx_SetDepthMode(depth);
  // Every vertex back on the free list.
  for (int n = 0; n < m.cloudDrawnCount; ++n)
  {
    // Without this the free list would run dry after a few passes and quads would be skipped.
    pool[drawn[n]].next = m.cloudFree;
    m.cloudFree = drawn[n];
  }
  m.cloudDrawnCount = 0;
  // The layer lies under the world like the dome.
  ps2disp_ClearDepth();
}
