// figuresway.h -- the track's figure trees in the wind: every tree of the model wobbles in a
// random wind; an instance the player's truck drives into gets a copy of its tree, knocked away
// from the truck while it is inside and springing back after, the copy released 120 frames
// after the truck has left. Main thread only.
#pragma once

#include <cstdint>

struct FigureModel;
struct FigureNode;
struct FigureInstance;

constexpr uint32_t FIGURE_SWAY_SLOTS = 50;
// Enough nodes for one copy of the deepest tree the figure reader takes.
constexpr int FIGURE_SWAY_NODES = 32;
constexpr uint16_t FIGURE_TREE_PERMANENT = 1;
constexpr uint16_t FIGURE_TREE_PUSHED = 2;
constexpr uint16_t FIGURE_INSTANCE_INSIDE = 2;
constexpr uint16_t FIGURE_RELEASE_FRAMES = 120;

// The track's model takes a 50-slot tree table (its own trees first, permanent); 1 when ready.
int figure_SetupSway(FigureModel* model);
// Not ready: nothing sways (a new track sets up again).
void figure_SwayReset();
// The process, once a frame.
void figure_SwayProcess();
void figure_SwayAll(const float* wind);
void figure_SwayNode(FigureNode* node, const float* wind, int depth);
void figure_ScanVisibleSectors();
void figure_CheckInstances(uint32_t count, FigureInstance* instances);
void figure_TestInstances(FigureInstance* instances, uint32_t count, const float* position,
                          float margin);
// The slot of a fresh copy of the instance's tree, -1 when none can be had.
int figure_CopyTree(const FigureInstance* instance);
int figure_ReleaseTree(int slot);
bool figure_SwayReady();
