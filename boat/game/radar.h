// radar.h -- the radar's map object, its 128 x 128 window cut along the map's tile grid, the
// blip radius and the interference (static) level the radar tripwires drive.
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
