// raceaudio_test.cpp -- the race sound switch over the real sound system (its starts posted and
// read back, no port): the switch refusing every request while the stop still frees the
// listeners, the players' listeners by game type and the attract demo, their following the car
// and the camera, and the ambience: track 16's waterfall once, no ambience off the race tracks,
// the announcement speakers firing together, a record firing the frame after its number, the
// crickets' own intervals, and every record beside its generated course.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "car/core/camera.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/frontend/gameopt.h"
#include "car/sim/cartype.h"
#include "car/sound/raceaudio.h"
#include "tests/support/car/sound_asks.h"
#include "tools/mkcartrack/course.h"

namespace
{
using sndint::g_snd3d;

// Walks the active list itself rather than asking the race audio, so a listener created twice or
// not given back shows in the count.
int ActiveListeners()
{
  int n = 0;
  for (const sndint::SoundListener* l = g_snd3d.activeListeners.head; l; l = l->next)
    ++n;
  return n;
}

// The positioned sounds started, by cue, with their emitters' places.
std::multiset<int> Emitted(const sndint::SoundEmitter** last = nullptr)
{
  // A multiset keeps repeats, so eight speakers playing one cue count as eight. Emitters whose
  // handle no longer finds an instance are passed over.
  std::multiset<int> cues;
  for (const sndint::SoundEmitter* e = g_snd3d.activeEmitters.head; e; e = e->next)
    if (const sndint::SoundInstance* i = sndint::FindInstance(e->handle))
    {
      // The out pointer ends on the last live emitter in list order and is not written when there
      // is none, so a caller must initialise it.
      cues.insert(i->cue);
      if (last)
        *last = e;
    }
  return cues;
}

// Puts the sound system, the race globals and the ambience's timers into one known state, because
// all of them are globals that outlive a test.
class RaceAudio : public ::testing::Test
{
protected:
  void SetUp() override
  {
    soundasks::StartWithoutBanks();
    soundasks::Reset();
    sndint::sound_InitPools(5, 64, 1.0f, 200.0f, 1); // as the game's start-up has them
    g_gameMode = MODE_RACING;
    g_gameType = 0;
    g_numPlayers = 1;
    g_ticksPerSecond = 60;
    g_frameCounter = 1000;
    // Volume 8 rather than the 10 restored in TearDown makes the expected effects level 0.8, so a
    // level that ignored the option would be noticed.
    OptionValues[OPT_EFFECTS_VOLUME] = 8;
    for (int p = 0; p < 4; p++)
      g_playerControls[p].car = static_cast<uint8_t>(p);
    raceaudio_EnableSounds(1);
    g_ambientLoop = -1;
    // With the frame counter at 1000, a next frame of 0 makes each record due at the first
    // ambience update.
    for (auto& track : g_ambientEmitters)
      for (AmbientEmitter& record : track)
        record.nextFrame = 0;
  }
  void TearDown() override
  {
    raceaudio_StopRaceSounds();
    // A test may end with the switch off, which would carry over to whatever runs next.
    raceaudio_EnableSounds(1);
    OptionValues[OPT_EFFECTS_VOLUME] = 10;
    g_gameMode = 0;
  }
};

TEST_F(RaceAudio, TheSwitchOffRefusesEveryRequestButTheStopStillFreesTheListeners)
{
  // This fade was started by SetUp's own call that switched the sounds on.
  EXPECT_TRUE(soundasks::EffectsFade(0.0f, 0.1f)) << "on: the effects fade out";
  EXPECT_EQ(raceaudio_Play(-1, 0, 1, 0), -1) << "no cue";
  raceaudio_CreateListeners();
  EXPECT_EQ(ActiveListeners(), 1);
  EXPECT_TRUE(soundasks::EffectsFade(0.8f, 0.1f)) << "and back with the listeners";
  // Switching off starts no new fade: the level asked for stays 0.8, as checked next.
  raceaudio_EnableSounds(0);
  EXPECT_TRUE(soundasks::EffectsFade(0.8f, 0.1f));
  const Vec3 at = {0, 0, 0};
  EXPECT_EQ(raceaudio_Play(84, 0, 1, 0), -1);
  EXPECT_EQ(raceaudio_Play3D(&at, &at, 9, 1, 0, 0x80, 400.0f, 0.0f, 1.0f, 0.0f), -1);
  g_trackIndex = 1;
  raceaudio_UpdateAmbient();
  // Track 16 is tried as well because its waterfall is kept in g_ambientLoop, which must stay at
  // -1 while the switch is off.
  g_trackIndex = 16;
  raceaudio_UpdateAmbient();
  EXPECT_TRUE(soundasks::LiveCues().empty());
  EXPECT_EQ(g_ambientLoop, -1);
  raceaudio_StopRaceSounds();
  EXPECT_EQ(ActiveListeners(), 0);
  EXPECT_EQ(raceaudio_Listener(0), -1);
  // Switched on again the same requests start their sounds.
  raceaudio_EnableSounds(1);
  EXPECT_GE(raceaudio_Play(84, 0, 1, 0), 0);
  EXPECT_GE(raceaudio_Play3D(&at, &at, 9, 1, 0, 0x80, 400.0f, 0.0f, 1.0f, 0.0f), 0);
  // Both cues are live, in the order they were started; the refused requests above left nothing
  // behind.
  EXPECT_EQ(soundasks::LiveCues(), (std::vector<int>{84, 9}));
}

TEST_F(RaceAudio, OneListenerAPlayerOnlyCarZerosInAGhostRaceNoneInTheDemo)
{
  // The listens array is indexed by player, not by car. In the game type 2 case player 1 drives
  // car 0, so he alone gets a listener although player 0 comes first.
  const struct
  {
    uint32_t mode;
    int gameType, players;
    uint8_t cars[4];
    bool listens[4];
  } cases[] = {
      {MODE_RACING, 0, 2, {0, 1, 2, 3}, {true, true, false, false}},
      {MODE_RACING, 3, 4, {3, 2, 1, 0}, {true, true, true, true}},
      {MODE_RACING, 2, 3, {2, 0, 1, 3}, {false, true, false, false}},
      {MODE_ATTRACT, 0, 1, {0, 1, 2, 3}, {false, false, false, false}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "type " << c.gameType << ", " << c.players << " players");
    g_gameMode = c.mode;
    g_gameType = c.gameType;
    g_numPlayers = static_cast<int8_t>(c.players);
    for (int p = 0; p < 4; p++)
      g_playerControls[p].car = c.cars[p];
    raceaudio_CreateListeners();
    raceaudio_CreateListeners(); // a second creation takes none more from the pool
    int made = 0;
    for (int p = 0; p < 4; p++)
    {
      EXPECT_EQ(raceaudio_Listener(p) != -1, c.listens[p]) << p;
      made += c.listens[p];
    }
    EXPECT_EQ(ActiveListeners(), made);
    // Freed before the next case, which would otherwise start with this one's listeners and count
    // wrongly.
    raceaudio_StopRaceSounds();
    EXPECT_EQ(ActiveListeners(), 0);
  }
}

TEST_F(RaceAudio, AListenerFollowsItsPlayersCarTurnedWithItsCamera)
{
  g_numPlayers = 2;
  // The car number differs from the player number, so a listener that read the player's index as a
  // car would stand in the wrong place.
  g_playerControls[1].car = 4;
  g_cars[4].position = {10.0f, 20.0f, 30.0f};
  // The rows are {0,0,-1}, {0,1,0} and {1,0,0}. The third is the forward row, expected in the
  // listener's second vector, and the middle one is the up row, expected in its third.
  g_cameras[1].orientation = {{0, 0, -1, 0, 1, 0, 1, 0, 0}}; // looking along +x
  raceaudio_CreateListeners();
  raceaudio_UpdateListeners();
  const sndint::SoundListener& l = g_snd3d.listener[raceaudio_Listener(1)];
  EXPECT_EQ(l.position[0], 10.0f);
  EXPECT_EQ(l.position[2], 30.0f);
  EXPECT_EQ(l.second[0], 1.0f) << "the view's forward row";
  EXPECT_EQ(l.third[1], 1.0f) << "the view's up row";
  EXPECT_EQ(l.first[0], 0.0f);
}

TEST_F(RaceAudio, TheWaterfallOnceOnTrackSixteenAndNoAmbienceOffTheRaceTracks)
{
  for (const int track : {6, 10, 15, 17, 18})
  {
    g_trackIndex = track;
    raceaudio_UpdateAmbient();
    EXPECT_TRUE(Emitted().empty()) << track;
  }
  g_trackIndex = 16;
  raceaudio_UpdateAmbient();
  // A second update 100 frames later must find the loop already running and start no other; the
  // set below would then hold 91 twice.
  g_frameCounter += 100;
  raceaudio_UpdateAmbient();
  const sndint::SoundEmitter* e = nullptr;
  EXPECT_EQ(Emitted(&e), (std::multiset<int>{91}));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->maxDistance, 1000.0f);
  raceaudio_StopRaceSounds();
  EXPECT_EQ(g_ambientLoop, -1);
  EXPECT_TRUE(soundasks::LiveCues().empty());
}

TEST_F(RaceAudio, TheSpeakersSpeakTogetherAndARecordFiresTheFrameAfterItsNumber)
{
  g_trackIndex = 0;
  raceaudio_UpdateAmbient();
  const std::multiset<int> first = Emitted();
  // Eight speakers of one announcement (99-101), nine birds (102-121), nothing from 17-19.
  ASSERT_EQ(first.size(), 17u);
  // The multiset is sorted and announcement cues lie below the birds', so its smallest element is
  // the announcement.
  const int announcement = *first.begin();
  EXPECT_GE(announcement, 99);
  EXPECT_LE(announcement, 101);
  EXPECT_EQ(first.count(announcement), 8u);
  for (int cue : first)
    EXPECT_TRUE(cue == announcement || (cue >= 102 && cue <= 121)) << cue;
  const AmbientEmitter* t0 = g_ambientEmitters[0];
  // At 60 ticks a second this is a wait of 10 to 30 seconds, so the next frame lies from 1600 up
  // to but not including 2800.
  EXPECT_GE(t0[0].nextFrame, 1000u + 600u);
  EXPECT_LT(t0[0].nextFrame, 1000u + 1800u);
  // Equal next frames keep the speakers together in later rounds as well.
  for (int r = 1; r < 8; r++)
    EXPECT_EQ(t0[r].nextFrame, t0[0].nextFrame) << r;
  for (int r = 8; r < 17; r++)
  {
    // The birds wait from half a second to under five seconds, each within its own range.
    EXPECT_GE(t0[r].nextFrame, 1000u + 30u) << r;
    EXPECT_LT(t0[r].nextFrame, 1000u + 300u) << r;
  }
  // Its next frame reached, a record waits one frame more.
  raceaudio_StopRaceSounds();
  g_frameCounter = static_cast<int32_t>(t0[0].nextFrame);
  // The birds would be due by frame 1300, before the speakers' earliest 1600, so they are pushed
  // far ahead to leave the speakers alone in the count.
  for (int r = 8; r < 17; r++)
    g_ambientEmitters[0][r].nextFrame = 1u << 30;
  raceaudio_UpdateAmbient();
  EXPECT_TRUE(Emitted().empty());
  // One frame past the number is enough: a record fires when the counter is greater than its next
  // frame, not when they are equal.
  g_frameCounter += 1;
  raceaudio_UpdateAmbient();
  EXPECT_EQ(Emitted().size(), 8u);
}

TEST_F(RaceAudio, EachCricketKeepsItsCuesInterval)
{
  // Shortest and longest wait in seconds, one pair for each cue from 125 to 134.
  const float interval[10][2] = {{0.27f, 0.42f}, {1.2f, 1.55f}, {0.2f, 0.6f},   {0.65f, 1.2f},
                                 {0.3f, 0.9f},   {0.6f, 1.0f},  {0.15f, 0.21f}, {0.2f, 0.25f},
                                 {0.37f, 0.5f},  {0.27f, 0.32f}};
  for (const int track : {3, 5})
  {
    g_trackIndex = track;
    raceaudio_UpdateAmbient();
    std::multiset<int> expect;
    for (int r = 0; r < AMBIENT_RECORDS; r++)
    {
      const AmbientEmitter& record = g_ambientEmitters[track][r];
      // The cues repeat every ten records: record 12 gives k = 2 and cue 127.
      const int k = r % 10;
      expect.insert(125 + k);
      EXPECT_EQ(record.cue, 125 + k) << r;
      // The counter still stands at SetUp's 1000, so subtracting it leaves the wait in frames.
      const uint32_t wait = record.nextFrame - 1000u;
      // For cue 125 the bounds are 60 * 0.27 = 16.2, cut to 16 and less one for rounding, and 60 *
      // 0.42 = 25.2, cut to 25: a wait of 15 to 25 frames.
      EXPECT_GE(wait, static_cast<uint32_t>(60.0f * interval[k][0]) - 1) << r;
      EXPECT_LE(wait, static_cast<uint32_t>(60.0f * interval[k][1])) << r;
    }
    EXPECT_EQ(Emitted(), expect) << track;
    // Stops this track's crickets, or they would be counted among the next track's.
    raceaudio_StopRaceSounds();
  }
}

// Every used record within 120 ft of its track's road, the waterfall beside track 16's ring.
TEST(RaceAmbience, EveryEmitterStandsBesideItsGeneratedCourse)
{
  // Distance on the ground to the closest station's centre; height is left out. A course without
  // stations keeps 1e30 and so fails the limit.
  const auto nearest = [](int track, const Vec3& p)
  {
    float best = 1e30f;
    for (const cartrack::Station& s : cartrack::TrackCourse(track))
      best = std::min(best, std::hypot(s.centre[0] - p.x, s.centre[2] - p.z));
    return best;
  };
  for (int t = 0; t < AMBIENT_TRACKS; t++)
    for (int r = 0; r < AMBIENT_RECORDS; r++)
    {
      // A cue of -1 marks an unused record, whose position is not checked.
      if (g_ambientEmitters[t][r].cue == -1)
        continue;
      EXPECT_LT(nearest(t, g_ambientEmitters[t][r].position), 120.0f) << t << ":" << r;
    }
  // The waterfall has its own position constant outside the emitter table, so the loop above does
  // not cover it.
  EXPECT_LT(nearest(WATERFALL_TRACK, WATERFALL_POSITION), 120.0f);
}
} // namespace
