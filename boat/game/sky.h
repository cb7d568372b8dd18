// sky.h -- the sky: a 768 x 512 texel panorama of six 256 x 256 tiles drawn behind the world,
// scrolled by the camera's yaw and pitch, turned by its roll, tinted by a per-player brightness
// that tripwires change, and on some tracks switched between two sets of tiles.
#pragma once

#include <cstdint>

struct TmuTexture;
struct WorldOb;

constexpr int SKY_TILES = 6;
constexpr int SKY_TEXELS_WIDE = 768;
// Pieces of the window's bounding box. Eight cover a level window; a full-screen window turned
// by 25..45 degrees spans five columns of two rows, so there is room for twelve and any beyond
// are dropped.
constexpr int SKY_MAX_PIECES = 12;
constexpr float SKY_YAW_TEXELS = 0.046875715f;
constexpr float SKY_PITCH_TEXELS = -0.023437858f;
constexpr float SKY_DARKEST = 0.05f;

// One track's sky record.
struct SkyRecord
{
  uint32_t kind;        // 1 one sky, 2 sets A and B switched by tripwires
  uint8_t reuse[2];     // per set: the upper row uses the lower row's textures, mirrored
  uint8_t darkUpper[2]; // per set (with reuse): the upper row is drawn in the flat colour
  uint32_t hasSky;
  float baseHeight;
  float heightOffset;
  float factor[3];   // red, green, blue
  float switchLevel; // brightness after a sky switch
  uint32_t reserved;
};
static_assert(sizeof(SkyRecord) == 40);

extern const SkyRecord sky_Records[13];

struct SkyBrightness
{
  float level;
  float target;
  int32_t direction; // +1, 0, -1
  float step;
  float factor[3];
  int32_t set;   // 0 set A, 1 set B
  uint32_t tint; // alpha, red, green, blue from the top byte down
};

struct SkyVertex
{
  float x, y; // screen
  float u, v; // panorama texels
};

struct SkyPiece
{
  int32_t tile; // 0..5
  SkyVertex v[4];
};

struct SkyState
{
  int32_t loaded;
  int32_t noSky;
  int32_t setBMissing;
  int32_t tunnel;
  uint32_t upperColor; // the flat upper-row colour
  float halfW, halfH;
  float pivot;        // base height h: the centre lies h texels below the window's middle
  float offset;       // height offset o
  float corner[4][2]; // corners about the centre
  float centre[2];
  int32_t pieceCount;
  SkyPiece pieces[SKY_MAX_PIECES];
  float screenOffset[2];
  TmuTexture* tiles[2][SKY_TILES];
};

extern SkyState sky_State;
extern SkyBrightness sky_Players[2];
// The player whose brightness sky_SetViewAngles steps (the view being set up); 0 by default.
extern int32_t sky_ViewPlayer;

// The tile name for a track letter, set (0 A, 1 B) and tile (0..5): "T<letter>TSKY__<set>1<digit>".
void sky_TileName(char letter, int set, int tile, bool reuse, char out[12]);

int sky_Init();
void sky_Load(int arg);
void sky_LoadTexture(int track, int setAOnly);
// The tiles went back with the memory they were loaded into (a race's or an attract stage's
// end): the sky is off, tables cleared, until the next load.
void sky_Unload();
void sky_Prepare(float baseHeight, float heightOffset);
void sky_SetTrackHeight();
void sky_SetViewAngles(int yaw, int pitch, int roll);
void sky_SetFade(float fade);
void sky_DrawBackdrop();
// The piece table from the window's bounding box (exposed for the tests).
void sky_BuildPieces(float minX, float maxX, float minY, float maxY, float rollSin, float rollCos);

void sky_OnBrighten(WorldOb* ob, int arg, int forward);
void sky_OnDarken(WorldOb* ob, int arg, int forward);
void sky_OnSwitch(WorldOb* ob, int set, int forward);
void sky_OnTunnel(WorldOb* ob, int wire, int forward);
