// model_test.cpp -- the vehicle model behind the simulation DSP: its trigonometry and orientation
// records, the input and output stages, the car records and reset, the road walk, surface query,
// wheel contacts and wall bounce, and a golden trace of a reset and placement on the generated
// road (tests/tarnvelo/golden/sim_reset.csv; UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "tests/gs/gs_test_util.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspRoadGen.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
// The tests drive one global model, g_simModel: they set its state or input fields through live
// references, call one stage or a whole step, then read the same object back. Nothing is passed
// between tests, so the Model fixture rebuilds board, road and car each time and the golden trace
// does its own reset. The ModelMath and ModelRam tests work on local values and matrices instead.
// Positions are feet in floats and 1/40 foot in the road's integers.
SimDspModelState& S()
{
  return g_simModel.s;
}

// Stores a word as the 68000 holds it, high byte at the lower address, whatever the host's order.
// The address must lie in the work RAM that starts at 0x900000: Work16(0x900D46, 100) puts 0x00 at
// offset 0xD46 and 0x64 at 0xD47.
void Work16(uint32_t a, uint16_t v)
{
  BoardWorkRam()[a - 0x900000] = static_cast<uint8_t>(v >> 8);
  BoardWorkRam()[a - 0x900000 + 1] = static_cast<uint8_t>(v);
}
void Work32(uint32_t a, uint32_t v)
{
  Work16(a, static_cast<uint16_t>(v >> 16));
  Work16(a + 2, static_cast<uint16_t>(v));
}
// What the host feed hands the model: a step word (a multiple of 16), steering and its rate.
void Feed(int stepWord, int steer, int rate)
{
  BoardWorkRam()[0xE5C] = 5; // no new timer difference on this call
  // The shift drops the low four bits, which is why the step word has to be a multiple of 16: 320
  // is stored as the long 20, while 330 would give 20 as well.
  Work32(0x900D6C, static_cast<uint32_t>(stepWord) >> 4);
  Work16(0x900D46, static_cast<uint16_t>(steer));
  Work16(0x900F92, static_cast<uint16_t>(rate));
}

// Record 0 goes in with the rest, as the header, and the length is in bytes. Linking comes second
// because it works on the table just loaded.
void LoadRecords(const std::vector<SimDspRoadRecord>& t)
{
  SimDspLoadRoadTable(reinterpret_cast<const uint8_t*>(t.data()), t.size() * sizeof t[0]);
  SimDspLinkRoadTable();
}

// An axis-aligned record of half size 100 at (x, y), links as given.
SimDspRoadRecord Flat(int32_t x, int32_t y, int inside, int outside, int l0 = -1, int l1 = -1,
                      int l2 = -1, int l3 = -1)
{
  SimDspRoadRecord r{};
  r.origin[0] = x;
  r.origin[1] = y;
  // 16384 is 1.0 in these matrix words, so this is the identity and local axes equal world axes.
  const int16_t m[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
  std::memcpy(r.m, m, sizeof m);
  // The surface code for points inside the record sits from bit 11 and the one for points outside
  // from bit 8, so the outside code must stay below 8. Codes 2 and 3 give 0x1300.
  r.flags = static_cast<uint32_t>(inside << 11 | outside << 8);
  r.link[0] = l0;
  r.link[1] = l1;
  r.link[2] = l2;
  r.link[3] = l3;
  r.xMax = r.yMax = 100;
  r.xMin = r.yMin = -100;
  return r;
}
// Puts a header in front, so the first record given has index 1 and the link numbers in Flat are
// plain table indices. The header's origin[0] is the record count and origin[2] the default start,
// here -1, which names no record.
std::vector<SimDspRoadRecord> Table(std::initializer_list<SimDspRoadRecord> records)
{
  std::vector<SimDspRoadRecord> t(1);
  t[0] = SimDspRoadRecord{};
  t.insert(t.end(), records);
  t[0].origin[0] = static_cast<int32_t>(t.size() - 1);
  t[0].origin[2] = -1;
  return t;
}

// Order matters here: the global model is cleared of what the last test left, then the road is
// loaded, then the car is reset, since the reset places it on a road record. Start -1 leaves the
// choice of record to the table, and the feed of 320 means steps of 0.01 s.
class Model : public ::testing::Test
{
protected:
  void SetUp() override
  {
    BoardAllocate();
    SimResetState();
    g_simModel = SimDspModel{};
    LoadRecords(tarn_road::Records(96));
    int16_t start = -1;
    const int32_t offset[3] = {0, 0, 0};
    SimDspResetCar(&start, offset, 0);
    Feed(320, 0, 0);
  }
};

TEST(ModelMath, TrigonometryAndVectorEdges)
{
  EXPECT_NEAR(SimDspCos(7.0f), SimDspCos(static_cast<float>(7.0 - 6.283185308)), 1e-6f);
  EXPECT_EQ(SimDspCos(-1.0f), SimDspCos(1.0f));
  EXPECT_NEAR(SimDspCos(1.0f), std::cos(1.0f), 1e-6f);
  EXPECT_NEAR(SimDspCos(4.0f), std::cos(4.0f), 1e-6f) << "the upper half-turn";
  // Angles count 65536 to the turn and results 16384 to 1.0, so 16384 is both a quarter turn and
  // the sine of it.
  EXPECT_EQ(SimDspSin16(16384), 16384);
  EXPECT_EQ(SimDspCos16(0), 16384);
  EXPECT_EQ(SimDspSin16(0), 0);
  EXPECT_EQ(SimDspSin16(-16384), -16384);
  const float zero[3] = {0, 0, 0};
  // Filled with nines so that the zeros below prove the call wrote them; a plain division by the
  // zero length would give NaN.
  float out[3] = {9, 9, 9};
  SimDspNormalise(zero, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(SimDspInvSqrt(0.0f), 0.0f);
  int16_t m[9] = {16384, 1, -7, 3, 16000, 2, -32768, 32767, 5};
  int16_t copy[9];
  std::memcpy(copy, m, sizeof m);
  // Sine 0 and cosine 1 must leave the words exactly as they were, the extremes -32768 and 32767
  // included.
  SimDspRotatePair16(0.0f, 1.0f, m + 0, m + 1);
  EXPECT_EQ(0, std::memcmp(m, copy, sizeof m));
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so the helpers have
// to settle it: NaN gives 0, large values stop at the type's limits, and the rest goes toward
// zero, -2.9 to -2 where a floor would give -3.
TEST(ModelMath, TruncationsSaturate)
{
  struct Case
  {
    double x;
    int32_t want;
  } cases[] = {{std::numeric_limits<double>::quiet_NaN(), 0},
               {1e20, std::numeric_limits<int32_t>::max()},
               {-1e20, std::numeric_limits<int32_t>::min()},
               {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
               {-2.9, -2},
               {2.9, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(SimDspTrunc32(c.x), c.want) << c.x;
  EXPECT_EQ(SimDspTrunc64(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ModelMath, ReorthonormalisedOnceIn251Rotations)
{
  SimDspMatrix m = g_simDspIdentity;
  m.f[1] = 0.25f; // a skewed first row keeps its words until the rows are mended
  const float none[3] = {0, 0, 0};
  for (int i = 1; i <= 250; i++)
  {
    // With zero angles only the bookkeeping changes: the word follows the float, 0.25 x 16384 =
    // 4096, and the countdown loses one a call until it stands at 0 after 250.
    SimDspRotateBody(none, &m);
    ASSERT_EQ(m.w[1], 4096) << "call " << i;
  }
  EXPECT_EQ(m.countdown, 0);
  SimDspRotateBody(none, &m);
  EXPECT_EQ(m.countdown, 250);
  const double len = std::hypot(m.w[0], m.w[1], m.w[2]);
  EXPECT_NEAR(len, 16384, 2) << "the 251st call normalised the rows";
  EXPECT_NE(m.w[1], 4096);
  // The words are scaled by 16384, so their dot product is scaled by 16384 squared; the tolerance
  // is 4 / 16384, about 0.00024, for unit rows.
  EXPECT_NEAR(m.w[0] * m.w[3] + m.w[1] * m.w[4] + m.w[2] * m.w[5], 0, 16384.0 * 4)
      << "rows 0 and 1 orthogonal";
  EXPECT_FLOAT_EQ(m.f[1], static_cast<float>(m.w[1] / 16384.0)) << "floats refreshed";

  SimDspMatrix init;
  SimDspInitOrientation(16384, 0, 0, &init); // a quarter turn about x
  EXPECT_EQ(init.countdown, 249);
  EXPECT_EQ(init.w[0], 16384);
  // A quarter turn about x keeps the x row and moves the y row's unit onto z. The sign is left
  // open.
  EXPECT_EQ(std::abs(init.w[5]), 16384);
}

// Spins far past any car's (a runaway model on a foreign road) turn the body by huge angles: the
// matrix stays a rotation instead of growing to infinity before its rows are mended.
TEST(ModelMath, HugeAnglesKeepTheBodyARotation)
{
  SimDspMatrix m = g_simDspIdentity;
  const float angles[3] = {7.9e29f, -2.6e20f, 3.3e12f};
  // 200 calls stay short of the 251st, which mends the rows, so the mending cannot hide a matrix
  // that grows. Only the row lengths are checked, since floats this large are spaced wider than a
  // whole turn and the final direction means nothing.
  for (int i = 0; i < 200; i++)
    SimDspRotateBody(angles, &m);
  for (int r = 0; r < 3; r++)
    EXPECT_NEAR(std::hypot(m.f[3 * r], m.f[3 * r + 1], m.f[3 * r + 2]), 1.0, 1e-3) << "row " << r;
  // Smaller angles are taken as they are: the reduction only takes what no step can reach.
  SimDspMatrix a = g_simDspIdentity, b = g_simDspIdentity;
  const float small[3] = {0.02f, -9.5f, 60000.0f};
  // Rotations do not commute, so the combined call must equal z, then y, then x. The floats are
  // compared bit for bit, which also shows that 60000 radians is not reduced beforehand.
  SimDspRotateBody(small, &a);
  SimDspRotateZ(SimDspSin(60000.0f), SimDspCos(60000.0f), &b);
  SimDspRotateY(SimDspSin(-9.5f), SimDspCos(-9.5f), &b);
  SimDspRotateX(SimDspSin(0.02f), SimDspCos(0.02f), &b);
  EXPECT_EQ(0, std::memcmp(a.f, b.f, sizeof a.f));
}

TEST(ModelRam, WordOrderExportAndPositionRange)
{
  EXPECT_EQ(SimDspSwapHalves(0x12345678u), 0x56781234u);
  // Each element holds its own index, so the expected array reads as a map of sources. The export
  // reorders the axes to y, -z, x in both rows and columns: out[1] is row y, column -z, hence -5,
  // and out[4] is -z twice, hence +8.
  const int16_t m[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  int16_t out[9];
  SimDspExportMatrix(m, out);
  const int16_t want[9] = {4, -5, 3, -7, 8, -6, 1, -2, 0};
  EXPECT_EQ(0, std::memcmp(out, want, sizeof want));
  struct Case
  {
    int64_t v;
    int32_t ab, c;
  } cases[] = {{(int64_t{1} << 30) + 5, 5, 0},
               {-((int64_t{1} << 30) + 5), -5, 0},
               {(int64_t{1} << 30) - 1, (1 << 30) - 1, 0},
               {6553500, 6553500, 6553500},
               {6553501, 6553501, 0},
               {-6553500, -6553500, -6553500},
               {-6553501, -6553501, 0}};
  // The two ranges treat an overflow differently. A and B have 2^30 taken off the magnitude, so
  // 2^30 + 5 becomes 5, while C drops to 0 as soon as it passes 6553500 either way.
  for (const Case& c : cases)
  {
    EXPECT_EQ(SimDspRangeAB(c.v), c.ab) << c.v;
    EXPECT_EQ(SimDspRangeC(c.v), c.c) << c.v;
  }
}

TEST_F(Model, StepLengthAndSteering)
{
  // The length is word / 32000 held to 0.001..0.03: 16 would be 0.0005 and 976 would be 0.0305.
  // The word 0x8000 counts as negative and so lands on the lower bound, not the upper.
  struct Case
  {
    int word;
    float dt;
  } cases[] = {{16, 0.001f}, {32, 0.001f}, {320, 0.01f},
               {960, 0.03f}, {976, 0.03f}, {0x8000, 0.001f}};
  for (const Case& c : cases)
  {
    Feed(c.word, 0, 0);
    SimDspReadInputs();
    EXPECT_EQ(S().dt, c.dt) << c.word;
    EXPECT_EQ(g_simModel.in.acknowledge, 1);
  }
  Feed(320, 100, static_cast<uint16_t>(-3)); // position 200 after the feed's doubling
  SimDspReadInputs();
  EXPECT_EQ(g_simModel.in.steerPosition, 200);
  const int q = -3; // -3 x 320 / 256 = -3.75, toward zero
  // Position 200 and rate share -3 make 197, and 4096 stands for the full steering gain. The
  // comparison is exact, so the expression works in double and rounds to float once, at the end.
  EXPECT_EQ(S().steerAngle,
            static_cast<float>(static_cast<double>(S().steerGain) / 4096.0 * (200 + q)));
}

TEST_F(Model, NewInputBlock)
{
  SimDspInput& in = g_simModel.in;
  struct Case
  {
    int automatic, gear, wantGear;
  } cases[] = {{0, 3, 3}, {1, 3, 0}, {0, 9, 0}, {0, -2, 0}, {0, -1, -1}};
  for (const Case& c : cases)
  {
    // Starting each case from 0 shows whether the request was taken. Automatic mode ignores it, 9
    // and -2 are out of range and leave the gear alone, and -1 is valid; requestedGear records the
    // raw value in every case.
    S().gear = 0;
    in.newInput = 1;
    in.automatic = static_cast<int16_t>(c.automatic);
    in.gear = static_cast<int16_t>(c.gear);
    in.startPolygon = -1;
    // Brake is a fraction of 4096, so 2048 reads as 0.5.
    in.brake = 2048;
    SimDspReadInputs();
    EXPECT_EQ(S().gear, c.wantGear) << c.automatic << " " << c.gear;
    EXPECT_EQ(S().requestedGear, c.gear);
    // The command is one-shot: reading the block clears it, so it has to be raised again for each
    // new block.
    EXPECT_EQ(in.newInput, 0);
    EXPECT_EQ(S().brake, 0.5f);
  }
  // Without the command only the step length and steering change.
  in.gear = 2;
  in.brake = 0;
  SimDspReadInputs();
  EXPECT_EQ(S().requestedGear, -1);
  EXPECT_EQ(S().brake, 0.5f);
}

TEST_F(Model, ImpulsesHalfASecondApart)
{
  SimDspInput& in = g_simModel.in;
  // The cases build on each other. The hit at 1.4 comes 0.4 s after the one at 1.0 and is refused
  // without moving lastImpulse; if it did move it, 1.6 would be only 0.2 s later and refused too.
  struct Case
  {
    float time;
    bool applies;
  } cases[] = {{1.0f, true}, {1.4f, false}, {1.6f, true}};
  S().lastImpulse = 0.0f;
  for (const Case& c : cases)
  {
    S().time = c.time;
    S().v[0] = 0;
    S().event = false;
    in.newInput = 1;
    in.startPolygon = -1;
    // The impulse uses the same axis order as the exported matrix, so its third element acts on
    // the model's x.
    in.impulse[2] = 10; // model x
    in.impulseMass = 100;
    SimDspReadInputs();
    EXPECT_EQ(S().event, c.applies) << c.time;
    EXPECT_EQ(S().v[0] != 0.0f, c.applies) << c.time;
  }
  EXPECT_EQ(S().lastImpulse, 1.6f);
  EXPECT_FALSE(S().crash) << "closing speed 30 is below the threshold";
}

TEST_F(Model, ImpulseOfEqualMassThroughTheInputBlock)
{
  SimDspInput& in = g_simModel.in;
  struct Case
  {
    float time, vx;
    bool crash;
  } cases[] = {{1.0f, 40, false}, {2.0f, 60, true}}; // closing speed 40.2, then 60 past 50
  S().lastImpulse = 0.0f;
  // Equal masses exchange velocities, and the other body brings none, so the car stops dead;
  // sharing the momentum would leave 20 of the 40. The cases lie a second apart to keep clear of
  // the half-second lockout.
  S().mass = 100;
  for (const Case& c : cases)
  {
    S().time = c.time;
    S().v[0] = c.vx, S().v[1] = 3, S().v[2] = -2;
    in.newInput = 1;
    in.startPolygon = -1;
    in.impulse[0] = in.impulse[1] = in.impulse[2] = 0;
    in.impulseMass = 100;
    SimDspReadInputs();
    EXPECT_EQ(S().v[0], 0.0f) << c.vx;
    EXPECT_EQ(S().v[1], 0.0f);
    EXPECT_EQ(S().v[2], 0.0f);
    EXPECT_TRUE(S().event);
    EXPECT_EQ(S().crash, c.crash) << c.vx;
  }
}

TEST_F(Model, ResetRequestBeforeSettlingOnlyReplaces)
{
  SimDspInput& in = g_simModel.in;
  float before[3], after[3];
  SimDspPosition(before);
  in.newInput = 1;
  in.resetRequest = 1;
  in.startPolygon = 5;
  in.carIndex = 0;
  SimDspReadInputs();
  SimDspPosition(after);
  EXPECT_EQ(S().road[3], 5) << "the wheels are on record 5";
  EXPECT_EQ(before[0], after[0]) << "the car did not move";
  // Set by hand in place of running steps until the car comes to rest. The rest of the block still
  // holds the request, but newInput was cleared by the first read.
  S().settled = true;
  in.newInput = 1;
  SimDspReadInputs();
  SimDspPosition(after);
  EXPECT_NE(before[0], after[0]) << "settled: reset onto record 5";
  EXPECT_FALSE(S().settled);
  EXPECT_EQ(S().road[0], 5);
}

TEST_F(Model, CarRecords)
{
  const int32_t offset[3] = {0, 0, 0};
  // Indices 7 and -1 name no car and fall back to record 0. Loading car 3 first makes sure that
  // record 0's figures are written again and not merely left over.
  for (int index : {7, -1, 5})
  {
    int16_t start = -1;
    SimDspResetCar(&start, offset, 3);
    SimDspResetCar(&start, offset, index);
    EXPECT_EQ(S().mass, 109.472f) << index;
    EXPECT_EQ(S().wheelbase, 10.0f) << index;
    EXPECT_EQ(start, 1) << "table default start";
  }
  EXPECT_EQ(S().brakeMax[2], 0.0f) << "record 0 brakes only in front";
  EXPECT_EQ(S().brakeMax[0], 109.472f * 32.2f * 1.25f * 1.1f * 0.5f);
  EXPECT_EQ(S().torque[2], 50.0f);
  EXPECT_EQ(g_simModel.in.throttle, 0x1000);
  EXPECT_EQ(g_simModel.in.gear, 1);
  int16_t start = -1;
  SimDspResetCar(&start, offset, 3);
  EXPECT_EQ(S().steerGain, static_cast<float>(30.0 * 0.017453292522222223));
  EXPECT_GT(S().brakeMax[2], 0.0f);
  EXPECT_FLOAT_EQ(S().brakeMax[2], S().weight * 1.1f * 1.1f * 0.5f * 0.35f / 0.65f)
      << "rear friction 1.1";
  // The front axle carries 5.5 / 10 of the weight by the lever rule, and each of its two wheels
  // half of that.
  EXPECT_FLOAT_EQ(S().wheel[0].staticLoad, S().weight * 5.5f / 10.0f * 0.5f);
}

TEST_F(Model, BrakeTorquesBySpin)
{
  struct Case
  {
    // Brake torque opposes the spin. Under 2 it is zero, so a nearly still wheel is not driven
    // backwards; 2 and -5 give spin / 20, which is 0.1 and -0.25; at 10 it is already the full
    // torque.
    float spin, factor;
  } cases[] = {{10, 1}, {-10, -1}, {1.9f, 0}, {-1.9f, 0}, {2, 0.1f}, {-5, -0.25f}, {30, 1}};
  S().brake = 1.0f;
  for (const Case& c : cases)
  {
    S().wheel[0].spin = c.spin;
    SimDspReadInputs();
    EXPECT_FLOAT_EQ(S().torque[0], -S().brakeMax[0] * c.factor) << c.spin;
  }
}

TEST_F(Model, RoadWalkEdges)
{
  // 1 -> link 0: 2 (x beyond), link 2: 3 (y beyond); 2 and 3 beside it.
  LoadRecords(Table(
      {Flat(0, 0, 2, 3, 2, -1, 3), Flat(200, 0, 2, 3, -1, 1), Flat(0, 200, 2, 3, -1, -1, -1, 1)}));
  // Both limits belong to the record: x = 100 is still in record 1, while 101 goes over link 0 to
  // record 2, where it is -99. With no link on the side the point leaves by, the walk stays on the
  // record and reports outside, as for (101, 101), which ends on record 2.
  struct Case
  {
    int32_t x, y;
    int record;
    int16_t inside;
  } cases[] = {{100, 0, 1, 1}, {101, 0, 2, 1},  {101, 101, 2, 0},
               {0, 101, 3, 1}, {-101, 0, 1, 0}, {0, -101, 1, 0}};
  for (const Case& c : cases)
  {
    const int32_t p[3] = {c.x, c.y, 0};
    int32_t l[3];
    int16_t inside = -1;
    EXPECT_EQ(SimDspRoadWalk(p, l, 1, SIM_NO_RECORD, 10, &inside), c.record) << c.x << "," << c.y;
    EXPECT_EQ(inside, c.inside) << c.x << "," << c.y;
  }
  // Two records that point at each other with the point in neither: the walk steps back once.
  LoadRecords(Table({Flat(0, 0, 2, 3, 2), Flat(300, 0, 2, 3, -1, 1)}));
  const int32_t gap[3] = {150, 0, 0};
  int32_t l[3];
  int16_t inside = -1;
  // Record 1 sends the point on over link 0 and record 2 sends it back over link 1, so the walk
  // needs its own stop. The local point must belong to the record returned: 150 - 300 = -150.
  EXPECT_EQ(SimDspRoadWalk(gap, l, 1, SIM_NO_RECORD, 10, &inside), 2);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(l[0], -150);
}

TEST_F(Model, ForeignTableBounds)
{
  // The count says 5000 and the links point anywhere: the count is held to what was copied and
  // the links outside 1..n are none.
  auto t = Table({Flat(0, 0, 2, 3, 9999, -7, 3), Flat(0, 200, 2, 3)});
  // Overwritten after Table has put the true count of 2 there.
  t[0].origin[0] = 5000;
  LoadRecords(t);
  EXPECT_EQ(g_simModel.roadCount, 2);
  const int32_t p[3] = {500, 0, 0};
  int32_t l[3];
  int16_t inside;
  EXPECT_EQ(SimDspRoadWalk(p, l, 1, SIM_NO_RECORD, 10, &inside), 1);
  EXPECT_EQ(inside, 0);
  std::vector<SimDspRoadRecord> big(800);
  big[0].origin[0] = 70000;
  LoadRecords(big);
  // One less than the array size, because record 0 is the header.
  EXPECT_EQ(g_simModel.roadCount, SIM_ROAD_RECORDS - 1);
  // A start polygon outside 1..n takes record 1; a default start outside too.
  LoadRecords(t);
  for (int16_t given : {int16_t{900}, int16_t{0}, int16_t{-5}})
  {
    int16_t start = given;
    const int32_t offset[3] = {0, 0, 0};
    SimDspPlaceCar(&start, offset);
    EXPECT_EQ(start, 1) << given;
  }
  // Start -1 asks for the header's default. With two records 77 names nothing, so record 1 is
  // used, while 2 below is accepted.
  g_simModel.road[0].origin[2] = 77;
  int16_t start = -1;
  const int32_t offset[3] = {0, 0, 0};
  SimDspPlaceCar(&start, offset);
  EXPECT_EQ(start, 1);
  g_simModel.road[0].origin[2] = 2;
  start = -1;
  SimDspPlaceCar(&start, offset);
  EXPECT_EQ(start, 2) << "the table's default start";
}

TEST_F(Model, CompressionAndOffTheGround)
{
  // Both records lie on the same spot, so road[i] alone decides which one a wheel touches.
  LoadRecords(Table({Flat(0, 0, 2, 3), Flat(0, 0, 5, 5)}));
  struct Case
  {
    int record;
    float z;
    // Surface 6 means off the ground. Negative z is up, and the reach depends on the surface: code
    // 2 lets go between 0.9 and 1.5 feet, code 5 only between 14.9 and 15.5. Compression is
    // reported even when the wheel is off.
    int surface;
  } cases[] = {{1, -1.5f, 6}, {1, -0.9f, 2},  {1, 0.5f, 2},
               {2, -1.5f, 5}, {2, -14.9f, 5}, {2, -15.5f, 6}};
  for (const Case& c : cases)
  {
    for (int i = 0; i < 4; i++)
    {
      S().road[i] = c.record;
      S().wheelWorld[i][0] = 0;
      S().wheelWorld[i][1] = 0;
      S().wheelWorld[i][2] = c.z;
    }
    SimDspWheelContacts();
    EXPECT_EQ(S().surface[0], c.surface) << c.record << " " << c.z;
    EXPECT_NEAR(S().compression[0], c.z, 0.03f) << "whole 1/40 feet";
  }
}

TEST_F(Model, WallBounceAndCrash)
{
  struct Case
  {
    float speed;
    bool crash;
    float back;
  } cases[] = {{50, false, -25}, {70, true, -35}, {-50, false, 25}};
  for (const Case& c : cases)
  {
    LoadRecords(Table({Flat(0, 0, 5, 5)}));
    // With an identity body the world and body velocities are the same numbers, so one expected
    // value serves both. Half the speed comes back, reversed.
    S().body = g_simDspIdentity;
    S().crash = S().event = false;
    const float p[3] = {1.25f, 0, 0}; // 50 units into the wall
    SimDspSplitInit3(p);
    for (int i = 0; i < 4; i++)
    {
      S().wheelWorld[i][0] = 1.25f;
      S().wheelWorld[i][1] = i % 2 ? -1.0f : 1.0f;
      S().wheelWorld[i][2] = 0;
    }
    S().worldVelocity[0] = c.speed;
    S().worldVelocity[1] = S().worldVelocity[2] = 0;
    SimDspWallCollision(1);
    EXPECT_EQ(S().crash, c.crash) << c.speed;
    EXPECT_EQ(S().event, !c.crash) << c.speed;
    EXPECT_FLOAT_EQ(S().worldVelocity[0], c.back) << c.speed;
    EXPECT_FLOAT_EQ(S().v[0], c.back);
    float now[3];
    SimDspPosition(now);
    // Backed out through the entry edge (x_min when moving +x) and 2 feet more.
    const float edge = c.speed > 0 ? -2.5f : 2.5f;
    // The way back is a time in thousandths times the speed: at 70, the 3.75 feet to the edge take
    // 0.0535 s, cut to 53 thousandths, which gives 3.71 feet. The tolerance covers that loss.
    EXPECT_NEAR(now[0], edge + (c.speed > 0 ? -2.0f : 2.0f), 0.06f)
        << c.speed << " (whole thousandths)";
  }
}

TEST_F(Model, WallTimesPastThirtyTwoBits)
{
  // A point far from a wall that reports code 5 outside too: (x_max - l.x) x 1000 passes 2^31.
  auto t = Table({Flat(0, 0, 5, 5)});
  t[1].xMax = 32767;
  LoadRecords(t);
  S().body = g_simDspIdentity;
  const float p[3] = {-75000, 0, 0}; // -3,000,000 units
  SimDspSplitInit3(p);
  for (auto& w : S().wheelWorld)
  {
    w[0] = -75000;
    w[1] = w[2] = 0;
  }
  // This is one unit a second, so the division leaves the time as large as its numerator: (32767 +
  // 3000000) x 1000 = 3032767000, past the 2147483647 of a signed 32-bit integer.
  S().worldVelocity[0] = -0.025f; // u.x = -1
  S().worldVelocity[1] = S().worldVelocity[2] = 0;
  SimDspWallCollision(1);
  float now[3];
  SimDspPosition(now);
  EXPECT_NEAR(now[0], 32767 * 0.025f + 2.0f, 1.0f) << "backed out to x_max";

  // A time near 2^41 thousandths times a sideways velocity near 2^31 units passes 64 bits.
  const float far[3] = {-53000000.0f, 0, 0};
  // In units this is -2.12e9, just inside 32 bits, and the time is about 2.12e12 thousandths.
  // Times the sideways -2.0e9 units a second that makes about 4e21, against a 64-bit limit of
  // 9.2e18, so only finite results are asked for.
  SimDspSplitInit3(far);
  for (auto& w : S().wheelWorld)
  {
    w[0] = far[0];
    w[1] = w[2] = 0;
  }
  S().worldVelocity[0] = -0.025f;
  S().worldVelocity[1] = -5.0e7f;
  SimDspWallCollision(1);
  SimDspPosition(now);
  EXPECT_TRUE(std::isfinite(now[0]) && std::isfinite(now[1]));
  EXPECT_TRUE(S().crash);
}

TEST_F(Model, TwistZeroBlendsFromOneUnit)
{
  auto n = Flat(200, 0, 2, 3, -1, 1);
  // A turn of about 24 degrees about x; 15000 and 6590 keep the row length at 16384. The neighbour
  // must differ from the flat record or a blend could not be seen.
  const int16_t tilt[9] = {16384, 0, 0, 0, 15000, -6590, 0, 6590, 15000};
  std::memcpy(n.m, tilt, sizeof tilt);
  auto r = Flat(0, 0, 2, 3, 2);
  r.flags |= 0x8000;
  LoadRecords(Table({r, n}));
  struct Case
  {
    int32_t x;
    bool blended;
  } cases[] = {{0, false}, {-50, false}, {1, true}, {60, true}};
  for (const Case& c : cases)
  {
    const int32_t p[3] = {c.x, 40, 0};
    int32_t l[3];
    int current = 1, surface = 0;
    SimDspMatrix frame{};
    SimDspSurfaceQuery(p, l, &current, &surface, &frame);
    EXPECT_EQ(current, 1);
    // Unblended, the frame is the record's own matrix word for word. At x = 0 and below it has to
    // be, and from one unit past the middle it must lean toward the neighbour.
    EXPECT_EQ(std::memcmp(frame.w, r.m, sizeof r.m) != 0, c.blended) << c.x;
  }
  // Twisted: the blend takes l.x > 0.
  r.twist = 16;
  // The table holds a copy of r, so the new twist only counts after another load.
  LoadRecords(Table({r, n}));
  const int32_t p[3] = {1, 40, 0};
  int32_t l[3];
  int current = 1, surface = 0;
  SimDspMatrix frame{};
  SimDspSurfaceQuery(p, l, &current, &surface, &frame);
  EXPECT_NE(std::memcmp(frame.w, r.m, sizeof r.m), 0);
}

TEST_F(Model, OutputsThroughTheStepEntry)
{
  const std::vector<uint16_t> road = tarn_road::Words(96);
  // The road goes into DSP RAM first because the step with a reset pending takes its table from
  // there, not from LoadRecords.
  for (size_t i = 0; i < road.size(); i++)
    SimRamWrite16(0x614000 + 2 * static_cast<uint32_t>(i), road[i]);
  SimRamWrite16(0x613C00 + 64, 0xBEEF);
  SimRamWrite16(0x613E0E, 0xFFFF); // start polygon -1: the table's default
  g_simResetPending = 1;
  Feed(320, 0, 0);
  // Writing the step word runs the whole step at once, so the outputs can be read on the next
  // line.
  SimRamWrite16(SIM_STEP_WORD, 1);
  EXPECT_EQ(SimRamRead16(0x613C00 + 64), 0xBEEF) << "the second per-gear word is never written";
  EXPECT_EQ(SimRamRead16(0x613C00 + 104), 32);
  EXPECT_EQ(SimRamRead16(0x613C00 + 88), 2)
      << "wheel 0, five feet ahead of record 1's middle, on the next";
  EXPECT_EQ(SimRamRead16(0x613E0E), 1) << "start polygon rewritten";
  EXPECT_EQ(SimRamRead16(0x613E06), 1);
  // Position C as a big-endian long: record 1's origin x plus the reference height's share.
  const uint32_t c = uint32_t{SimRamRead16(0x613C00 + 40)} << 16 | SimRamRead16(0x613C00 + 42);
  EXPECT_EQ(static_cast<int32_t>(c), g_simModel.road[1].origin[0]);
  const uint32_t b = uint32_t{SimRamRead16(0x613C00 + 36)} << 16 | SimRamRead16(0x613C00 + 38);
  EXPECT_EQ(static_cast<int32_t>(b), -SimDspTrunc32(40.0 * static_cast<double>(-1.95f)))
      << "B = -(z + 40 h)";
  // NaN in the state reaches no output word.
  S().engineSpeed = std::numeric_limits<float>::quiet_NaN();
  S().coarse[0] = std::numeric_limits<float>::quiet_NaN();
  S().coarse[2] = 3e38f; // B's truncation saturates before its sign changes
  SimRamWrite16(SIM_STEP_WORD, 1);
  // The truncation turns NaN into 0, so the words are defined whatever the state holds.
  EXPECT_EQ(SimRamRead16(0x613C00 + 60), 0);
  EXPECT_EQ(SimRamRead16(0x613C00 + 40), 0);
}

// A car placed 100 feet above the road: no front load, so the steering words are 0 and 32 while
// it falls, moving or not.
TEST_F(Model, UnloadedFrontWheelsThroughTheStep)
{
  const std::vector<uint16_t> road = tarn_road::Words(96);
  for (size_t i = 0; i < road.size(); i++)
    SimRamWrite16(0x614000 + 2 * static_cast<uint32_t>(i), road[i]);
  SimRamWrite16(0x613E0E, 12);
  // The long offset is stored low half first: these two words make -4000 units, which is 100 feet
  // up because z points down.
  SimRamWrite16(0x613E18, static_cast<uint16_t>(-4000));
  SimRamWrite16(0x613E1A, 0xFFFF);
  g_simResetPending = 1;
  for (int step = 0; step < 60; step++)
  {
    Feed(320, 300, 0);
    SimRamWrite16(SIM_STEP_WORD, 1);
    if (step == 30)
    {
      // Set after the step has run, so it is the next step that first sees a moving car with
      // spinning front wheels.
      S().v[0] = 90;
      S().wheel[0].spin = S().wheel[1].spin = 40;
    }
    ASSERT_EQ(static_cast<int16_t>(SimRamRead16(0x613C00)), 0) << step;
    ASSERT_EQ(SimRamRead16(0x613C02), 0) << step;
    ASSERT_EQ(SimRamRead16(0x613C04), 32) << step;
  }
  // 60 steps of 0.01 s under 32.2 feet per second squared give about 19, so 15 leaves some room.
  EXPECT_GT(S().worldVelocity[2], 15.0f) << "falling";
}

// Outputs of a reset and placement on the generated road, then steps on it, one CSV row a step.
TEST(ModelGolden, ResetAndPlacementTrace)
{
  BoardAllocate();
  SimResetState();
  g_simModel = SimDspModel{};
  const std::vector<uint16_t> road = tarn_road::Words(96);
  for (size_t i = 0; i < road.size(); i++)
    SimRamWrite16(0x614000 + 2 * static_cast<uint32_t>(i), road[i]);
  SimRamWrite16(0x613E0E, 12); // start polygon 12, 2 feet up and 1 to the left
  SimRamWrite16(0x613E10, 0);
  SimRamWrite16(0x613E12, 0);
  SimRamWrite16(0x613E14, 40);
  SimRamWrite16(0x613E16, 0);
  SimRamWrite16(0x613E18, static_cast<uint16_t>(-80));
  SimRamWrite16(0x613E1A, 0xFFFF);
  g_simResetPending = 1;
  std::ostringstream csv;
  csv << "step";
  // 54 output words, each column named by its byte offset from 0x613C00.
  for (int w = 0; w < 54; w++)
    csv << ",w" << 2 * w;
  csv << "\n";
  for (int step = 0; step < 24; step++)
  {
    // Step length, steering and rate all change from row to row, so each has an effect on the
    // trace. The step word grows by 16 to stay a multiple of it, from 320 to 688.
    Feed(320 + 16 * step, step * 20, step % 3 - 1);
    if (step == 8)
    {
      SimRamWrite16(0x613E1E, 4096); // brake and car 2 (the step word is also the new-input word)
      SimRamWrite16(0x613E48, 2);
    }
    SimRamWrite16(SIM_STEP_WORD, 1);
    csv << step;
    for (int w = 0; w < 54; w++)
      csv << "," << static_cast<int16_t>(SimRamRead16(0x613C00 + 2 * static_cast<uint32_t>(w)));
    csv << "\n";
  }
  const std::string path = "tests/tarnvelo/golden/sim_reset.csv";
  // An empty string means a match; otherwise the returned text becomes the failure message. The
  // path is relative, so the test depends on the working directory.
  EXPECT_EQ(gstest::MatchGoldenText(path, csv.str()), "");
}
} // namespace
