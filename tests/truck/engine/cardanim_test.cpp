// cardanim_test.cpp -- card animations: the frame and fade steps over runs of frames (loops,
// back and forth past a first frame, once-only ends, delays), the records made from an
// instance's flag word, groups stepping once a frame whichever member draws, the texture sets
// of the demo world's cards and their fallback, and the pools' limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/truck/engine/draw_fixture.h"
#include "tools/mktruckdata/truck_mesh.h"
#include "truck/engine/actsys.h"
#include "truck/engine/cardanim.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/tmu.h"
#include "truck/engine/worldob.h"

namespace
{
// Static image: the records keep 32-bit addresses.
CardTextureSet s_set;
CardFrameAnim s_frame;
CardFadeAnim s_fade;
WorldOb s_obs[2];
R2Instance s_instances[2];

// The frames a record shows over `steps` steps: its current frame after each, or -1 once a
// step answers 0.
std::vector<int> Shown(CardFrameAnim* a, int steps)
{
  std::vector<int> shown;
  for (int i = 0; i < steps; ++i)
    shown.push_back(cardanim_StepFrame(a) ? a->current : -1);
  return shown;
}

CardFrameAnim Frames(uint32_t count, int16_t first, int16_t current, int16_t step, int16_t delay,
                     int16_t extra, int16_t once)
{
  s_set.count = count;
  CardFrameAnim a{};
  a.set = &s_set;
  a.first = first, a.current = current, a.step = step, a.delay = delay;
  a.extraDelay = extra, a.once = once, a.group = -1, a.firstRun = 1;
  a.counter = delay ? delay : int16_t{1};
  return a;
}

TEST(TruckCardanimSteps, FrameRunsFollowTheirLoopTurnsAndEnds)
{
  struct Case
  {
    const char* what;
    uint32_t count;
    CardFrameAnim anim;
    std::vector<int> shown;
  };
  const Case cases[] = {
      // The first step only spends the starting count of 1 (delay 0).
      {"forward loop back to the first frame",
       6,
       Frames(6, 0, 0, 0, 0, 0, 0),
       {0, 1, 2, 3, 4, 5, 0, 1}},
      {"forward loop from frame 3 wraps to the first frame 1",
       6,
       Frames(6, 1, 3, 0, 0, 0, 0),
       {3, 4, 5, 1, 2}},
      // Back and forth over 0-5 from 2: up to 5, down to 2, then it turns on at 3 with the
      // extra delay of 2 held there; frames 0 and 1 never come back.
      {"back and forth from 2 with an extra delay at the low turn",
       6,
       Frames(6, 2, 2, 1, 0, 2, 0),
       {2, 3, 4, 5, 4, 3, 2, 3, 3, 3, 4, 5, 4, 3, 2, 3}},
      // In its first run a back-and-forth card may show frames under its first one.
      {"first run from 0 passes under the first frame",
       6,
       Frames(6, 2, 0, 1, 0, 0, 0),
       {0, 1, 2, 3, 4, 5, 4, 3, 2, 3}},
      {"once-only stops after its last frame",
       4,
       Frames(4, 0, 0, 0, 0, 0, 1),
       {0, 1, 2, 3, -1, -1}},
      // Delay 2: every frame is held for three steps (the count runs 2, 1, 0, then changes).
      {"delay 2 holds each frame three steps",
       3,
       Frames(3, 0, 0, 0, 2, 0, 0),
       {0, 0, 1, 1, 1, 2, 2, 2, 0}},
  };
  for (const Case& c : cases)
  {
    s_frame = c.anim;
    s_set.count = c.count;
    EXPECT_EQ(Shown(&s_frame, static_cast<int>(c.shown.size())), c.shown) << c.what;
  }
}

TEST(TruckCardanimSteps, FadesKeepTheFirstFrameThenStepTurnAndStop)
{
  s_set.count = 1;
  auto fade = [](float value, float low, float step, int16_t delay, int16_t once, int16_t back)
  {
    CardFadeAnim a{};
    a.set = &s_set;
    a.value = value, a.low = low, a.step = step, a.delay = delay, a.once = once;
    a.backAndForth = back, a.group = -1, a.firstRun = 1;
    a.counter = delay ? delay : int16_t{1};
    return a;
  };
  // Delay 0 and step field 0 (a step of 2): the value holds in the first frame, then moves 2
  // a frame.
  s_fade = fade(100, 0, 2, 0, 0, 0);
  std::vector<float> values;
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(cardanim_StepFade(&s_fade), 1);
    values.push_back(s_fade.value);
  }
  EXPECT_EQ(values, (std::vector<float>{100, 102, 104, 106}));
  EXPECT_FLOAT_EQ(s_fade.alpha, 106.0f / 255.0f);
  // Back and forth: past 255 it turns down by its step, and under the low value it turns up at
  // the low value.
  s_fade = fade(250, 240, 8, 0, 0, 1);
  values.clear();
  for (int i = 0; i < 6; ++i)
  {
    cardanim_StepFade(&s_fade);
    values.push_back(s_fade.value);
  }
  EXPECT_EQ(values, (std::vector<float>{250, 250, 242, 240, 248, 256 - 8}));
  // Not back and forth: past 255 it starts again at the low value; once-only: it stops there.
  s_fade = fade(250, 30, 8, 0, 0, 0);
  cardanim_StepFade(&s_fade), cardanim_StepFade(&s_fade);
  EXPECT_EQ(s_fade.value, 30.0f);
  s_fade = fade(250, 30, 8, 0, 1, 0);
  cardanim_StepFade(&s_fade);
  EXPECT_EQ(cardanim_StepFade(&s_fade), 0);
  EXPECT_EQ(cardanim_StepFade(&s_fade), 0);
}

TEST(TruckCardanimSteps, FrameCountsComeFromTheEleventhCharacter)
{
  for (const auto& [c, count] :
       {std::pair{'0', 1u}, std::pair{'9', 10u}, std::pair{'A', 11u}, std::pair{'Z', 36u},
        std::pair{'a', 11u}, std::pair{'z', 36u}, std::pair{'_', 0u}})
    EXPECT_EQ(cardanim_FrameCount(c), count) << c;
}

// The demo world's cards and a card of our own whose second frame is missing.
std::vector<truckworld::Entry> CardWorld()
{
  std::vector<truckworld::Entry> w = truck_test::Demo();
  truckmesh::MaterialSpec board;
  board.texture = "TCARDFAD_A0";
  w.push_back(truckmesh::MeshEntry("GCARDMISS_1", truckmesh::Box(0, 4, 0, 3, 4, 0.15f, 1, board)));
  w.push_back(truckworld::DataEntry(
      "ECARDUSER00", 16, {{"GCARDFLIP_5", 4}, {"GCARDFADE_0", 8}, {"GCARDMISS_1", 12}}, 1, 3));
  return w;
}

class TruckCardanim : public truck_test::TruckDraw
{
protected:
  std::vector<truckworld::Entry> World() override { return CardWorld(); }
  void SetUp() override
  {
    TruckDraw::SetUp();
    ASSERT_EQ(cardanim_ModuleInit(), 1);
    ASSERT_NE(obsys_Load("ECARDUSER00"), nullptr) << truck_support::TakeDebugLog();
    truck_support::TakeDebugLog();
    cardanim_LoadTextures();
    flip = static_cast<Mesh*>(obsys_FindLoaded("GCARDFLIP_5"));
    ASSERT_NE(flip, nullptr);
    truck_test::LookDownZ(&view);
  }
  // A card object of the mesh made from an instance's flag word and field.
  WorldOb* Card(int i, Mesh* mesh, uint32_t word, uint16_t field = 0)
  {
    s_instances[i] = R2Instance{};
    s_instances[i].classType = 3;
    s_instances[i].value = word;
    s_instances[i].argument = field;
    worldob_Init(&s_obs[i]);
    s_obs[i].mesh = mesh;
    s_obs[i].draw = reinterpret_cast<void*>(&cardanim_DrawFrames);
    cardanim_Create(&s_obs[i], &s_instances[i]);
    return &s_obs[i];
  }
  Mesh* flip = nullptr;
  View view{};
};

TEST_F(TruckCardanim, SetsTakeEachFramesTextureAndThePlaceholderForAMissingOne)
{
  const CardTextureSet* set = cardanim_FindSet(flip);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count, 6u);
  for (uint32_t k = 0; k < 6; ++k)
    EXPECT_EQ(std::string(set->textures.get()[k]->name, 11), "TCARDFLP_A" + std::to_string(k));
  const CardTextureSet* missing =
      cardanim_FindSet(static_cast<Mesh*>(obsys_FindLoaded("GCARDMISS_1")));
  ASSERT_NE(missing, nullptr);
  ASSERT_EQ(missing->count, 2u);
  EXPECT_EQ(std::string(missing->textures.get()[0]->name, 11), "TCARDFAD_A0");
  EXPECT_EQ(missing->textures.get()[1].get(), obsys_Load("tdummyTex10"));
  ASSERT_NE(cardanim_FindSet(static_cast<Mesh*>(obsys_FindLoaded("GCARDFADE_0"))), nullptr);
}

TEST_F(TruckCardanim, TheMissingFrameNamesItsCard)
{
  cardanim_ModuleInit();
  cardanim_LoadTextures();
  EXPECT_NE(
      truck_support::TakeDebugLog().find("\nTexture GCARDMISS_1 not found - Using basic blah..."),
      std::string::npos);
}

TEST_F(TruckCardanim, TheFlagWordFillsAFrameOrAFadeRecord)
{
  // First frame 9 of 6 (becomes 5), initial frame 3, delay 4, back and forth, group 7, extra
  // delay 0x85 & 0x7F.
  WorldOb* ob = Card(0, flip, 9u | 3u << 6 | 4u << 11 | 1u << 16 | 7u << 22 | 1u << 31, 0x85);
  const auto* a = static_cast<const CardFrameAnim*>(ob->record.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->first, 5);
  EXPECT_EQ(a->current, 3);
  EXPECT_EQ(a->delay, 4);
  EXPECT_EQ(a->counter, 4);
  EXPECT_EQ(a->step, 1);
  EXPECT_EQ(a->group, 7);
  EXPECT_EQ(a->extraDelay, 5);
  EXPECT_EQ(ob->draw.get(), reinterpret_cast<void*>(&cardanim_DrawFrames));
  // Fade: level 15, delay 3, low level 4, step field 3 (8), once, back and forth, no group.
  WorldOb* fade =
      Card(1, static_cast<Mesh*>(obsys_FindLoaded("GCARDFADE_0")),
           1u << 30 | 15u | 3u << 6 | 4u << 9 | 3u << 13 | 1u << 20 | 1u << 21 | 7u << 22);
  const auto* f = static_cast<const CardFadeAnim*>(fade->record.get());
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->value, 15 * 254.0f / 31.0f);
  EXPECT_FLOAT_EQ(f->low, 4 * 254.0f / 31.0f);
  EXPECT_EQ(f->step, 8.0f);
  EXPECT_EQ(f->delay, 3);
  EXPECT_EQ(f->once, 1);
  EXPECT_EQ(f->backAndForth, 1);
  EXPECT_EQ(f->group, -1) << "bit 31 clear: the group bits are not read";
  EXPECT_EQ(fade->draw.get(), reinterpret_cast<void*>(&cardanim_DrawFades));
  // A single frame never runs back and forth.
  s_instances[0].value = 1u << 16;
  const CardTextureSet* one = cardanim_FindSet(static_cast<Mesh*>(obsys_FindLoaded("GCARDFADE_0")));
  s_obs[0].mesh = one->mesh.get();
  cardanim_Create(&s_obs[0], &s_instances[0]);
  EXPECT_EQ(static_cast<const CardFrameAnim*>(s_obs[0].record.get())->step, 0);
}

TEST_F(TruckCardanim, TwoCardsOfAGroupStepOnceAFrameWhicheverDraws)
{
  const uint32_t group7 = 1u << 31 | 7u << 22;
  WorldOb* a = Card(0, flip, group7);
  WorldOb* b = Card(1, flip, group7 | 2u << 6);
  auto frames = [&]
  {
    return std::pair{static_cast<const CardFrameAnim*>(a->record.get())->current,
                     static_cast<const CardFrameAnim*>(b->record.get())->current};
  };
  // The first frame spends the starting count; after it one step a frame.
  std::vector<std::pair<int16_t, int16_t>> seen;
  for (int f = 0; f < 4; ++f)
  {
    cardanim_DrawFrames(a);
    cardanim_DrawFrames(b);
    if (f == 2)
      cardanim_DrawFrames(a); // drawn twice: still one step
    seen.push_back(frames());
    gameloop_AdvanceFrame(1, 0);
  }
  const std::vector<std::pair<int16_t, int16_t>> want = {{0, 2}, {1, 3}, {2, 4}, {3, 5}};
  EXPECT_EQ(seen, want);
  // A frame in which only b draws still steps a.
  cardanim_DrawFrames(b);
  EXPECT_EQ(frames(), (std::pair<int16_t, int16_t>{4, 0}));
  EXPECT_EQ(flip->materials.get()->texture.get(), tex_Find("TCARDFLP_A0"))
      << "the mesh's own texture back after the draw";
}

TEST_F(TruckCardanim, AFullPoolLeavesTheRestPlainWithOneWarning)
{
  for (uint32_t i = 0; i < CARDANIM_POOL; ++i)
  {
    Card(0, flip, 0);
    ASSERT_NE(s_obs[0].record.get(), nullptr) << i;
  }
  truck_support::TakeDebugLog();
  Card(0, flip, 0);
  EXPECT_EQ(s_obs[0].record.get(), nullptr);
  Card(0, flip, 0);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("all 500 frame cards taken"), std::string::npos) << log;
  EXPECT_EQ(log.find("taken", log.find("taken") + 1), std::string::npos) << "one warning";
  cardanim_DrawFrames(&s_obs[0]); // draws the plain card
  // The fade pool is its own.
  Card(1, static_cast<Mesh*>(obsys_FindLoaded("GCARDFADE_0")), CARD_FADE);
  EXPECT_NE(s_obs[1].record.get(), nullptr);
}
} // namespace
