// caraispeed.cpp -- the drones' pace: where along the race each drone should be against the
// leading human and the pack, turned into a throttle; the game modes' chasing, following and
// hunting; the urgency that loosens a drone far from the humans and the nudge away from racers
// alongside.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "truck/engine/gfx.h"
#include "truck/engine/path.h"
#include "truck/engine/rand.h"
#include "truck/sim/carai.h"
#include "truck/sim/carai_calls.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"

namespace
{
// A product held at FLT_MAX rather than overflowing.
float Held(float a, float b)
{
  const float p = a * b;
  // An overflowed product is infinite and compares above FLT_MAX, so it is caught here too.
  return p > FLT_MAX ? FLT_MAX : p;
}

int FramesSinceStart()
{
  return static_cast<int>(gameloop_Clock.frameCounter - race_StartFrame());
}

RacerRecord* LeadingHuman()
{
  RacerRecord* h = nullptr;
  for (int i = 0; i < carAI_numHumans; ++i)
    if (h == nullptr || carAI_humans[i]->place < h->place)
      h = carAI_humans[i];
  return h;
}

int DroneIndex(const RacerRecord* r)
{
  for (int i = 0; i < carAI_numDrones; ++i)
    if (carAI_drones[i] == r)
      return i;
  return carAI_numDrones; // a converted racer runs after the last drone
}

float Clamp1(float v)
{
  return std::clamp(v, -1.0f, 1.0f);
}

// Rules 18 to 22, which run whether or not the pack's rules could.
void ModeTimerAndSteering(RacerRecord* r, const float* motion, int mode)
{
  CarAIState& ai = r->ai;
  RacerControls& c = r->controls;
  if (ai.modeFrames != 0)
  {
    // Once the racer is over 800 past its target the chase is cut to one frame, which the
    // countdown just below uses up, so it ends in this same call.
    if (const RacerRecord* t = ai.target.get(); t && r->raceDistance - t->raceDistance > 800.0f)
      ai.modeFrames = 1;
    if (--ai.modeFrames == 0)
    {
      ai.target = nullptr;
      ai.aiMode = 0;
      carAI_RankDrones();
    }
  }
  else if (!ai.target)
    rand_AIFloat();
  const float* p = r->truck->orient.pos;
  const float xz[2] = {p[0], p[2]};
  // A pull toward a powerup takes the place of the steering against a target for this frame.
  const float pull = carAI_SteerToPowerup(motion, xz);
  if (pull != 0.0f)
    c.steering = Clamp1(c.steering + pull);
  else if ((ai.aiMode == 2 || ai.aiMode == 3) && ai.target)
  {
    const RacerRecord* v = ai.target.get();
    const float delta = std::fabs(r->raceDistance - v->raceDistance);
    const float range = ai.aiMode == 3 ? 75.0f : 200.0f;
    // carAI_UpdateSpeed clears the aggression on every call and sets it again only for some racers
    // in modes 1 and 3; for the rest a target changes the pace but not the steering.
    if (ai.aggression != 0.0f && !(delta > range))
    {
      if (ai.aiMode == 3 && delta < 50.0f)
        c.buttons |= 1;
      // Falls evenly from 1 level with the target to 0 at the range: 50 apart with a range of 200
      // gives 0.75.
      const float k = (range - delta) / range;
      // Turns the racer's steering toward the target's own, so that it follows the target's moves.
      float mu = ai.aggression * (v->controls.steering - c.steering) * k;
      if (ai.aiMode != 3 && carAI_numHumans >= 2)
      {
        int n = 0;
        for (int i = 0; i < carAI_numHumans; ++i)
          if (carAI_humans[i] != v && carAI_humans[i]->raceDistance > v->raceDistance)
            ++n;
        // Weakened by the share of humans ahead of the target: one of four ahead leaves 0.75.
        mu *= 1.0f - static_cast<float>(n) / static_cast<float>(carAI_numHumans);
      }
      mu = std::min(mu, 1.0f);
      c.steering += 0.9f * mu;
      float uv[2] = {v->physics->body.LinearVelocity_WS[0], v->physics->body.LinearVelocity_WS[2]};
      const float l = std::sqrt(uv[0] * uv[0] + uv[1] * uv[1]);
      if (l > 0.0f)
        uv[0] /= l, uv[1] /= l;
      const float* vp = v->truck->orient.pos;
      // How far the racer is to the right of the target's line of motion, negative to its left. A
      // target standing still leaves the direction at zero, and so this too.
      const float side = uv[1] * (p[0] - vp[0]) - uv[0] * (p[2] - vp[2]);
      if (side > 0.0f)
      {
        // To the right of the line the racer steers left, more strongly the nearer it is. 50 off
        // with range 200, k 0.75 and aggression 0.4 takes off 0.75 x 0.75 x 0.4 = 0.225.
        const float s = std::min(side, range);
        c.steering =
            std::max(-1.0f, c.steering - std::min(1.0f, (range - s) / range * k * ai.aggression));
      }
      else
      {
        const float s = std::max(side, -range);
        c.steering =
            std::min(1.0f, c.steering + std::min(1.0f, (range - s) / range * k * ai.aggression));
      }
    }
  }
  if (mode == 3 && race_FlagCarrier() == r)
  {
    // The carrier's escape: only the nitro press reaches the truck, as the controls' throttle
    // is taken from the pace afterwards.
    const RacerRecord* behind = nullptr;
    for (int i = 0; i < carAI_numHumans; ++i)
    {
      const RacerRecord* h = carAI_humans[i];
      // Picks the nearest human behind the carrier by race distance, within 1,000, leaving out
      // those who have not yet covered any distance.
      if (h->raceDistance > 0.0f && h->raceDistance < r->raceDistance &&
          r->raceDistance - h->raceDistance <= 1000.0f &&
          (behind == nullptr || h->raceDistance > behind->raceDistance))
        behind = h;
    }
    if (behind != nullptr)
    {
      const float* hv = behind->physics->body.LinearVelocity_WS;
      const float* rv = r->physics->body.LinearVelocity_WS;
      const float h2 = hv[0] * hv[0] + hv[2] * hv[2], r2 = rv[0] * rv[0] + rv[2] * rv[2];
      // The speeds are squared: the human must be about 1.17 times as fast, and both above about
      // 77.
      if (h2 > r2 && h2 > 6000.0f && r2 > 6000.0f && h2 / r2 > 1.375f)
        c.buttons |= 1;
    }
  }
  // Runs last so that it corrects the steering left by all the rules above.
  carAI_AvoidNearestRacer(r);
}
} // namespace

float carAI_GetTopSpeedPerFrame(const PhysTruck* truck)
{
  const TruckPhysData* d = truck->data.get();
  const float mph = d->TOP_SPEED_MPH[0] +
                    ((truck->flags & PT_MANUAL) ? d->MANUAL_MPH_BONUS[0] : 0) +
                    d->NITRO_BONUS_MPH[0];
  // 1.4666667 turns miles an hour into feet a second, and 30 is the frames in a second: 60 mph
  // gives 60 x 1.125 x 1.4666667 / 30 = 3.3.
  return mph * 1.125f * 1.4666667f / 30.0f;
}

float carAI_GetHumanGap(RacerRecord* r)
{
  const float length = path_GetLength(0);
  float best = FLT_MAX;
  for (int i = 0; i < carAI_numHumans; ++i)
  {
    const float d = r->lapDistance - carAI_humans[i]->lapDistance;
    // The same gap measured the other way round the lap; the shorter one is kept. On a lap of
    // 1,000, a racer at 950 and a human at 50 give 900 and -100, so the racer is 100 behind. With
    // no humans the result stays FLT_MAX.
    const float alt = d > 0.0f ? d - length : d + length;
    const float cand = std::fabs(alt) < std::fabs(d) ? alt : d;
    if (std::fabs(cand) < std::fabs(best))
      best = cand;
  }
  return best;
}

float carAI_GetUrgency(RacerRecord* r)
{
  const float g = carAI_GetHumanGap(r);
  const float e = r->ai.progressError;
  float w, x;
  if (g < 0.0f)
  {
    // The nearest human is ahead. w adds to the urgency and is at least 0.275: 300 behind with an
    // error of 50 gives w = 0.5 and u = 0.48 + 0.2805, about 0.76.
    const float a = -g;
    w = a < 20.0f ? a / 20.0f : std::min(1.0f, e * 0.01f);
    w = std::max(w, 0.275f);
    x = a;
  }
  else
  {
    // At or ahead of the nearest human w is zero, which also marks this case for the modes' rule
    // at the end.
    w = 0.0f;
    x = std::min(g, e);
  }
  float u;
  if (x < 625.0f)
  {
    u = x / 625.0f;
    if (w != 0.0f)
      u += 0.561f * w;
  }
  else
  {
    // From 625 to 1,500 the base rises from 1 to 2, and past that it is 2 flat.
    const float y = (x - 625.0f) / 875.0f;
    if (y > 1.0f)
      u = 2.0f;
    else
    {
      u = 1.0f + y;
      if (w != 0.0f)
        u += 0.44f * w;
    }
  }
  const int mode = race_GameMode();
  if ((mode == 1 || mode == 3) && w == 0.0f)
    u = std::clamp(u + e * 0.01f * 0.8125f, 0.0f, 1.3125f);
  return u;
}

void carAI_AvoidNearestRacer(RacerRecord* r)
{
  const float* p = r->truck->orient.pos;
  RacerRecord* nearest = nullptr;
  // A squared distance: only racers within 200 on the ground plane are looked at.
  float best = 40000.0f;
  auto look = [&](RacerRecord** list, int n)
  {
    for (int i = 0; i < n; ++i)
    {
      RacerRecord* o = list[i];
      if (o == r || o == nullptr)
        continue;
      const float* q = o->truck->orient.pos;
      const float d2 = (q[0] - p[0]) * (q[0] - p[0]) + (q[2] - p[2]) * (q[2] - p[2]);
      if (d2 <= best)
        best = d2, nearest = o;
    }
  };
  look(carAI_drones, carAI_numDrones);
  look(carAI_converted, carAI_numConverted);
  look(carAI_humans, carAI_numHumans);
  // If the nearest racer is the target there is no avoiding at all; the next nearest is not tried
  // instead.
  if (nearest == nullptr || nearest == r->ai.target.get())
    return;
  const PhysTruck* t = r->physics.get();
  const float* q = nearest->truck->orient.pos;
  const float rel[2] = {q[0] - p[0], q[2] - p[2]};
  if (rel[0] * t->heading[0] + rel[1] * t->heading[1] < 0.0f)
    return;
  const float side = rel[0] * t->velocityDir[1] - rel[1] * t->velocityDir[0];
  if (std::fabs(side) > 120.0f)
    return;
  float& s = r->controls.steering;
  // Steers to the side away from the other racer, hardest when it is dead ahead: 30 to the right
  // gives -0.8 x 0.75 = -0.6.
  s += side >= 0.0f ? -0.8f * (1.0f - side / 120.0f) : 0.8f * (1.0f - std::fabs(side) / 120.0f);
  s = Clamp1(s);
}

float carAI_PaceFraction(int k, int n, int frames, int mode)
{
  // Tested first because the formula below divides by n.
  if (n == 0 || mode == 1)
    return 0.25f;
  const float fk = static_cast<float>(k), fn = static_cast<float>(n);
  // Falls with the rank: of 10 drones the first gets 0.64 x 1 = 0.64 and the last 0.55 x 0.874,
  // about 0.48.
  const float q = (0.65f - 0.1f * (fk + 1.0f) / fn) * (0.86f + 0.14f * (fn - fk) / fn);
  if (frames < 90)
    return q + (1.0f - static_cast<float>(frames) / 90.0f) * (1.0f - q);
  return q;
}

// Works out d, the race distance this racer should be at, moves its throttle toward that by small
// steps, and then runs the mode timer and steering. Returns how far it is behind that place,
// negative when ahead.
float carAI_UpdateSpeed(RacerRecord* r, PathSector*, PathSector*, int nitroAllowed,
                        const float* motion, float, float tau)
{
  CarAIState& ai = r->ai;
  RacerControls& c = r->controls;
  const float* row = carAI_TrackRow();
  const float t0 = row[0], t4 = row[4], t5 = row[5], t6 = row[6];
  const int mode = race_GameMode();
  // The countdown is shared by all racers and falls once a call, not once a frame. The ranking
  // comes before DroneIndex so that k is the fresh rank.
  if (carAI_rankCountdown == 0)
  {
    carAI_RankDrones();
    carAI_rankCountdown = 20;
  }
  else
    --carAI_rankCountdown;
  RacerRecord* h = LeadingHuman();
  carAI_leadingHuman = h;
  const int k = DroneIndex(r), n = carAI_numDrones;
  ai.aggression = 0.0f;
  float pmax = r->raceDistance, pmin = r->raceDistance;
  for (int i = 0; i < n; ++i)
  {
    const float d = carAI_drones[i]->raceDistance;
    if (i == 0 || d > pmax)
      pmax = d;
    if (i == 0 || d < pmin)
      pmin = d;
  }
  const int frames = FramesSinceStart();
  float p = carAI_PaceFraction(k, n, frames, mode);
  if (std::fabs(carAI_GetHumanGap(r)) < 500.0f)
    p = std::max(p, 0.6f);
  // Before its first lap the racer takes the hint's throttle and skips all pacing, modes and
  // steering rules.
  if (r->lap < 0)
  {
    ai.aiThrottle = tau;
    return -1000.0f;
  }
  if (h == nullptr)
  {
    // No human to pace against: the drone runs its own pace, the hint's throttle.
    ai.progressError = 0.0f;
    ai.aiThrottle = tau;
    ModeTimerAndSteering(r, motion, mode);
    return ai.progressError;
  }
  float fa = pmax;
  int ia = 0;
  bool ahead = false;
  for (int i = 0; i < n; ++i)
  {
    const float d = carAI_drones[i]->raceDistance;
    // Finds the drone next ahead of the leading human; with none ahead, fa stays at the front of
    // the pack and ia at 0.
    if (d > h->raceDistance && (!ahead || d < fa))
      fa = d, ia = i, ahead = true;
  }
  const float length = path_GetLength(0);
  const float laps = std::min(4.0f, length > 0.0f ? h->raceDistance / length : 0.0f);
  const float s = carAI_curScoreScale;
  const float w = s < 0.0f ? -0.5f * s : h->ai.skill * s;
  const float a = w <= 1.0f ? std::max(0.3f, 1.0f - w) * t4 : 0.3f * t4;
  // The tail the pack should have: its leader less one spacing for each other drone. When all are
  // level a width of 5 x t0 is used instead, as the next division is by pmax - base.
  const float base = pmax == pmin ? pmin - 5.0f * t0 : pmax - static_cast<float>(n - 1) * t0;
  carAI_humanPackPosition = (h->raceDistance - base) / (pmax - base);
  const float pace = t6 + (t5 - t6) * (s >= 0.0f ? carAI_avgSkill * s : -s);
  // FLT_MAX stands for a human still short of the start, which is why the product and sum below
  // are held.
  float f = frames == 0 ? 0.0f : h->raceDistance < 0.0f ? FLT_MAX : laps * pace;
  const float spread = Held(f, pmax - base);
  const float pref = base + spread > FLT_MAX ? FLT_MAX : base + spread;
  // The pack's goal is set first from the human's place, and only afterwards moved back by rank.
  float d = h->raceDistance + a;
  if (d > pmax)
  {
    if (k != 0)
      d = pmax + a;
  }
  else
  {
    d = pmax + (h->raceDistance - pref);
    if (fa < pmax && ia < 10 && 0.75f * (pmax - fa) < static_cast<float>(ia) * t0)
      d += 0.2f * (pmax - fa) * (1.0f - static_cast<float>(k) * carAI_invNumDrones);
  }
  if (k > 0)
    d -= static_cast<float>(k) * t0;
  else
  {
    d += a;
    if (ia == 0 && r->raceDistance - 0.9f * t0 > h->raceDistance)
      d = h->raceDistance + 0.9f * t0;
  }
  d = std::max(d, 0.0f);
  // Only the first-ranked drone updates the human's skill, so it is not done again for each of the
  // others; frames must be above 0 for the division. The new skill is used from the next call on,
  // as w and pace are already set.
  if (k == 0 && frames > 0)
  {
    float v =
        h->odometer / static_cast<float>(frames) / carAI_GetTopSpeedPerFrame(h->physics.get());
    if (h->raceDistance != 0.0f)
      v = std::clamp(v + (h->raceDistance - h->odometer) / h->raceDistance, 0.2f, 1.0f);
    // Maps 0.2 to 1 onto 0 to 1: a v of 0.6 gives a skill of 0.5.
    h->ai.skill = (v - 0.2f) * 1.25f;
    carAI_avgSkill = 0.997f * carAI_avgSkill + 0.003f * h->ai.skill;
  }
  if (mode == 3)
  {
    const float race = static_cast<float>(race_LapCount()) * length;
    // Until 95% of the race a free flag goes to the drone running now, the carrier stays 195 ahead
    // of the human, and the others chase it. After that, targets are dropped and the goal is 320
    // ahead of the human.
    if (h->raceDistance < 0.95f * race)
    {
      RacerRecord* carrier = race_FlagCarrier();
      if (carrier == r || carrier == nullptr)
      {
        if (carrier == nullptr)
          race_SetFlagCarrier(r);
        else
          d = h->raceDistance + 195.0f;
        ai.target = nullptr;
        ai.aiMode = ai.modeFrames = 0;
        ai.aggression = 0.0f;
      }
      else
      {
        ai.target = carrier;
        // Set again on every call, so the ten frames run out only once this rule stops applying.
        ai.aiMode = 2, ai.modeFrames = 10;
        ai.aggression = 0.4125f;
      }
    }
    else
    {
      ai.target = nullptr;
      ai.aiMode = ai.modeFrames = 0;
      ai.aggression = 0.0f;
      d = h->raceDistance + 320.0f;
    }
  }
  if (mode == 1 && (r->flags & CARAI_PLAYER_MASK))
  {
    ai.aggression = 0.8f;
    // A new human is drawn while one frame is left, so the timer does not run out and clear the
    // target in between.
    if (ai.modeFrames < 2 && carAI_numHumans > 0)
    {
      // The small amount taken off keeps a draw of 1 below 1, so the index stays in the list.
      const float pick = std::max(0.0f, rand_AIFloat() - 1.1920929e-07f);
      const int i = std::min(carAI_numHumans - 1,
                             static_cast<int>(pick * static_cast<float>(carAI_numHumans)));
      ai.target = carAI_humans[i];
      ai.aiMode = 3;
      ai.modeFrames = 500;
    }
  }
  // A target replaces the goal worked out so far.
  if (ai.aiMode == 2 && ai.target)
    d = ai.target->raceDistance + 45.0f;
  else if (ai.aiMode == 3 && ai.target)
    d = ai.target->raceDistance + 20.0f;
  if (mode == 2 && k < 6)
  {
    const float fp = std::max(0.0f, (1.0f - f) * static_cast<float>(n) - 1.0f);
    // Picks the one rank whose slot holds fp: with 10 drones and f = 0.55, fp is 3.5 and rank 4
    // goes hunting. The goal follows the target from the next call, as it was set above.
    if (static_cast<float>(k - 1) < fp && fp < static_cast<float>(k) &&
        h->raceDistance + a > r->raceDistance && ai.aiMode == 0 && ai.modeFrames == 0 && !ai.target)
    {
      ai.target = h;
      ai.modeFrames = 300;
      ai.aiMode = 2;
    }
  }
  if (!(r->flags & CARAI_PLAYER_MASK) && n > 0)
  {
    const float vh = h->raceDistance - h->prevRaceDistance;
    if (vh > 0.0f)
    {
      const float vl = carAI_drones[0]->raceDistance - carAI_drones[0]->prevRaceDistance;
      if (vh > vl && h->raceDistance < pref)
      {
        // Looks 15 frames on. A human gaining 4 a frame against 2, and 10 short of pref, comes out
        // 15 x 2 - 10 = 20 ahead, and the goal moves up by that.
        const float ph = h->raceDistance + 15.0f * vh, pl = pref + 15.0f * vl;
        if (ph > pl)
          d += ph - pl;
      }
    }
  }
  ai.progressError = d - r->raceDistance;
  if (r->raceDistance >= d)
    ai.aiThrottle = std::max(p, ai.aiThrottle - (r->raceDistance - d) / 128.0f * 0.05f);
  else
  {
    // 128 behind adds 0.05 to the throttle a call. Ahead of the goal it falls at the same rate,
    // but not below the pace fraction p.
    ai.aiThrottle = std::min(1.0f, ai.aiThrottle + ai.progressError / 128.0f * 0.05f);
    if (ai.progressError > 100.0f && ai.aiThrottle >= tau && nitroAllowed)
      c.buttons |= 1;
  }
  // Applied last, so the hint's throttle also limits the floor p.
  ai.aiThrottle = std::min(ai.aiThrottle, tau);
  // Must follow the target and aggression rules above, as it reads both and may end the chase.
  ModeTimerAndSteering(r, motion, mode);
  return ai.progressError;
}
