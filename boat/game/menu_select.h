// menu_select.h -- the track and boat selection screens' own pieces beyond menu.h: the rows of
// their entry tables and load lists, the sprite helpers the two screens share, the boat scene's
// records and its camera. menu_select.cpp builds and draws the screens, menu_select_scene.cpp
// runs the boat scene.
#pragma once

#include <cstdint>

#include "boat/game/menu.h"
#include "boat/game/menu_select_names.h"
#include "boat/sim/path.h"
#include "boat/sim/racer.h"
#include "boat/engine/worldob.h"
#include "boat/engine/rbody.h"

struct Sector;

// ---- the entry tables' rows ---------------------------------------------------------------------

struct MenuTrackRow
{
  int16_t track;
  uint16_t group;
  int8_t unlockFlag; // progress group word, -1 always
  uint32_t nameSound;
  const char* picture;
  const char* icon;    // the H2 form
  const char* iconLit; // the H1 form
  const char* namePlate;
  float x, y;
};

struct MenuBoatRow
{
  int16_t boat;
  uint16_t group;
  int8_t unlockFlag;
  uint32_t nameSound;
  const char* icon;
  const char* shadow;
  const char* namePlate;
  float x, y;
  const char* name; // shown under the ring
  float textX;
};

extern const MenuTrackRow menu_TrackRows[MENU_TRACK_ENTRIES];
extern const MenuBoatRow menu_BoatRows[MENU_BOAT_ENTRIES];
// The class plates' unlock words by class (-1 always).
extern const int8_t menu_ClassUnlockFlags[4];

constexpr const char* MENU_TRACK_STREAM = "menu_tracks.lin";
constexpr const char* MENU_BOAT_STREAM = "menu_boats.lin";

// The enter operations' work between their loading screen and load stream: false (inactive)
// when the list or the scene track did not load.
bool menu_LoadTrackSelection(int context);
bool menu_LoadBoatSelection(int context, int withScene);
// The three lock pictures of the track icons (texLoad), as entering the track screen loads them.
void menu_LoadLockTextures();

// The flame effect's level after one draw with the hardest group highlighted (hot) or not;
// random is the game's 0..1 draw.
float menu_FireStep(float level, bool hot, float random);
// The flame frame (0..9) of flame k at a frame counter.
int menu_FlameFrame(uint32_t frameCounter, int k);

// ---- the boat scene ---------------------------------------------------------------------------

struct MenuSceneBoat
{
  RacerRecord racer;
  WorldOb worldOb;
  RigidBody body;
  PathCircler path;
  float target[2]; // x, z
  uint32_t pointIndex;
  float savedTopSpeed;
};

struct MenuSceneCamera
{
  float eye[3];
  float target[3];
};

struct MenuCameraRow
{
  float eyeHeight, targetHeight, wobble, distance;
};
extern const MenuCameraRow menu_CameraRows[MENU_BOAT_ENTRIES];

extern MenuSceneBoat menu_SceneBoats[MENU_BOAT_ENTRIES];
extern MenuSceneCamera menu_SceneCamera;
extern Sector* menu_SceneCameraSector;
// True while the boat scene's boats are on the physics list.
extern int menu_SceneLoaded;

// Puts one scene boat on the water at the scene track's start 0, frozen; returns the boat's top
// speed it replaced (300, 200 for boat 2), or 0 when its hull did not load.
float menu_AddSceneBoat(int boat, int drone, RacerRecord* racer, WorldOb* worldOb, RigidBody* body);
// One orbit step of the camera round a racer's boat (boats above 12 take boat 0's row).
void menu_UpdateSceneCamera(RacerRecord* racer, int boat);
// The scene set-up of the boat selection after its list loaded: false when the scene track did
// not load (the menus stay inactive).
bool menu_SetUpScene();
