// flow_fakes.h -- stand-ins for the game flow's services that the engine core calls (level
// heap, frame counters, operator adjustments, display wait, linear-load phases, the attract
// abort check), behaving as the game flow's own will, with knobs for tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "boat/engine/flow.h"

namespace boat_fakes
{
// Maps main memory and the heap once, sets up a level heap of size bytes from the system heap
// (freed again by the next call) and resets the counters.
void Init(uint32_t levelHeapSize = 4u << 20);
// The counters alone (frames, waits, credits, the operator's adjustments), the level heap left
// as it is.
void ResetCounters();
// The 4 KB either side of the level heap still hold their fill (nothing wrote outside it).
bool GuardsIntact();
// The level heap's span: the block Init set aside, rounded in to 32 bytes (as either heap does).
uint8_t* LevelBase();
uint8_t* LevelTop();
// The vertical-blank count sys_GetFrameCount answers.
void SetFrameCount(uint32_t count);
// The operator adjustments nvram_GetAdjustments copies.
uint32_t* OperatorAdjustments();
// The operator record's persistent engine word.
uint32_t* StoredWord();
// Calls of ps2disp_WaitDrawing so far.
uint32_t WaitDrawingCalls();
// Credits the attract check sees against the credits a game needs.
void SetCredits(int credits, int needed);
// Display calls so far: flips, picture uploads, frames begun keeping the picture, and the
// drawing layer's state resets.
uint32_t Flips();
// Whether each frame begun clears the frame and its depth (on by default). The fuzz targets turn
// it off: they never look at the picture, and a full-screen clear cost more than their input.
void SetFrameClear(bool on);
uint32_t PictureUploads();
uint32_t KeptFrames();
uint32_t GrResets();
// The operator record's 13 x 10 high-score entries (initials word, time word each).
uint32_t* OperatorHiscores();
// While set, every level-heap allocation appends {bytes free before it, its rounded size}.
void LogAllocations(std::vector<std::pair<uint32_t, uint32_t>>* log);
// While set (until the next Init), an allocation beyond the free bytes gives null and leaves
// both ends, as the game's level heap does.
void RefuseOverruns(bool on);
} // namespace boat_fakes

// The game flow's linear-load phase control over the port layer's s_ll.
void llSetMode(int mode);
void llOpen(const char* name);
void llClose();
void llSuspend();
void llResume();
// While an attract stage runs: raises the loader's abort request (once) when the credits
// reach what a game needs.
void attract_CheckAbortLoad();
