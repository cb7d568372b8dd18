// formula_test.cpp -- the vehicle model's helpers, torque map, tyres, car reset, road records and
// collision against values worked out outside the code: tests/tarnvelo/golden/formula_values.py
// computes them from the written formulas in 32-bit float and double, and prints these rows.
// Beside the golden traces (which the code wrote itself), these catch a formula or a rounding
// step that changed in the code and in its trace together.
#include <gtest/gtest.h>

#include <cstring>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace
{
// Returns the model's one global state by reference. Helpers such as SimDspInitWheel and
// SimDspSteeringSetup take inputs from it instead of from parameters, so the tests that use it
// assign a fresh SimDspModelState before each setup. Without that, values from an earlier row or
// test would leak in.
SimDspModelState& S()
{
  return g_simModel.s;
}

TEST(ModelFormulas, TrigonometryAndOrientations)
{
  // A full turn is 65536 and 1.0 is 16384, so 8192 (45 degrees) gives 11585 for both. Angles past
  // 32767 wrap: 40000 acts as -25536. The last row pins truncation towards zero, as its sine of
  // about -1.57 comes out as -1.
  const struct
  {
    int32_t angle, sin16, cos16;
  } angles[] = {
      {0, 0, 16384},           {8192, 11585, 11585},    {16384, 16384, 0},  {12345, 15170, 6187},
      {-30000, -4297, -15810}, {40000, -10471, -12600}, {65535, -1, 16384},
  };
  for (const auto& c : angles)
  {
    EXPECT_EQ(SimDspSin16(c.angle), c.sin16) << c.angle;
    EXPECT_EQ(SimDspCos16(c.angle), c.cos16) << c.angle;
  }
  // The float cosine takes radians. EXPECT_EQ compares exactly, with no tolerance, so a changed
  // rounding step fails here.
  const struct
  {
    float x, cos;
  } cosines[] = {
      {7.0f, 0.7539022564888f},
      {-1.0f, 0.5403022766113281f},
      {13.5f, 0.5949206352233887f},
      {3.200000047683716f, -0.9982947707176208f},
  };
  for (const auto& c : cosines)
    EXPECT_EQ(SimDspCos(c.x), c.cos) << c.x;

  // Products are scaled back by 16384 and truncated towards zero. In the second row, 11585 x 7 /
  // 16384 = 4.95 gives 4 on axis 0 and -4 on axis 1, where an arithmetic shift would give -5. The
  // third row shows that results above 16384 are not clamped.
  const struct
  {
    int16_t a[3], b[3], out[3];
  } crosses[] = {
      {{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}},
      {{11585, 11585, 0}, {-3000, 16000, 7}, {4, -4, 13434}},
      {{16383, -16384, 1234}, {321, 16384, -16384}, {15150, 16407, 16704}},
  };
  for (const auto& c : crosses)
  {
    int16_t out[3];
    SimDspCross16(c.a, c.b, out);
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(out[i], c.out[i]) << c.a[0] << " " << i;
  }
  // The result has length 16384: (3, 4) becomes 0.6 and 0.8 of it, 9830 and 13107. A zero vector
  // has no direction and must stay zero instead of dividing by its length.
  const struct
  {
    int16_t x, y, nx, ny;
  } planar[] = {
      {3, 4, 9830, 13107},
      {16384, 16384, 11585, 11585},
      {-7, 1, -16219, 2317},
      {0, 0, 0, 0},
  };
  for (const auto& c : planar)
  {
    // The helper normalises in place, so it works on copies and the row keeps its input for the
    // failure message.
    int16_t x = c.x, y = c.y;
    SimDspNormalise2D16(&x, &y);
    EXPECT_EQ(x, c.nx) << c.x << "," << c.y;
    EXPECT_EQ(y, c.ny) << c.x << "," << c.y;
  }
  const struct
  {
    int32_t a, b, c;
    int16_t words[9];
  } orientations[] = {
      {0, 0, 0, {16384, 0, 0, 0, 16384, 0, 0, 0, 16384}},
      {0, 0, 16384, {0, -16384, 0, 16384, 0, 0, 0, 0, 16384}},
      {4096, -8192, 12000, {4727, -15628, 1356, 10576, 2128, -12330, 11585, 4433, 10703}},
      {30000, 1000, -20000, {-5541, -15009, -3527, -15338, 4985, 2883, -1568, 4277, -15737}},
  };
  for (const auto& c : orientations)
  {
    SimDspMatrix m{};
    SimDspInitOrientation(c.a, c.b, c.c, &m);
    for (int k = 0; k < 9; k++)
      EXPECT_EQ(m.w[k], c.words[k]) << c.a << " " << c.b << " " << c.c << " word " << k;
    EXPECT_EQ(m.countdown, 249);
  }
}

TEST(ModelFormulas, RoadLocalCoordinates)
{
  SimDspRoadRecord r{};
  const int32_t origin[3] = {4000, -2000, 120};
  const int16_t m[9] = {11585, -11585, 0, 11585, 11585, 0, 0, 0, 16384};
  std::memcpy(r.origin, origin, sizeof origin);
  std::memcpy(r.m, m, sizeof m);
  // The offset from the origin is multiplied by the matrix columns. In the first row it is (400,
  // 400, 40), so axis 0 is 11585 x 800 / 16384 = 565 and axis 1 cancels to 0. Twist adds to axis 2
  // by the product of the other two: the last row has 879 + (-10056 x 23883 x -1200) / 2^22 = 879
  // + 68712 = 69591.
  const struct
  {
    int16_t twist;
    int32_t p[3], l[3];
  } cases[] = {
      {0, {4400, -1600, 160}, {565, 0, 40}},
      {300, {9000, 3000, -50}, {7070, 0, -170}},
      {-1200, {-20000, 7777, 999}, {-10056, 23883, 69591}},
  };
  for (const auto& c : cases)
  {
    r.twist = c.twist;
    int32_t l[3];
    SimDspLocal(r, c.p, l);
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(l[i], c.l[i]) << "twist " << c.twist << " axis " << i;
  }
}

TEST(ModelFormulas, TorqueMap)
{
  int16_t map[120];
  for (int r = 0; r < 10; r++)
    for (int c = 0; c < 12; c++)
      map[r * 12 + c] = static_cast<int16_t>(50 + 13 * c + 9 * r - (c * c) / 2 + (r * c) % 7);
  S() = SimDspModelState{};
  S().mapRpmStep = 1000;
  // Columns are 1000 rpm apart and rows 14 throttle steps apart, so 1000 rpm at throttle 14 reads
  // map[13] = 73 exactly, even with the starter on. At -500 rpm the starter adds 50, from -66 to
  // -16. Inputs past the table's edge are held: 20000 rpm at throttle 128 gives the same 214 as
  // 10999 at 127.
  const struct
  {
    int16_t rpm, throttle, running, starter, torque;
  } cases[] = {
      {0, 64, 1, 1, 50},       {250, 64, 1, 0, -25},    {-500, 0, 1, 0, -66}, {-500, 0, 1, 1, -16},
      {-2000, 0, 1, 0, 70},    {700, 64, 1, 1, 50},     {3000, 0, 0, 0, -50}, {2500, 50, 1, 0, 114},
      {20000, 128, 1, 0, 214}, {10999, 127, 1, 0, 214}, {1000, 14, 1, 1, 73},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SimDspTorqueMap(c.rpm, c.throttle, c.running, c.starter, map), c.torque)
        << c.rpm << " rpm, throttle " << c.throttle << ", running " << c.running << ", starter "
        << c.starter;
}

TEST(ModelFormulas, TyresAndCarReset)
{
  // Slip is uy over the magnitude of ux, so reversing ux keeps the sign. At ux = 0 there is no
  // division and uy itself comes back.
  const struct
  {
    float ux, uy, slip;
  } slips[] = {
      {0.0f, 3.0f, 3.0f},
      {100.0f, 5.0f, 0.05000000074505806f},
      {400.0f, 5.0f, 0.01249999925494194f},
      {-100.0f, 5.0f, 0.05000000074505806f},
      {-400.0f, 5.0f, 0.01249999925494194f},
      {399.5f, -2.0f, -0.00500625791028142f},
      {-0.25f, 1.0f, 4.0f},
  };
  for (const auto& c : slips)
  {
    const float u[3] = {c.ux, c.uy, 0};
    EXPECT_EQ(SimDspSlip(u), c.slip) << c.ux << "," << c.uy;
  }
  // The constants build on each other: a = C / Ns = 37.5, S = 3 mu / a = 0.088, b = a / S = 426.14
  // and e = b / (3 S) = 1614.15 in the first row.
  const struct
  {
    float C, mu, Ns, a, S, b, e;
  } tyres[] = {
      {30000.0f, 1.100000023841858f, 800.0f, 37.5f, 0.08800000697374344f, 426.1363525390625f,
       1614.15283203125f},
      {12345.0f, 0.8999999761581421f, 1500.5f, 8.22725772857666f, 0.3281773626804352f,
       25.06954574584961f, 25.463407516479492f},
  };
  for (const auto& c : tyres)
  {
    SimDspWheel w{};
    w.cornering = c.C;
    w.friction = c.mu;
    w.staticLoad = c.Ns;
    SimDspTyreConstants(&w);
    EXPECT_EQ(w.stiffnessA, c.a) << c.C;
    EXPECT_EQ(w.saturation, c.S) << c.C;
    EXPECT_EQ(w.b, c.b) << c.C;
    EXPECT_EQ(w.e, c.e) << c.C;
  }
  // The load is half the weight times other / wheelbase: 1610 x 4.5 / 9 = 805. A negative distance
  // keeps its sign.
  const struct
  {
    float weight, other, wheelbase, load;
  } loads[] = {
      {3220.0f, 4.5f, 9.0f, 805.0f},
      {2897.89990234375f, -3.75f, 8.600000381469727f, -631.8095703125f},
  };
  for (const auto& c : loads)
  {
    S() = SimDspModelState{};
    S().weight = c.weight;
    // The nonzero entries differ, so reading a field from the wrong index shows up. Indices 0, 3,
    // 4 and 7 are checked below.
    const float tyre[24] = {1.1f, 2.0f, 3.0f, 4.0f, 5.0f, 0, 0, 8.0f};
    SimDspWheel w{};
    SimDspInitWheel(tyre, &w, c.other, c.wheelbase);
    EXPECT_EQ(w.staticLoad, c.load) << c.weight;
    EXPECT_EQ(w.radius, 1.1f);
    EXPECT_EQ(w.cornering0, 4.0f);
    EXPECT_EQ(w.friction, 5.0f);
    EXPECT_EQ(w.spinFactor, 8.0f);
  }
  // In both rows the gain equals 3 pi / lock. The scale is constant x forceFactor x wheelbase /
  // (weight x attach2x), here 614.4 x 200 x 9 / (3220 x -5) = -68.69, so its sign follows
  // attach2x.
  const struct
  {
    float lock, forceFactor, weight, attach2x, wheelbase, gain, scale;
  } steering[] = {
      {9.0f, 200.0f, 3220.0f, -5.0f, 9.0f, 1.0471975803375244f, -68.69068908691406f},
      {14.5f, 137.25f, 2897.89990234375f, -3.9000000953674316f, 8.600000381469727f,
       0.6499846577644348f, -64.16734313964844f},
  };
  for (const auto& c : steering)
  {
    S() = SimDspModelState{};
    S().steerLock = c.lock;
    S().steerForceFactor = c.forceFactor;
    S().weight = c.weight;
    S().attach[2][0] = c.attach2x;
    S().wheelbase = c.wheelbase;
    S().steerForceConstant = 614.4f;
    SimDspSteeringSetup();
    EXPECT_EQ(S().steerGain, c.gain) << c.lock;
    EXPECT_EQ(S().steerForceScale, c.scale) << c.lock;
  }
}

TEST(ModelFormulas, ReportedCollision)
{
  const float m[9] = {0.8f, -0.6f, 0.0f, 0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 1.0f};
  // The other car's velocity u is first turned into the car's frame by the matrix columns: (-40,
  // 30, 5) becomes (-14, 48, 5). The closing speed is the length of its difference from v,
  // sqrt(24^2 + 48^2 + 5^2) = 53.9. Axes 1 and 2 follow an elastic exchange weighted by the
  // masses, such as 2 x 150 / 240 x 48 = 60. Axis 0 does not in the last two rows: both give
  // -27.5, where the plain exchange would give -20 and 42.25.
  const struct
  {
    float v[3], u[3], massOther, massCar, after[3], closing;
  } cases[] = {
      {{50.0f, 2.0f, -1.0f},
       {0.0f, 0.0f, 0.0f},
       100.0f,
       100.0f,
       {0.0f, 0.0f, 0.0f},
       50.04997634887695f},
      {{10.0f, 0.0f, 0.0f},
       {-40.0f, 30.0f, 5.0f},
       150.0f,
       90.0f,
       {-27.5f, 60.0f, 6.25f},
       53.89805221557617f},
      {{-5.0f, 1.5f, 0.0f},
       {80.0f, -10.0f, 0.0f},
       60.0f,
       100.0f,
       {-27.5f, -41.625f, 0.0f},
       85.29507446289062f},
  };
  for (const auto& c : cases)
  {
    S() = SimDspModelState{};
    std::memcpy(S().body.f, m, sizeof m);
    std::memcpy(S().v, c.v, sizeof c.v);
    S().mass = c.massCar;
    EXPECT_EQ(SimDspCollisionImpulse(c.u, c.massOther), c.closing) << c.u[0];
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(S().v[i], c.after[i]) << c.u[0] << " axis " << i;
  }
}
} // namespace
