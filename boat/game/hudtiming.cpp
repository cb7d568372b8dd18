// hudtiming.cpp -- the race's timing points: checkpoints (time bonus for the first human, best
// split times, the split display), the lap line of looped tracks (laps counted both ways), the
// finish line (finish times, ties between humans) and the local player's finish sequence.
#include <cmath>
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/padio.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/game/hud.h"
#include "boat/game/audio.h"
#include "boat/game/race.h"
#include "boat/game/racesound.h"
#include "boat/sim/flare.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"

namespace
{
constexpr uint32_t RACE_FINISHED = 0x20;

bool Racing()
{
  return hudRacePhase == HUD_START || hudRacePhase == HUD_RACING;
}

float Hundredths(float clock)
{
  return std::trunc(clock * 100.0f) / 100.0f;
}

uint32_t SlotBit(const RacerRecord* r)
{
  return 1u << (r->slot % RACER_COUNT);
}

int Track()
{
  return track_Current >= 0 && track_Current < TRACK_COUNT ? track_Current : 0;
}

// Gives the humans of the tie mask their times in place order, 0.01 s apart; any tied racer
// the place order does not (yet) hold follows them, so none is left without a time.
void RetimeTie(float clock)
{
  const float base = std::trunc(clock * 100.0f);
  int k = 0;
  uint32_t timed = 0;
  for (uint32_t p = 0; p < placeCount && p < RACER_COUNT; ++p)
  {
    RacerRecord& r = racer_Table[placeOrder[p] % RACER_COUNT];
    const uint32_t bit = SlotBit(&r);
    if ((hud_State.tieMask & bit) && (r.flags & RACER_FLAG_HUMAN) && !(timed & bit))
    {
      r.finishTime = (base + static_cast<float>(k++)) / 100.0f + 0.0001f;
      timed |= bit;
    }
  }
  for (RacerRecord& r : racer_Table)
    if ((hud_State.tieMask & SlotBit(&r)) && (r.flags & RACER_FLAG_HUMAN) && !(timed & SlotBit(&r)))
    {
      r.finishTime = (base + static_cast<float>(k++)) / 100.0f + 0.0001f;
      timed |= SlotBit(&r);
    }
}
} // namespace

void hud_ResetTiming()
{
  for (uint32_t& m : hud_State.checkpointMask)
    m = 0;
  hud_State.tieMask = 0;
  hud_State.lastHumanFinish = 0.0f;
  hud_SecondPlayerWon = 0;
}

void hud_OnCheckpoint(WorldOb* ob, int index, int)
{
  RacerRecord* r = ob ? ob->racer.get() : nullptr;
  if (!r || !(r->flags & RACER_FLAG_HUMAN) || !Racing() || index < 0 || index >= TRACK_CHECKPOINTS)
    return;
  HudState& s = hud_State;
  uint32_t& mask = s.checkpointMask[index];
  const uint32_t bit = SlotBit(r);
  if (mask & bit)
    return;
  const float t = Hundredths(hud_TimeElapsed);
  if (mask == 0)
  {
    hud_TimeLeft += track_CheckpointBonus[index];
    hud_ShowMessage(1, HUD_MSG_TIME_EXTENDED);
    if (!race_State.twoPlayer)
      audio_Announce(5);
    if (s.timeUpStage)
    {
      racer_SetAllOutOfTime(0);
      s.timeUpStage = 0;
    }
  }
  float& best = s.bestCheckpoint[Track()][index];
  const float previous = best;
  const int32_t record = t < best ? 1 : 0;
  if (record)
    best = t;
  if (r->flags & RACER_FLAG_LOCAL)
  {
    hud_ShowCheckpointSplit(record, previous, t);
    if (!race_State.looped)
    {
      if (record)
        audio_OnCheckpointSound();
    }
    else
      audio_CallLap(race_State.laps - r->physBoat.path.lapsDone);
  }
  mask |= bit;
}

void hud_OnLapLine(WorldOb* ob, int, int forward)
{
  if (!race_State.looped)
  {
    std::printf("THIS TRACK IS NOT LOOPED, USE THE REGULAR CHECKPT/FINISHLINE TRIPWIRES!\n");
    return;
  }
  RacerRecord* r = ob ? ob->racer.get() : nullptr;
  if (!r)
    return;
  const bool local = (r->flags & RACER_FLAG_LOCAL) != 0;
  int32_t& laps = r->physBoat.path.lapsDone;
  if (!forward)
  {
    r->flags |= RACER_FLAG_OWES_CROSSING;
    --laps;
    if (local)
      audio_ResetZones(1);
    return;
  }
  if (!(r->flags & RACER_FLAG_OWES_CROSSING))
  {
    ++laps;
    if (laps == race_State.laps)
      hud_OnFinishLine(ob, 0, 0);
    else
      hud_OnCheckpoint(ob, laps - 1, 1);
  }
  else if (++laps >= 0)
    r->flags &= ~RACER_FLAG_OWES_CROSSING;
  if (local)
    audio_ResetZones(0);
}

void hud_OnFinishLine(WorldOb* ob, int, int)
{
  RacerRecord* r = ob ? ob->racer.get() : nullptr;
  if (!r || r->finishTime != 0.0f)
    return;
  phys_MarkFinished(&r->physBoat);
  const float clock = hud_TimeElapsed;
  if (!(r->flags & RACER_FLAG_HUMAN))
  {
    r->finishTime = Hundredths(clock);
    r->finishDistance = r->physBoat.path.distanceToGo;
    racectl_SetFinished(&r->controllerKind);
    return;
  }
  if (!Racing())
    return;
  HudState& s = hud_State;
  const bool tie = s.tieMask != 0 && clock == s.lastHumanFinish;
  if (!tie)
  {
    s.tieMask = SlotBit(r);
    s.lastHumanFinish = clock;
    r->finishTime = Hundredths(clock);
  }
  else
  {
    std::printf("HUD: THERE WAS A TIE, WOW!\n");
    s.tieMask |= SlotBit(r);
    RetimeTie(clock);
  }
  r->finishDistance = r->physBoat.path.distanceToGo;
  s.humanFinished = 1;
  r->physBoat.controlFlags |= RACE_FINISHED;
  if (r->flags & RACER_FLAG_LOCAL)
    hud_PlayerFinished(r, 0);
  if (!tie)
    return;
  // The tie moved the times of local players who crossed earlier in this frame: their finish
  // sequence runs again on their own records (time, place, high score), without the victory
  // view, which their first run already decided.
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* other = racerList[i];
    if (other && other != r && (other->flags & RACER_FLAG_LOCAL) && (s.tieMask & SlotBit(other)))
      hud_PlayerFinished(other, 1);
  }
}

void hud_PlayerFinished(RacerRecord* racer, int32_t noVictoryView)
{
  if (!racer)
    return;
  const int track = Track();
  const float best = hiscore_GetBestTime(track);
  const int32_t newHighScore = hiscore_RankOfTime(track, racer->finishTime) >= 0 ? 1 : 0;
  const HiscoreEntry& first = hiscore_Tables[track][0];
  // Byte 0 of an entry is its boat; the initials are bytes 1-3.
  hud_ShowFinishTimes(static_cast<uint8_t>(first.initials[1]),
                      static_cast<uint8_t>(first.initials[2]),
                      static_cast<uint8_t>(first.initials[3]), newHighScore, best);
  hud_ShowMessage(0, 0x1fc70);
  hud_State.messageTimer = 0.0f;
  const uint32_t place = racer->place;
  if (game_TwoPlayer)
  {
    if (place == 1)
      hud_SecondPlayerWon = racer != &racer_Table[0] ? 1 : 0;
  }
  else
    hud_SecondPlayerWon = 0;
  if (place == 1)
  {
    hud_ShowMessage(1, HUD_MSG_WINNER);
    audio_PlayResultMusic(1);
  }
  else
    audio_PlayResultMusic(0);
  audio_AnnounceFinish(static_cast<int>(place), racer->finishTime < best ? 1 : 0);
  track_RecordResult();
  padio_SetVibrationOff(1);
  freeRaceWon = static_cast<uint32_t>(racer_CheckFreeRace(place, localHumanPlace));
  if (freeRaceWon)
    hud_ShowMessage(1, HUD_MSG_FREE_WON);
  if (!noVictoryView && place == 1 && !race_State.twoPlayer)
  {
    race_SetCameraView(race_State.viewedHuman);
    hud_StartFlashes(racer);
  }
}
