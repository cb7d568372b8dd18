// pathmap.h -- points mapped and moved over the route network: a point on a side path given its
// equivalent on the main path (or on the first marked path) in proportion between where its
// chain of side paths leaves the main path and where it comes back, and nodes counted and moved
// along lines, side paths and the main path.
#pragma once

#include <cstdint>

#include "car/sim/route.h"

// The paths of the running search, one a depth.
extern int32_t g_pathSearchChain[ROUTE_MAX_BRANCHES + 2];

// 1 with the mapped point, 0 when the chain loops or enters an unusable path.
int path_Find(int32_t path, int32_t node, int32_t* pathOut, int32_t* nodeOut, int32_t stopAtMarked);
int path_Search(int32_t path, int32_t node, int32_t* pathOut, int32_t* nodeOut,
                int32_t stopAtMarked, int32_t depth);
// Nodes from node to the route's start node on line x (kind 0), the main path (x -1) or side
// path x.
int32_t path_NodesToRoute(int32_t kind, int32_t x, int32_t node, int32_t route);
void path_Advance(int32_t kind, int32_t x, int32_t node, int32_t steps, int32_t* pathOut,
                  int32_t* nodeOut);
void path_StepBack(int32_t path, int32_t node, int32_t steps, int32_t* pathOut, int32_t* nodeOut);
int path_ForwardToMain(int32_t path, int32_t node, int32_t* pathOut, int32_t* nodeOut,
                       int32_t* count, int32_t stopAtMarked, int32_t depth);
int path_BackToMain(int32_t path, int32_t node, int32_t* mainNode, int32_t* count, int32_t depth);
