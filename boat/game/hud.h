// hud.h -- the boat racer's in-race display and the race's start-to-finish sequencer: the seven
// race phases (countdown with the throttle-rhythm start boost, racing, end fade, results hold),
// the race clock and time left, the boost timers and lamp, the speedometer and boost gauge, the
// message layer (race text and digit displays), the timing points (checkpoints, lap line,
// finish line, ties, the local finish sequence) and the victory flashes. One HUD, drawn for the
// current player (race_State.viewedHuman).
#pragma once

#include <cstdint>

struct RacerRecord;
struct WorldOb;
struct Mesh3dObject;
struct TmuTexture;

// ---- phases and the race values -------------------------------------------------------------

constexpr int32_t HUD_IDLE = 0;
constexpr int32_t HUD_INTRO = 1;
constexpr int32_t HUD_COUNTDOWN = 2;
constexpr int32_t HUD_START = 3;
constexpr int32_t HUD_RACING = 4;
constexpr int32_t HUD_END_FADE = 5;
constexpr int32_t HUD_RESULTS = 6;

// The phase word (the simulation reads it as hudRacePhase, boat/sim/game.h).
extern int32_t hudRacePhase;
// Race clock and time left, seconds (boat/engine/flow.h): the track selection sets them.
extern float hud_TimeLeft;
extern float hud_TimeElapsed;
// Set by the race start when two players race on this machine: the time left stands still.
extern int32_t hud_Untimed;
// The second player won (the high-score stage and the track result read it).
extern int32_t hud_SecondPlayerWon;

// Results of hud_Update.
constexpr int32_t HUD_RACE_RUNS = 0;
constexpr int32_t HUD_HUMAN_FINISHED = 1;
constexpr int32_t HUD_TIME_EXPIRED = 2;

// The module's state, for the race flow's reads and the tests.
struct HudState
{
  float phaseTimer;
  float messageTimer;
  float fade;
  int32_t startCheck; // 0..6
  int32_t classified; // the 2.1 s throttle classification ran
  int32_t countdownStage;
  int32_t timeUpStage;
  int32_t finishStage;
  int32_t humanFinished;
  uint32_t lastPlace; // 8624: none yet
  uint32_t tieMask;
  float lastHumanFinish;
  int32_t hudOn;
  int32_t elementsVisible;
  float shakeX, shakeY;
  float brightness;
  float base[3]; // r, g, b
  float tint[5]; // r, g, b, alpha, fifth value
  int32_t speedNeedle[2];
  int32_t engineNeedle;
  int32_t boostNeedle[2];
  float speedo[2], gauge[2], lamp[2]; // layout points, sprite coordinates
  uint32_t checkpointMask[5];
  float bestCheckpoint[13][5];
};
extern HudState hud_State;

// The seven sprites and the backdrop texture (0 until loaded).
struct HudArt
{
  Mesh3dObject* speedoFace;
  Mesh3dObject* speedNeedle;
  Mesh3dObject* engineNeedle;
  Mesh3dObject* gaugeFace;
  Mesh3dObject* gaugeDial;
  Mesh3dObject* gaugeNeedle;
  Mesh3dObject* gaugeLamp;
  TmuTexture* backdrop;
  void* backdropPixels; // "THWHUD_BL21" when operator adjustment 2 asks for it
};
extern HudArt hud_Art;

// ---- the race flow's entries -------------------------------------------------------------------

// Start-up table row 24: sprites cleared, the backdrop's constant fields, the best checkpoint
// times from the bookkeeping, phase 0. 1.
int hud_Init();
// While the track loads: the backdrop, the sprites, the radar and the message art. Any of the
// first two missing turns the HUD off (drawing only; the sequence still runs).
void hud_Load();
// After the racers are placed: needles, tint, layout, stage flags, tie data, the flashes.
void hud_Reset();
int hud_SetPhase(int32_t phase);
// Once a race frame: 0 while the race runs, 1 in the results hold after a human finished, 2 in
// the results hold after the time ran out.
int32_t hud_Update(float dx, float dy, float brightness);
// Once a frame in the race view, after the world and effects.
void hud_Draw();

// The needle steps, for the tests: the new stored angle from the stored one.
int32_t hud_StepSpeedNeedle(int32_t stored, float speed, uint32_t frame);
int32_t hud_StepEngineNeedle(int32_t stored, float engine, uint32_t frame);
int32_t hud_StepBoostNeedle(int32_t stored, float seconds);

// ---- the message layer -----------------------------------------------------------------------

constexpr uint32_t HUD_MSG_THREE = 0x1;
constexpr uint32_t HUD_MSG_TWO = 0x2;
constexpr uint32_t HUD_MSG_ONE = 0x4;
constexpr uint32_t HUD_MSG_GO = 0x8;
constexpr uint32_t HUD_MSG_PLACE = 0x10;
constexpr uint32_t HUD_MSG_TIME_LEFT = 0x20;
constexpr uint32_t HUD_MSG_TIME_EXPIRED = 0x40;
constexpr uint32_t HUD_MSG_WINNER = 0x80;
constexpr uint32_t HUD_MSG_FINISH = 0x100;
constexpr uint32_t HUD_MSG_NOT_FINISHED = 0x400;
constexpr uint32_t HUD_MSG_CLOCK = 0x800;
constexpr uint32_t HUD_MSG_TIME_EXTENDED = 0x1000;
constexpr uint32_t HUD_MSG_BOOSTER = 0x2000;
constexpr uint32_t HUD_MSG_BIG_BOOSTER = 0x4000;
constexpr uint32_t HUD_MSG_SPLIT = 0x8000;
constexpr uint32_t HUD_MSG_RACING = 0x10000;
constexpr uint32_t HUD_MSG_FREE_OFFER = 0x20000;
constexpr uint32_t HUD_MSG_FREE_WON = 0x40000;
constexpr uint32_t HUD_MSG_OUT_OF_SYNC = 0x80000;

struct HudMessages
{
  uint32_t flags;
  uint16_t extendedCount;
  uint16_t boosterCount;
  int32_t scrollCount;
  int32_t nineArmed;
  int32_t steady;
  uint32_t linkUnits;
  // The checkpoint split.
  int32_t slideMode;
  int32_t splitFrames;
  float splitX[4];
  float splitBest;
  float splitTime;
  int32_t splitRecord;
  // The finish summary.
  float bestTime;
  char initials[4];
  int32_t newHighScore;
  float lostBy;
  int32_t digitsLoaded;
};
extern HudMessages hud_Messages;

void hud_ShowMessage(int on, uint32_t bits);
void hud_ClearMessages();
void hud_SetMessagesSteady();
void hud_ShowFinishTimes(uint8_t initial1, uint8_t initial2, uint8_t initial3, int32_t newHighScore,
                         float bestTime);
void hud_ShowCheckpointSplit(int32_t newRecord, float previousBest, float thisTime);
void hud_ShowOutOfSync(int unit);
// Font 4 and the twelve digit sprites.
void hud_LoadMessageArt();
void hud_DrawTime(float seconds, float x, float y, float scale);
// How far behind the leading human the current player would finish, at the race clock.
float hud_EstimateLostBy(float clock);
void hud_DrawMessages(float dx, float dy, float t);
// The place line's text ("You were in 11th place").
const char* hud_PlaceLine(uint32_t place, char* buffer, int size);

// ---- timing points ---------------------------------------------------------------------------

void hud_OnCheckpoint(WorldOb* ob, int index, int forward);
void hud_OnFinishLine(WorldOb* ob, int argument, int forward);
void hud_OnLapLine(WorldOb* ob, int argument, int forward);
void hud_PlayerFinished(RacerRecord* racer, int32_t noVictoryView);
// Clears the masks and tie data (from hud_Reset).
void hud_ResetTiming();

// ---- the radar (boat/game/radar.h) ---------------------------------------------------------

void hud_LoadRadar();
// The radar off and its pointers forgotten (a failed HUD load releases what it loaded).
void hud_UnloadRadar();
void hud_UpdateRadar(float dx, float dy);
void hud_DrawRadarPanel(const float* tint);

// ---- victory flashes -------------------------------------------------------------------------

constexpr int HUD_FLASHES = 24;
struct HudFlash
{
  uint8_t growing;
  uint8_t age;
  uint16_t angle;
  float alpha;
  float growth;
  uint32_t stopped;
  float scale;
};
struct HudFlashState
{
  int32_t initialised;
  int32_t startedThisFrame;
  uint32_t lastFrame;
  float level;
  float accumulator;
  float centre[2]; // x, z
  int32_t ringIndex;
  float box[2]; // half width + 65, half height + 75
};
extern HudFlashState hud_FlashState;
extern HudFlash hud_Flashes[HUD_FLASHES];
extern WorldOb hud_FlashObs[HUD_FLASHES];

void hud_InitFlashes();
void hud_StartFlashes(RacerRecord* racer);
void hud_StopFlashes();
void hud_UpdateFlash(WorldOb* ob);
void hud_DrawFlash(WorldOb* ob);
float hud_GetFlashLevel();
