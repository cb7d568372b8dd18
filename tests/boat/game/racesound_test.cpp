// racesound_test.cpp -- the race's sounds over the real audio manager: the announcer's
// priorities, channels and queues, its race rules, zones, tripwire sounds, engines and the
// race's start and end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/game/audio.h"
#include "boat/sim/camera.h"
#include "boat/sim/game.h"
#include "tests/boat/game/racesound_fixture.h"

namespace
{
using rs_test::On;
using rs_test::RaceSound;

// On returns game ids while the announcer works with line numbers; this turns one into the other.
// The line is not checked against the table's size.
int LineId(int line)
{
  return static_cast<int>(audio_AnnouncerLines[line].gameId);
}

// Runs frames until the next dispatch frame (low two bits set) has run.
void ToDispatch()
{
  // The body runs before the test, so at least one frame passes even if the counter already ends
  // in 3. From SetUp's 1 it runs frames 2 and 3; from 3 it runs four, up to 7.
  do
    rs_test::Frame();
  while ((gameloop_FrameCounter & 3u) != 3u);
}

// The race's track, without loading its banks and call table.
void OnTrack(int track)
{
  // Writing the field directly keeps bank loads out of the log, and track rules can be tried
  // without starting a race.
  audio_RaceSounds.track = track;
}

// The random hook is a plain function and carries no state, so a test sets its next draw through
// this variable.
float s_randomValue = 0.0f;
float FixedRandom()
{
  return s_randomValue;
}

using Announcer = RaceSound;

TEST_F(Announcer, LineTable)
{
  struct Case
  {
    int line;
    uint32_t id;
    uint16_t priority;
  };
  const Case cases[] = {{0, 61, 65535},   {4, 63, 65533},   {5, 86, 65535},   {7, 65, 65534},
                        {10, 82, 32767},  {11, 74, 32773},  {15, 78, 32769},  {18, 69, 32765},
                        {21, 68, 32768},  {23, 71, 32764},  {40, 85, 65535},  {56, 79, 65535},
                        {57, 83, 65530},  {58, 151, 32762}, {61, 119, 32765}, {79, 418, 32764},
                        {80, 486, 32788}, {82, 492, 65535}, {83, 239, 65525}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(audio_AnnouncerLines[c.line].gameId, c.id) << c.line;
    EXPECT_EQ(audio_AnnouncerLines[c.line].priority, c.priority) << c.line;
    EXPECT_EQ(audio_AnnouncerLines[c.line].volume, 255);
    EXPECT_EQ(audio_AnnouncerLines[c.line].pan, 0);
  }
}

TEST_F(Announcer, PendingLineByPriority)
{
  audio_Announce(40);
  audio_Announce(30); // same priority: replaces
  EXPECT_EQ(audio_RaceSounds.pendingLine, 30);
  audio_Announce(8); // lower: dropped
  EXPECT_EQ(audio_RaceSounds.pendingLine, 30);
  // 84 is one past the highest line checked in LineTable. Neither it nor -1 may disturb the
  // waiting line.
  audio_Announce(84);
  audio_Announce(-1);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 30);
  ToDispatch();
  EXPECT_EQ(On(ANNOUNCER_CHANNEL), std::vector<int>{LineId(30)});
  EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
  // A lower line once nothing is pending.
  audio_Announce(8);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 8);
}

TEST_F(Announcer, UrgentLinesPlayAtOnceOnChannelSix)
{
  audio_Call(LineId(1), 255, 0, ANNOUNCER_URGENT_CHANNEL, 106);
  audio_Announce(40);
  audio_Announce(2);
  EXPECT_EQ(On(ANNOUNCER_URGENT_CHANNEL), std::vector<int>{LineId(2)});
  EXPECT_EQ(audio_RaceSounds.pendingLine, 40); // still waiting
  // While channel 6 sounds, the pending line is dropped at its dispatch.
  ToDispatch();
  EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
  EXPECT_TRUE(On(ANNOUNCER_CHANNEL).empty());
}

TEST_F(Announcer, FinishLinesFallBackToChannelSix)
{
  // Channel 7 busy: line 5 fades it out and plays on channel 6; line 8 is simply lost.
  struct Case
  {
    int line;
    bool fallsBack;
  };
  const Case cases[] = {{5, true}, {24, true}, {55, true}, {56, false}, {8, false}};
  for (const Case& c : cases)
  {
    // The fade and the channel 6 voice of the previous case would otherwise count in this one.
    audio_StopAllVoices();
    audio_Call(LineId(60), 255, 0, ANNOUNCER_CHANNEL, 105);
    audio_Announce(c.line);
    // The fallback is decided at the dispatch frame, so unlike an urgent line nothing reaches
    // channel 6 right after the call.
    EXPECT_TRUE(On(ANNOUNCER_URGENT_CHANNEL).empty());
    ToDispatch();
    EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
    if (c.fallsBack)
    {
      EXPECT_TRUE(rs_test::FadingOut(ANNOUNCER_CHANNEL)) << c.line;
      EXPECT_EQ(On(ANNOUNCER_URGENT_CHANNEL), std::vector<int>{LineId(c.line)}) << c.line;
    }
    else
    {
      EXPECT_FALSE(rs_test::FadingOut(ANNOUNCER_CHANNEL)) << c.line;
      EXPECT_TRUE(On(ANNOUNCER_URGENT_CHANNEL).empty()) << c.line;
    }
  }
}

TEST_F(Announcer, TurboKeptTooLong)
{
  racer_Table[0].pickupSeconds = 10.0f;
  std::vector<std::pair<uint32_t, int>> said;
  int last = -1;
  // The first Frame steps the counter once before its update, so adding 1 makes that frame offset
  // 0 in the list.
  const uint32_t first = gameloop_FrameCounter + 1;
  for (int i = 0; i < 2500; ++i)
  {
    rs_test::Frame();
    const int p = audio_RaceSounds.pendingLine;
    if (p != last && p >= 19 && p <= 21)
      said.emplace_back(gameloop_FrameCounter - first, p);
    last = p;
    // A voice left on channel 6 or 7 would keep the next reminder from being played.
    audio_StopAllVoices(); // every line heard at once
  }
  const std::vector<std::pair<uint32_t, int>> expected = {
      {500, 19}, {1000, 20}, {1500, 21}, {1950, 21}, {2400, 21}};
  EXPECT_EQ(said, expected);
  EXPECT_EQ(audio_RaceSounds.turboReminded, 1u);
  // Spending, finishing or holding 6.75 s or less resets the count.
  struct Case
  {
    float seconds, finish;
  };
  // The cases change one condition each: the store falls from 10 to 9, it sits exactly on the
  // limit, or a finish time is set.
  for (const Case& c : {Case{9.0f, 0.0f}, Case{6.75f, 0.0f}, Case{9.0f, 31.5f}})
  {
    racer_Table[0].pickupSeconds = c.seconds;
    racer_Table[0].finishTime = c.finish;
    rs_test::Frame();
    rs_test::Frame();
    // The bound is 1 and not 0, as the second of the two frames may already start a new count.
    EXPECT_LE(audio_RaceSounds.turboFrames, 1u) << c.seconds;
  }
}

// Covers the lines that depend on the turbo store and on the pickups made. audio_ResetRace
// separates the parts, since both the pending line and the pickup state carry over from one call
// to the next.
TEST_F(Announcer, PickupsAndTheirLines)
{
  RacerRecord& r = racer_Table[0];
  // Full store: line 22.
  r.pickupSeconds = 18.0f;
  audio_PickupSound();
  EXPECT_EQ(audio_RaceSounds.pendingLine, 22);
  EXPECT_EQ(audio_RaceSounds.turboLast, 18.0f);
  ToDispatch();
  audio_StopAllVoices();
  // The first pickup nearly spent: line 23, once.
  audio_ResetRace();
  r.pickupSeconds = 4.5f;
  audio_PickupSound();
  ToDispatch();
  EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
  // The store drops from 4.5 to 2.6 s without another pickup, and the next frame queues the line.
  r.pickupSeconds = 2.6f;
  rs_test::Frame();
  EXPECT_EQ(audio_RaceSounds.pendingLine, 23);
  EXPECT_EQ(audio_RaceSounds.pickups, 2u);
  // Tripwires 8 and 9: line 17 only when nothing was collected in between.
  audio_ResetRace();
  audio_OnAnnouncerTripwire(nullptr, 8, 1);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 16);
  audio_OnAnnouncerTripwire(nullptr, 9, 1);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 17);
  audio_ResetRace();
  audio_OnAnnouncerTripwire(nullptr, 8, 1);
  // The store is at 2.6 s here, not full, so the pickup queues no line of its own and 16 is still
  // waiting after tripwire 9.
  audio_PickupSound();
  audio_OnAnnouncerTripwire(nullptr, 9, 1);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 16);
}

TEST_F(Announcer, StartLineUnlessTheThrottleFalls)
{
  struct Case
  {
    float throttle;
    bool said;
  };
  for (const Case& c : {Case{1.0f, true}, Case{0.79f, false}})
  {
    audio_ResetRace();
    racer_Table[0].controls.throttle = 1.0f;
    audio_StartCountdownPause();
    for (int i = 0; i < 50; ++i)
      rs_test::Frame();
    racer_Table[0].controls.throttle = c.throttle;
    for (int i = 0; i < 50; ++i)
    {
      EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
      rs_test::Frame();
    }
    EXPECT_EQ(audio_RaceSounds.pendingLine, c.said ? 4 : -1) << c.throttle;
    EXPECT_EQ(audio_RaceSounds.start.armed, 0u);
  }
}

// A lap line passes through three stages: lapCall for eight frames, then the delayed queue until
// the announcer's channels are silent, then the pending slot. Calls with other lap counts, or on a
// track without laps, print a message and arm nothing.
TEST_F(Announcer, LapCalls)
{
  struct Case
  {
    int lapsLeft, track;
    int line; // -1: nothing queued
    const char* message;
  };
  const Case cases[] = {
      {1, 10, 81, ""},
      {2, 12, 80, ""},
      {3, 10, -1, "UNHANDLED AMOUNT OF LAPS, NO SOUNDCALL MADE!\n"},
      {0, 11, -1, "UNHANDLED AMOUNT OF LAPS, NO SOUNDCALL MADE!\n"},
      {1, 4, -1, "THIS IS NOT A LOOPED TRACK, WHY ARE WE TRYING TO CALL THE LAP NUMBER?\n"},
  };
  for (const Case& c : cases)
  {
    audio_ResetRace();
    audio_StopAllVoices();
    // The refusals are reported only as printed text, so the output is captured per case; an
    // accepted call must print nothing.
    testing::internal::CaptureStdout();
    audio_CallLap(c.lapsLeft, c.track);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(audio_RaceSounds.lapCall.armed, c.line >= 0 ? 1u : 0u);
    if (c.line < 0)
      continue;
    // Eight frames to the delayed queue, then as soon as channels 6 and 7 are silent.
    audio_Call(LineId(60), 255, 0, ANNOUNCER_CHANNEL, 105);
    for (int i = 0; i < 7; ++i)
      rs_test::Frame();
    EXPECT_EQ(audio_RaceSounds.delayed.armed, 0u);
    rs_test::Frame();
    EXPECT_EQ(audio_RaceSounds.delayed.armed, 1u);
    EXPECT_EQ(audio_RaceSounds.delayed.line, c.line);
    rs_test::End(ANNOUNCER_CHANNEL);
    rs_test::Frame();
    EXPECT_EQ(audio_RaceSounds.pendingLine, c.line);
  }
  // The one-argument form uses the race's track; a queued line waiting past its limit is lost.
  audio_ResetRace();
  OnTrack(9);
  testing::internal::CaptureStdout();
  audio_CallLap(1);
  // Reading the captured text also ends the capture; the accepted call on track 11 below runs
  // without one.
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
  OnTrack(11);
  audio_CallLap(1);
  audio_Call(LineId(60), 255, 0, ANNOUNCER_CHANNEL, 105);
  // Channel 7 stays busy throughout. After 8 frames to reach the delayed queue and 178 of waiting
  // the line is still held; frame 187 discards it without it becoming pending.
  for (int i = 0; i < 8 + 178; ++i)
    rs_test::Frame();
  EXPECT_EQ(audio_RaceSounds.delayed.armed, 1u);
  rs_test::Frame();
  EXPECT_EQ(audio_RaceSounds.delayed.armed, 0u);
  EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
}

TEST_F(Announcer, CheckpointLineWaitsSixtyFramesAndForSilence)
{
  audio_SetRaceSoundRandom(FixedRandom);
  struct Case
  {
    float random;
    int line;
  };
  for (const Case& c : {Case{0.5f, 78}, Case{0.51f, 77}})
  {
    audio_ResetRace();
    s_randomValue = c.random;
    audio_OnCheckpointSound();
    for (int i = 0; i < 59; ++i)
      rs_test::Frame();
    EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
    // From 60 frames on, but only once no line is pending.
    audio_Announce(40);
    do
    {
      rs_test::Frame();
      if (audio_RaceSounds.pendingLine == 40)
      {
        EXPECT_EQ(audio_RaceSounds.checkpoint.armed, 1u);
      }
    } while (audio_RaceSounds.pendingLine == 40);
    EXPECT_EQ(audio_RaceSounds.pendingLine, c.line) << c.random;
    EXPECT_EQ(audio_RaceSounds.checkpoint.armed, 0u);
  }
}

// The first event is accepted at once. One after 36 frames is dropped, not stored, so it has to be
// sent again after the 37th frame to be heard.
TEST_F(Announcer, RaceEventsAtMostEvery37Frames)
{
  audio_AnnounceRaceEvent(0);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 10);
  // Emptied by hand, so a line found later can only come from the second event.
  audio_RaceSounds.pendingLine = -1;
  for (int i = 0; i < 36; ++i)
    rs_test::Frame();
  audio_AnnounceRaceEvent(2);
  EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
  rs_test::Frame();
  audio_AnnounceRaceEvent(2);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 12);
  audio_RaceSounds.pendingLine = -1;
  // Forty frames are past the limit of 37, so events 6 and -1 are refused for their numbers and
  // not for coming too soon.
  for (int i = 0; i < 40; ++i)
    rs_test::Frame();
  audio_AnnounceRaceEvent(6);
  audio_AnnounceRaceEvent(-1);
  EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
}

TEST_F(Announcer, FinishAndResultMusic)
{
  audio_AnnounceFinish(1, 1);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 40);
  audio_RaceSounds.pendingLine = -1;
  audio_AnnounceFinish(3, 0);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 26);
  audio_PlayResultMusic(1);
  EXPECT_EQ(On(0), std::vector<int>{22});
  audio_PlayResultMusic(0);
  // Both pieces use channel 0, and the second call leaves only its own voice there.
  EXPECT_EQ(On(0), std::vector<int>{23});
  EXPECT_EQ(rs_test::VolumeOn(0), 255);
}

TEST_F(Announcer, Tripwires)
{
  audio_SetRaceSoundRandom(FixedRandom);
  struct Case
  {
    int argument;
    float random;
    int pending; // -1 none
    int delayed; // -1 none
    uint32_t limit;
  };
  const Case cases[] = {
      {0, 0, 58, -1, 0},      {1, 0, 59, -1, 0},      {3, 0, -1, 69, 60},     {4, 0, 73, -1, 0},
      {5, 0, -1, 61, 60},     {6, 0.5f, -1, 76, 90},  {6, 0.6f, -1, 75, 90},  {12, 0, 83, -1, 0},
      {11, 0.67f, 62, -1, 0}, {11, 0.66f, 79, -1, 0}, {11, 0.33f, 72, -1, 0}, {2, 0.0f, 68, -1, 0},
      {2, 0.999f, 66, -1, 0}, {2, 0.3f, 63, -1, 0},
  };
  for (const Case& c : cases)
  {
    audio_ResetRace();
    s_randomValue = c.random;
    audio_OnAnnouncerTripwire(nullptr, c.argument, 1);
    EXPECT_EQ(audio_RaceSounds.pendingLine, c.pending) << c.argument << " " << c.random;
    // The line number counts only while the queue is armed, so an idle queue is reported as -1
    // whatever the field holds.
    EXPECT_EQ(audio_RaceSounds.delayed.armed ? audio_RaceSounds.delayed.line : -1, c.delayed)
        << c.argument;
    if (c.delayed >= 0)
    {
      EXPECT_EQ(audio_RaceSounds.delayed.limit, c.limit);
    }
    // Backward crossings say nothing.
    audio_ResetRace();
    audio_OnAnnouncerTripwire(nullptr, c.argument, 0);
    EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
    EXPECT_EQ(audio_RaceSounds.delayed.armed, 0u);
  }
  // Argument 2 never repeats its last choice: the one before it, or after the first.
  audio_ResetRace();
  s_randomValue = 0.3f; // choice 2: line 63
  audio_OnAnnouncerTripwire(nullptr, 2, 1);
  audio_RaceSounds.pendingLine = -1;
  audio_OnAnnouncerTripwire(nullptr, 2, 1);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 67);
  audio_RaceSounds.pendingLine = -1;
  s_randomValue = 0.0f;
  audio_OnAnnouncerTripwire(nullptr, 2, 1);
  audio_RaceSounds.pendingLine = -1;
  audio_OnAnnouncerTripwire(nullptr, 2, 1);
  EXPECT_EQ(audio_RaceSounds.pendingLine, 67);
}

TEST_F(Announcer, TripwireLapAndTurboRules)
{
  struct Case
  {
    int track, looped, laps, done;
    int delayed;
  };
  const Case cases[] = {
      {10, 1, 3, 2, 82}, {11, 1, 3, 2, 82}, {10, 1, 3, 1, -1},
      {12, 1, 3, 2, -1}, {4, 0, 1, 0, 56},  {10, 0, 1, 0, 56},
  };
  for (const Case& c : cases)
  {
    audio_ResetRace();
    OnTrack(c.track);
    race_State.looped = c.looped;
    race_State.laps = c.laps;
    racer_Table[0].physBoat.path.lapsDone = c.done;
    audio_OnAnnouncerTripwire(nullptr, 7, 1);
    EXPECT_EQ(audio_RaceSounds.delayed.armed ? audio_RaceSounds.delayed.line : -1, c.delayed)
        << c.track << " " << c.done;
  }
  // Argument 10: with turbo stored and not burning, line 19, or 21 after a reminder.
  RacerRecord& r = racer_Table[0];
  struct Turbo
  {
    float seconds;
    uint32_t flags;
    uint32_t reminded;
    int line;
  };
  // The second number is pickupFlags: with bit 0 set the turbo is burning, and 5 s in store give
  // no line. An empty store gives none either.
  const Turbo turbo[] = {{5, 0, 0, 19}, {5, 0, 1, 21}, {5, 1, 0, -1}, {0, 0, 0, -1}};
  for (const Turbo& t : turbo)
  {
    audio_ResetRace();
    r.pickupSeconds = t.seconds;
    r.pickupFlags = t.flags;
    audio_RaceSounds.turboReminded = t.reminded;
    audio_OnAnnouncerTripwire(nullptr, 10, 1);
    EXPECT_EQ(audio_RaceSounds.pendingLine, t.line) << t.seconds << " " << t.flags;
  }
}

// ---- zones, tripwire sounds, engines, start and end

using RaceSounds = RaceSound;

// Each crossing moves an index by one through the track's list and plays the entry it lands on,
// where a silence entry stops the channel. List B goes 0, 1, 2, 1, 0 here, and the extra step back
// leaves it at 0.
TEST_F(RaceSounds, ZoneTripwiresStepTheLists)
{
  OnTrack(0);
  // List B of track 0 = {silence, 468, silence}: forward, forward, backward across 102.
  audio_OnZoneTripwireB(nullptr, 0, 1);
  EXPECT_EQ(On(1), std::vector<int>{468});
  EXPECT_EQ(rs_test::VolumeOn(1), 191);
  audio_OnZoneTripwireB(nullptr, 0, 1);
  EXPECT_TRUE(On(1).empty());
  audio_OnZoneTripwireB(nullptr, 0, 0);
  EXPECT_EQ(On(1), std::vector<int>{468});
  // Down to the first entry (silence), where a further step moves nothing; tripwire 103
  // (argument 1) steps the other way.
  audio_OnZoneTripwireB(nullptr, 0, 0);
  EXPECT_TRUE(On(1).empty());
  audio_OnZoneTripwireB(nullptr, 0, 0);
  EXPECT_EQ(audio_RaceSounds.zoneB, 0);
  // Argument 1 reverses the direction, so this backward crossing steps up from entry 0 to entry 1.
  audio_OnZoneTripwireB(nullptr, 1, 0);
  EXPECT_EQ(On(1), std::vector<int>{468});
  // List A is music on channel 0.
  audio_OnZoneTripwireA(nullptr, 0, 1);
  // List A starts on 251, as the reset test shows, so one step forward reaches 252.
  EXPECT_EQ(On(0), std::vector<int>{252});
  EXPECT_EQ(rs_test::VolumeOn(0), 216);
}

// A reset sets the indices to one end of the lists or the other, and a restart plays whatever
// entry the index is on without moving it.
TEST_F(RaceSounds, ZoneResetAndRestart)
{
  OnTrack(0);
  audio_ResetZones(1);
  EXPECT_EQ(audio_RaceSounds.zoneA, 5);
  // List B of track 0 has the three entries 0 to 2, so 3 is one past its end.
  EXPECT_EQ(audio_RaceSounds.zoneB, 3);
  // The index past list B's end plays nothing on a restart (and reads no entry).
  audio_RestartZoneSoundB(1);
  EXPECT_TRUE(On(1).empty());
  audio_RestartZoneSoundA(1);
  EXPECT_EQ(On(0), std::vector<int>{255});
  // Without this the 255 still playing would hide that the next call starts nothing.
  audio_StopAllVoices();
  audio_RestartZoneSoundA(0); // zone flag 1: the argument must be set
  EXPECT_TRUE(On(0).empty());
  audio_ResetZones(0);
  audio_RestartZoneSoundA(1);
  EXPECT_EQ(On(0), std::vector<int>{251});
  // Silence entries stay silent on a restart.
  audio_StopAllVoices();
  audio_RestartZoneSoundB(1);
  EXPECT_TRUE(On(1).empty());
  // Track 9 has zone flag 0 and empty lists: nothing either way.
  OnTrack(9);
  audio_RestartZoneSoundA(0);
  audio_RestartZoneSoundB(0);
  audio_OnZoneTripwireA(nullptr, 0, 1);
  EXPECT_TRUE(On(0).empty());
  EXPECT_TRUE(On(1).empty());
}

TEST_F(RaceSounds, SoundTripwires)
{
  struct Case
  {
    int argument, forward;
    int id;
    bool plays;
    int volume;
  };
  const Case cases[] = {
      {1, 1, 176, true, 120}, {1, 0, 176, false, 0},  {2, 1, 176, false, 0},
      {2, 0, 176, true, 120}, {3, 1, 177, true, 255}, {3, 0, 177, true, 255},
      {4, 0, 186, true, 255}, {5, 1, 178, true, 255}, {6, 1, 263, true, 255},
      {7, 1, 263, false, 0},  {8, 1, 261, true, 255}, {9, 0, 261, true, 255},
      {10, 1, 197, true, 75}, {11, 1, 197, false, 0},
  };
  for (const Case& c : cases)
  {
    audio_StopAllVoices();
    // A voice of the same id is put on channel 5 first, at volume 1, so the cases that stop a
    // sound have one to stop.
    audio_Call(c.id, 1, 0, 5, 110);
    audio_OnSoundTripwire(nullptr, c.argument, c.forward);
    const std::vector<int> on = On(5);
    if (c.plays)
    {
      EXPECT_EQ(on.back(), c.id) << c.argument;
      // The voice set up above holds record 0, so the one started by the tripwire is in record 1.
      // Its volume is read there, because VolumeOn would return that of the first.
      EXPECT_EQ(audio_GetVoices()[1].volume, static_cast<uint32_t>(c.volume)) << c.argument;
    }
    else
    {
      EXPECT_TRUE(on.empty()) << c.argument << " " << c.forward;
    }
  }
  audio_StopAllVoices();
  // 0 and 12 lie just outside the arguments 1 to 11 used above and must start nothing.
  audio_OnSoundTripwire(nullptr, 0, 1);
  audio_OnSoundTripwire(nullptr, 12, 1);
  EXPECT_TRUE(On(5).empty());
}

// The second argument picks the player's engine bank, 21 for 1 and 20 for 0, while the drone
// engine stays 33:0. The old engines are stopped before the new ones start, and the log has to
// show that order.
TEST_F(RaceSounds, EnginesByBoatAndPlayers)
{
  audio_LoadRaceSounds(9, 1);
  const std::vector<std::string> expected = {"bank 21",    "stop main", "main 21:2 21:4 21:3",
                                             "stop drone", "bank 33",   "drone 33:0"};
  EXPECT_EQ(rs_test::Log(), expected);
  rs_test::Log().clear();
  audio_LoadRaceSounds(9, 0);
  EXPECT_EQ(rs_test::Log()[2], "main 20:2 20:4 20:3");
  rs_test::Log().clear();
  audio_UpdateEngine(0, 200, 100, 55);
  audio_SetEngineMode(1);
  // Mode 3 and, below, engine 3 must leave no trace: six calls are made but only four lines are
  // expected.
  audio_SetEngineMode(3);
  audio_UpdateEngine(3, 1, 1, 1);
  race_State.twoPlayer = 1;
  controls_CurrentPlayer = 1;
  audio_UpdateEngine(0, 200, 100, 55);
  // The fifth argument names the player itself, so player 0 is logged although
  // controls_CurrentPlayer is 1; the call before it falls back on that variable.
  audio_UpdateEngine(0, 90, 80, 70, 0);
  const std::vector<std::string> engines = {"engine 0 200 100 55", "engine 1 0 127 127",
                                            "engine2 0 200 100 55 player 1",
                                            "engine2 0 90 80 70 player 0"};
  EXPECT_EQ(rs_test::Log(), engines);
  // SetUp resets race_State but not this variable, so the test puts it back for those that follow.
  controls_CurrentPlayer = 0;
}

TEST_F(RaceSounds, StartPlacesTheTracksSpeakers)
{
  struct Case
  {
    int track;
    uint32_t speakers;
  };
  const Case cases[] = {{0, 14}, {1, 5}, {2, 0}, {3, 2},  {4, 2},  {5, 0}, {6, 4},
                        {7, 0},  {8, 0}, {9, 0}, {10, 4}, {11, 3}, {12, 0}};
  for (const Case& c : cases)
  {
    // Ending the previous race frees its speakers; otherwise the counts of successive tracks would
    // add up.
    audio_EndRace();
    EXPECT_EQ(audio_CollisionSounds.on, 0u);
    audio_StartRace(c.track);
    EXPECT_EQ(audio_Speakers.usedList.count, c.speakers) << c.track;
    EXPECT_EQ(audio_CollisionSounds.on, 1u);
    EXPECT_NE(audio_Speakers.listenerPosition, nullptr);
  }
  // Track 3's are vertical, track 6's siren directional.
  audio_EndRace();
  audio_StartRace(3);
  const auto* sp = static_cast<const Speaker*>(list_First(&audio_Speakers.usedList));
  EXPECT_EQ(sp->flags, SPEAKER_FIXED | SPEAKER_VERTICAL);
  EXPECT_EQ(sp->position[1], -380.0f);
}

// The test does not call Listen after the start: the race update itself has to derive position and
// facing from camera_State.
TEST_F(RaceSounds, TheRaceUpdateHearsTheTrackFromTheCamera)
{
  audio_StartRace(0);
  // The camera at track 0's first speaker (1250, 0, 23000), looking along +x.
  camera_State.eye[0] = 1250;
  camera_State.eye[2] = 22900;
  camera_State.target[0] = 1300;
  camera_State.target[2] = 22900;
  rs_test::Frame();
  std::vector<int> heard;
  // The channels of all speaker slots are gathered, so a second speaker sounding anywhere would
  // make the list longer.
  for (int k = 0; k < SPEAKER_SLOTS; ++k)
    for (int id : On(SPEAKER_FIRST_CHANNEL + k))
      heard.push_back(id);
  EXPECT_EQ(heard, std::vector<int>{265}); // the one 100 away; the next is 1120 away
  // Eye and target differ by 50 along x, so a facing of 1 shows that the direction is scaled to
  // unit length.
  EXPECT_FLOAT_EQ(audio_Speakers.facing[0], 1.0f);
  EXPECT_NEAR(rs_test::VolumeOn(SPEAKER_FIRST_CHANNEL), 204, 1);
}

// Each kind of state is set first, from the pending line, timers and pickups to an object's sound
// and a boat's hit, so that finding it cleared afterwards means something.
TEST_F(RaceSounds, EndStopsAndClearsEverything)
{
  audio_StartRace(0);
  audio_Announce(40);
  audio_OnCheckpointSound();
  audio_PickupSound();
  audio_CallLap(1, 10);
  // Tripwire 3 is used because it arms the delayed queue, which the calls before it leave idle.
  audio_OnAnnouncerTripwire(nullptr, 3, 1);
  rs_test::Thing& t = rs_test::MakeThing(0, 78);
  audio_AttachObjectSound(&t.ob, 0);
  rs_test::Boat& me = rs_test::MakeBoat(0, true);
  audio_BoatHitObject(&me.game, 0, 1, 1.0f);
  rs_test::Log().clear();
  audio_EndRace();
  // The order matters: engines and voices stop first and a sound frame is run before the banks are
  // reset, so no voice is playing from a bank as it goes. Banks 40 and 41 are loaded after that.
  const std::vector<std::string> expected = {"stop main",   "stop drone", "stop all", "frame",
                                             "reset banks", "bank 40",    "bank 41"};
  EXPECT_EQ(rs_test::Log(), expected);
  EXPECT_EQ(audio_RaceSounds.pendingLine, -1);
  EXPECT_EQ(audio_RaceSounds.checkpoint.armed, 0u);
  EXPECT_EQ(audio_RaceSounds.lapCall.armed, 0u);
  EXPECT_EQ(audio_RaceSounds.delayed.armed, 0u);
  EXPECT_EQ(audio_RaceSounds.pickups, 0u);
  EXPECT_EQ(audio_Speakers.usedList.count, 0u);
  EXPECT_EQ(t.ob.sounds.get(), nullptr);
  // The object's record has to be back in the pool; clearing only the object's own pointer would
  // leave the count one short.
  EXPECT_EQ(audio_FreeObjectSoundCount(), static_cast<uint32_t>(OBJECT_SOUND_RECORDS));
  EXPECT_EQ(audio_CollisionSounds.on, 0u);
  EXPECT_EQ(audio_CollisionSounds.scrapePlaying, 0u);
  EXPECT_TRUE(On(4).empty());
  audio_OnResults();
}
} // namespace
