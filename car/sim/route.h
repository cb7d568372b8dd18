// route.h -- the track's route network: the gates that cut the track into route sections with
// their time allowances, the main path, side paths that leave and rejoin other paths, and four
// lines (line 0 with a speed at every point). The track's route block is big-endian; its first
// 812 bytes are copied and converted into g_routes at each reset, the rest is converted where it
// lies, once.
#pragma once

#include <cstdint>

struct RouteHeader
{
  int16_t startTime; // seconds on the clock at the start
  int16_t loopRoute;
  int16_t startRoute;
  int16_t secondRoute;
  int16_t routeCount;
  uint8_t unused[2];
};

constexpr int ROUTE_MAX = 10;
constexpr int ROUTE_MAX_BRANCHES = 15;
constexpr int ROUTE_LINES = 4;
// Start-node slots of a route: the main path, lines 0-3, side paths 0-14.
constexpr int ROUTE_NODE_MAIN = 0, ROUTE_NODE_LINE = 1, ROUTE_NODE_BRANCH = 5;

struct RouteRecord
{
  float gate[3];
  float direction[3];
  int32_t capture; // squared, in x and z
  uint16_t flags;  // 1 start, 2 second marked, 4 loop
  int16_t firstAllowance, secondAllowance;
  int16_t startNodes[20];
  uint8_t unused[2];
  float length; // along the main path
};

struct RouteTable
{
  RouteHeader header;
  RouteRecord routes[ROUTE_MAX];
};

struct BranchPath
{
  uint8_t type; // 0, 1 (counts for the bounds), 2 free-standing
  int8_t leavePath;
  uint16_t leaveNode;
  int8_t joinPath;
  uint8_t unused0;
  uint16_t joinNode;
  int8_t startRoute;
  uint8_t unused1;
  uint16_t pointCount;
  uint32_t firstPoint; // the block keeps no address here: route_BranchPoints gives it
};

struct RoutePoint
{
  int16_t x, y, z;
};

struct LinePoint
{
  int16_t x, y, z;
  uint8_t speed; // mph
  uint8_t mode;
};

struct RouteLine
{
  uint16_t count;
  const LinePoint* points;
};

static_assert(sizeof(RouteHeader) == 12 && sizeof(RouteRecord) == 80 && sizeof(RouteTable) == 812 &&
              sizeof(BranchPath) == 16 && sizeof(RoutePoint) == 6 && sizeof(LinePoint) == 8);

// The block (the track loader's; declared with it in track.h) and the mark of its conversion,
// its data-set slot's (null: this module's own, for a block of no slot).
extern uint8_t* g_routeConvertedMark;
extern RouteTable g_routes;
extern RoutePoint* g_mainPoints;
extern uint16_t g_mainPointCount;
extern BranchPath* g_branchPaths; // null without side paths
extern uint8_t g_branchPathCount;
extern uint16_t g_routePointTotal;
extern RouteLine g_routeLines[ROUTE_LINES];
extern int16_t g_routeBounds[6]; // minimum x, y, z, maximum x, y, z
extern float g_lapLength, g_leadInLength;
// The paths of the current search chain, one a depth: every side path and the main path fit.
extern int32_t g_pathVisited[ROUTE_MAX_BRANCHES + 1];

// Why a route block cannot be used (more than 10 routes or 15 side paths, a path or line without
// points, point totals that do not add up, a line-0 speed below 1, tables past the block), or
// null; read as it lies, big-endian.
const char* route_CheckData(const uint8_t* block, uint32_t size);
// g_routeData is a block of no data-set slot, just made: its conversion is yet to be done.
void route_NewBlock();

void route_Reset();
void route_Load();
int16_t route_NextRoute(int16_t route);
int16_t route_NextNode(int16_t node, int16_t line);
int16_t route_PrevNode(int16_t node, int16_t line);
void route_NextPathNode(int32_t path, int32_t node, int32_t* pathOut, int32_t* nodeOut);
float route_MainDistance(int32_t from, int32_t to);
int route_FindRouteOfNode(int32_t path, int32_t node, int32_t* route, int32_t depth);
int route_IsPathUsable(int32_t path, int32_t depth);
void route_ComputeStartNodes(int16_t which);
int16_t route_FindNearestNode(int16_t route);
int16_t route_FindLineNode(int16_t route, int16_t line);
int16_t route_FindBranchNode(int16_t route, int16_t branch);
void route_FindJoin(int32_t branch, int32_t atStart, const RoutePoint* point, int32_t* path,
                    int32_t* node);
void route_LinkBranches();
void route_ComputeBounds();
void route_ComputeLengths();
void route_ComputeTimes();
// Side path b's points.
const RoutePoint* route_BranchPoints(int branch);
