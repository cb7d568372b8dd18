// radar.h -- the HUD's radar: the map object, its 128 x 128 window cut along the map's tile grid
// and composed into two alternating radar textures, the blips, the player's dot, the
// interference (static) level the radar tripwires drive, and the frame.
#pragma once

#include <cstddef>
#include <cstdint>

struct WorldOb;

constexpr int RADAR_TILE = 32;
constexpr int RADAR_WINDOW = 128;
constexpr uint32_t RADAR_HEADER_BYTES = 12 + 1024;
constexpr float RADAR_MAP_SCALE = 0.042583335f;
constexpr float RADAR_BLIP_RADIUS_SQUARED = 2867.2f; // 53.5 pixels, squared as the game rounds it
constexpr int32_t RADAR_BURST = 69;

// A checked map object: every count and tile offset lies inside the object.
struct RadarMap
{
  const uint8_t* palette; // 256 x (red, green, blue, reserved)
  const int32_t* tiles;   // N entries: -1 empty, else the offset of the tile's pixels
  const uint8_t* pixels;  // the pixel area
  int32_t tileCount;
  int32_t tilesWide, tilesHigh;
  int32_t width, height; // pixels
};

// Checks a map object of `size` bytes and fills `map`; false (map untouched) when a count, the
// tile grid or any tile's pixels would reach past the object.
bool radar_ParseMap(const void* data, size_t size, RadarMap* map);

struct RadarPiece
{
  int32_t offset; // of the piece's lower-left pixel in the pixel area; -1 for an empty tile
  int32_t width, height;
};

struct RadarWindow
{
  int32_t empty; // 1: the window is one black 128 x 128 piece
  int32_t left, top;
  int32_t cutLeft, cutRight, cutTop, cutBottom;
  int32_t columns, rows;
  RadarPiece pieces[5][5]; // [row][column], rows from the top
};

// The window about the boat at world (x, z) with heading (16-bit angle) on a map whose origin
// (map pixels) is given; centre receives the map centre.
void hud_ComputeRadarTiles(const RadarMap& map, float x, float z, int32_t heading, float originX,
                           float originY, RadarWindow* window, float centre[2]);

// Whether a boat at map position p is inside the blip radius about the centre.
bool radar_BlipVisible(const float centre[2], const float p[2]);

struct RadarStatic
{
  float level;
  int32_t mode; // 0 still, 1 rising, -1 falling, 69 burst
  float target;
  float rate;
  int32_t burstCounter;
  float amplitude;
  int32_t savedMode;
  float savedLevel;
  uint16_t angle;
};

extern RadarStatic radar_Static;
// 1 while the radar is on (the handlers act only then).
extern int32_t radar_On;

// One frame of the static ramp or burst.
void radar_StepStatic();

void hud_OnRadarBurst(WorldOb* ob, int arg, int forward);
void hud_OnRadarStaticZone(WorldOb* ob, int arg, int forward);
void hud_OnRadarClearZone(WorldOb* ob, int arg, int forward);

// ---- the loaded radar: map, mask, textures, sprites, window, panel --------------------------

struct Mesh3dObject;
struct RacerRecord;
struct TmuTexture;

constexpr int RADAR_TRACKS = 13;
// Per track: the map pixel of the world origin (x, y).
extern const float radar_Origins[RADAR_TRACKS][2];
constexpr float RADAR_PANEL_X = 193.0f, RADAR_PANEL_Y = 135.0f;
constexpr int32_t RADAR_NO_TEXTURE = -1;

struct RadarState
{
  const void* object; // the map object in the level heap
  RadarMap map;
  const uint8_t* mask;       // "THWHUD_MP60": 128 x 128 x 2 bytes, the mask value second
  TmuTexture* texture;       // the radar texture, pointed at a composition texture
  int32_t composition[2];    // port texture slots of the two 128 x 128 32-bit textures
  int32_t buffer;            // the one the next frame composes into
  TmuTexture* staticTexture; // "THWHUD_SA50"
  Mesh3dObject* blip;        // "GHWRADAPLH0"
  Mesh3dObject* frame;       // "GHWRADAFRH0"
  float origin[2];           // of the current track
  float centre[2];           // map centre, map pixels
  float panel[2];            // sprite coordinates
  RadarWindow window;
};
extern RadarState radar_State;

// The map object's name of a track (0..12; others take track 0's): "R" + letter + "WRADA_A90".
void radar_MapName(int track, char out[12]);
// Copies the window's map pixels into 128 x 128 texels (4 bytes each: red, green, blue written,
// alpha kept) in the order the texture shows them: its first row at the bottom of the panel.
// An empty window or an empty tile gives black; texels outside the map keep what they held.
void radar_ComposeWindow(const RadarMap& map, const RadarWindow& window, uint8_t* texels);
// A blip's colour for a racer's boat (frame: the frame counter); false for a boat of this
// machine, which gets none.
bool radar_BlipColour(const RacerRecord& racer, uint32_t frame, float rgb[3]);
// The grey level (0..255) of map-quad corner i (0..3) at the quad's angle h.
float radar_CornerGrey(uint16_t h, int corner);

// From hud_Load, hud_Update and hud_Draw (declared in hud.h): hud_LoadRadar, hud_UpdateRadar,
// hud_DrawRadarPanel. Composes the window into the next composition texture (mode 0 only).
void hud_DrawRadar(int32_t mode);
void hud_DrawRadarStatic(float x, float y, float intensity);
