// physstep_fuzz.cpp -- the physics step from any state a race can leave a boat in: controls,
// control and status bits, motion, hop, recovery and booster states, velocities and a turned
// placement, all from the input, then two steps of two boats on the loop course's waves. The
// step must stay free of undefined behaviour (the sanitizers abort on any).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"
#include "tests/boat/support/loop_race.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_target.h"

namespace
{
constexpr int BOATS = 2;
PhysBoat* g_boats[BOATS];
Orient g_start[BOATS];
bool g_ready = false;

void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  boat_boats::StartLoopRace(BOATS, g_boats, g_start);
}

using fuzz_bytes::Reader;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  SetUp();
  Reader r{data, size};
  phys_State.reducedPoints = static_cast<int32_t>(r.Byte() & 1);
  phys_SetFeedbackBoat(g_boats[0]);
  phys_SetSoundState(g_boats[0], 0);
  for (int b = 0; b < BOATS; ++b)
  {
    PhysBoat* boat = g_boats[b];
    Orient where = g_start[b];
    orient_SetEuler(&where, static_cast<int32_t>(r.Byte() << 8),
                    static_cast<int32_t>(r.Byte() << 8), static_cast<int32_t>(r.Byte() << 8));
    where.pos[1] = r.Unit() * 80.0f;
    phys_PlaceBoat(boat, &where);
    float* v = boat->body->LinearVelocity_WS;
    for (int i = 0; i < 3; ++i)
      v[i] = r.Unit() * 400.0f;
    boat->body->AngularMomentum_WS[1] = r.Unit() * 1e5f;
    boat->controlFlags = PHYS_CTRL_COMPUTER | (r.Le(3) & 0x3ffffu);
    boat->controlFlags &= ~(0x800u | 0x2000u | PHYS_CTRL_SKIP);
    boat->status = r.Le(2) & 0xffffu;
    boat->motionState = static_cast<int32_t>(r.Byte() % 3);
    boat->hopState = static_cast<int32_t>(r.Byte() % 5);
    boat->hopFrames = static_cast<int32_t>(r.Byte() % 5);
    boat->recoverState = static_cast<int32_t>(r.Byte() % 3);
    boat->recoverRate = r.Unit() * 0.1f;
    boat->recoverTime = r.Unit();
    boat->boosterState = static_cast<int32_t>(r.Byte() % 4);
    boat->speedAdjust = r.Unit();
    boat->spinRateA = r.Unit();
    boat->spinRateB = r.Unit();
    boat->spinAxisA[1] = 1.0f;
    boat->spinAxisB[2] = 1.0f;
    boat->capsizeTimer = static_cast<int32_t>(r.Byte() % 70);
  }
  // Two steps: the states above are set directly, so their transitions show in the first
  // steps, and each step of a boat costs its hull points' water and sector tests (a 40-s run
  // reached more coverage with two steps than with four).
  for (int frame = 0; frame < 2; ++frame)
  {
    for (int b = 0; b < BOATS; ++b)
    {
      g_boats[b]->steer = r.Unit();
      g_boats[b]->throttle = r.Unit();
      g_boats[b]->boostRequest = static_cast<int32_t>(r.Byte() & 1);
    }
    if (r.Byte() & 1)
      phys_NotifyCollision(g_boats[0], 1, static_cast<int>(r.Byte() % 5), r.Unit());
    phys_UpdateAll();
    phys_UpdateEngineSound();
    gameloop_FrameCounter++;
  }
  // The stand-ins' call log (sounds, force feedback) is freed within the input: an input that
  // ends with more blocks than it began with costs libFuzzer a second run and a heap scan.
  boat_game::Log().clear();
  return 0;
}
