// racesound_announcer.cpp -- the announcer: one pending line dispatched every fourth frame, the
// delayed-line and lap-call queues, the start, checkpoint, pickup and turbo rules and the
// announcer tripwires; and the race sound update that runs them every race frame.
#include <cstdio>

#include "boat/game/racesound.h"
#include "boat/game/speakers.h"
#include "boat/game/audio.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"

namespace
{
// Chooses which announcer line is heard and when, while a race runs. Most requests go through
// audio_Announce into a single pending slot, which audio_UpdateRace empties on every fourth frame.
// Lines that must wait for quiet sit in the delayed slot first, and lap calls pass through their
// own short timer before that. The rules count frames in the shared race state, so
// audio_UpdateRace has to run once per race frame for the delays to hold.
RaceSoundState& R = audio_RaceSounds;

constexpr int URGENT_PRIORITY = 106;
constexpr int LINE_PRIORITY = 105;
constexpr float START_THROTTLE = 0.8f;
constexpr uint32_t START_DELAY = 100;
constexpr uint32_t CHECKPOINT_DELAY = 60;
constexpr uint32_t LAP_DELAY = 8;
constexpr uint32_t LAP_LIMIT = 180;
constexpr uint32_t RACE_EVENT_GAP = 37;
constexpr float TURBO_FULL = 18.0f;

// The announcer's own generator (a 32-bit linear congruence), so that its draws never take
// numbers from the simulation's.
uint32_t s_seed = 0x2545F491u;
float OwnRandom()
{
  // The low bits of such a generator repeat quickly, so only the top 24 are used. They fit a float
  // exactly, and scaling by 2^-24 keeps the result below 1.
  s_seed = s_seed * 1664525u + 1013904223u;
  return static_cast<float>(s_seed >> 8) * (1.0f / 16777216.0f);
}
RaceSoundRandom s_random = OwnRandom;

// Null when the local slot lies outside the racer table; the rules that need a racer are then
// skipped.
RacerRecord* LocalRacer()
{
  return localSlot < static_cast<uint32_t>(RACER_COUNT) ? &racer_Table[localSlot] : nullptr;
}

// The racer value two words after the stored turbo time: non-zero once the racer finished.
float TurboStopValue(const RacerRecord* r)
{
  return r->finishTime;
}

bool Plays(int channel)
{
  return audio_IsHandlePlaying(channel) != 0;
}

void CallLine(int line, int channel, int priority, int* result = nullptr)
{
  const AnnouncerLine& l = audio_AnnouncerLines[line];
  const int got = audio_Call(static_cast<int>(l.gameId), l.volume, l.pan, channel, priority);
  if (result)
    *result = got;
}

// There is one slot, so a new delayed line replaces one still waiting and restarts the count.
void Delay(int line, uint32_t limit)
{
  R.delayed.armed = 1;
  R.delayed.frames = 0;
  R.delayed.limit = limit;
  R.delayed.line = line;
}

bool Looped(int track)
{
  return track == 10 || track == 11 || track == 12;
}

void DispatchPending()
{
  if (R.pendingLine < 0)
    return;
  const int line = R.pendingLine;
  // The slot is emptied before the channel test, so a line that meets an urgent one is dropped and
  // not tried again.
  R.pendingLine = -1;
  if (Plays(ANNOUNCER_URGENT_CHANNEL))
    return;
  int got = 0;
  CallLine(line, ANNOUNCER_CHANNEL, LINE_PRIORITY, &got);
  if (!got && (line == 5 || (line >= 24 && line <= 55)))
  {
    audio_FadeOutHandle(ANNOUNCER_CHANNEL, 0.5f);
    CallLine(line, ANNOUNCER_URGENT_CHANNEL, URGENT_PRIORITY);
  }
}

void TurboWatch(const RacerRecord* r)
{
  const float t = r->pickupSeconds;
  if (t <= 6.75f || TurboStopValue(r) != 0.0f)
  {
    R.turboFrames = 0;
    return;
  }
  // Any change in the stored turbo time restarts the wait, so the reminders count only frames in
  // which it stays the same.
  if (t != R.turboLast)
  {
    R.turboLast = t;
    R.turboFrames = 0;
    return;
  }
  ++R.turboFrames;
  if (R.turboFrames == 500)
    audio_Announce(19);
  else if (R.turboFrames == 1000)
    audio_Announce(20);
  else if (R.turboFrames == 1500)
  {
    audio_Announce(21);
    R.turboFrames -= 450;
  }
  else
    return;
  R.turboReminded = 1;
}
} // namespace

void audio_SetRaceSoundRandom(RaceSoundRandom source)
{
  s_random = source ? source : OwnRandom;
}

void audio_Announce(int line)
{
  if (line < 0 || line >= ANNOUNCER_LINES)
    return;
  if (R.pendingLine >= 0 &&
      audio_AnnouncerLines[line].priority < audio_AnnouncerLines[R.pendingLine].priority)
    return;
  // These lines skip the pending slot and cut off whatever the urgent channel is playing. A
  // pending line stays in its slot.
  if (line <= 3)
  {
    if (Plays(ANNOUNCER_URGENT_CHANNEL))
      audio_StopHandle(ANNOUNCER_URGENT_CHANNEL);
    CallLine(line, ANNOUNCER_URGENT_CHANNEL, URGENT_PRIORITY);
    return;
  }
  R.pendingLine = line;
}

void audio_PickupSound()
{
  ++R.pickups;
  const RacerRecord* r = LocalRacer();
  if (!r)
    return;
  // Storing the new time here restarts the turbo reminders from this pickup.
  R.turboLast = r->pickupSeconds;
  R.turboFrames = 0;
  if (r->pickupSeconds == TURBO_FULL)
    audio_Announce(22);
}

void audio_StartCountdownPause()
{
  R.start.armed = 1;
  // audio_UpdateRace tests for exactly this frame, so it must run on it for the line to be said.
  R.start.frame = gameloop_FrameCounter + START_DELAY;
}

void audio_CallLap(int lapsLeft, int track)
{
  if (!Looped(track))
  {
    std::printf("THIS IS NOT A LOOPED TRACK, WHY ARE WE TRYING TO CALL THE LAP NUMBER?\n");
    return;
  }
  if (lapsLeft != 1 && lapsLeft != 2)
  {
    std::printf("UNHANDLED AMOUNT OF LAPS, NO SOUNDCALL MADE!\n");
    return;
  }
  R.lapCall.armed = 1;
  R.lapCall.frames = 0;
  R.lapCall.line = lapsLeft == 1 ? 81 : 80;
}

void audio_CallLap(int lapsLeft)
{
  audio_CallLap(lapsLeft, R.track);
}

void audio_OnCheckpointSound()
{
  R.checkpoint.armed = 1;
  R.checkpoint.frames = 0;
}

void audio_AnnounceRaceEvent(int n)
{
  if (n < 0 || n >= 6)
    return;
  const uint32_t now = gameloop_FrameCounter;
  // The unsigned difference stays right when the frame counter wraps. An event at frame 100 blocks
  // others up to frame 136, and a refused one doesn't extend the gap.
  if (R.lastEventFrame != RACE_EVENT_NEVER && now - R.lastEventFrame < RACE_EVENT_GAP)
    return;
  R.lastEventFrame = now;
  audio_Announce(10 + n);
}

void audio_AnnounceFinish(int place, int flag)
{
  audio_Announce(flag ? 39 + place : 23 + place);
  audio_StopScrape();
  audio_SetCollisionSounds(0);
}

void audio_PlayResultMusic(int won)
{
  // Uses the music zones' channel and priority.
  audio_Call(won ? 22 : 23, 255, 50, 0, 127);
}

void audio_OnAnnouncerTripwire(WorldOb*, int argument, int forward)
{
  if (!forward)
    return;
  const RacerRecord* r = LocalRacer();
  switch (argument)
  {
  case 0:
    audio_Announce(58);
    break;
  case 1:
    audio_Announce(59);
    break;
  case 2:
  {
    static constexpr int kLines[8] = {68, 67, 63, 64, 74, 70, 65, 66};
    float u = s_random();
    if (u > 0.99f)
      u = 0.99f;
    int choice = static_cast<int>(8.0f * u);
    if (choice < 0)
      choice = 0; // a source outside [0, 1) would index outside the eight
    // The same line is never chosen twice running: a repeated 5 becomes 4, and a repeated 0
    // becomes 1.
    if (choice == R.lastRandomChoice)
      choice = choice > 0 ? choice - 1 : choice + 1;
    R.lastRandomChoice = choice;
    audio_Announce(kLines[choice]);
    break;
  }
  case 3:
    Delay(69, 60);
    break;
  case 4:
    audio_Announce(73);
    break;
  case 5:
    Delay(61, 60);
    break;
  case 6:
    Delay(s_random() <= 0.5f ? 76 : 75, 90);
    break;
  case 7:
    if (race_State.looped && (R.track == 10 || R.track == 11))
    {
      // Said only with one lap to go, such as 2 laps done of 3.
      if (r && race_State.laps - r->physBoat.path.lapsDone == 1)
        Delay(82, 60);
    }
    else if (!race_State.looped)
      Delay(56, 60);
    break;
  case 8:
    audio_Announce(16);
    // Argument 9 compares against this mark and scolds only if the count hasn't moved since.
    R.pickupsAtTripwire = R.pickups;
    break;
  case 9:
    if (R.pickups == R.pickupsAtTripwire)
      audio_Announce(17);
    break;
  case 10:
    // Not while the booster burns: the reminders say to use it.
    if (r && r->pickupSeconds > 0.0f && !(r->pickupFlags & 1u))
      audio_Announce(R.turboReminded ? 21 : 19);
    break;
  case 11:
  {
    const float u = s_random();
    audio_Announce(u > 0.66f ? 62 : (u > 0.33f ? 79 : 72));
    break;
  }
  case 12:
    audio_Announce(83);
    break;
  default:
    break;
  }
}

void audio_UpdateRace()
{
  const uint32_t frame = gameloop_FrameCounter;
  // 1. The listener follows the camera.
  audio_CopyListenerFromCamera();
  // 2. The pending line, every fourth frame.
  if ((frame & 3u) == 3u)
    DispatchPending();
  const RacerRecord* r = LocalRacer();
  // 3. The start line, unless the throttle was let go.
  if (R.start.armed)
  {
    // The throttle isn't tested on the target frame itself; dropping below 0.8 on an earlier frame
    // cancels the line for good.
    if (frame == R.start.frame)
    {
      audio_Announce(4);
      R.start.armed = 0;
    }
    else if (r && r->controls.throttle < START_THROTTLE)
      R.start.armed = 0;
  }
  if (r)
  {
    // 4. Turbo kept too long.
    TurboWatch(r);
    // 5. The first pickup nearly spent.
    if (R.pickups == 1 && r->pickupSeconds < 2.7f)
    {
      audio_Announce(23);
      // Moving the count past 1 keeps this line from repeating on the following frames.
      R.pickups = 2;
    }
  }
  // 6. The checkpoint line.
  if (R.checkpoint.armed && ++R.checkpoint.frames >= CHECKPOINT_DELAY && R.pendingLine < 0)
  {
    // The frame count goes on while another line is pending, so this one follows as soon as the
    // slot is free after frame 60.
    audio_Announce(s_random() <= 0.5f ? 78 : 77);
    R.checkpoint.armed = 0;
  }
  // 7. The lap call into the delayed-line queue.
  if (R.lapCall.armed && ++R.lapCall.frames >= LAP_DELAY)
  {
    R.lapCall.armed = 0;
    Delay(R.lapCall.line, LAP_LIMIT);
  }
  // 8. The delayed line once both announcer channels are silent.
  if (R.delayed.armed)
  {
    ++R.delayed.frames;
    // Silence is tested before the limit, so a line can still be said on its last allowed frame.
    // If the channels stay busy until then, it is dropped.
    if (!Plays(ANNOUNCER_CHANNEL) && !Plays(ANNOUNCER_URGENT_CHANNEL))
    {
      R.delayed.armed = 0;
      audio_Announce(R.delayed.line);
    }
    else if (R.delayed.frames >= R.delayed.limit)
      R.delayed.armed = 0;
  }
  // 9. Speakers; 10. the scrape.
  audio_UpdateSpeakers();
  audio_UpdateScrape();
}
