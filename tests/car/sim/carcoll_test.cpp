// carcoll_test.cpp -- cars against each other: which pairs are tested (spheres, the box's
// bounds, game types and switches), the push of a centre inside the other's footprint, the
// impulses and the crashes they cause, the touch rule, battle ramming with its cooldown, and a
// car against a box-shaped track object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/core/flow.h"
#include "car/core/race.h"
#include "car/sim/carcoll.h"
#include "car/sim/cartype.h"
#include "tests/support/car/sim_fakes.h"

namespace
{
const Matrix33 ALONG_Z = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// Car type 0 in slot s, heading +z at p, solid, at snapshot velocity v (world).
CarState* Car(int s, Vec3 p, Vec3 v = {}, uint8_t kind = CAR_DRIVER_COMPUTER)
{
  g_gravity = 32.2f;
  CarState& car = g_cars[s];
  car = {};
  car.slot = static_cast<int16_t>(s);
  car.driverKind = kind;
  car.weightChoice = 2;
  car.respawnSequence = -1;
  car.posePosition = p;
  car.poseOrientation = ALONG_Z;
  car_SetupType(&car);
  car.inUse = car.solid = 1;
  car.displaySnapshot[2] = car.position;
  car.displaySnapshot[1] = v;
  car.displayOrientation = car.orientation;
  car.worldVelocity = v;
  sim_fakes::Racer(s).car = static_cast<uint8_t>(s);
  return &car;
}

bool Touched(const CarState* car)
{
  return car->externalForce.x != 0 || car->externalForce.y != 0 || car->externalForce.z != 0;
}

class CarColl : public testing::Test
{
protected:
  void SetUp() override
  {
    sim_fakes::Reset();
    for (CarState& c : g_cars)
      c = {};
    g_gameType = 0;
    g_carContactOffSwitch = g_carCrashSwitch = g_ramBattleSwitch = 0;
    for (int8_t& t : g_slotTeam)
      t = 0;
  }
};

// Spheres that just touch are still tested corner by corner; a box's bounds are inclusive, up
// to 5.0 over the centre.
TEST_F(CarColl, WhichPairsAreTested)
{
  struct Case
  {
    const char* what;
    Vec3 b;
    float radius;
    bool contact;
  };
  for (const Case& c : {
           Case{"spheres just touching", {5, 0, 0}, 2.5f, true},
           Case{"spheres apart", {5, 0, 0}, 2.49f, false},
           Case{"corner at 5.0 over", {0, -1.5f, 0}, 0, true},
           Case{"corner at 5.01 over", {0, -1.51f, 0}, 0, false},
       })
  {
    SetUp();
    CarState* a = Car(0, {0, 0, 0});
    CarState* b = Car(1, c.b);
    if (c.radius > 0)
      a->boundingRadius = b->boundingRadius = c.radius;
    else
      for (Vec3& k : b->bodyCorner)
        k.y = 7; // b's own corners stand clear of a's box
    carcoll_CheckCar(a);
    EXPECT_EQ(Touched(a) || Touched(b), c.contact) << c.what;
  }
}

// Game type 2 has no car contacts; with the switch set only game type 1 has them; a car not
// solid or not in use takes no part.
TEST_F(CarColl, GameTypesSwitchAndSolidity)
{
  struct Case
  {
    int gameType;
    int8_t off;
    uint8_t solidB, inUseB;
    bool contact;
  };
  for (const Case& c : {Case{0, 0, 1, 1, true}, Case{2, 0, 1, 1, false}, Case{0, 1, 1, 1, false},
                        Case{1, 1, 1, 1, true}, Case{0, 0, 0, 1, false}, Case{0, 0, 1, 0, false}})
  {
    SetUp();
    g_gameType = c.gameType;
    g_carContactOffSwitch = c.off;
    CarState* a = Car(0, {0, 0, 0});
    CarState* b = Car(1, {5, 0, 0});
    b->solid = c.solidB;
    b->inUse = c.inUseB;
    carcoll_CheckCar(a);
    EXPECT_EQ(Touched(a) || Touched(b), c.contact) << c.gameType << " " << int(c.off);
  }
}

// A centre inside the other's footprint pushes the two apart with 40000 along the line between
// them (along world x when they coincide), with no impulse and no crash.
TEST_F(CarColl, CentreInsideFootprintPushes)
{
  g_carCrashSwitch = 1;
  for (const Vec3 at : {Vec3{0, 0, 1}, Vec3{0, 0, 0}})
  {
    CarState* a = Car(0, at, {0, 0, 100});
    CarState* b = Car(1, {0, 0, 0});
    carcoll_CheckCar(a);
    const Vec3 want = at.z != 0 ? Vec3{0, 0, 40000} : Vec3{40000, 0, 0};
    EXPECT_FLOAT_EQ(a->externalForce.x, want.x);
    EXPECT_FLOAT_EQ(a->externalForce.z, want.z);
    EXPECT_FLOAT_EQ(b->externalForce.x, -want.x);
    EXPECT_FLOAT_EQ(b->externalForce.z, -want.z);
    EXPECT_EQ(a->crashed + b->crashed, 0);
  }
}

// P's front in Q's tail, its centre outside Q's length: J.z = 2000 x the closing speed, at least
// 4000 for a corner behind Q's centre; equal and opposite for cars of one weight; a large one
// crashes both; a human car whose wall countdown runs takes none.
TEST_F(CarColl, ImpulsesAndCrashes)
{
  struct Case
  {
    float closing;
    uint8_t kindQ;
    int16_t countdownQ;
    int8_t crashSwitch;
    float jz;
    bool qPushed;
    uint8_t crashed;
  };
  for (const Case& c : {Case{1, 1, 0, 0, 4000, true, 0}, Case{3, 1, 0, 0, 6000, true, 0},
                        Case{100, 1, 0, 0, 200000, true, 1}, Case{1, 2, 50, 0, 4000, false, 0},
                        Case{1, 1, 0, 1, 4000, true, 1}, Case{1, 2, 0, 2, 4000, true, 1},
                        Case{1, 1, 0, 2, 4000, true, 0}})
  {
    SetUp();
    g_carCrashSwitch = c.crashSwitch;
    CarState* p = Car(0, {0, 0, -11.5f}, {0, 0, c.closing});
    CarState* q = Car(1, {0, 0, 0}, {}, c.kindQ);
    q->contactCountdown = c.countdownQ;
    carcoll_CheckCar(p);
    EXPECT_FLOAT_EQ(p->externalForce.z, -c.jz) << c.closing;
    EXPECT_EQ(p->externalForce.x, 0) << "inside Q's width";
    EXPECT_FLOAT_EQ(q->externalForce.z, c.qPushed ? c.jz : 0.0f) << c.closing;
    EXPECT_EQ(p->crashed, c.crashed) << c.closing << " " << int(c.crashSwitch);
    EXPECT_EQ(q->crashed, c.crashed) << c.closing << " " << int(c.crashSwitch);
  }
  // In battle nothing crashes, however hard.
  SetUp();
  g_gameType = 6;
  CarState* p = Car(0, {0, 0, -11.5f}, {0, 0, 100});
  CarState* q = Car(1, {0, 0, 0});
  carcoll_CheckCar(p);
  EXPECT_EQ(p->crashed + q->crashed, 0);
}

// A touch flag on one racer crashes the other car and halves its world velocity, once.
TEST_F(CarColl, TouchFlagCrashesTheOtherOnce)
{
  CarState* a = Car(0, {0, 0, -11.5f}, {0, 0, 1});
  CarState* b = Car(1, {0, 0, 0}, {0, 0, 40});
  sim_fakes::Racer(0).touchFlag = 1;
  carcoll_CheckCar(a);
  EXPECT_EQ(b->crashed, 1);
  EXPECT_EQ(a->crashed, 0);
  EXPECT_FLOAT_EQ(b->worldVelocity.z, 20);
  EXPECT_EQ(sim_fakes::Racer(0).touchFlag, 0);
  carcoll_CheckCar(a);
  EXPECT_FLOAT_EQ(b->worldVelocity.z, 20);
}

// A ram holder strikes a car of another team more than 2.25 ahead of it: damage 160 + 7 x its
// speed, one charge, then 0.3333333 s of cooldown; with the switch two ram holders facing each
// other hit both ways.
TEST_F(CarColl, BattleRamming)
{
  g_gameType = 6;
  g_slotTeam[1] = 1;
  struct Case
  {
    float ahead;
    int8_t team1;
    const char* call;
  };
  for (const Case& c :
       {Case{2.0f, 1, nullptr}, Case{2.3f, 1, "touch 0 1 370"}, Case{2.3f, 0, nullptr}})
  {
    SetUp();
    g_gameType = 6;
    g_slotTeam[1] = c.team1;
    CarState* a = Car(0, {0, 0, 0});
    a->speed = 30;
    Car(1, {0, 0, c.ahead});
    RacerFlow& r = sim_fakes::Racer(0);
    r.weaponKind = CAR_WEAPON_RAM;
    r.weaponCharges = 3;
    carcoll_CheckCar(a);
    EXPECT_EQ(sim_fakes::Calls(),
              c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << c.ahead;
    if (!c.call)
      continue;
    EXPECT_FLOAT_EQ(r.weaponCooldown, CAR_RAM_COOLDOWN);
    EXPECT_EQ(r.weaponCharges, 2);
    carcoll_CheckCar(a);
    EXPECT_EQ(sim_fakes::Calls().size(), 1u) << "the cooldown holds the next strike back";
  }
  // Two ram holders nose to nose under the switch: each lies ahead of the other.
  SetUp();
  g_gameType = 6;
  g_slotTeam[1] = 1;
  g_ramBattleSwitch = 1;
  CarState* a = Car(0, {0, 0, 0});
  CarState* b = Car(1, {0, 0, 3});
  b->orientation = b->displayOrientation = {{-1, 0, 0, 0, 1, 0, 0, 0, -1}};
  a->speed = 10;
  b->speed = 20;
  for (int s : {0, 1})
  {
    sim_fakes::Racer(s).weaponKind = CAR_WEAPON_RAM;
    sim_fakes::Racer(s).weaponCharges = 1;
  }
  carcoll_CheckCar(a);
  EXPECT_EQ(sim_fakes::Calls(), std::vector<std::string>{"hit 0 1 230 300"});
}

// A box object: a crashed car inside its footprint is pushed out along the line of centres with
// 100000; otherwise the car takes the impulse alone, split by the object's weight.
TEST_F(CarColl, BoxObject)
{
  TrackObjectBox box{};
  box.xMin = -4;
  box.xMax = 4;
  box.zMin = -4;
  box.zMax = 4;
  box.weight = 2200;
  box.orientation = ALONG_Z;
  box.position = {0, 0, 0};
  CarState* car = Car(0, {0, 0, 1});
  car->crashed = 1;
  const Vec3 d = {0, 0, 1};
  const Vec3 corner = {0, 0, 2};
  carcoll_ResolveObjectBox(car, car, &box, &d, &corner);
  EXPECT_FLOAT_EQ(car->externalForce.z, 100000);

  // Driving into its -z face at 2 ft/s: the corner lies inside the width, so J.z = 2500 x 2,
  // at least 4000 and floored by the corner's depth squared behind the face.
  car = Car(0, {0, 0, -10}, {0, 0, 2});
  const Vec3 d2 = {0, 0, -10};
  const Vec3 c2 = {0, 0, -3.5f};
  carcoll_ResolveObjectBox(car, car, &box, &d2, &c2);
  EXPECT_FLOAT_EQ(car->externalForce.z, -5000);
  EXPECT_EQ(car->crashed, 0);
  car = Car(0, {0, 0, -10}, {0, 0, 150});
  carcoll_ResolveObjectBox(car, car, &box, &d2, &c2);
  EXPECT_EQ(car->crashed, 1) << "375000 is past 0.8 of the crash force";
}
} // namespace
