// game.h -- what the boat racer's simulation calls and reads of the game flow: the frame clock,
// the floating-point mode, controls, the moving averages, the synchronised random values, the
// race state and the audio, HUD and sky calls. The game flow defines them (the simulation's
// tests link its modules through tests/boat/support, which records the audio, HUD and sky calls).
// The frame counter, frame time and level heap are the engine's (boat/engine/flow.h).
#pragma once

#include <cstdint>

// ---- frame clock and floating-point mode -----------------------------------------------------

// The game clock (gameloop_AdvanceFrame, gameloop_FrameCounterF, gameloop_FrameTicks,
// gameloop_OddFrame ...) and the floating-point mode (gameinit_GetFPUMode, gameinit_SetFPUMode).
#include "boat/game/gameinit.h"
#include "boat/game/gameloop.h"

// ---- controls ----------------------------------------------------------------------------------

// A racer's control record.
struct Controls
{
  float steerRaw;
  float throttleRaw;
  float steer;      // dead-zoned, -1..1
  float throttle;   // dead-zoned, -1..1
  uint32_t buttons; // 2: the booster button
};
static_assert(sizeof(Controls) == 20);

// Stores steering and throttle and their dead-zoned copies.
void controls_SetSteerThrottle(Controls* controls, float steer, float throttle);
void controls_Clear(Controls* controls);
// The controller's continuous vibration level, -1..1. (A short vibration event on a pad is the
// engine's padio_Vibrate.)
void controls_SetVibration(float level);

// ---- moving averages
// -----------------------------------------------------------------------------

struct MovingAverage
{
  int32_t capacity;
  int32_t count;
  int32_t next;
  float sum;
  float average;
  uint32_t buffer; // 32-bit address of capacity floats
};
static_assert(sizeof(MovingAverage) == 24);

void movavg_Init(MovingAverage* avg, float* buffer, int capacity);
// Adds a sample and returns the new average.
float movavg_Add(MovingAverage* avg, float sample);
float movavg_Get(const MovingAverage* avg);
// A bit sample (1 or 0) into a buffer of bits: the average is the share of ones.
float movavg_AddBit(MovingAverage* avg, int bit);
// The saved state (20 bytes: capacity, count, next index, sum, average), and binding a record
// to a saved state and its buffer.
void movavg_SaveState(const MovingAverage* avg, void* state);
void movavg_BindState(MovingAverage* avg, const void* state, void* buffer);

// ---- operator data
// -------------------------------------------------------------------------------

// The operator data's block of saved win histories (728 bytes), kept across power-offs by the
// game flow; race control copies it in at start-up and writes its histories back after a race.
uint8_t* opdata_WinHistoryBlock();

// ---- race state
// ----------------------------------------------------------------------------------

// A value in [0, 1) from the table of 500 values drawn at start-up, by an index from the local
// racer's position, the frame timing and a and b, so that linked machines agree.
float race_SyncRandom(int a, int b);

// What the race start leaves for the simulation to read.
struct RaceState
{
  int32_t track;  // 0..12
  int32_t looped; // the track is a loop
  int32_t laps;
  int32_t twoPlayer;     // split screen
  int32_t twoPlayerDraw; // the split-screen race is being drawn
  int32_t viewedHuman;   // racer slot of the viewed human
  float clock;           // seconds since the start
  int32_t phase;         // below 3 before the start, 3 and 4 while racing
  int32_t linkUnit;      // this machine's unit on the link
  int32_t freePlay;
  int32_t freeRaceForFirst;
  int32_t freeRaceMinHumans;
};
extern RaceState race_State;
// The HUD's race phase 0..6 (2 the countdown, 3 the start, 4 racing, 5 and 6 the end).
extern int32_t hudRacePhase;
// The state manager's mode word (5 while a race runs).
extern int32_t StateMgrMode;

// ---- audio, HUD and sky
// ---------------------------------------------------------------------------

// Plays a game sound on a voice handle; 0 when nothing was played.
int audio_Call(int id, int volume, int level, int handle, int fifth);
int audio_IsHandlePlaying(int handle);
int audio_StopHandle(int handle);
// True while any voice plays that game sound.
int audio_IsIdPlaying(int id);
// A positioned sound that follows position (mode bit 0: copied once); a speaker handle, or 0
// when no speaker is free. Freeing handle 0 does nothing.
uint32_t audio_AddSpeaker(const float* position, int id, int mode, float volume, float range,
                          float level);
void audio_FreeSpeaker(uint32_t handle);
// The hit sound of a kind (0..7) at a world object.
struct WorldOb;
void audio_PlayObjectHit(WorldOb* ob, int hitKind);
// The two values of a playing sound: A the woofer level, B the volume (0..255).
int audio_SetHandleParamA(int handle, int value);
int audio_SetHandleParamB(int handle, int value);
// The same for every playing voice of a game sound, and stopping them.
int audio_SetIdParamA(int id, int value);
int audio_SetIdParamB(int id, int value);
int audio_StopId(int id);
// Engine channel 0 (the player's boat) or 1 (the nearest other boat), and its reset. The
// player's boat names its player (0, or 1 for the second player on this machine), whose engine
// it is in a two-player race.
void audio_UpdateEngine(int channel, int volume, int pitch, int third);
void audio_UpdateEngine(int channel, int volume, int pitch, int third, int player);
void audio_SetEngineMode(int channel);
// Holds the announcer lines for a moment (100 frames).
void audio_StartCountdownPause();
// The collision responses' hit sounds, given the game collision records: the hull hit (sound
// 27, 28 or 29 by intensity; -1.0 the knock-off), a boat hitting a boat or object (-1.0 the
// knock-off) and a boat hitting a static object of a collision class.
struct GameColl;
void audio_HullHit(const GameColl* a, const GameColl* b, float intensity);
void audio_BoatHitBoat(const GameColl* a, const GameColl* b, float intensity);
void audio_BoatHitObject(const GameColl* boat, int collisionClass, int softHit, float volume);
void hud_ShowMessage(int on, uint32_t bits);
// An announcer line (18: the booster's), and the line for a pickup the local player collected.
void audio_Announce(int line);
void audio_PickupSound();
void sky_SetViewAngles(int yaw, int pitch, int roll);
// The sky's heights of the current track.
void sky_SetTrackHeight();

// ---- linear loading
// Reads between these two are neither recorded into nor replayed from the linear-load file.
void llSuspend();
void llResume();
