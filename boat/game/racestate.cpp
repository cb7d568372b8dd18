// racestate.cpp -- what the race leaves for the simulation to read, and the synchronised draw
// from the first-placed racer. Built under the simulation's float rules with the rest of the
// race's shared random values.
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/game/gameloop.h"
#include "boat/game/race.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"

RaceState race_State;

void race_ShareTrack()
{
  race_State.track = track_Current >= 0 && track_Current < TRACK_COUNT ? track_Current : 0;
  race_State.looped = track_Loop ? 1 : 0;
  // The track's mode is its lap count (1 on the single tracks): the path's distances to go, the
  // computer racers' pace and the lap line's finish all count on it.
  race_State.laps = track_Mode;
}

float race_SyncRandom(int a, int b)
{
  const uint32_t leader = placeCount ? placeOrder[0] % RACER_COUNT : 0;
  const RacerRecord& r = racer_Table[leader];
  RaceSyncInputs in{};
  if (const WorldOb* ob = r.worldOb.get())
    for (int k = 0; k < 3; ++k)
      in.pos[k] = ob->orient.pos[k];
  if (const float* h = r.boatXform.get())
    for (int k = 0; k < 3; ++k)
      in.hull[k] = h[k];
  in.steer = r.controls.steerRaw;
  in.throttle = r.controls.throttleRaw;
  in.droneLevel = race_GetDroneLevel();
  in.frameCount = gameloop_FrameCounterF;
  in.frameSeconds = gameloop_FrameTime;
  return race_RandomTable()[race_SyncRandomIndex(in, a, static_cast<uint32_t>(b))];
}
