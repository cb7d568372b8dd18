// core_test.cpp -- the truck racer's game core in process: the module table and reset list, the
// process lists, the clock and its alarms, the blink phases, the rounding-mode decode, the mesh
// memory arena, the event objects and the sockets error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/ps2pad.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/worldob.h"
#include "truck/game/clock.h"
#include "truck/game/controls.h"
#include "truck/game/event.h"
#include "truck/game/game.h"
#include "truck/game/gameinit.h"
#include "truck/game/gameloop.h"
#include "truck/game/meshmem.h"
#include "truck/game/mproc.h"
#include "truck/game/net.h"
#include "truck/game/pads.h"
#include "truck/game/timer.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "tests/support/truck/game/later_standin.h"
#include "truck/engine/flow.h"

namespace
{
// The table has one entry more than GAME_MODULES, and its null init is the end mark for
// gameinit_WalkModules. A module put in the middle shifts the row numbers in OWN below.
TEST(ModuleTable, HoldsTheFiftyModulesInOrderThenTheNullEntry)
{
  // Compared letter for letter with the table, so spellings such as CREDTIS are part of what is
  // expected.
  static const char* const NAMES[GAME_MODULES] = {
      "TIMER",        "CLOCK",    "TEXT",     "CONTROLS",   "MPROC",    "STRINGTAB", "OPERATOR",
      "AUDITS",       "COINS",    "MONEY",    "SHADOW",     "CARDANIM", "GAMENET",   "GAME",
      "RACE",         "RACER",    "TRUCKS",   "PHYSDATA",   "PHYSICS",  "PHYSCOLL",  "GAMELOOP",
      "TRACKS",       "WEATHER",  "TERRAIN",  "RACECAM",    "DEMOCAM",  "HIGHSCORE", "CAMERA",
      "SKY",          "SURFACE",  "MARQUIS",  "TRIPWIRE",   "DESTRUCT", "GAMECOLL",  "HUD",
      "RSOUND",       "GEN ANIM", "STROBE",   "TRUCK ANIM", "CAR AI",   "POWERUP",   "FEEDBACK",
      "FLAME",        "ATTRACT",  "INITIALS", "WRAPPER",    "ANNOUNCE", "MVPLAYER",  "CREDTIS",
      "ZEDUVO ZAVODA"};
  const GameModule* table = gameinit_ModuleTable();
  for (int i = 0; i < GAME_MODULES; ++i)
  {
    EXPECT_STREQ(table[i].name, NAMES[i]) << "row " << i;
    EXPECT_NE(table[i].init, nullptr) << NAMES[i];
  }
  EXPECT_EQ(table[GAME_MODULES].init, nullptr) << "the walk stops at the 51st entry";
  // The name check cannot tell whether two rows have their functions swapped, so these rows also
  // tie an init function to its name, as row 41 does for FEEDBACK.
  const struct
  {
    int row;
    int (*init)();
  } OWN[] = {{0, timer_ModuleInit},    {1, clock_ModuleInit}, {3, controls_ModuleInit},
             {4, mproc_ModuleInit},    {13, game_ModuleInit}, {20, gameloop_ModuleInit},
             {41, feedback_ModuleInit}};
  for (const auto& o : OWN)
    EXPECT_EQ(table[o.row].init, o.init) << table[o.row].name;
}

// The resets carry no names, so a position in the list can only be checked by comparing the
// function pointer.
TEST(ResetList, HoldsFortyResetsEndedByNullWithTheGamesOwnAtTheirPlaces)
{
  const GameResetFn* list = gameinit_ResetList();
  for (int i = 0; i < GAME_RESETS; ++i)
    EXPECT_NE(list[i], nullptr) << "entry " << i + 1;
  EXPECT_EQ(list[GAME_RESETS], nullptr) << "the walk stops at the 41st entry";
  // Entries 9, 10, 12 and 13 (from 1) are the clock's, the controls', the feedback's, GAME's.
  EXPECT_EQ(list[8], clock_ModuleReset);
  EXPECT_EQ(list[9], controls_ModuleReset);
  EXPECT_EQ(list[11], feedback_ModuleReset);
  EXPECT_EQ(list[12], game_ModuleReset);
}

// The init functions take no arguments and can only report through this global. It is cleared
// before each walk, or the names from the walk before would be counted again.
std::vector<std::string> g_ran;
int InitA()
{
  g_ran.push_back("A");
  return 1;
}
// The 0 is the failure answer; InitA and InitC answer 1, which lets the walk go on.
int InitB()
{
  g_ran.push_back("B");
  return 0;
}
int InitC()
{
  g_ran.push_back("C");
  return 1;
}

TEST(ModuleTable, AFailingInitStopsTheWalkAndNamesItsModule)
{
  const GameModule table[] = {{InitA, "FIRST"}, {InitB, "SECOND"}, {InitC, "THIRD"}, {nullptr, ""}};
  g_ran.clear();
  // The name of the failing module goes to stdout and not into the return value, so the output has
  // to be captured around the walk.
  testing::internal::CaptureStdout();
  EXPECT_EQ(gameinit_WalkModules(table), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_ran, (std::vector<std::string>{"A", "B"})) << "the later modules are left alone";
  EXPECT_NE(out.find("Game module init failure in module SECOND!\n"), std::string::npos) << out;
  const GameModule good[] = {{InitA, "FIRST"}, {InitC, "THIRD"}, {nullptr, ""}};
  g_ran.clear();
  EXPECT_EQ(gameinit_WalkModules(good), 1);
  EXPECT_EQ(g_ran.size(), 2u);
}

// The two bits are a code, not the mode itself: 1 gives mode 3, 2 gives mode 1 and 3 gives mode 2.
TEST(FpuMode, DecodesBitsEightAndNineByTheTable)
{
  const struct
  {
    uint32_t bits;
    int mode;
  } CASES[] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}};
  // The low byte is filled with ones to show that it has no part in the result: bits 2 makes
  // 0x2FF, which still decodes to 1.
  for (const auto& c : CASES)
    EXPECT_EQ(gameinit_DecodeFPUMode(c.bits << 8 | 0xFF), c.mode) << c.bits;
  EXPECT_EQ(gameinit_GetFPUMode(), 0) << "round to nearest";
  EXPECT_EQ(gameinit_SetFPUMode(0), 0);
}

// The process lists over a level heap of their own.
class Mproc : public testing::Test
{
protected:
  // Runs before each test, so processes added by one test are not in the lists of the next. The
  // heap is set up before the module that is built over it.
  void SetUp() override
  {
    levelheap_Init(m_heap, sizeof(m_heap), 0);
    ASSERT_EQ(mproc_ModuleInit(), 1);
  }
  alignas(16) uint8_t m_heap[8192];
};

// Process functions take no arguments, so they write through this pointer. It points at a string
// local to the running test, and a test that runs a list must set it first.
std::string* g_log = nullptr;
void Note(char c)
{
  g_log->push_back(c);
}
void RunA()
{
  Note('a');
}
void RunB()
{
  Note('b');
}
// Sleeping swaps the function the process runs: after the wait it goes on as RunB on every run and
// never comes back here.
void SleepThenB()
{
  Note('s');
  mproc_Sleep(RunB, 3);
}
void KillEveryone()
{
  Note('k');
  mproc_KillAll(0x4000, 0xF000);
}
// Adds to the list that is being run and then ends itself, so only RunA is left for the next run.
void AddA()
{
  Note('+');
  mproc_Add(&mproc_GameList, RunA, 0);
  mproc_KillSelf();
}

TEST_F(Mproc, SleepThreeSkipsTwoRunsAndRunsOnTheThird)
{
  std::string log;
  g_log = &log;
  mproc_Add(&mproc_GameList, SleepThenB, 0);
  for (int i = 0; i < 5; ++i)
  {
    mproc_Run(&mproc_GameList);
    log.push_back('|');
  }
  // Run 1 writes s and goes to sleep, runs 2 and 3 pass in silence, run 4 is the third after the
  // sleep and writes b, and run 5 writes b again because the process stays alive.
  EXPECT_EQ(log, "s|||b|b|");
}

TEST_F(Mproc, KillAllSparesTheCallerAndAsksAProtectedProcessToEnd)
{
  std::string log;
  g_log = &log;
  MprocRecord* victim = mproc_Add(&mproc_GameList, RunA, 0x4001 << 4);
  MprocRecord* plain = mproc_Add(&mproc_MasterList, RunB, 0x4000);
  // MPROC_PROTECTED turns a kill into a request: the key gets MPROC_END_REQUESTED and not
  // MPROC_KILLED, and the process goes on running until it ends itself.
  MprocRecord* guarded = mproc_Add(&mproc_DrawList, RunA, 0x4000 | MPROC_PROTECTED);
  MprocRecord* killer = mproc_Add(&mproc_GameList, KillEveryone, 0x4000);
  (void)victim;
  mproc_Run(&mproc_GameList);
  EXPECT_EQ(killer->key & MPROC_KILLED, 0u) << "the caller lives";
  EXPECT_NE(plain->key & MPROC_KILLED, 0u);
  EXPECT_EQ(guarded->key & MPROC_KILLED, 0u);
  EXPECT_NE(guarded->key & MPROC_END_REQUESTED, 0u);
  // A kill only marks the key of a process on another list; its record goes back to the pool when
  // that list is next run. The count is therefore taken before the master list runs, and drops by
  // one after it.
  const int before = mproc_InUse();
  log.clear();
  mproc_Run(&mproc_MasterList);
  mproc_Run(&mproc_DrawList);
  EXPECT_EQ(log, "a") << "the protected process keeps running; the killed one is gone";
  EXPECT_EQ(mproc_InUse(), before - 1);
  EXPECT_EQ(mproc_MasterList.first, nullptr);
}

TEST_F(Mproc, AProcessAddedDuringARunFirstRunsOnTheNextRun)
{
  std::string log;
  g_log = &log;
  mproc_Add(&mproc_GameList, AddA, 0);
  mproc_Run(&mproc_GameList);
  EXPECT_EQ(log, "+");
  mproc_Run(&mproc_GameList);
  EXPECT_EQ(log, "+a");
  EXPECT_EQ(mproc_InUse(), 1) << "the one that killed itself went back to the pool";
}

// No list is run here, so RunA is never called and g_log need not be set.
TEST_F(Mproc, ThePoolHoldsFiftyThenAnswersNull)
{
  for (int i = 0; i < MPROC_RECORDS; ++i)
    ASSERT_NE(mproc_Add(&mproc_DrawList, RunA, 0), nullptr) << i;
  EXPECT_EQ(mproc_Add(&mproc_DrawList, RunA, 0), nullptr);
}

TEST(Clock, FiveSecondsInTwoTickStepsReadFourThenExpire)
{
  clock_ModuleReset();
  clock_StartAll();
  clock_SetSeconds(5);
  clock_Update(2);
  EXPECT_EQ(clock_GetSecondsLeft(), 4);
  // Starts at 1 for the update already made above.
  int updates = 1;
  // The limit of 1000 ends the test with a failure, not a hang, if the clock never expires.
  while (!clock_Expired() && updates < 1000)
  {
    clock_Update(2);
    ++updates;
  }
  // The first update takes the seconds to 4 with 58 ticks left: 29 more updates to 3, then 30
  // a second until the seconds go below 0.
  EXPECT_EQ(updates, 1 + 29 + 4 * 30);
  // The seconds have gone below 0 by now, but the getter answers 0 and not a negative count.
  EXPECT_EQ(clock_GetSecondsLeft(), 0);
}

// A minute is 6000 hundredths and a second 100, so 6123 splits into 1 minute, 1 second and 23. The
// cases sit on both sides of the minute carry, 5999 and 6000, and at 359999, the last value under
// an hour.
TEST(Clock, HundredthsAndTimesConvertBothWays)
{
  const struct
  {
    int hundredths;
    RaceTime time;
  } CASES[] = {{6123, {1, 1, 23}},
               {0, {0, 0, 0}},
               {5999, {0, 59, 99}},
               {6000, {1, 0, 0}},
               {359999, {59, 59, 99}}};
  for (const auto& c : CASES)
  {
    RaceTime t{};
    clock_HundredthsToTime(&t, c.hundredths);
    EXPECT_EQ(t.minutes, c.time.minutes) << c.hundredths;
    EXPECT_EQ(t.seconds, c.time.seconds) << c.hundredths;
    EXPECT_EQ(t.hundredths, c.time.hundredths) << c.hundredths;
    EXPECT_EQ(clock_TimeToHundredths(t), c.hundredths);
  }
  RaceTime d{};
  EXPECT_EQ(clock_TimeDifference(&d, {1, 1, 23}, {0, 59, 0}), 0) << "later before earlier";
  // 6123 less 5900 leaves 223 hundredths, which is also written to d as 2 seconds and 23. The
  // earlier time comes first; in the other order the answer is 0.
  EXPECT_EQ(clock_TimeDifference(&d, {0, 59, 0}, {1, 1, 23}), 223);
  EXPECT_EQ(d.seconds, 2);
}

int g_fired = 0;
// Returning 0 ends the alarm after this one call.
int FireOnce(ClockAlarm*)
{
  ++g_fired;
  return 0;
}

// An alarm that has ended still holds its slot, so the slots limit how many alarms can be added
// between two resets, not how many are running at once. Code that adds alarms during a race has to
// count them that way.
TEST(Clock, TheThirtyThirdAlarmOfAModeFailsUntilTheNextReset)
{
  clock_ModuleReset();
  g_fired = 0;
  for (int i = 0; i < CLOCK_ALARMS; ++i)
    ASSERT_NE(clock_AddAlarm(1, FireOnce), nullptr) << i;
  clock_Update(2);
  EXPECT_EQ(g_fired, CLOCK_ALARMS);
  EXPECT_EQ(clock_AddAlarm(1, FireOnce), nullptr) << "ended alarms are not freed";
  clock_ModuleReset();
  EXPECT_NE(clock_AddAlarm(1, FireOnce), nullptr);
}

TEST(Clock, TheRaceTimeCountsHundredthsFromTicks)
{
  clock_ModuleReset();
  clock_StartRaceTime();
  // 1830 updates of 2 ticks are 3660 ticks. At 1.6666666 hundredths each that is just under 6100,
  // and dropping the fraction gives 6099, read as 1:00.99 where exact arithmetic would give
  // 1:01.00.
  for (int i = 0; i < 30 * 61; ++i) // 61 seconds of frames
    clock_Update(2);
  const RaceTime t = clock_RaceTime();
  EXPECT_EQ(t.minutes, 1);
  EXPECT_EQ(t.seconds, 0) << "1.6666666 a tick falls just short of a hundredth a 60th";
  EXPECT_GE(t.hundredths, 99);
}

// The blink step is 2 ticks, which does not divide 15. The eight changes of the last byte show
// that the remainder is not lost: a period stretched to 16 ticks would give only seven.
TEST(Blink, EachByteTogglesBitSevenAtItsRate)
{
  game_ModuleReset();
  // Bit 7 changes every 60, 30, 20 and 15 ticks: count its changes over 120 ticks in 2s.
  int changes[4] = {};
  // Starts at zero to match the bytes after game_ModuleReset, so the first update does not count
  // as a change by itself.
  uint8_t last[4] = {};
  for (int t = 0; t < 60; ++t)
  {
    game_UpdateBlink(2);
    for (int i = 0; i < 4; ++i)
    {
      // The XOR leaves the bits that differ from the last update, and the mask keeps bit 7, so
      // changes in the lower bits are not counted.
      if ((Game_aBlink[i] ^ last[i]) & 0x80)
        ++changes[i];
      last[i] = Game_aBlink[i];
    }
  }
  EXPECT_EQ(changes[0], 2);
  EXPECT_EQ(changes[1], 4);
  EXPECT_EQ(changes[2], 6);
  EXPECT_EQ(changes[3], 8);
  EXPECT_EQ(Game_aBlink[0], 0) << "the 60-tick byte is 0x81 or 0 (XORed whole)";
  game_ModuleReset();
  EXPECT_EQ(Game_nBlink, 0);
  EXPECT_EQ(Game_aBlink[3], 0);
}

TEST(MeshMemory, EndsRoundInwardsAndAllocationsRoundUp)
{
  // Aligned to 16 so that the offsets below are exact; base is then one byte off on purpose to
  // make the low end round.
  alignas(16) static uint8_t block[0x200];
  uint8_t* base = block + 1;
  // The range runs from block + 1 to block + 0x100. The low end moves up to the next multiple of
  // 4, while the high end is already on one and stays.
  meshmem_Init(base, 0xFF);
  EXPECT_EQ(meshmem_GetEnd(0), block + 4);
  EXPECT_EQ(meshmem_GetEnd(1), block + 0x100);
  // Five bytes take up eight, so the low end goes from offset 4 to 12.
  void* p = meshmem_Alloc(5, 0);
  EXPECT_EQ(p, block + 4);
  EXPECT_EQ(meshmem_GetEnd(0), block + 12);
  void* mark = meshmem_GetEnd(0);
  meshmem_Alloc(40, 0);
  // Side 1 allocates downwards from the high end, so the block starts at 0x100 - 16, or offset
  // 240.
  void* high = meshmem_Alloc(16, 1);
  EXPECT_EQ(high, block + 0x100 - 16);
  // Setting an end back to a saved mark releases everything allocated on that side since, here the
  // 40 bytes, and leaves the other side alone. Free space is then 240 - 12, or 228 bytes.
  meshmem_SetEnd(0, mark);
  EXPECT_EQ(meshmem_BytesFree(), 0x100u - 12 - 16) << "the mark frees what came after it";
}

// Of 64 bytes, 40 are taken from the low side and 24 are left for both sides together. 32 from the
// high side and 25 from the low side are refused, while 24 fits.
TEST(MeshMemory, ARequestPastTheFreeSpaceIsRefusedAndChangesNothing)
{
  alignas(16) static uint8_t block[64];
  meshmem_Init(block, sizeof(block));
  meshmem_Alloc(40, 0);
  void* low = meshmem_GetEnd(0);
  void* high = meshmem_GetEnd(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(meshmem_Alloc(32, 1), nullptr);
  EXPECT_EQ(meshmem_Alloc(25, 0), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(meshmem_GetEnd(0), low);
  EXPECT_EQ(meshmem_GetEnd(1), high);
  EXPECT_NE(out.find("do not fit"), std::string::npos) << out;
  EXPECT_NE(meshmem_Alloc(24, 0), nullptr) << "exactly what is left fits";
  meshmem_ResetBoth();
  EXPECT_EQ(meshmem_BytesFree(), 64u);
}

// Nothing resets the event slots here, so the test relies on no event having been created earlier
// in the process, and it leaves the slots full. A name that is too long is dropped, but the create
// still succeeds.
TEST(Events, FiftySlotsAndNamesUnderSixteenCharacters)
{
  int first = event_Create(0, 1, 0, "0123456789abcdef");
  ASSERT_EQ(first, 1) << "slot 0 first, handle slot + 1";
  EXPECT_STREQ(event_Record(first)->name, "") << "a 16-character name is not kept";
  EXPECT_EQ(event_Record(first)->manualReset, 1);
  EXPECT_EQ(event_Set(first), 1);
  EXPECT_EQ(event_Record(first)->signalled, 1);
  EXPECT_EQ(event_Reset(first), 1);
  EXPECT_EQ(event_Record(first)->signalled, 0);
  const int second = event_Create(0, 0, 1, "stream");
  EXPECT_STREQ(event_Record(second)->name, "stream");
  // Starts at 2 because two slots are already taken; 48 more creates fill the table.
  for (int i = 2; i < EVENT_SLOTS; ++i)
    ASSERT_GT(event_Create(0, 0, 0, nullptr), 0) << i;
  EXPECT_EQ(event_FindFree(), -1);
  EXPECT_EQ(event_Create(0, 0, 0, "late"), -1) << "the 51st create";
}

TEST(Sockets, EveryErrorHasItsTextAndOthersAreUnknown)
{
  EXPECT_STREQ(net_ErrorText(10060), "WSAETIMEDOUT: Connection timed out");
  EXPECT_STREQ(net_ErrorText(10004), "WSAEINTR: Interrupted function call");
  EXPECT_STREQ(net_ErrorText(11004), "WSANO_DATA: Valid name, no data record of requested type");
  EXPECT_STREQ(net_ErrorText(0), "*Unknown error code*");
  // 10005 lies between known codes, so the lookup must match the number exactly and not take the
  // nearest row.
  EXPECT_STREQ(net_ErrorText(10005), "*Unknown error code*");
  int count = 0;
  // The row with a null text ends the table and is not counted in the 51.
  for (const NetErrorText* e = net_ErrorTable(); e->text != nullptr; ++e)
  {
    ++count;
    const std::string text = e->text;
    EXPECT_EQ(text.rfind("WSA", 0), 0u) << text;
    EXPECT_NE(text.find(": "), std::string::npos) << text;
  }
  EXPECT_EQ(count, 51);
  EXPECT_EQ(net_SendTo("x", 1), 1);
  EXPECT_EQ(net_LastError(), 0);
}

TEST(Pads, RawButtonsMapToTheProgramsEventBits)
{
  const struct
  {
    uint32_t raw, event;
  } CASES[] = {{0x800, PADS_START}, {0x40, PADS_CROSS},   {0x10, PADS_TRIANGLE},
               {0x80, PADS_SQUARE}, {0x8000, PADS_LEFT},  {0x2000, PADS_RIGHT},
               {0x1000, PADS_UP},   {0x4000, PADS_DOWN},  {0x8, PADS_R1},
               {0x4, PADS_L1},      {0x20, PADS_CIRCLE},  {0x2, PADS_R2},
               {0x1, PADS_L2},      {0x100, PADS_SELECT}, {0x200, 0},
               {0x400, 0}};
  // Collects the sixteen raw bits so that they can be sent at once at the end. 0x200 and 0x400 map
  // to nothing, which leaves fourteen event bits: 0x7FFF without 0x10.
  uint32_t all = 0;
  for (const auto& c : CASES)
  {
    EXPECT_EQ(pads_EventBits(c.raw), c.event) << std::hex << c.raw;
    all |= c.raw;
  }
  EXPECT_EQ(pads_EventBits(all), 0x7FEFu) << "every event bit but 0x10";
}

TEST(Feedback, TheSwitchRefusesValuesOutOfRange)
{
  EXPECT_EQ(feedback_SetSwitch(0), 0);
  EXPECT_EQ(feedback_SetSwitch(2), -1);
  EXPECT_EQ(feedback_Switch(), 0) << "the old value kept";
  EXPECT_EQ(feedback_SetSwitch(1), 0);
  EXPECT_EQ(feedback_Switch(), 1);
}
} // namespace

namespace
{
// The controls over the input layer, fed pad words as the pad reader builds them.
class ControlsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    controls_ModuleInit();
    controls_SetPadLayout(1);
    controls_SetTitleSeen(0);
    Game_bPauseMenu = Game_bControllerRemoved = 0;
    truck_later::g_state = {};
    truck_later::TakeCalls();
  }
  void TearDown() override
  {
    Game_bPauseMenu = 0;
    truck_later::g_state = {};
  }
  // One game frame: input_Build turns the held buttons and stick into Input, and controls_Apply
  // turns Input into Controls. In the other order Controls would lag a frame behind. A stick of
  // 0.5 is the centre.
  static void Frame(uint32_t held, float stickX = 0.5f)
  {
    input_Build(held, stickX);
    controls_Apply();
  }
};

TEST_F(ControlsTest, EachLayoutMapsTheButtonsToTheCabinetsInputs)
{
  const struct
  {
    int layout;
    bool racing;
    // PADS_ event bits, the form pads_EventBits gives, not the raw pad word.
    uint32_t held;
    // The whole word is compared, so a case also shows that no other switch is set. L1 in layout 1
    // gives a switch and full brake together.
    uint32_t switches;
    float gas, brake;
  } CASES[] = {
      {1, true, PADS_R1, 0, 1, 0},
      {1, true, PADS_L1, SW_L1, 0, 1},
      {1, true, PADS_CROSS, SW_ACTION, 0, 0},
      {1, true, PADS_TRIANGLE, SW_GEAR_UP, 0, 0},
      {1, true, PADS_SQUARE, SW_GEAR_DOWN, 0, 0},
      {1, false, PADS_SQUARE, 0, 0, 0},
      {1, true, PADS_R2, SW_SPARE, 0, 0},
      {2, true, PADS_R1, SW_ACTION, 0, 0},
      {2, true, PADS_CROSS, 0, 1, 0},
      {2, true, PADS_CIRCLE, 0, 0, 1},
      {2, true, PADS_R2, SW_GEAR_UP, 0, 0},
      {2, true, PADS_L2, SW_GEAR_DOWN, 0, 0},
      {2, false, PADS_CROSS, SW_ACTION, 0, 0}, // layout 2 only in a race
      {2, true, PADS_RIGHT | PADS_UP | PADS_LEFT, SW_VIEW2 | SW_VIEW1 | SW_VIEW0, 0, 0},
      {1, true, PADS_START | PADS_SELECT, SW_START | SW_SELECT, 0, 0},
  };
  for (const auto& c : CASES)
  {
    controls_SetPadLayout(c.layout);
    truck_later::g_state.raceRunning = c.racing;
    input_Build(c.held, 0.5f);
    EXPECT_EQ(Input.switches, c.switches) << c.layout << " " << std::hex << c.held;
    EXPECT_EQ(Input.gas, c.gas) << c.layout << " " << std::hex << c.held;
    EXPECT_EQ(Input.brake, c.brake) << c.layout << " " << std::hex << c.held;
  }
  // The stick runs from 0 to 1 and steering from -1 to 1, as twice the stick less 1: 0.75 gives
  // 0.5.
  input_Build(0, 0.0f);
  EXPECT_EQ(Input.steering, -1.0f);
  input_Build(0, 0.75f);
  EXPECT_EQ(Input.steering, 0.5f);
}

// The coin is counted on each build while both gear inputs are on, not on the press, so three
// frames of holding give three coins. It follows the layout: TRIANGLE and SQUARE in layout 1, R2
// and L2 in layout 2.
TEST_F(ControlsTest, GearUpAndDownTogetherCountOneCoinAFrame)
{
  truck_later::g_state.raceRunning = 1;
  // Static so that the lambda can use it without a capture. The separate assignment is needed
  // because a static is initialised only once, even if the test is repeated.
  static int handled = 0;
  handled = 0;
  input_SetCoinHandler([](int slot) { handled += slot == 0; });
  for (int i = 0; i < 3; ++i)
    input_Build(PADS_TRIANGLE | PADS_SQUARE, 0.5f);
  EXPECT_EQ(Input.coins[0], 3u);
  EXPECT_EQ(handled, 3);
  controls_SetPadLayout(2);
  input_Build(PADS_R2 | PADS_L2, 0.5f);
  EXPECT_EQ(Input.coins[0], 4u);
  truck_later::g_state.raceRunning = 0;
  input_Build(PADS_TRIANGLE | PADS_SQUARE, 0.5f);
  EXPECT_EQ(Input.coins[0], 4u) << "outside a race SQUARE changes no gear";
  // Takes the handler out again, or coins in later tests would still call it.
  input_SetCoinHandler(nullptr);
}

// The same gas of 0.5 reads off, then on, then off again, depending on the step before: the bit
// comes on by 0.61 and goes off by 0.39, and between them it keeps its state. The steps must stay
// in this order.
TEST_F(ControlsTest, TheGasOnBitHasHysteresis)
{
  controls_SetCalibration(0);
  const struct
  {
    float gas;
    bool on;
  } STEPS[] = {{0.5f, false}, {0.61f, true}, {0.5f, true}, {0.39f, false}, {0.5f, false}};
  for (const auto& step : STEPS)
  {
    input_Build(0, 0.5f);
    // A button gives only 0 or 1, so the value between is written into Input after the build and
    // before controls_Apply reads it.
    Input.gas = step.gas;
    controls_Apply();
    EXPECT_EQ((Controls.word & CTRL_GAS_ON) != 0, step.on) << step.gas;
  }
}

TEST_F(ControlsTest, DeadZonesWidenToTheirMinimumAndScaleTheRest)
{
  // The pairs are steering, gas and brake, zones 0, 1 and 2. A pair closer than 0.05 is widened
  // about its middle: 0.2 to 0.21 has its middle at 0.205 and becomes 0.18 to 0.23. The scale is 1
  // over what the zone leaves of 1, so gas with 0.25 taken out gets 1 / 0.75.
  controls_SetDeadZones(0, 0, -0.125f, 0.125f, 0.2f, 0.21f);
  const DeadZone& steer = controls_Zone(0);
  EXPECT_FLOAT_EQ(steer.low, -0.025f);
  EXPECT_FLOAT_EQ(steer.high, 0.025f);
  EXPECT_FLOAT_EQ(steer.scale, 1.0f / 0.95f);
  const DeadZone& brake = controls_Zone(2);
  EXPECT_FLOAT_EQ(brake.low, 0.18f);
  EXPECT_FLOAT_EQ(brake.high, 0.23f);
  const DeadZone& gas = controls_Zone(1);
  EXPECT_FLOAT_EQ(gas.scale, 1.0f / 0.75f);
  // ApplyZone does not clamp: 1.0 less the edge 0.125, over 0.75, is about 1.17. The limit to 1
  // comes later, in controls_Apply.
  EXPECT_FLOAT_EQ(controls_ApplyZone(gas, 1.0f), 0.875f / 0.75f);
  EXPECT_EQ(controls_ApplyZone(steer, 0.02f), 0.0f);
  // A full pedal through the default zone is clamped to 1.
  input_Build(PADS_R1, 0.5f);
  controls_Apply();
  EXPECT_FLOAT_EQ(Controls.gas, 0.55f) << "the first frame's smoothing of 1.0";
}

// The first press gives gear 1, not 2. After that each new press moves one gear, holding does
// nothing, and a press past either end is ignored, which is why each press is followed by a
// released frame.
TEST_F(ControlsTest, GearsStopAtOneAndThreeOnRisingEdges)
{
  truck_later::g_state.raceRunning = 1;
  const struct
  {
    uint32_t held;
    int gear;
  } STEPS[] = {{PADS_TRIANGLE, 1},
               {PADS_TRIANGLE, 1},
               {0, 1},
               {PADS_TRIANGLE, 2},
               {0, 2},
               {PADS_TRIANGLE, 3},
               {0, 3},
               {PADS_TRIANGLE, 3},
               {0, 3},
               {PADS_SQUARE, 2},
               {0, 2},
               {PADS_SQUARE, 1},
               {0, 1},
               {PADS_SQUARE, 1}};
  for (const auto& step : STEPS)
  {
    Frame(step.held);
    EXPECT_EQ(controls_Gear(), step.gear) << std::hex << step.held;
    // The gears have bits of their own side by side in the word: gear 3 is CTRL_GEAR1 shifted left
    // by 2.
    EXPECT_NE(Controls.word & (CTRL_GEAR1 << (step.gear - 1)), 0u);
  }
}

TEST_F(ControlsTest, StartTogglesThePauseMenuOnlyWithoutALock)
{
  const struct
  {
    const char* lock;
    void (*set)();
  } LOCKS[] = {
      {"none", [] {}},
      {"auto-save dialog", [] { truck_later::g_state.pauseLocked = 1; }},
      {"attract", [] { truck_later::g_state.attractLock = 1; }},
      {"race control", [] { truck_later::g_state.raceLock = 1; }},
      {"title", [] { controls_SetTitleSeen(1); }},
      {"controller removed", [] { Game_bControllerRemoved = 1; }},
  };
  for (const auto& l : LOCKS)
  {
    // Clears the lock of the case before, so each lock is tried alone. It must come before set,
    // which it would otherwise undo.
    SetUp();
    l.set();
    Frame(PADS_START);
    const bool opens = std::string(l.lock) == "none";
    EXPECT_EQ(Game_bPauseMenu, opens ? 1 : 0) << l.lock;
    EXPECT_NE(Controls.word & CTRL_START, 0u) << "START held is in the word: " << l.lock;
    Frame(PADS_START);
    EXPECT_EQ(Game_bPauseMenu, opens ? 1 : 0) << "held, not pressed again: " << l.lock;
    // Taken after both frames, so the single pausemenu_Opened also shows that holding START did
    // not open the menu twice.
    const std::vector<std::string> calls = truck_later::TakeCalls();
    EXPECT_EQ(calls.size(), opens ? 1u : 0u) << l.lock;
    if (opens)
    {
      EXPECT_EQ(calls[0], "pausemenu_Opened");
    }
    Game_bControllerRemoved = 0;
  }
  SetUp();
  Frame(PADS_START);
  Frame(0);
  Frame(PADS_START);
  EXPECT_EQ(Game_bPauseMenu, 0) << "the second press closes it";
  const std::vector<std::string> calls = truck_later::TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "pausemenu_ApplyScreenSize");
}

// The pressed word keeps a bit until controls_TakeButtons removes it, so a press is not lost if
// nobody reads it in its own frame. Once taken, the bit returns only after a release and a new
// press.
TEST_F(ControlsTest, ThePressedWordGainsNewBitsUntilTaken)
{
  Frame(PADS_CROSS);
  Frame(PADS_CROSS);
  // Copied before the take below clears bits, for the switch check at the end.
  uint32_t pressed = Controls.pressed;
  EXPECT_EQ(controls_TakeButtons(&Controls.pressed, CTRL_ACTION), CTRL_ACTION);
  EXPECT_EQ(Controls.pressed & CTRL_ACTION, 0u);
  Frame(PADS_CROSS);
  EXPECT_EQ(Controls.pressed & CTRL_ACTION, 0u) << "held, not newly set";
  Frame(0);
  Frame(PADS_CROSS);
  EXPECT_NE(Controls.pressed & CTRL_ACTION, 0u);
  EXPECT_NE(pressed & (SW_ACTION << 28), 0u) << "the switch bits ride in bits 28-31";
}

// The error tells which level was refused: -1 for the first, -2 for the second.
TEST(Feedback, SettersRefuseValuesOutOfRange)
{
  EXPECT_EQ(feedback_SetMode(2), 0);
  EXPECT_EQ(feedback_SetMode(3), -1);
  EXPECT_EQ(feedback_SetLevels(0.5f, 1.0f), 0);
  EXPECT_EQ(feedback_SetLevels(1.5f, 0.5f), -1);
  EXPECT_EQ(feedback_SetLevels(0.5f, -0.1f), -2);
  EXPECT_EQ(feedback_RaceQuery(), 0);
  EXPECT_EQ(feedback_RaceStart(), 1);
}

// Two calls with 0 have to be made up by two with 1: the first still answers 0, the second answers
// 1, and further calls stay at 1.
TEST(Controls, TheRepeatCounterCountsUpWhileClearAndDownToItsFlag)
{
  controls_ModuleInit();
  EXPECT_EQ(controls_GetRepeatFlag(), 1);
  EXPECT_EQ(controls_CountDown(0), 0);
  EXPECT_EQ(controls_CountDown(0), 0);
  EXPECT_EQ(controls_CountDown(1), 0);
  EXPECT_EQ(controls_CountDown(1), 1);
  EXPECT_EQ(controls_CountDown(1), 1);
}
} // namespace

namespace
{
// Two trucks, the player's at the origin; the pad of port 0 connected and still.
RacerRecord s_hitRacers[2];
WorldOb s_hitTrucks[2];

// Also links racer i to its truck, so it must run after the racer record has been cleared, as the
// test below does.
void PlaceTruck(int i, float x, float z, bool turned)
{
  s_hitTrucks[i] = WorldOb{};
  Orient& o = s_hitTrucks[i].orient;
  o.pos[0] = x, o.pos[2] = z;
  // Turned a quarter: its right is the world's +z.
  const float ROT[2][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 0, -1, 0, 0}};
  // The first row is the truck's right. The side of a hit is the sign of the offset along it, and
  // an offset of zero counts as left: a turned truck hit from x = 5 has nothing along +z and gets
  // a negative value.
  std::memcpy(o.rot, ROT[turned ? 1 : 0], sizeof o.rot);
  s_hitRacers[i].truck = &s_hitTrucks[i];
}

void ResetPad()
{
  g_padPorts[0].removed = 0;
  g_padPorts[0].vibrationTime = 0.0f;
  g_padPorts[0].vibrationLevel = 0;
}

TEST(Feedback, HitsSetTheSignedValueAndPulsePortZero)
{
  padq_SetVibrationEnabled(1);
  const struct
  {
    const char* what;
    int kind; // 0 truck-truck, 1 wall, 2 blast
    // Only RACER_LOCAL makes a racer the one who feels a hit; RACER_HUMAN alone does not.
    uint32_t flagsA, flagsB;
    bool turned;
    float x, z, speedA, speedB;
    float value;
    // The pad level is the size of the value times 255: 0.5405405 gives 137.8, so 137 within the
    // tolerance of 1. A level of 0 marks a case that must change nothing.
    uint32_t level;
  } CASES[] = {
      {"trucks, the other on the right", 0, RACER_LOCAL, 0, false, 5, 0, 100, 100, 0.5405405f, 137},
      {"trucks, slow: the floor of 50", 0, RACER_LOCAL, 0, false, -5, 0, 10, 10, -0.2702703f, 68},
      {"trucks, hard: at most 1", 0, RACER_LOCAL, 0, false, 5, 0, 400, 400, 1.0f, 255},
      {"trucks, the player second", 0, 0, RACER_LOCAL, false, -5, 0, 100, 100, -0.5405405f, 137},
      {"trucks, the player turned", 0, RACER_LOCAL, 0, true, 5, 0, 100, 100, -0.5405405f, 137},
      {"trucks, turned, +z is right", 0, RACER_LOCAL, 0, true, 0, 5, 100, 100, 0.5405405f, 137},
      {"trucks, human but not local", 0, RACER_HUMAN, RACER_HUMAN, false, 5, 0, 100, 100, 0, 0},
      {"wall on the left", 1, RACER_LOCAL, 0, false, -1, 0, 100, 0, -0.2666667f, 68},
      {"wall, slow: the floor of 20", 1, RACER_LOCAL, 0, false, 1, 0, 0, 50, 0.0666667f, 17},
      {"wall, a drone", 1, 0, 0, false, 1, 0, 100, 0, 0, 0},
      {"blast 300 away on the right", 2, 0, 0, false, 300, 0, 0, 0, 0.8f, 204},
      {"blast close: the floor of 30", 2, 0, 0, false, 0, -10, 0, 0, -0.08f, 20},
      {"blast far: at most 1", 2, 0, 0, false, -1000, 0, 0, 0, -1.0f, 255},
  };
  for (const auto& c : CASES)
  {
    ResetPad();
    s_hitRacers[0] = s_hitRacers[1] = RacerRecord{};
    s_hitRacers[0].flags = c.flagsA, s_hitRacers[1].flags = c.flagsB;
    const int player = c.flagsB & RACER_LOCAL ? 1 : 0;
    PlaceTruck(player, 0, 0, c.turned);
    PlaceTruck(1 - player, c.x, c.z, false);
    const float point[3] = {c.x, 0, c.z};
    // The value stays from case to case, so a hit that must be ignored is checked against this and
    // not against zero.
    const float before = feedback_Value();
    if (c.kind == 0)
      feedback_TruckHit(&s_hitRacers[0], &s_hitRacers[1], c.speedA, c.speedB);
    else if (c.kind == 1)
      feedback_WallHit(&s_hitRacers[0], point, c.speedA, c.speedB);
    else
    {
      // A blast has no racer argument; it is felt by the race camera's target, whatever its flags.
      // The target is cleared again so that the camera does not keep a pointer to this racer.
      racecam_SetTarget(&s_hitRacers[0]);
      feedback_Blast(point);
      racecam_SetTarget(nullptr);
    }
    if (c.level == 0)
    {
      EXPECT_EQ(feedback_Value(), before) << c.what;
      EXPECT_EQ(g_padPorts[0].vibrationTime, 0.0f) << c.what;
      continue;
    }
    EXPECT_NEAR(feedback_Value(), c.value, 1e-5f) << c.what;
    EXPECT_NEAR(g_padPorts[0].vibrationLevel, c.level, 1) << c.what;
    EXPECT_EQ(g_padPorts[0].vibrationTime, 0.5f) << c.what;
  }
  // With vibration off in the options the value still follows the hits; the pad stays still.
  padq_SetVibrationEnabled(0);
  ResetPad();
  feedback_WallHit(&s_hitRacers[0], s_hitTrucks[1].orient.pos, 300, 300);
  EXPECT_EQ(g_padPorts[0].vibrationTime, 0.0f);
  EXPECT_NE(feedback_Value(), 0.0f);
  padq_SetVibrationEnabled(1);
  g_padPorts[0].removed = 1;
}

// The button sequences over the change queue, fed one pad word a frame.
class Sequences : public ControlsTest
{
protected:
  // The frame counter is set first because the queue times its changes by it, and controls_Queue
  // comes last because it looks at the word controls_Apply has just made.
  static void At(uint32_t frame, uint32_t held)
  {
    gameloop_Clock.frameCounter = frame;
    input_Build(held, 0.5f);
    controls_Apply();
    controls_Queue();
  }
  static void Count(void* user) { ++*static_cast<int*>(user); }
};

TEST_F(Sequences, RunTheirCallbackWhenTheLastStepArrivesInTime)
{
  // The last three presses must be these in order. Releases between them are passed over, an
  // earlier extra press does no harm, but a repeated or doubled press in the middle breaks the
  // match.
  const uint32_t STEPS[] = {CTRL_ACTION, CTRL_START, CTRL_ACTION};
  const struct
  {
    const char* what;
    // Time runs from the first step to the last: frames 1 to 31 are 30 apart and fit the window, 1
    // to 32 do not. In the case that runs twice, the press on frame 3 ends one match and begins
    // the next.
    std::vector<std::pair<uint32_t, uint32_t>> frames; // {frame, held}
    int runs;
  } CASES[] = {
      {"pressed and released in turn",
       {{1, PADS_CROSS}, {2, 0}, {4, PADS_START}, {5, 0}, {9, PADS_CROSS}},
       1},
      {"held over: no releases between", {{1, PADS_CROSS}, {2, PADS_START}, {3, PADS_CROSS}}, 1},
      {"the last step 31 frames after the first",
       {{1, PADS_CROSS}, {2, 0}, {10, PADS_START}, {11, 0}, {32, PADS_CROSS}},
       0},
      {"exactly the window",
       {{1, PADS_CROSS}, {2, 0}, {10, PADS_START}, {11, 0}, {31, PADS_CROSS}},
       1},
      {"an extra press before it",
       {{1, PADS_CROSS}, {2, 0}, {3, PADS_CROSS}, {4, 0}, {5, PADS_START}, {6, 0}, {7, PADS_CROSS}},
       1},
      {"a step twice",
       {{1, PADS_CROSS}, {2, 0}, {3, PADS_START}, {4, 0}, {5, PADS_START}, {6, 0}, {7, PADS_CROSS}},
       0},
      {"two steps at once",
       {{1, PADS_CROSS}, {2, 0}, {3, PADS_START | PADS_CROSS}, {4, 0}, {5, PADS_CROSS}},
       0},
      {"the order reversed",
       {{1, PADS_START}, {2, 0}, {3, PADS_CROSS}, {4, 0}, {5, PADS_START}},
       0},
      {"the same frame twice queues once",
       {{1, PADS_CROSS}, {2, 0}, {3, PADS_START}, {4, 0}, {4, PADS_CROSS}},
       0},
      {"repeated: runs again",
       {{1, PADS_CROSS}, {2, PADS_START}, {3, PADS_CROSS}, {4, PADS_START}, {5, PADS_CROSS}},
       2},
  };
  for (const auto& c : CASES)
  {
    SetUp();
    // The sequence keeps the address of this local, so the SetUp above has to empty the pool
    // before a new pass adds its own.
    int runs = 0;
    ASSERT_GE(controls_AddSequence(STEPS, 3, 30, &Count, &runs), 0);
    for (const auto& [frame, held] : c.frames)
      At(frame, held);
    EXPECT_EQ(runs, c.runs) << c.what;
    Game_bPauseMenu = 0;
  }
}

TEST_F(Sequences, ThePoolHoldsThirtyTwoAndARemovedOneNoLongerRuns)
{
  const uint32_t STEP = CTRL_ACTION;
  int runs = 0;
  // Zero steps, more than CONTROLS_SEQUENCE_STEPS and a null callback are refused without using up
  // a slot, as the 32 adds that follow show.
  EXPECT_EQ(controls_AddSequence(&STEP, 0, 30, &Count, &runs), -1);
  EXPECT_EQ(controls_AddSequence(&STEP, CONTROLS_SEQUENCE_STEPS + 1, 30, &Count, &runs), -1);
  EXPECT_EQ(controls_AddSequence(&STEP, 1, 30, nullptr, &runs), -1);
  int handles[CONTROLS_SEQUENCES];
  for (int& h : handles)
    h = controls_AddSequence(&STEP, 1, 30, &Count, &runs);
  EXPECT_EQ(handles[CONTROLS_SEQUENCES - 1], CONTROLS_SEQUENCES - 1);
  EXPECT_EQ(controls_AddSequence(&STEP, 1, 30, &Count, &runs), -1) << "the pool is full";
  // Starts at 1 to leave the first sequence in place; a single press would otherwise run the
  // callback 32 times.
  for (int i = 1; i < CONTROLS_SEQUENCES; ++i)
    controls_RemoveSequence(handles[i]);
  At(1, PADS_CROSS);
  EXPECT_EQ(runs, 1) << "only the one left";
  controls_ModuleInit();
  // A released frame, so that the next CROSS is a new press and the unchanged count can only come
  // from the empty pool.
  At(2, 0);
  At(3, PADS_CROSS);
  EXPECT_EQ(runs, 1) << "the start-up empties the pool";
}
} // namespace
