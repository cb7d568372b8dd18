// caraiplan_test.cpp -- the corridor planner over a turning table of circle arcs: the table's
// checks, the samples at a heading change, the trace through the corridor, a bend solved to the
// level that follows its middle with the mirrored bend's steering mirrored, and the statuses of
// a slow truck, a straight and a missing table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tools/mktruckdata/truck_assets.h"
#include "truck/engine/math.h"
#include "engine/gfx.h"
#include "truck/engine/path.h"
#include "truck/sim/carai.h"
#include "truck/sim/caraiplan.h"
#include "truck/sim/racer.h"

namespace
{
constexpr float kPi = 3.14159265f;

// A table of one speed class (120 ft/s) whose four levels are arcs of the radii given, g degrees
// a sample.
std::vector<uint8_t> ArcTable(uint32_t g, const std::vector<float>& radii, uint32_t classes = 1)
{
  std::vector<uint8_t> b(sizeof(TurnTable));
  const TurnTable h{g, static_cast<uint32_t>(radii.size()), classes, 0};
  std::memcpy(b.data(), &h, sizeof(h));
  for (uint32_t c = 0; c < classes; ++c)
    for (float r : radii)
      for (uint32_t n = 0; n < 180 / g; ++n)
      {
        const float a = static_cast<float>((n + 1) * g) * kPi / 180.0f;
        const TurnSample s{r * (1.0f - std::cos(a)), r * std::sin(a),
                           r * a / (120.0f + 100.0f * static_cast<float>(c)) * 30.0f};
        const auto* p = reinterpret_cast<const uint8_t*>(&s);
        b.insert(b.end(), p, p + sizeof(s));
      }
  return b;
}

const TurnTable* Table(const std::vector<uint8_t>& b)
{
  return reinterpret_cast<const TurnTable*>(b.data());
}

struct Corridor
{
  std::vector<float> quads; // 8 floats a quad
  float normal[2], exit[2], theta;
  int phi;
};

// A right-hand bend of radius 300 about (300, 0), 80 wide (its outer side lateral 0), the truck
// at the origin heading +z on its middle; edges every 15 degrees from -10; the last quad's exit
// line as the planner builds it. mirror: the left-hand bend.
Corridor Bend(bool mirror, int quads = 7)
{
  Corridor c{};
  const float s = mirror ? -1.0f : 1.0f;
  auto edge = [s, mirror](int i, float lateral, float* out)
  {
    const float a = static_cast<float>(-10 + 15 * i) * kPi / 180.0f;
    // Lateral 0 on the left of the way: outside the right-hand bend, inside the left-hand one.
    const float r = mirror ? 260.0f + 80.0f * lateral : 340.0f - 80.0f * lateral;
    out[0] = s * (300.0f - r * std::cos(a));
    out[1] = r * std::sin(a);
  };
  for (int k = 0; k < quads; ++k)
  {
    float p[8];
    edge(k, 0, p), edge(k, 1, p + 2), edge(k + 1, 1, p + 4), edge(k + 1, 0, p + 6);
    c.quads.insert(c.quads.end(), p, p + 8);
  }
  float nearP[2], farP[2];
  edge(quads, 0.5f, nearP), edge(quads - 1, 0.5f, farP);
  float d[2] = {nearP[0] - farP[0], nearP[1] - farP[1]};
  c.theta = static_cast<float>(math_Atan2(std::fabs(d[0]), d[1])) * (360.0f / 65535.0f);
  c.phi = d[0] >= 0.0f ? 1 : 0;
  const float l = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  d[0] /= l, d[1] /= l;
  c.normal[0] = -d[1], c.normal[1] = d[0];
  c.exit[0] = farP[0], c.exit[1] = farP[1];
  return c;
}

TEST(CarAIPlan, ATableIsRefusedForItsHeaderOrBlocksPastItsEnd)
{
  const std::vector<uint8_t> good = ArcTable(10, {900, 450, 300, 225});
  EXPECT_EQ(caraiplan_CheckTable(good.data(), static_cast<uint32_t>(good.size()), "XVDGOOD"),
            Table(good));
  const struct
  {
    uint32_t g, levels, classes;
    int trim; // bytes cut from the end
    const char* why;
  } cases[] = {
      {0, 4, 1, 0, "degrees a sample"},  {181, 4, 1, 0, "degrees a sample"},
      {10, 0, 1, 0, "degrees a sample"}, {10, 4, 0, 0, "degrees a sample"},
      {10, 4, 2, 0, "past its"},         {10, 4, 1, 4, "past its"},
  };
  for (const auto& c : cases)
  {
    std::vector<uint8_t> b = good;
    const TurnTable h{c.g, c.levels, c.classes, 0};
    std::memcpy(b.data(), &h, sizeof(h));
    b.resize(b.size() - static_cast<size_t>(c.trim));
    truck_support::TakeDebugLog();
    EXPECT_EQ(caraiplan_CheckTable(b.data(), static_cast<uint32_t>(b.size()), "XVDBAD"), nullptr)
        << c.g << " " << c.levels << " " << c.classes;
    const std::string log = truck_support::TakeDebugLog();
    EXPECT_NE(log.find("carAI: turning table XVDBAD refused"), std::string::npos) << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
  }
  EXPECT_EQ(caraiplan_CheckTable(good.data(), 8, "XVDSHORT"), nullptr) << "no whole header";
  // A sample that is no number, anywhere, would steer by NaN.
  for (const float bad : {std::nanf(""), INFINITY})
    for (const size_t at : {sizeof(TurnTable), good.size() - sizeof(float)})
    {
      std::vector<uint8_t> b = good;
      std::memcpy(b.data() + at, &bad, sizeof bad);
      truck_support::TakeDebugLog();
      EXPECT_EQ(caraiplan_CheckTable(b.data(), static_cast<uint32_t>(b.size()), "XVDNAN"), nullptr)
          << at;
      EXPECT_NE(truck_support::TakeDebugLog().find("is no number"), std::string::npos);
    }
}

TEST(CarAIPlan, TheSampleAtAHeadingChangeAndTheWholeSamplesBeforeIt)
{
  const std::vector<uint8_t> b = ArcTable(10, {300});
  const auto* s = reinterpret_cast<const TurnSample*>(Table(b) + 1);
  const struct
  {
    float theta;
    int count;
    float x; // expected sample's x
  } cases[] = {
      {10, 0, s[0].x},                             // the first sample whole
      {5, 0, 0.5f * s[0].x},                       // half of it
      {0.005f, 10000, 0},                          // none
      {25, -2, s[1].x + 0.5f * (s[2].x - s[1].x)}, // between samples 1 and 2
      {30, -2, s[2].x},                            // on sample 2: nothing interpolated
      {29.995f, 3, s[2].x},                        // within 0.001 of it: whole
      {175, -17, s[16].x + 0.5f * (s[17].x - s[16].x)},
  };
  for (const auto& c : cases)
  {
    TurnSample out{};
    EXPECT_EQ(carAI_GetTurnSample(Table(b), 0, c.theta, &out), c.count) << c.theta;
    if (c.count != 10000)
    {
      EXPECT_NEAR(out.x, c.x, 1e-3f) << c.theta;
    }
  }
}

TEST(CarAIPlan, TheTraceFollowsTheQuadsAndNamesTheSideItLeaves)
{
  const Corridor c = Bend(false);
  // Along the bend's middle: inside throughout, in the last quad.
  std::vector<TurnSample> middle;
  for (int a = 5; a <= 90; a += 5)
  {
    const float r = static_cast<float>(a) * kPi / 180.0f;
    middle.push_back({300.0f - 300.0f * std::cos(r), 300.0f * std::sin(r), 0});
  }
  const int k = static_cast<int>(c.quads.size() / 8);
  std::vector<TurnSample> straight, corner;
  for (int z = 20; z <= 400; z += 20)
    straight.push_back({0, static_cast<float>(z), 0});
  // An arc of 450 every 2 degrees leaves the outer side just past quad 3's near corner: its step
  // over quad 3's near edge lands outside quad 4.
  for (int a = 2; a <= 60; a += 2)
  {
    const float r = static_cast<float>(a) * kPi / 180.0f;
    corner.push_back({450.0f - 450.0f * std::cos(r), 450.0f * std::sin(r), 0});
  }
  const struct
  {
    std::vector<TurnSample> samples;
    int phi, quad, side;
  } cases[] = {
      {middle, 1, k - 1, -1},
      {straight, 1, 2, 0},                    // straight on: out the outer side
      {straight, 0, 2, 1},                    // the same side named for phi 0
      {corner, 1, 4, 0},                      // across the corner: still out of the outer side
      {{{60, 20, 0}, {120, 20, 0}}, 1, 0, 1}, // sharp right: the inner side
      {{{0, -60, 0}}, 1, 0, 3},               // backwards through the far edge
  };
  for (const auto& t : cases)
  {
    const CarAITrace r = carAI_TraceCorridor(c.quads.data(), k, t.samples.data(),
                                             static_cast<int>(t.samples.size()), t.phi, nullptr, 0);
    EXPECT_EQ(r.side, t.side) << t.samples.size() << " phi " << t.phi;
    EXPECT_EQ(r.quad, t.quad) << t.samples.size() << " phi " << t.phi;
  }
}

TEST(CarAIPlan, ABendIsSolvedNearTheLevelThatFollowsItAndItsMirrorSteersTheOtherWay)
{
  // Level 2 (radius 300) follows the bend's middle, level 3 cuts inside, levels 0 and 1 run wide.
  const std::vector<uint8_t> b = ArcTable(2, {900, 450, 300, 225});
  const Corridor right = Bend(false), left = Bend(true);
  ASSERT_EQ(right.phi, 1);
  ASSERT_EQ(left.phi, 0);
  const int k = static_cast<int>(right.quads.size() / 8);
  const float r = carAI_SolveTurn(right.normal, right.exit, right.quads.data(), k, Table(b), 0, 1,
                                  right.theta, 0.25f, right.phi, 1.0f, 0.0f);
  const float l = carAI_SolveTurn(left.normal, left.exit, left.quads.data(), k, Table(b), 0, 1,
                                  left.theta, 0.25f, left.phi, 1.0f, 0.0f);
  EXPECT_GT(r, 0.5f) << "between the wide level 1 and the tight level 3";
  EXPECT_LT(r, 1.0f);
  EXPECT_FLOAT_EQ(l, -r);
  // The lateral hint moves it by hint x sigma, within 0..1.
  const float up = carAI_SolveTurn(right.normal, right.exit, right.quads.data(), k, Table(b), 0, 1,
                                   right.theta, 0.25f, right.phi, 0.5f, 0.2f);
  EXPECT_NEAR(up, std::min(1.0f, r + 0.1f), 0.05f);
  // The failures: not found, too little of a bend, a half-turn or more.
  const struct
  {
    int found;
    float theta, code;
  } fails[] = {{0, right.theta, -1001}, {1, 4.9f, -1000}, {1, 180, -2000}, {1, 200, -2000}};
  for (const auto& f : fails)
    EXPECT_EQ(carAI_SolveTurn(right.normal, right.exit, right.quads.data(), k, Table(b), 0, f.found,
                              f.theta, 0.25f, 1, 1.0f, 0.0f),
              f.code)
        << f.theta;
  // Every level running wide: full lock.
  const std::vector<uint8_t> wide = ArcTable(2, {3000, 2000, 1500, 1000});
  EXPECT_EQ(carAI_SolveTurn(right.normal, right.exit, right.quads.data(), k, Table(wide), 0, 1,
                            right.theta, 0.25f, right.phi, 1.0f, 0.0f),
            1.0f);
}

// A recorded table (the world's, driven by the truck's physics): at 200 ft/s its second level
// turns about the bend's radius, so the answer lies between the gentlest and the third level,
// mirrored for the left-hand bend; the slowest class's tight levels cut inside, the fastest's
// gentle ones run wide, so each class's answer lies on its own side of the other's.
TEST(CarAIPlan, ARecordedTableSolvesTheBendWithinItsLevels)
{
  const r2build::Bytes b = truckassets::TurningTable(3);
  const TurnTable* t = caraiplan_CheckTable(b.data(), static_cast<uint32_t>(b.size()), "T");
  ASSERT_NE(t, nullptr);
  const Corridor right = Bend(false), left = Bend(true);
  const int k = static_cast<int>(right.quads.size() / 8);
  float answers[4];
  for (int c = 0; c < 4; ++c)
  {
    const float sigma = static_cast<float>(c + 1) / 4.0f;
    answers[c] = carAI_SolveTurn(right.normal, right.exit, right.quads.data(), k, t, c, 1,
                                 right.theta, 0.25f, right.phi, sigma, 0.0f);
    const float l = carAI_SolveTurn(left.normal, left.exit, left.quads.data(), k, t, c, 1,
                                    left.theta, 0.25f, left.phi, sigma, 0.0f);
    ASSERT_GT(answers[c], 0.0f) << "class " << c;
    EXPECT_LE(answers[c], 1.0f) << "class " << c;
    EXPECT_FLOAT_EQ(l, -answers[c]) << "class " << c;
  }
  EXPECT_GT(answers[1], 0.25f);
  EXPECT_LT(answers[1], 0.75f);
  EXPECT_LT(answers[0], answers[3]) << "the faster truck steers harder";
}

TEST(CarAIPlan, ASlowTruckAStraightOrNoTableGetsNoPlan)
{
  // Two straight sectors along z, 80 wide; the table in the static image for the racer's
  // 32-bit pointer.
  static RacerRecord drone;
  static PathSector sectors[2];
  static PathPoint edges[3];
  alignas(4) static uint8_t table[1024];
  for (int i = 0; i < 3; ++i)
  {
    edges[i] = PathPoint{};
    edges[i].x = -40, edges[i].z = 100.0f * static_cast<float>(i - 1);
    edges[i].dirX = 1, edges[i].width = 80, edges[i].rangeWidth = 80;
  }
  for (int i = 0; i < 2; ++i)
  {
    sectors[i] = PathSector{};
    sectors[i].farEdge = &edges[i], sectors[i].nearEdge = &edges[i + 1];
  }
  sectors[0].pNext = Ptr32<PathSector>(&sectors[1]).addr();
  const std::vector<uint8_t> arcs = ArcTable(10, {900, 450, 300, 225});
  std::memcpy(table, arcs.data(), arcs.size());
  drone = RacerRecord{};
  const float at[2] = {0, 0}, facing[2] = {0, 1};
  const struct
  {
    PathSector* sector;
    float v;
    bool table;
    int status;
  } cases[] = {
      {&sectors[1], 300, true, -1},   // nothing after the last sector (no path to wrap on)
      {&sectors[0], 44.6f, true, -7}, // under sqrt(2000) a second
      {&sectors[0], 300, false, -6},  // no table
      {&sectors[0], 300, true, -6},   // a straight: no bend to solve
  };
  for (const auto& c : cases)
  {
    drone.ai.turnTable = c.table ? static_cast<void*>(table) : nullptr;
    const float velocity[2] = {0, c.v};
    float steer = 7.0f;
    EXPECT_EQ(carAI_PlanSteering(&drone, c.sector, at, velocity, facing, 0, 0.5f, 0, &steer),
              c.status)
        << c.v;
    EXPECT_EQ(steer, 7.0f) << "written only with status 0";
  }
}
} // namespace
