// gameinit_coll.cpp -- the world collision's surface-type table and its hand-over.
#include <cstring>

#include "boat/engine/gamecoll.h"
#include "boat/engine/worldcoll.h"
#include "boat/game/gameinit.h"

// Builds the 256-entry surface-type table and passes it, with the pair, object and world
// callbacks, to the world collision.
uint8_t gameinit_CollisionTypes[GAMEINIT_COLLISION_TYPES];

int gameinit_InitCollisionTypes()
{
  // Type 0 and types 10 to 255 stay 0.
  std::memset(gameinit_CollisionTypes, 0, sizeof gameinit_CollisionTypes);
  for (int type = 1; type <= 9; ++type)
    gameinit_CollisionTypes[type] = 1;
  return 1;
}

void gameinit_InitCollisionTable()
{
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld,
                 gameinit_CollisionTypes, GAMEINIT_COLLISION_TYPES);
}
