// zelvo_laps_boot_test.cpp -- the boat racer booted from its own disc, headless on the virtual
// clock, racing track 10 (the generated loop, three laps) on boat 8 with the pad in the input
// script: the pad left alone, the boat cruises the three laps at the centred stick's part
// throttle, and the lap line's third forward crossing is the finish; a player's start (the
// throttle, R1 in the race's first pad configuration, idle at the countdown's sample and held
// from its last second on, for the shove at the signal) with a steady lean of the stick into
// the loop's right-hand turn runs the first lap the same whichever field of that second the
// throttle comes in; L1 held (no throttle, so
// reverse once clear of the start) takes the boat back over the lap line the wrong way, and
// coming forward over it again gains no lap; and the engine held in the countdown, then let
// go, crossfades its samples with the rpm in the WAV.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/boot_run.h"
#include "tests/support/boat/hud_log.h"
#include "tests/support/boat/wav_tones.h"
#include "tools/mkzelvodata/soundcontent.h"

namespace
{
namespace fs = std::filesystem;

// From the title prompt to track 10 on boat 8: START, the option and the track screen's
// entries (RIGHT six times stops at track 4, LEFT twice goes back to the loop), the boat
// screen's highlighted boat. The race's first frame comes some 1,010 fields in.
std::string ToTheLoop()
{
  std::string script =
      bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") + bootrun::Press(300, "CROSS");
  for (int i = 0; i < 6; ++i)
    script += bootrun::Press(480 + 10 * i, "RIGHT");
  return script + bootrun::Press(540, "LEFT") + bootrun::Press(550, "LEFT") +
         bootrun::Press(600, "CROSS") + bootrun::Press(900, "CROSS");
}

std::string Hold(int field, const char* button)
{
  return std::to_string(field) + " 0 press " + button + "\n";
}
std::string Let(int field, const char* button)
{
  return std::to_string(field) + " 0 release " + button + "\n";
}
std::string LeftStick(int field, int x)
{
  return std::to_string(field) + " 0 stick left " + std::to_string(x) + " 128\n";
}

// The countdown's "3" comes near field 1,062 and "GO!" near 1,244; the start samples the
// throttle 2.1 s in (near 1,188). A player's start: the throttle idle at the sample, pressed
// at `press` before the signal and held. The boats are held until the signal, so any press of
// that last second gives the same race. From just after the signal the stick leans a little
// right (0x8C of 0xFF), into the loop's turn, for the rest of the race: from the back row's
// right-hand start that line rides the banks round the first lap's five checkpoints (later on,
// among the computer boats at their pace, it runs onto a bank and loses the time).
std::string PlayersStart(int press)
{
  return ToTheLoop() + Hold(press, "R1") + LeftStick(1250, 0x8C);
}

using hudlog::HudMessages;

int FrameOf(const std::vector<std::pair<std::string, int>>& shown, const std::string& name,
            size_t nth = 0)
{
  for (const auto& m : shown)
    if (m.first == name && nth-- == 0)
      return m.second;
  return -1;
}

// The lines the log holds after `from`.
size_t CountAfter(const std::string& out, size_t from, const std::string& line)
{
  size_t n = 0;
  for (size_t at = out.find(line, from); at != std::string::npos; at = out.find(line, at + 1))
    ++n;
  return n;
}

const std::vector<std::string> kUnset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS",
                                         "CONSOLE_RUN_PROGRAMS"};
} // namespace

TEST(ZelvoLaps, TheLoopCountsThreeLapsToTheFinish)
{
  // The pad left alone in the race: the centred stick's part throttle.
  const bootrun::Result r = bootrun::Run({.disc = "zelvo_game",
                                          .script = ToTheLoop(),
                                          // The finish comes near field 9,300, race over and
                                          // the high-score stage near 9,650.
                                          .frames = 10200,
                                          .unset = kUnset});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"STATEMGR: race loading screen: track 10, boat 8, ",
                          "STATEMGR: Switching to STATEMGR_RACE mode!\n", "HUD: GO! at frame ",
                          "HUD: finish summary at frame ", "STATEMGR: race over: place ",
                          "STATEMGR: Switching to STATEMGR_HISCORE mode!\n"});
  EXPECT_EQ(r.out.find("THE LOOPED FINISHLINE"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("THIS TRACK IS NOT LOOPED"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;

  // The first lap passes the five checkpoints, each extending the time once with its split and
  // the lap call of three laps to go (which has no line of its own); the later laps pass them
  // silently, and the third crossing of the lap line finishes (a booster the line takes aside).
  const auto shown = hudlog::TimingMessages(r.out);
  std::vector<std::string> names;
  for (const auto& m : shown)
    names.push_back(m.first);
  std::vector<std::string> expected = {"3", "2", "1", "GO!"};
  for (int checkpoint = 0; checkpoint < 5; ++checkpoint)
    expected.insert(expected.end(), {"TIME EXTENDED!", "checkpoint split"});
  expected.push_back("finish summary");
  ASSERT_EQ(names, expected) << r.out;
  const size_t go = r.out.find("HUD: GO! at frame ");
  EXPECT_EQ(CountAfter(r.out, go, "UNHANDLED AMOUNT OF LAPS, NO SOUNDCALL MADE!\n"), 5u) << r.out;

  // Three laps' time: the fifth checkpoint lies nine tenths of the way round, and the first lap
  // starts from rest, so the finish comes between 2.8 and 4 times the first lap's fifth
  // checkpoint after "GO!"; a finish a lap early or late falls outside.
  const int goFrame = FrameOf(shown, "GO!");
  const int fifth = FrameOf(shown, "TIME EXTENDED!", 4);
  const int finish = FrameOf(shown, "finish summary");
  ASSERT_GT(fifth, goFrame);
  const double ratio = static_cast<double>(finish - goFrame) / (fifth - goFrame);
  EXPECT_GT(ratio, 2.8) << finish << " " << fifth;
  EXPECT_LT(ratio, 4.0) << finish << " " << fifth;
  // The finish time is the race clock's, running from "GO!" at 30 frames a second.
  const size_t over = r.out.find("STATEMGR: race over: place ");
  ASSERT_NE(over, std::string::npos);
  const size_t at = r.out.find("finish ", over + 20);
  ASSERT_NE(at, std::string::npos);
  const double seconds = std::atof(r.out.c_str() + at + 7);
  EXPECT_NEAR(seconds, (finish - goFrame) / 30.0, 0.5) << r.out.substr(over, 80);
}

TEST(ZelvoLaps, APlayersStartIsOneRaceWhicheverFieldOfTheLastSecondTheThrottleComesIn)
{
  // Presses at either end of the countdown's last second: the HUD's messages, the five
  // checkpoints of the first lap among them (the fifth near field 4,160), come at the same
  // frames.
  std::vector<std::vector<std::pair<std::string, int>>> runs;
  for (int press : {1195, 1235})
  {
    const bootrun::Result r = bootrun::Run(
        {.disc = "zelvo_game", .script = PlayersStart(press), .frames = 4400, .unset = kUnset});
    EXPECT_EQ(r.status, 0) << r.out;
    runs.push_back(HudMessages(r.out));
    EXPECT_GT(FrameOf(runs.back(), "TIME EXTENDED!", 4), 0) << press << "\n" << r.out;
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(ZelvoLaps, ABackwardCrossingOfTheLapLineGainsNoLap)
{
  // L1 from the start: the boat coasts out of the start zone, the bank of the back straight
  // turns it and it reverses back over the lap line; R1 then brings it forward over the line
  // again and on round the course to the second checkpoint.
  const std::string script = ToTheLoop() + Hold(1300, "L1") + Let(2250, "L1") + Hold(2252, "R1");
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game", .script = script, .frames = 4300, .unset = kUnset});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"STATEMGR: race loading screen: track 10, boat 8, ", "HUD: GO! at frame ",
              "HUD: TIME EXTENDED! at frame ", "UNHANDLED AMOUNT OF LAPS, NO SOUNDCALL MADE!\n",
              "HUD: TIME EXTENDED! at frame ", "UNHANDLED AMOUNT OF LAPS, NO SOUNDCALL MADE!\n"});
  EXPECT_EQ(r.out.find("finish summary"), std::string::npos) << r.out;
  const auto shown = HudMessages(r.out);
  const int goFrame = FrameOf(shown, "GO!");
  const int first = FrameOf(shown, "TIME EXTENDED!");
  const int second = FrameOf(shown, "TIME EXTENDED!", 1);
  // The way round backwards and forward again keeps the first checkpoint some 30 s off (a
  // straight run reaches it in 11 s).
  EXPECT_GT(first - goFrame, 600) << r.out;
  // The first notice is checkpoint 1's, with three laps still to go: a lap gained at the line
  // would have shown its notice there, called two laps to go (no message) and left checkpoint 1
  // silent, so that the next notice, checkpoint 2's, came a third of a lap later.
  EXPECT_LT(second - first, 350) << r.out;
  // Every checkpoint of the run calls three laps to go.
  const size_t go = r.out.find("HUD: GO! at frame ");
  EXPECT_EQ(CountAfter(r.out, go, "UNHANDLED AMOUNT OF LAPS, NO SOUNDCALL MADE!\n"),
            CountAfter(r.out, go, "HUD: TIME EXTENDED! at frame "))
      << r.out;
}

namespace
{
using wavtones::FIELD;
using wavtones::LeftChannel;
using wavtones::ToneAmplitude;

struct Note
{
  double hz = 0, level = 0;
};

// The notes of fields [from, to) between 240 and 1,300 Hz (the engine's band, above the
// far boats' drones), loudest first, without their harmonics: peaks of a 2 Hz scan, each
// standing over its neighbours 30 Hz either side (a window's side lobes lie closer).
std::vector<Note> Notes(const std::vector<int16_t>& s, size_t from, size_t to)
{
  std::vector<Note> scan;
  for (double hz = 210; hz <= 1330; hz += 2)
    scan.push_back({hz, ToneAmplitude(s, from, to, hz)});
  std::vector<Note> notes;
  for (size_t i = 15; i + 15 < scan.size(); ++i)
  {
    bool peak = scan[i].level > 300;
    for (size_t j = i - 15; peak && j <= i + 15; ++j)
      peak = j == i || scan[j].level < scan[i].level;
    if (peak)
      notes.push_back(scan[i]);
  }
  std::sort(notes.begin(), notes.end(),
            [](const Note& a, const Note& b) { return a.level > b.level; });
  // An engine note's own harmonics belong to it: a note near a whole multiple of a louder one
  // is not a note of its own.
  std::vector<Note> own;
  for (const Note& n : notes)
  {
    bool harmonic = false;
    for (const Note& louder : own)
      for (int k = 2; k <= 8 && !harmonic; ++k)
        harmonic = std::abs(n.hz - k * louder.hz) < 12;
    if (!harmonic)
      own.push_back(n);
  }
  return own;
}
} // namespace

TEST(ZelvoLapsAudio, TheEngineCrossfadesItsSamplesWithTheRpm)
{
  // The countdown holds the boats but not their engines: R1 held from 1050 to 1170 revs boat 8's
  // engine up, and let go it falls back to the rest stick's throttle, all before "GO!" (near
  // field 1,244) starts the music.
  constexpr size_t PRESS = 1050, RELEASE = 1170, FIELDS = 1240;
  const fs::path wav =
      fs::temp_directory_path() / ("zelvo-laps-engine-" + std::to_string(getpid()) + ".wav");
  const bootrun::Result r =
      bootrun::Run({.disc = "zelvo_game",
                    .script = ToTheLoop() + Hold(PRESS, "R1") + Let(RELEASE, "R1"),
                    .frames = static_cast<int>(FIELDS),
                    .wav = wav.string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"STATEMGR: race loading screen: track 10, boat 8, ",
                          "STATEMGR: Switching to STATEMGR_RACE mode!\n", "HUD: 3 at frame "});
  const std::vector<int16_t> left = LeftChannel(wav);
  fs::remove(wav);
  ASSERT_GE(left.size(), (FIELDS - 5) * FIELD);

  // Boat 8's engine notes are bank 28's looping sounds 3 (high), 5 (mid) and 4 (low); below
  // rpm 63 the low one sounds alone at pitch 2 rpm / 128, from 63 to 127 it fades out as the
  // mid one comes in (share t = (rpm - 63) / 64), the low at pitch (2 (rpm - 63) + 127) / 128,
  // the mid at 2 (rpm - 63) / 128. One voice at full volume is heard at the driver's 8159 of
  // 16384 a side: its note's pitch at that share of its level in the bank.
  const double low = zelvosound::ToneHz(28, 4), mid = zelvosound::ToneHz(28, 5);
  const double lowFull = zelvosound::EngineNotePitchLevel(28, 4) * 8159.0 / 16384.0;
  const double midFull = zelvosound::EngineNotePitchLevel(28, 5) * 8159.0 / 16384.0;
  const double full = std::max(lowFull, midFull);
  auto alone = [&](size_t from, const char* when)
  {
    const std::vector<Note> n = Notes(left, from, from + 5);
    ASSERT_FALSE(n.empty()) << when;
    EXPECT_LT(n[0].hz, low * 126 / 128) << when << ": the low sample below its own pitch";
    EXPECT_NEAR(n[0].level, lowFull, 0.15 * lowFull) << when;
    if (n.size() > 1)
    {
      EXPECT_LT(n[1].level, 0.2 * full) << when << ": a second note at " << n[1].hz;
    }
  };
  // Held: the two notes fit one rpm of the crossfade. The low sample's pitch gives the rpm, and
  // with it the mid's pitch and the two levels. Returns the rpm and the mid sample's share.
  auto crossfade = [&](size_t from) -> std::pair<double, double>
  {
    const std::vector<Note> n = Notes(left, from, from + 5);
    if (n.size() < 2)
    {
      ADD_FAILURE() << from << ": one note";
      return {-1.0, -1.0};
    }
    const Note& hi = n[0].hz > n[1].hz ? n[0] : n[1];
    const Note& lo = n[0].hz > n[1].hz ? n[1] : n[0];
    const double rpm = 63 + (128 * hi.hz / low - 127) / 2;
    EXPECT_GT(rpm, 63.0) << from;
    EXPECT_LT(rpm, 127.0) << from;
    EXPECT_NEAR(lo.hz, mid * 2 * (rpm - 63) / 128, 10.0) << from << " at rpm " << rpm;
    // Each voice's volume: its note's level over that note's level at full volume.
    const double midShare = lo.level / midFull, lowShare = hi.level / lowFull;
    const double share = midShare / (midShare + lowShare);
    EXPECT_NEAR(share, (rpm - 63) / 64, 0.08) << from << " at rpm " << rpm;
    EXPECT_NEAR(midShare + lowShare, 1.0, 0.15) << from;
    if (n.size() > 2)
    {
      EXPECT_LT(n[2].level, 0.2 * full) << from << ": a third note at " << n[2].hz;
    }
    return {rpm, share};
  };

  // (Windows of 5 fields: the pitch glides as the rpm moves.)
  alone(PRESS - 10, "before the throttle");
  // Revving: from a second in (the mid sample's pitch is up out of the drones' band) the rpm
  // climbs and the mid sample's share grows with it, to nearly half. (The rpm, from a pitch, is
  // the finer measure from window to window; each share is held to its window's rpm above.)
  std::vector<std::pair<double, double>> steps;
  for (size_t f = PRESS + 60; f + 5 <= RELEASE; f += 10)
    steps.push_back(crossfade(f));
  ASSERT_GE(steps.size(), 4u);
  EXPECT_GT(steps.back().second, steps.front().second + 0.05);
  EXPECT_GT(steps.back().second, 0.45);
  for (size_t k = 1; k < steps.size(); ++k)
    EXPECT_GT(steps[k].first, steps[k - 1].first - 0.2) << k;
  // Let go: the rpm falls below 63 and the low sample sounds alone again.
  alone(RELEASE + 40, "let go");
}
