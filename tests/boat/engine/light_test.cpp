// light_test.cpp -- lights and the animated colour slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/rand.h"
#include "boat/engine/view.h"

namespace
{
struct Triple
{
  float c[3];
  bool operator==(const Triple& o) const { return std::memcmp(c, o.c, sizeof c) == 0; }
};

Triple Slot(int s)
{
  Triple t;
  std::memcpy(t.c, light_ColorSlots[s], sizeof t.c);
  return t;
}

// Steps the animation with the frame number running from 0.
void Start()
{
  rand_Seed();
  light_Init();
  gameloop_FrameCounter = 0;
}

void Step()
{
  light_AnimateColors();
  ++gameloop_FrameCounter;
}
} // namespace

TEST(BoatLightAnimation, SlotsAtFrameZero)
{
  Start();
  Step();
  const float s512 = math_Sin(512), s10000 = math_Sin(10000);
  const struct
  {
    int slot, channel;
    float want;
  } cases[] = {
      {15, 0, 0.7f},
      {16, 1, 0.7f},
      {15, 1, 0.0f}, // the other channels are not touched
      {2, 0, 0.0f},
      {2, 1, 0.28f},
      {2, 2, 0.7f},
      {6, 0, 0.8f},
      {6, 1, 0.4f + 0.2f * s512},
      {6, 2, 0.0f},
      {10, 2, 0.75f},
      {10, 1, 0.125f + 0.125f * s10000},
      {17, 0, 1.0f},
      {18, 2, 1.0f},
      {27, 0, 1.0f},
      {23, 0, 0.15f}, // both flickers steady on the first step
  };
  for (const auto& c : cases)
    EXPECT_NEAR(light_ColorSlots[c.slot][c.channel], c.want, 1e-5f) << c.slot << "." << c.channel;
  EXPECT_NEAR(light_ColorSlots[6][1], 0.4098f, 1e-4f);
  EXPECT_NEAR(light_ColorSlots[10][1], 0.2273f, 1e-4f);
}

TEST(BoatLightAnimation, EchoesFlashAndFlickerRepeatFrameForFrame)
{
  Start();
  std::vector<Triple> s10, s13, s11, s19, s14, s27;
  int firstFlash = -1;
  for (int k = 0; k < 400; ++k)
  {
    Step();
    s10.push_back(Slot(10));
    s11.push_back(Slot(11));
    s13.push_back(Slot(13));
    s19.push_back(Slot(19));
    s14.push_back(Slot(14));
    s27.push_back(Slot(27));
    const uint32_t f = uint32_t(k);
    if (firstFlash < 0 && light_ColorSlots[19][0] != 0.0f)
      firstFlash = k;
    if (f % 2 == 0)
    {
      EXPECT_EQ(light_ColorSlots[19][0], 0.0f) << "even frames of a flash are dark, " << k;
    }
  }
  // The history slot after the one just written holds the oldest colour: offset 135 of 180
  // is the colour written 44 steps before this one, offset 45 the one 134 before.
  for (int k = 200; k < 400; ++k)
  {
    EXPECT_EQ(s13[k], s10[k - 44]) << k;
    EXPECT_EQ(s11[k], s10[k - 134]) << k;
    EXPECT_EQ(s14[k], s19[k]);
  }
  // The first flash starts on the 30th step (frame 29, odd, so lit at once).
  EXPECT_EQ(firstFlash, 29);
  // Bright flicker: 1.0 on the first step, then flickering (0.25-0.75) for 5-25 steps.
  EXPECT_EQ(s27[0].c[0], 1.0f);
  int flickering = 0;
  while (1 + flickering < 400 && s27[1 + flickering].c[0] < 0.76f)
    ++flickering;
  EXPECT_GE(flickering, 5);
  EXPECT_LE(flickering, 25);

  // A second run from start-up repeats every slot.
  Start();
  for (int k = 0; k < 400; ++k)
  {
    Step();
    ASSERT_EQ(Slot(13), s13[k]) << k;
    ASSERT_EQ(Slot(19), s19[k]) << k;
    ASSERT_EQ(Slot(27), s27[k]) << k;
  }
}

TEST(BoatLights, SetUpAndChanges)
{
  Light l;
  std::memset(&l, 0xA5, sizeof l);
  view_Stamp = 100;
  mstack_Stamp = 200;
  gameloop_FrameCounter = 300;
  light_InitPoint(&l, 1, 2, 3, 10, 0.5f);
  EXPECT_EQ(l.type, LIGHT_POINT);
  EXPECT_EQ(l.flags, LIGHT_ENABLED);
  EXPECT_EQ(l.colorMode, 1);
  EXPECT_EQ(l.viewPosStamp, 99u);
  EXPECT_EQ(l.objectStamp, 199u);
  EXPECT_EQ(l.colorStamp, 299u);
  EXPECT_EQ(l.cullObject, nullptr);
  EXPECT_EQ(l.luminance, 1.0f);
  light_SetIntensityColor(&l, 0.5f, 1.0f, 0.5f, 0.0f);
  EXPECT_EQ(l.litColor[0], 0.0f); // blue
  EXPECT_EQ(l.litColor[2], 0.5f); // red
  EXPECT_EQ(l.luminance, 0.25f);
  // A slot-following light keeps its lit colour and luminance for the drawing to fill.
  light_SetColorMode(&l, 5);
  light_SetColor(&l, 0, 0, 0);
  EXPECT_EQ(l.luminance, 0.25f);
  light_Enable(&l, 0);
  EXPECT_EQ(l.flags & LIGHT_ENABLED, 0);
  light_Enable(nullptr, 1);

  light_InitSpot(&l, 0, 0, 0, 0, 1, 0, 5, 1);
  EXPECT_EQ(l.spotCode, 4);
  EXPECT_EQ(l.type, LIGHT_SPOT);
  light_InitDirectionalType3(&l, 0, 1, 0, 0.25f);
  EXPECT_EQ(l.type, LIGHT_HIGHLIGHT);
  EXPECT_EQ(l.litColor[1], 0.25f);

  // Scaled colours: mode 1 ignores the slots.
  light_Init();
  light_ColorSlots[1][0] = 9.0f;
  light_ColorSlots[7][0] = 0.5f;
  const float own[3] = {0.2f, 0.4f, 0.8f};
  float out[3];
  light_GetScaledColor(out, 1, own, 2.0f);
  EXPECT_EQ(out[0], 0.4f);
  EXPECT_EQ(out[2], 1.6f);
  light_GetScaledColor(out, 7, own, 2.0f);
  EXPECT_EQ(out[0], 1.0f);

  const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
  const struct
  {
    int ta, tb;
    float ra, rb;
    const float* vb;
    int want;
  } same[] = {
      {LIGHT_POINT, LIGHT_POINT, 5, 5, b, 1},
      {LIGHT_POINT, LIGHT_POINT, 5, 6, a, 0},
      {LIGHT_DIRECTIONAL, LIGHT_DIRECTIONAL, 0, 0, b, 0},
      {LIGHT_DIRECTIONAL, LIGHT_DIRECTIONAL, 0, 0, a, 1},
      {LIGHT_POINT, LIGHT_SPOT, 5, 5, a, 0},
  };
  for (const auto& s : same)
    EXPECT_EQ(light_SameSettings(s.ta, a, s.tb, s.vb, s.ra, s.rb), s.want);
}

TEST(BoatLights, EveryTemplateTypeSetsTypeVectorsAndFlags)
{
  for (uint8_t type : {LIGHT_POINT, LIGHT_DIRECTIONAL, LIGHT_SPOT, LIGHT_HIGHLIGHT})
  {
    SCOPED_TRACE(int(type));
    Light l;
    std::memset(&l, 0xA5, sizeof l); // heap garbage
    LightTemplate t{};
    t.range = 12;
    t.falloff = 2;
    t.color[0] = 0.5f, t.color[1] = 0.25f, t.color[2] = 1.0f;
    t.intensity = 2;
    t.word = 0xBEEF;
    t.type = type;
    t.colorMode = 1;
    t.spotCode = 6;
    light_InitFromTemplate(nullptr, &l, &t);
    EXPECT_EQ(l.type, type);
    EXPECT_EQ(l.flags, LIGHT_ENABLED);
    EXPECT_EQ(l.position[0], 0.0f);
    EXPECT_EQ(l.direction[0], 1.0f);
    EXPECT_EQ(l.direction[1], 0.0f);
    EXPECT_EQ(l.range, 12.0f);
    EXPECT_EQ(l.litColor[0], 1.0f);
    EXPECT_EQ(l.litColor[2], 2.0f);
    EXPECT_NEAR(l.luminance, 3.5f / 3.0f, 1e-6f);
    EXPECT_EQ(l.spotCode, 6);
    EXPECT_EQ(l.templateWord, 0xBEEFu);
  }
}
