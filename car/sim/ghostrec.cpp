// ghostrec.cpp -- recording the human cars' controls and replaying ghosts in game type 2.
#include "car/sim/ghostrec.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/input.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/racetime.h"

// Records and replays car controls for game type 2, three bytes per tick. ghostrec_Init gives the
// first slots of g_ghostSlots to the players' recordings and the rest to ghosts that load and pass
// the checks. ghostrec_PlayTick then runs ahead of a car's step: the header's mode decides whether
// it stores the car's inputs or overwrites them, and the header's index moves on with each tick
// used. ghostrec_Finish empties the slots, keeps a finished recording and frees the other data.
GhostEntry* g_ghostSlots[GHOST_SLOTS];
GhostEntry* g_ghostToSave;
char g_ghostNames[GHOST_SLOTS][13];

namespace
{
GhostHeader s_recordHeaders[GHOST_SLOTS];
GhostEntry s_recordEntries[GHOST_SLOTS];

// Adding a half before the cut rounds to the nearest fifteenth: 0.5 gives 8.0 and so 8, which
// plays back as 8/15, about 0.533.
int Nibble(float v)
{
  const float n = 0.5f + 15.0f * v;
  // Out-of-range or NaN inputs would spill into the other nibble.
  if (!(n >= 0))
    return 0;
  return n >= 15 ? 15 : static_cast<int>(n);
}

// A recorded tick's arrays: control bytes, steering bytes, pedal bytes.
GhostTick TickAt(const GhostEntry& e, uint32_t i)
{
  // The count is also the stride between the three arrays, so a tick can be found only with the
  // count the buffer was laid out with.
  const uint32_t n = e.header->count;
  return {e.data[i], static_cast<int8_t>(e.data[n + i]), e.data[2 * n + i]};
}

// Takes over when a replay has used up its ticks, so that the last recorded steering and pedals
// don't stay applied for the rest of the race.
void Coast(const GhostEntry& e, CarState* car)
{
  car->steerInput = car->throttleInput = car->brakeInput = 0;
  car->resetRequest = 0;
  car->airControlButton = 0;
  // The gear stays where the recording left it; the car's own input is the pad's of its port.
  if (e.header->count > 0)
    car->gearInput = static_cast<int8_t>((TickAt(e, e.header->count - 1).control & 7) - 1);
}

// Puts player p's own static entry into the slot and fills its header from the race set-up and the
// profile. Mode -1 is what makes ghostrec_PlayTick record.
void SetUpRecording(int p)
{
  GhostEntry& e = s_recordEntries[p];
  GhostHeader& h = s_recordHeaders[p];
  e.header = &h;
  g_ghostSlots[p] = &e;
  const uint32_t profile = g_playerControls[p].profile;
  h.mode = -1;
  h.track = static_cast<uint8_t>(g_trackIndex);
  h.backward = g_trackBackward;
  h.carType = static_cast<uint8_t>(g_raceSetup[p].carType);
  // Backward tracks have their own records, six places after the forward ones: track 2 backward
  // asks for record 8.
  profile_GhostFields(profile, g_trackIndex + (g_trackBackward ? 6 : 0), h.carType, &h);
  h.name[12] = 0;
  h.transmission = profile_GetPrefByte2(profile);
  h.secondsPerTick = g_secondsPerTick;
  // A restart keeps the buffer and the count the entry already has; a new race allocates for the
  // whole capacity, one byte per tick in each of three arrays.
  if (!g_raceRestart)
  {
    h.count = ghostrec_Capacity(g_trackIndex);
    e.data = static_cast<uint8_t*>(heap_Alloc(nullptr, static_cast<int>(3 * h.count)));
  }
  // Without a buffer nothing is recorded, as with a full one.
  if (!e.data)
    h.count = 0;
  h.index = 0;
}

// Makes slot k a human-kind car driven by the entry's header: its choices go where the car's
// set-up looks them up, so they must be in place before the field is built.
void SetUpGhost(int k, GhostEntry& e)
{
  GhostHeader& h = *e.header;
  h.index = 0;
  PlayerControl& pc = g_playerControls[k];
  pc = {};
  pc.car = pc.port = static_cast<uint8_t>(k);
  // The blank profile stands in the module, not behind the control record's profile word: the
  // profile code would store a ghost's controls into it.
  std::memcpy(g_ghostNames[k], h.name, sizeof g_ghostNames[k]);
  g_ghostNames[k][12] = 0;
  pc.settings[2] = h.transmission;
  CarChoiceTables& t = g_carChoiceTables;
  // The choice tables have a row for each slot, shifted by one: the ghost in slot 2 writes row 3,
  // in the column of its car type.
  const int row = k + 1, type = h.carType;
  t.handling[row][type] = static_cast<uint8_t>(h.choices[0]);
  t.engine[row][type] = static_cast<uint8_t>(h.choices[1]);
  t.grip[row][type] = static_cast<uint8_t>(h.choices[2]);
  t.weight[row][type] = static_cast<uint8_t>(h.choices[3]);
  t.slotSelect[row][type] = h.choices[4];
  t.fifth[row][type] = static_cast<uint8_t>(h.choices[6]);
  t.seventh[row][type] = static_cast<uint8_t>(h.choices[7]);
  // The factors are stored in hundredths above 0.75, so a stored 25 gives 1.0.
  t.factor[0][row][type] = 0.75f + float(h.choices[8]) / 100.0f;
  t.factor[1][row][type] = 0.75f + float(h.choices[9]) / 100.0f;
  RaceSetupEntry& s = g_raceSetup[k];
  s.track = static_cast<int8_t>(h.track);
  s.carType = static_cast<int8_t>(h.carType);
  s.paint = h.choices[5];
  s.grid = static_cast<int8_t>(k);
  s.presence = 0xB0;
  s.kind = RACE_KIND_HUMAN;
  g_cars[k].driverKind = CAR_DRIVER_HUMAN;
  g_cars[k].stepLength = h.secondsPerTick;
}
} // namespace

GhostTick ghost_EncodeTick(const CarState& car)
{
  GhostTick t{};
  // Three bits hold gear inputs from -1 to 6, stored as 0 to 7.
  t.control = static_cast<uint8_t>(((car.gearInput + 1) & 7) | (car.resetRequest ? 8 : 0) |
                                   (car.airControlButton ? 16 : 0));
  float s = 127.0f * car.steerInput;
  // The cast cuts towards zero, so the half is added away from zero: an input of -0.5 gives -63.5,
  // then -64.
  s = s >= 0 ? s + 0.5f : s - 0.5f;
  // Past full lock (or NaN) the byte would wrap.
  if (!(s > -128.0f))
    s = 0;
  t.steering = static_cast<int8_t>(s >= 127.0f ? 127 : static_cast<int>(s));
  t.pedals = static_cast<uint8_t>(Nibble(car.throttleInput) << 4 | Nibble(car.brakeInput));
  return t;
}

void ghost_DecodeTick(GhostTick tick, CarState* car)
{
  car->gearInput = static_cast<int8_t>((tick.control & 7) - 1);
  car->resetRequest = (tick.control >> 3) & 1;
  car->airControlButton = (tick.control >> 4) & 1;
  car->steerInput = float(tick.steering) / 127.0f;
  car->throttleInput = float(tick.pedals >> 4) / 15.0f;
  car->brakeInput = float(tick.pedals & 15) / 15.0f;
}

// A track outside 0 to 5 gets 600 + 10 seconds, which at 50 ticks a second is 30500 ticks.
uint32_t ghostrec_Capacity(int track)
{
  const float limit = track >= 0 && track <= 5 ? RACE_TIME_LIMITS[track] : 600.0f;
  return static_cast<uint32_t>(float(g_ticksPerSecond) * (limit + 10.0f));
}

bool ghostrec_Usable(const GhostEntry& e)
{
  const GhostHeader* h = e.header;
  if (!h || h->mode <= 0 || (h->count > 0 && !e.data))
    return false;
  // Read as unsigned, a negative choice becomes a large number and fails the upper limit: -1 reads
  // as 255.
  const auto* c = reinterpret_cast<const uint8_t*>(h->choices);
  // Every byte here indexes a table of the car's set-up, and the step length divides.
  return h->carType < CAR_TYPES && h->transmission < CAR_CHOICE_LIMIT[1] &&
         c[0] < CAR_CHOICE_LIMIT[2] && c[1] < CAR_CHOICE_LIMIT[3] && c[2] < CAR_CHOICE_LIMIT[4] &&
         c[3] < CAR_CHOICE_LIMIT[5] && c[4] < 3 && h->secondsPerTick > 0 &&
         h->secondsPerTick <= 0.05f;
}

void ghostrec_Init()
{
  if (g_gameType != 2)
    return;
  for (int p = 0; p < GHOST_SLOTS; p++)
    s_recordEntries[p].header = &s_recordHeaders[p];
  // The last set-up counted its ghosts as players, so a restart goes back to one human before the
  // slots are dealt out again.
  if (g_raceRestart)
    g_numRacers = g_numPlayers = 1;
  int next = g_numPlayers < 0 ? 0 : g_numPlayers > GHOST_SLOTS ? GHOST_SLOTS : g_numPlayers;
  for (int p = 0; p < next; p++)
    SetUpRecording(p);
  // k moves on only when a ghost is accepted. After a failure the later entries close up and the
  // same slot is tried again, so the cars stay without gaps: if slot 1 of 1 to 3 fails, 2 and 3
  // become 1 and 2.
  for (int k = next; k < GHOST_SLOTS;)
  {
    GhostEntry* e = g_ghostSlots[k];
    if (!e)
      break;
    bool ok = e->header && ghost_Load(e);
    if (ok && !ghostrec_Usable(*e))
    {
      // The load succeeded, so its data must be freed before the entry drops out of the list.
      ghost_FreeData(e);
      ok = false;
    }
    if (!ok)
    {
      for (int j = k; j + 1 < GHOST_SLOTS; j++)
        g_ghostSlots[j] = g_ghostSlots[j + 1];
      g_ghostSlots[GHOST_SLOTS - 1] = nullptr;
      continue;
    }
    SetUpGhost(k, *e);
    next = ++k;
    g_numRacers = static_cast<int8_t>(next);
  }
  // Accepted ghosts count as players from here on, which is how ghostrec_Finish reaches them too.
  g_numPlayers = static_cast<int8_t>(next);
  g_humanCarCount = static_cast<int16_t>(next);
}

int ghostrec_PlayTick(int car, float* stepLength)
{
  *stepLength = g_secondsPerTick;
  if (car < 0 || car >= GHOST_SLOTS || !g_ghostSlots[car] || !g_ghostSlots[car]->header)
    return 0;
  GhostEntry& e = *g_ghostSlots[car];
  GhostHeader& h = *e.header;
  CarState& c = g_cars[car];
  if (h.mode > 0)
  {
    const float r = h.secondsPerTick;
    *stepLength = r;
    const bool otherRate = r != g_secondsPerTick;
    // The race tick may be negative, and a negative remainder would never equal 2.
    const int64_t tick = std::llabs(int64_t(g_raceTick));
    // A ghost of 0.02 s steps sits out one tick in six, so 60 race ticks give its 50 steps.
    // Returning before the index moves keeps the recorded tick for the next call.
    if (otherRate && r == 0.02f && tick % 6 == 2)
      return -1;
    if (h.index >= h.count)
      Coast(e, &c);
    else
      ghost_DecodeTick(TickAt(e, h.index++), &c);
    // The opposite case: a ghost of 1/60 s steps asks for one extra step in five ticks, 60 steps
    // for 50 race ticks.
    if (otherRate && r == 1.0f / 60 && tick % 5 == 2)
      return 1;
    return 0;
  }
  // Recording ends at the finish or when the buffer is full; the index then stands at the number
  // of ticks stored.
  if (h.mode < 0 && !g_carRacers[car].flow.finished && h.index < h.count && e.data)
  {
    const GhostTick t = ghost_EncodeTick(c);
    const uint32_t n = h.count, i = h.index++;
    e.data[i] = t.control;
    e.data[n + i] = static_cast<uint8_t>(t.steering);
    e.data[2 * n + i] = t.pedals;
  }
  return 0;
}

void ghostrec_Finish()
{
  g_ghostToSave = nullptr;
  if (g_gameType != 2)
    return;
  for (int s = 0; s < g_numPlayers && s < GHOST_SLOTS; s++)
  {
    GhostEntry* e = g_ghostSlots[s];
    if (!e)
      continue;
    g_ghostSlots[s] = nullptr;
    // Simulation is switched off for each car whose slot held an entry, whether it recorded or
    // replayed.
    g_cars[s].simEnabled = 0;
    GhostHeader* h = e->header;
    if (!h)
      continue;
    if (h->mode < 0)
    {
      h->mode = 0;
      const CarRacer& r = g_carRacers[s];
      if (r.flow.finished)
      {
        h->finishTime = r.finishTime;
        // The count shrinks to the ticks really recorded, but the bytes don't move: the steering
        // and pedal arrays still start where the earlier count put them.
        h->count = h->index;
        g_ghostToSave = e;
      }
      else
      {
        heap_Free(e->data);
        e->data = nullptr;
      }
    }
    else if (h->mode > 0)
      ghost_FreeData(e);
  }
  g_numPlayers = 1;
}

bool ghostrec_IsReplay(int slot)
{
  return slot >= 0 && slot < GHOST_SLOTS && g_ghostSlots[slot] && g_ghostSlots[slot]->header &&
         g_ghostSlots[slot]->header->mode > 0;
}
