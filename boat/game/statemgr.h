// statemgr.h -- the boat racer's top level: link boot-up, attract mode, the front end's
// selection screens, the game seed, the race, the high-score stage and the link modes. The frame
// loop calls statemgr_Update and statemgr_Draw outside a race; every mode change goes through
// statemgr_SwitchMode.
#pragma once

#include <cstdint>

#include "boat/engine/obsys.h"

// The mode word (the engine reads it as statemgr_GameState, the simulation as StateMgrMode).
enum : int32_t
{
  STATEMGR_NONE = 0,
  LINK_BOOTUP = 1,
  STATEMGR_ATTRACT = 2,
  STATEMGR_FRONTEND = 3,
  STATEMGR_GAMESEED = 4,
  STATEMGR_RACE = 5,
  STATEMGR_HISCORE = 6,
  STATEMGR_LINKERROR = 7,
  STATEMGR_LINKWAIT = 8,
};

// The front end's stages (the menus hold the number; the state manager reads and sets it).
enum : int32_t
{
  FRONTEND_CHOOSE_TRACK = 0,
  FRONTEND_TRACK_CHOSEN = 1, // 120 ticks
  FRONTEND_CHOOSE_BOAT = 2,
  FRONTEND_BOAT_CHOSEN = 3, // 85 ticks
  FRONTEND_CHOOSE_OPTION = 4,
  FRONTEND_OPTION_CHOSEN = 5, // 120 ticks
  FRONTEND_VOLUME = 6,
  FRONTEND_VOLUME_LEFT = 7, // 120 ticks
};

// Link fault codes kept for the link's display.
enum : int16_t
{
  STATEMGR_FAULT_NO_LINK = 1,       // opening the link failed
  STATEMGR_FAULT_PROGRAM = 2,       // a unit runs another program
  STATEMGR_FAULT_UNIT_NUMBER = 3,   // a unit has our unit number
  STATEMGR_FAULT_WORLD_FILE = 4,    // a unit has another world file
  STATEMGR_FAULT_PROGRAM_WORLD = 5, // both of the first and the last
};

// The current mode; statemgr_SwitchMode is its only writer.
extern int32_t statemgr_GameState;

// The rest of the state manager's variables (set to their start values by
// statemgr_ModuleInit).
struct StateMgrVars
{
  int32_t initialised;
  uint32_t updateCount;
  int32_t timer;       // engine timer slot, -1 none
  float shownSeconds;  // elapsed (or remaining) ticks / 60, for the screens
  uint32_t stageTicks; // 260 in link boot-up, the attract stage's length in attract mode
  int16_t fault;
  int16_t hellosSent[2]; // link messages 0 and 2 sent during boot-up, at most 3 each
  uint8_t creditsShown;
  uint8_t attractSynced;
  int32_t attractMusic;
  uint32_t attractSaved; // the attract timer held while paused
  uint32_t trackTicks;   // track selection limit (60 x adjustment 5)
  uint32_t boatTicks;    // boat selection limit (60 x adjustment 6)
  float initialsSeconds; // adjustment 7
  float hiscoreSeconds;  // adjustment 12
  int32_t extraFlag;     // adjustment 47 at start; 1 after the first finished race
  int32_t choosingPlayer;
  int32_t chosenBoat[2];
  int32_t chosenTrack;
  int32_t cameFromAttract;
  int32_t hiscoreFromRace;
  void* levelMark; // the level heap's high end
  ObjectMark objectMark;
  ObjectMark meshMark;
  int32_t frontTexture; // "twwopti_z20"'s texture index
  float progress;       // the front end's transition progress 0..1
};
extern StateMgrVars statemgr_Vars;

// Start-up table entry: every variable to its start value (adjustments read here). 1.
int statemgr_ModuleInit();
// After the engine: timer, sound banks 22, 24 and 23, the front end's permanent data and its
// marks, then link boot-up, attract mode or the link fault by the link's start.
void statemgr_Init();
void statemgr_Shutdown();
// Enters a mode (0..8).
void statemgr_SwitchMode(int32_t mode);
// The frame loop's pair outside a race; the argument is not read.
void statemgr_Update(int32_t arg);
void statemgr_Draw(int32_t arg);
// Back button (game button 0x800 newly pressed by player 0): 1 when it acted and the rest of
// the frame's update must be skipped.
int statemgr_HandleBackButton();

// Takes new level marks (level heap, object loader, mesh memory) and reloads the front end's
// permanent data: fonts 0 and 1, "twwopti_z20", the track marks, frame timing and projection.
void statemgr_ReloadFrontEnd();
// Releases everything loaded since the marks back to them.
void statemgr_ReleaseToMarks();
