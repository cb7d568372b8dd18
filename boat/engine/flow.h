// flow.h -- what the engine core calls and reads of the boat racer's game flow and simulation:
// the level heap, the frame counters, the operator adjustments and the pause hooks. The game
// flow defines them; until it lands, tests/support/boat holds stand-ins that behave alike.
#pragma once

#include <cstdint>

// ---- level heap (two ends over one span, 32-byte granules) -----------------------------------

// Span from base rounded up to 32 to (base + size) rounded down to 32; low end at the bottom,
// high end at the top.
void levelheap_Init(void* base, uint32_t size);
// size rounded up to 32 from the low end (end 0: the old low end, which moves up) or the high
// end (end 1: the high end moves down and is returned). Does not check the space left.
void* levelheap_Alloc(uint32_t size, int end);
// The current low (0) or high (1) end, as a mark.
void* levelheap_GetEnd(int end);
// Sets one end back to an address taken earlier.
void levelheap_SetEnd(void* address, int end);
// Bytes between the two ends.
uint32_t levelheap_BytesFree();

// ---- linear load --------------------------------------------------------------------------------

// A replay read delivered fewer bytes than asked: ends the replay; later reads go to the files.
void llEndShortReplay(int32_t delivered, int32_t count);

// ---- frame and time ---------------------------------------------------------------------------

// Low 32 bits of the port layer's vertical-blank count (the engine timers' clock).
uint32_t sys_GetFrameCount();
// Empty; called when the timers are initialised.
void sys_ResetTickBase();
// Game frames, advanced once per displayed frame.
extern uint32_t gameloop_FrameCounter;
// The track (0 to 12) of the race, attract or menu scene.
extern int32_t game_TrackNumber;

// ---- operator record --------------------------------------------------------------------------

constexpr int NVRAM_ADJUSTMENTS = 86;
// Copies the operator adjustment words into buffer.
void nvram_GetAdjustments(uint32_t* buffer);
// The game's working copy of the adjustments.
extern uint32_t game_Adjustments[NVRAM_ADJUSTMENTS];
// The one persistent word the record keeps for the engine (copied at start-up).
uint32_t nvram_StoredWord();

// ---- display ----------------------------------------------------------------------------------

// Waits until every GS-bound transfer and drawing has finished; before mesh memory goes.
int ps2disp_WaitDrawing();

// Shows the finished frame once the GS is idle.
void ps2disp_Flip();
// Uploads a screen-sized buffer of 32-bit pixels into the frame buffer.
void ps2disp_UploadPicture(int unused, const uint32_t* pixels);
// Begins the next frame's drawing context: with its clear, or with every frame-buffer bit
// masked so that an uploaded picture stays.
void ps2disp_BeginFrame();
void ps2disp_BeginFrameKeepPicture();
// The drawing layer's per-frame state resets (after a screen mode opens).
void gameloop_ResetGrStates();
// Sets the 2D clip window to the open screen mode and passes it to grClipWindow.
void gfx_FullScreenClip();
// The 2D clip window (inclusive), written only by gfx_FullScreenClip.
extern int32_t gfx_ClipLeft, gfx_ClipRight, gfx_ClipTop, gfx_ClipBottom;

// ---- simulation's water (what the texture loading hands it) ----------------------------------

void water_SetTextures(void** frames, int frameCount, void** waves, int waveCount, float frameTime);
void waterfall_SetTextures(void** waves, int count);
void waterspray_SetTexture(void* texture);

// Copies the operator record's 13 x 10 high-score entries (initials word, time word) into
// tables.
void nvram_StoreHiscores(void* tables);

// ---- game state, frame time and controls -----------------------------------------------------

// 5 while a race runs (collision sensors report only then).
extern int32_t statemgr_GameState;
// Pickups collide only while it is 3 or 4.
extern int32_t race_Type;
// While on, the world collision treats only objects in the sectors the camera has in view.
extern int32_t race_ActiveAreaMode;
// Raised while an attract stage instances its track objects.
extern int32_t attract_Instancing;
// Raised from the race start to the race end: the world drawing then draws no waterfalls and
// spray.
extern int32_t race_Running;
// Raised by the high-score scene around its world drawing: the terrain meshes are not drawn.
extern int32_t hiscore_TerrainOff;
// The time of one frame in seconds and its reciprocal.
extern float gameloop_FrameTime;
extern float gameloop_FrameRate;
// The draw counter (+2 a frame), the pause counter (instead, while paused) and the two pause
// flags that select it; world objects are stamped with the selected counter.
extern uint32_t gameloop_DrawCounter;
extern uint32_t gameloop_PauseCounter;
extern uint32_t gameloop_PauseFlags[2];
// The pad (0 or 1) the pad helpers' queries answer for.
extern int32_t controls_CurrentPlayer;
// The per-frame pad read: fills the pad helpers' per-pad state (padio.h).
int controls_ReadPadUnlock();
// Stops and frees the (up to three) sounds attached to a world object.
void audio_RemoveObjectSounds(void* sounds);

// ---- race clock, progress and tuning (track.h) -------------------------------------------------

// 1 in a two-player game; picks the progress set.
extern int32_t game_TwoPlayer;
// The HUD's race clock in seconds.
extern float hud_TimeLeft;
extern float hud_TimeElapsed;
// The finishing place (1 first) of the local player's boat.
uint32_t race_LocalPlace();
// Makes all 12 front-end selection entries selectable.
void menu_UnlockAllEntries();
// Reads "zq_tweak.bin" from the program's data directory into the track table's race-time
// blocks (track_ApplyTweakBlock per track), or gives every track its built-in block.
void tweak_LoadFile();

// ---- track loading (track.h) ------------------------------------------------------------------

// Makes the audio manager forget its banks of a kind (23: the per-race banks).
int audio_ClearBanks(int kind);
// Resets the high-score screen's state.
void hiscore_ResetState();
