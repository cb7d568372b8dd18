// arena.cpp -- the arena games' events and points, the driving statistics and the rating.
#include "truck/sim/arena.h"

#include <algorithm>
#include <cmath>

#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/orient.h"
#include "truck/engine/particle.h"
#include "truck/engine/path.h"
#include "truck/engine/rand.h"
#include "truck/sim/carai.h"
#include "truck/sim/carai_calls.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

namespace
{
// Moves the flag and the bomb between racers, scores the arena games and rates the driving. The
// two hand-over functions swap carrier bits and set guard counters, which racer_Score runs down by
// one a call, so it has to run each frame for an item to become takeable again. racer_DerbyHit
// gathers fractional points that racer_Score later pays out in whole ones. racer_CountStats sums
// per-frame figures, and racer_DrivingRating divides those sums by the frames raced.
constexpr float MPH_TO_FPS = 1.4666667f;
// The announcer's lines for the local taker of a flag and for the local racer that lost it (or
// whose bomb went off), and the blast's sample.
constexpr uint32_t FLAG_TAKEN_LINES[4] = {0x3a1c5e01u, 0x3a1c5e02u, 0x3a1c5e03u, 0x3a1c5e04u};
constexpr uint32_t FLAG_LOST_LINES[4] = {0x3a1c5f01u, 0x3a1c5f02u, 0x3a1c5f03u, 0x3a1c5f04u};
constexpr uint32_t BLAST_SOUND = 0x6b0a2e11u;
constexpr uint32_t BLAST_SOUND_FLAGS = 0x202c;
constexpr uint32_t BLAST_PARTICLE_FLAGS = 0x40000;

bool Over(const RacerRecord* r)
{
  return (r->flags & RACER_GAME_OVER) != 0;
}

// Gates both per-frame processes, so the guards, points and statistics stand still once the
// racer's game is over.
bool Racing(const RacerRecord* r)
{
  return (r->flags & RACER_RACING) && !Over(r);
}

bool Local(const RacerRecord* r)
{
  return (r->flags & RACER_LOCAL) != 0;
}

bool Driven(const RacerRecord* r)
{
  return (r->flags & CARAI_PLAYER_MASK) != 0;
}

void Announce(const uint32_t (&lines)[4], int priority)
{
  announce_Play(lines[rand_LcgInt(4)], priority);
}

// The knock a lost flag or a blown bomb gives: a high launch back to the path.
void Launch(RacerRecord* r, float share)
{
  PhysTruck* t = r->physics.get();
  const float* v = t->body.LinearVelocity_WS;
  // Ground speed: the vertical part is left out, so a truck that is falling fast gets no extra
  // launch speed from it.
  const float h = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  // A speed fraction of 0.5 and a random draw of 0.5 give a factor of 1.5.
  const float factor = 1.0f + 0.5f * (t->speedFraction + rand_LcgFloat());
  physics_LaunchToPathHigh(t, factor, share * h);
}

void BlastParticles(RacerRecord* r)
{
  // Without the particle type the whole effect is skipped, the sound included.
  ParticleType* type = particle_FindType(ARENA_BLAST_TYPE);
  if (type == nullptr)
    return;
  float local[3], at[3];
  racer_CarrierPoint(local, r);
  orient_LocalToWorld(at, local, &r->truck->orient);
  if (void* s = sound_Spawn(BLAST_SOUND, 255, 128, 240, 1, at))
    sound_SetFlags(s, sound_GetFlags(s) | BLAST_SOUND_FLAGS);
  const float* v = r->physics->body.LinearVelocity_WS;
  const float dt = gameloop_Clock.frameSeconds;
  // The velocity is turned from per second to per frame, and its vertical part is cut to a tenth
  // so the blast mostly drifts along with the truck.
  const float vel[3] = {v[0] * dt, v[1] * dt * 0.1f, v[2] * dt};
  particle_SetDefaults();
  Particle* p = particle_Emit(type, at, vel);
  if (p == nullptr)
    return;
  p->flags = BLAST_PARTICLE_FLAGS;
  p->alpha = 255.0f;
  // Frames count from 0, so a type with 8 frames starts on frame 7; an empty type uses frame 0.
  p->frame = static_cast<int16_t>(type->frameCount > 0 ? type->frameCount - 1 : 0);
  p->size = 25.0f;
  p->sizeDelta = 0.1f;
}
} // namespace

bool racer_PassBomb(RacerRecord* receiver, RacerRecord* giver)
{
  // The refusal comes before any change, so a false result leaves both racers as they were.
  if (receiver->takeGuard != 0 || Over(receiver) || Over(giver))
    return false;
  receiver->flags |= RACER_BOMB_CARRIER;
  giver->flags &= ~RACER_BOMB_CARRIER;
  giver->takeGuard = ARENA_GIVER_GUARD;
  receiver->boostFrames = giver->boostFrames = 0;
  race_SetBombHolder(receiver);
  raceflow_ItemMoved(receiver);
  return true;
}

bool racer_TakeFlag(RacerRecord* loser, RacerRecord* taker, int impact)
{
  if (loser->flagGuard != 0 || taker->takeGuard != 0 || Over(loser))
    return false;
  taker->flags |= RACER_FLAG_CARRIER;
  taker->flagGuard = ARENA_FLAG_GUARD;
  loser->flags &= ~RACER_FLAG_CARRIER;
  loser->takeGuard = ARENA_LOSER_GUARD;
  // Both boosts are cleared before the branch below, which gives one of the two a fresh boost.
  loser->boostFrames = taker->boostFrames = 0;
  // Six seconds in frames: 180 at 30 frames per second.
  const auto frames = static_cast<int16_t>(6 * gameloop_Clock.framesPerSecondInt);
  loser->flagFrames = taker->flagFrames = frames;
  taker->flagYaw = taker->flagSwing = 0.0f;
  if (impact)
  {
    Launch(loser, 0.75f);
    taker->boostFrames = Driven(taker) ? ARENA_BOOST : ARENA_DRONE_BOOST;
    ++taker->hitCount;
    if (Local(taker))
    {
      race_AddPoints(500);
      Announce(FLAG_TAKEN_LINES, 2);
    }
    if (Local(loser))
      Announce(FLAG_LOST_LINES, 2);
  }
  else
    loser->boostFrames = ARENA_BOOST;
  // Done once the carrier bits and guards are settled, so the race code is told of a finished
  // hand-over.
  race_SetFlagCarrier(taker);
  raceflow_ItemMoved(taker);
  return true;
}

void racer_DerbyHit(RacerRecord* racer, int hit, RacerRecord* other, float force)
{
  if (race_ModeByte() != ARENA_DERBY)
    return;
  // Grazes of 0.05 or less earn nothing, and the cap limits a hit to 15: a force of 0.8 adds 8.
  // The sum waits in derbyScore for racer_Score.
  if (force > 0.05f)
    racer->derbyScore += 10.0f * std::min(force, 1.5f);
  if (hit)
  {
    // Wrecking a player-driven truck counts double, 4000 points instead of 2000; an unknown victim
    // counts once.
    const int count = other != nullptr && Driven(other) ? 2 : 1;
    racer->hitCount = static_cast<uint16_t>(racer->hitCount + count);
    if (Local(racer))
      race_AddPoints(2000 * count);
  }
}

void racer_BombBlast(RacerRecord* racer)
{
  Launch(racer, 0.95f);
  if (Local(racer))
    Announce(FLAG_LOST_LINES, 220);
  BlastParticles(racer);
}

void racer_Score(RacerRecord* racer)
{
  if (!Racing(racer))
    return;
  const bool flag = (racer->flags & RACER_FLAG_CARRIER) != 0;
  if (flag || (racer->flags & RACER_BOMB_CARRIER))
  {
    // Carrying adds one a frame, and each time the counter reaches a multiple of 30 the local
    // racer is paid.
    ++racer->scoreCounter;
    if (racer->scoreCounter % 30 == 0 && Local(racer))
      race_AddPoints(flag ? 200 : 100);
  }
  if (race_ModeByte() == ARENA_DERBY && racer->derbyScore >= 1.0f)
  {
    // Only whole points are cashed: 12.5 adds 12 to the counter and 1200 points for a local racer,
    // and 0.5 stays for later hits.
    const float whole = std::floor(racer->derbyScore);
    racer->derbyScore -= whole;
    const int n = static_cast<int>(whole);
    racer->scoreCounter = static_cast<uint16_t>(racer->scoreCounter + n);
    if (Local(racer))
      race_AddPoints(100 * n);
  }
  // The guards are unsigned, so the test keeps them from wrapping below zero.
  if (racer->flagGuard > 0)
    --racer->flagGuard;
  if (racer->takeGuard > 0)
    --racer->takeGuard;
}

void racer_CountStats(RacerRecord* racer)
{
  if (!Racing(racer))
    return;
  const PhysTruck* t = racer->physics.get();
  // The divisor that turns the sums below into averages, so it grows on every counted frame, even
  // when no gear is engaged.
  ++racer->framesRaced;
  const int g = racer->controls.gear;
  if (g >= 1 && t->data)
  {
    const TruckPhysData* data = t->data.get();
    // The gear's top speed in feet per second: a 60 mph truck with a gear fraction of 0.5 gives
    // 44.
    const float top = MPH_TO_FPS * physics_GearFraction(data, g) * data->TOP_SPEED_MPH[0];
    const float* v = t->body.LinearVelocity_WS;
    const float h = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    if (top > 0.0f)
      racer->speedFractionSum += std::min(h / top, 1.0f);
  }
  // The collision record may be absent, and one frame can count as both an object and a world
  // contact.
  if (const auto* rec = static_cast<const ObjColl*>(t->gameColl.get()))
  {
    if (rec->hits & OBJCOLL_HIT_OBJECT)
      ++racer->contactFrames2;
    if (rec->hits & OBJCOLL_HIT_WORLD)
      ++racer->contactFrames1;
  }
  if (g < 3)
    racer->overRevSum += racer->overRev;
  // The physics keeps no steering-excess value of its own: the share of the sideways slip.
  racer->steerExcessSum += std::clamp(t->latSlipFraction, 0.0f, 1.0f);
}

const char* racer_RatingSuggestion(int id)
{
  static const char* const texts[RATING_CATEGORIES] = {
      "Take tighter turns", "Increase speed",         "Use short cuts",
      "Hit fewer vehicles", "Collect and use nitros", "Watch when you shift gears",
      "Dont oversteer",     "Stay off the walls"};
  // The range test also covers the -1 that ends a rating list.
  return id >= 0 && id < RATING_CATEGORIES ? texts[id] : "";
}

float racer_DrivingRating(const RacerRecord* racer, int* list, int size)
{
  // A racer that has raced no frame is rated as over one.
  const float n = static_cast<float>(std::max<uint32_t>(racer->framesRaced, 1));
  const PhysTruck* t = racer->physics.get();
  const float topMph = t && t->data ? t->data->TOP_SPEED_MPH[0] : 0.0f;
  struct Score
  {
    int id;
    float score, weight;
  } scores[RATING_CATEGORIES];
  // At most six categories are added below, so the eight slots cannot overflow.
  int count = 0;
  auto add = [&](int id, float score, float weight) {
    scores[count++] = Score{id, std::clamp(score, 0.0f, 1.0f), weight};
  };
  const float race = path_GetLength(0) * static_cast<float>(race_LapCount());
  const float odometer = racer->odometer;
  if (race > 0.0f && odometer > 0.0f)
  {
    // Ideal race length over distance driven, cubed to punish detours: driving 10% too far gives
    // about 0.909, which scores 0.75. It carries four times the weight of the others.
    const float q = race / odometer;
    add(RATING_TURNS, std::min(q * q * q, 1.0f), 4.0f);
  }
  // Feet covered in one frame at top speed: 60 mph is 88 feet per second, or about 2.93 at 30
  // frames per second.
  const float perFrame = MPH_TO_FPS * topMph * gameloop_Clock.frameSeconds;
  add(RATING_SPEED, perFrame > 0.0f ? std::min(odometer / n / perFrame, 1.0f) : 0.0f, 1.0f);
  // A racer with no contacts gets no entry at all, rather than a perfect one that would lift the
  // average. Ten contact frames in 100 score 0.9 squared, 0.81.
  if (racer->contactFrames2 > 0)
  {
    const float q = 1.0f - static_cast<float>(racer->contactFrames2) / n;
    add(RATING_VEHICLES, q * q, 1.0f);
  }
  if (racer->flags & RACER_MANUAL)
    add(RATING_SHIFTING, 1.0f - std::min(racer->overRevSum / n, 1.0f), 1.0f);
  add(RATING_STEERING, 1.0f - std::min(racer->steerExcessSum / n, 1.0f), 1.0f);
  if (racer->contactFrames1 > 0)
  {
    const float q = 1.0f - static_cast<float>(racer->contactFrames1) / n;
    add(RATING_WALLS, q * q, 1.0f);
  }
  // Speed and steering are added unconditionally, so the weights sum to at least 2 and the
  // division below is sound.
  float sum = 0.0f, weights = 0.0f;
  for (int i = 0; i < count; ++i)
    sum += scores[i].weight * scores[i].score, weights += scores[i].weight;
  // Each place behind the winner costs 0.01, so fourth loses 0.03; a place of 0 costs nothing.
  const float place = racer->place > 1 ? static_cast<float>(racer->place - 1) : 0.0f;
  const float rating = std::clamp(sum / weights - 0.01f * place, 0.0f, 1.0f);
  // The average is already taken, so sorting affects only the suggestions; equal scores keep the
  // order they were added in.
  std::stable_sort(scores, scores + count,
                   [](const Score& a, const Score& b) { return a.score < b.score; });
  int k = 0;
  for (int i = 0; i < count && k < size; ++i)
    if (scores[i].score < 0.95f)
      list[k++] = scores[i].id;
  // A list filled to its size has no end mark, so the caller has to stop at the size as well.
  if (k < size)
    list[k] = -1;
  return rating;
}
