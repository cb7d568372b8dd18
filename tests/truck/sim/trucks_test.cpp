// trucks_test.cpp -- the roster's drone list (the order slots are filled in, unique trucks,
// repeatability, unresolvable constraints, repaired slots), flame frame counts and the animation
// channels' switching, looping and holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tools/mktruckdata/truck_assets.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/obsys.h"
#include "truck/sim/caraiplan.h"
#include "truck/sim/trucks.h"

namespace
{
// No world is open here: the reset finds no drone data, so availability is set by hand.
void Available(int from, int to)
{
  trucks_ModuleReset();
  for (int t = 0; t < TRUCKS_COUNT; ++t)
    trucks_Info[t].available = t >= from && t <= to ? 1 : 0;
  truck_support::TakeDebugLog();
}

struct List
{
  std::vector<int16_t> trucks, schemes;
  uint32_t bits;
};

List Generate(std::vector<int16_t> slots)
{
  List l{slots, std::vector<int16_t>(slots.size()), 0};
  l.bits = trucks_GenerateDroneList(l.trucks.data(), l.schemes.data(),
                                    static_cast<int>(l.trucks.size()));
  return l;
}

TEST(TruckDrones, EightDroneSlotsFillFourApartThenOneByOne)
{
  Available(0, 15);
  const List all = Generate(std::vector<int16_t>(8, -1));
  EXPECT_EQ(all.bits, 0u);
  for (int i : {0, 4, 1, 5})
    EXPECT_LT(all.trucks[static_cast<size_t>(i)], 12) << "slot " << i << ": phase A's trucks";
  for (int i : {6, 7, 2, 3})
    EXPECT_GE(all.trucks[static_cast<size_t>(i)], 12) << "slot " << i << ": phase B's trucks";
  for (size_t i = 0; i < all.schemes.size(); ++i)
  {
    EXPECT_GE(all.schemes[i], 0) << i;
    EXPECT_LT(all.schemes[i], trucks_Info[all.trucks[i]].paintSchemes) << i;
  }
}

TEST(TruckDrones, TheSameSlotsGiveTheSameListAndUniqueTrucksStayUnique)
{
  Available(0, 15);
  const std::vector<int16_t> slots = {1, -1, -1, 1, -1, -1, -1, -1, -1, -1, -1, -1};
  const List first = Generate(slots);
  Generate({3, -1, -1, -1}); // whatever happened before
  const List again = Generate(slots);
  EXPECT_EQ(first.trucks, again.trucks);
  EXPECT_EQ(first.schemes, again.schemes);
  EXPECT_EQ(first.trucks[0], 1);
  EXPECT_EQ(first.trucks[3], 1);
  std::multiset<int> unique;
  for (size_t i = 0; i < first.trucks.size(); ++i)
  {
    if (i == 0 || i == 3)
      continue;
    EXPECT_NE(first.trucks[i], 1) << "no drone on the humans' Outlaw, slot " << i;
    EXPECT_GE(first.trucks[i], 0) << i;
    if (trucks_Info[first.trucks[i]].rating >= 200)
      unique.insert(first.trucks[i]);
  }
  for (int t : unique)
    EXPECT_EQ(unique.count(t), 1u) << "rated 200 or more, truck " << t;
}

TEST(TruckDrones, NothingAvailableGivesTheLastHumansTruck)
{
  Available(1, 0); // none
  const List l = Generate({-1, 5, -1, 9, -1});
  EXPECT_NE(l.bits & DRONES_UNRESOLVED, 0u);
  EXPECT_NE(truck_support::TakeDebugLog().find(
                "Error generating drone list: Couldn't resolve constraints\n"),
            std::string::npos);
  EXPECT_EQ(l.trucks, (std::vector<int16_t>{9, 5, 9, 9, 9}));
  EXPECT_EQ(l.schemes, (std::vector<int16_t>{0, 0, 0, 0, 0}));
  // Without a human the slots stay drone slots.
  EXPECT_EQ(Generate({-1, -1}).trucks, (std::vector<int16_t>{-1, -1}));
}

TEST(TruckDrones, SlotsOutOfRangeAreRepairedAndReported)
{
  Available(0, 15);
  const List l = Generate({-5, 16, -1, -1});
  EXPECT_NE(l.bits & DRONES_BELOW_RANGE, 0u);
  EXPECT_NE(l.bits & DRONES_ABOVE_RANGE, 0u);
  EXPECT_EQ(l.trucks[1], 0) << "made a human on truck 0";
  EXPECT_GE(l.trucks[0], 0) << "made a drone slot and filled";
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("Invalid truck index -5. Assuming drone.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Invalid truck index 16. Assuming human truck 0\n"), std::string::npos);
  // Humans on nine normal trucks take more than the texture space: the drone duplicates one.
  const List full = Generate({0, 2, 3, 4, 6, 8, 9, 10, 11, -1});
  EXPECT_NE(full.bits & DRONES_DUPLICATES, 0u);
  EXPECT_NE(full.bits & DRONES_OVER_BUDGET, 0u);
  EXPECT_EQ(std::count(full.trucks.begin(), full.trucks.end() - 1, full.trucks.back()), 1)
      << "a human's truck: " << full.trucks.back();
  // Eight leave exactly none to spare: duplicates, not over.
  const List eight = Generate({0, 2, 3, 4, 6, 8, 9, 10, -1});
  EXPECT_EQ(eight.bits & (DRONES_DUPLICATES | DRONES_OVER_BUDGET), DRONES_DUPLICATES);
}

TEST(TruckRoster, FlameTemplatesCountTheirFrames)
{
  const struct
  {
    const char* name;
    int frames;
  } cases[] = {{"GVV_RAVFL2Z", 36}, {"GVV_RAVFL20", 1},  {"GVV_RAVFL29", 10},
               {"GVV_RAVFL2A", 11}, {"GVV_RAVFL2a", 11}, {"GVV_RAVFL2z", 36},
               {"GVV_RAVFL2~", 1},  {"GVV_RAVFL2!", 1},  {"", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(trucks_FlameFrameCount(c.name), c.frames) << c.name;
  for (const TruckInfo& t : trucks_Info)
  {
    EXPECT_EQ(std::strlen(t.soundsFile), 11u) << t.name;
    EXPECT_EQ(trucks_FlameFrameCount(t.flameFrames), 36) << t.name;
  }
}

TEST(TruckChannels, SwitchLoopAndHoldAsTheirFlagWordsSay)
{
  static TruckAnimChannel channels[TRUCKS_CHANNELS];
  static uint32_t flags;
  for (int i = 0; i < TRUCKS_CHANNELS; ++i)
  {
    channels[i] = TruckAnimChannel{};
    channels[i].index = i, channels[i].step = 1.0f;
  }
  EXPECT_EQ(trucks_GetChannel(channels, 3, 1), &channels[10]);
  EXPECT_EQ(trucks_GetChannel(channels, 7, 0), nullptr);
  // Channel 0: held at its end (0 to 3), switched by bit 0x2, end bits 0x200.
  TruckAnimChannel& held = channels[0];
  held.flagWord = &flags, held.triggerMask = 0x2, held.startBits = 0x1000, held.endBits = 0x200;
  held.end = 3.0f;
  // Channel 1: free-running, looping 0 to 2 by 1.5.
  TruckAnimChannel& loop = channels[1];
  loop.active = 1, loop.loop = 1, loop.end = 2.0f, loop.step = 1.5f;
  flags = 0;
  trucks_UpdateChannels(channels);
  EXPECT_EQ(held.active, 0);
  EXPECT_EQ(loop.current, 1.5f);
  trucks_UpdateChannels(channels);
  EXPECT_EQ(loop.current, 1.0f) << "wrapped by what it went past";
  flags = 0x2;
  trucks_UpdateChannels(channels);
  EXPECT_EQ(held.active, 1);
  EXPECT_EQ(flags, 0x1002u) << "its start bits";
  EXPECT_EQ(held.current, 1.0f);
  trucks_UpdateChannels(channels);
  EXPECT_EQ(flags & 0x200, 0u);
  trucks_UpdateChannels(channels);
  EXPECT_EQ(held.current, 3.0f) << "reached in three updates";
  EXPECT_EQ(flags & 0x200, 0x200u) << "landing on its end";
  for (int k = 0; k < 2; ++k)
  {
    flags &= ~0x200u;
    trucks_UpdateChannels(channels);
    EXPECT_EQ(held.current, 3.0f);
    EXPECT_EQ(flags & 0x200, 0x200u) << "every update it is held";
  }
  EXPECT_EQ(held.endCount, 2);
  flags = 0;
  trucks_UpdateChannels(channels);
  EXPECT_EQ(held.active, 0);
  EXPECT_EQ(held.current, 0.0f) << "back to its start";
}
uint8_t s_heap[1 << 16]; // in the static image: the channels hold 32-bit addresses

// No world is open: no truck's flame frames are there.
// A flipbook's frame and alpha along its channel: the alpha between the book's two by the
// frame, the last frame with the end alpha past the end; a book of one frame keeps its start.
TEST(TruckChannels, AFlipbookDrawsTheFrameAndAlphaOfItsChannel)
{
  TruckFlipbook twelve{};
  twelve.kind = 1, twelve.frameCount = 12, twelve.startAlpha = 1.0f, twelve.endAlpha = 0.25f;
  TruckFlipbook one = twelve;
  one.frameCount = 1;
  const struct
  {
    const TruckFlipbook* book;
    float current;
    int frame;
    float alpha;
  } cases[] = {{&twelve, 0, 0, 1.0f},       {&twelve, 5.5f, 5, 0.625f}, {&twelve, 11, 11, 0.25f},
               {&twelve, 11.5f, 11, 0.25f}, {&twelve, 40, 11, 0.25f},   {&twelve, -2, 0, 1.0f},
               {&twelve, NAN, 11, 0.25f},   {&one, 0, 0, 1.0f},         {&one, 3, 0, 0.25f}};
  for (const auto& c : cases)
  {
    float alpha = -1;
    EXPECT_EQ(trucks_FlipbookFrame(c.book, c.current, &alpha), c.frame) << c.current;
    EXPECT_FLOAT_EQ(alpha, c.alpha) << c.book->frameCount << " at " << c.current;
  }
}

TEST(TruckChannels, AssetsGiveTheChannelsTheirStartsAndGiveBackIncompleteFlames)
{
  levelheap_Init(s_heap, sizeof(s_heap), 0);
  obsys_Init();
  const uint32_t before = levelheap_BytesFree();
  Ptr32<TruckAnimChannel> out;
  EXPECT_EQ(trucks_LoadAssets(0, 0x2, &out), -1) << "36 frames wanted, none found";
  TruckAnimChannel* ch = out.get();
  ASSERT_NE(ch, nullptr) << "stored at once";
  const uint32_t kept = before - levelheap_BytesFree();
  EXPECT_LT(kept, 14u * sizeof(TruckAnimChannel) + 16) << "only the channels stay";
  const struct
  {
    int channel;
    float start, end;
    int active;
  } cases[] = {{0, 199, 199, 0}, {4, 199, 199, 0}, {5, 0, 99, 0},
               {6, 99, 99, 1},   {7, 0, 0, 0},     {13, 0, 0, 0}};
  for (const auto& c : cases)
  {
    EXPECT_EQ(ch[c.channel].index, c.channel);
    EXPECT_EQ(ch[c.channel].start, c.start) << c.channel;
    EXPECT_EQ(ch[c.channel].current, c.start) << c.channel;
    EXPECT_EQ(ch[c.channel].end, c.end) << c.channel;
    EXPECT_EQ(ch[c.channel].active, c.active) << c.channel;
    EXPECT_EQ(ch[c.channel].loop, 1) << c.channel;
    EXPECT_EQ(ch[c.channel].step, 1.0f) << c.channel;
    EXPECT_EQ(ch[c.channel].items.get(), nullptr) << c.channel;
  }
  // A truck without a flame template has its channels and nothing else to find.
  char flames[12];
  std::memcpy(flames, trucks_Info[3].flameFrames, sizeof(flames));
  trucks_Info[3].flameFrames[0] = 0;
  EXPECT_EQ(trucks_LoadAssets(3, 0, &out), 0);
  std::memcpy(trucks_Info[3].flameFrames, flames, sizeof(flames));
  EXPECT_NE(out.get(), ch);
}

// Without a world open no sounds object is there; the checks before the world's come first.
TEST(TruckSounds, CategoriesAreLoadedOnlyWithTheSoundOnAndAGoodName)
{
  levelheap_Init(s_heap, sizeof(s_heap), 0);
  obsys_Init();
  trucks_ModuleReset();
  truck_support::TakeDebugLog();
  truck_support::SetSoundEnabled(false);
  EXPECT_EQ(trucks_LoadSounds(0), 0) << "the sound engine is off";
  truck_support::SetSoundEnabled(true);
  for (int t : {-1, 16})
    EXPECT_EQ(trucks_LoadSounds(t), 0) << t;
  EXPECT_EQ(trucks_LoadSounds(0), 0) << "no sounds object";
  EXPECT_EQ(trucks_Info[0].soundCategories.get(), nullptr);
  char sounds[12];
  std::memcpy(sounds, trucks_Info[2].soundsFile, sizeof(sounds));
  std::strcpy(trucks_Info[2].soundsFile, "dvsshort");
  EXPECT_EQ(trucks_LoadSounds(2), 0);
  std::memcpy(trucks_Info[2].soundsFile, sounds, sizeof(sounds));
  EXPECT_EQ(truck_support::TakeDebugLog(), "Trucks: Invalid sounds file name for truck General\n");
  // Outside a load there is no truck to read into.
  TruckGametag record{};
  EXPECT_EQ(trucks_ReadGametags(&record), &record);
  EXPECT_EQ(truck_support::TakeDebugLog(), "trucks gametag read error -- no truck pointer\n");
}

// The world's turning tables, sounds and flame frames go by the roster's names: a truck renamed
// on one side only would never be a drone, or have no sounds or flames.
TEST(TruckAssets, TheWorldsEntriesGoByTheRostersNames)
{
  for (int t = 0; t < TRUCKS_COUNT; ++t)
  {
    EXPECT_STREQ(truckassets::BODY_MESHES[t], trucks_Info[t].bodyMesh) << t;
    EXPECT_STREQ(truckassets::SOUNDS[t], trucks_Info[t].soundsFile) << t;
  }
  EXPECT_STREQ(truckassets::FLAME_TEMPLATE, trucks_Info[0].flameFrames);
  EXPECT_EQ(trucks_FlameFrameCount(truckassets::FLAME_TEMPLATE), 36);
  const struct
  {
    int k;
    const char* name;
  } frames[] = {{0, "GVV_RAVFL00"}, {11, "GVV_RAVFL0B"}, {12, "GVV_RAVFL1C"}, {35, "GVV_RAVFL2Z"}};
  for (const auto& f : frames)
    EXPECT_EQ(truckassets::FlameFrame(f.k), f.name);
  // Header, then sixteen blocks of 60 samples {x, z, frames} in the planner's order (class c's
  // levels in turn): the planner takes it; a class's speed, as the planner reads it from its
  // first block's first sample 3 degrees round the turn, is the one it was driven at (within
  // 2 %); a higher level turns tighter.
  const r2build::Bytes table = truckassets::TurningTable(3);
  ASSERT_EQ(table.size(), 16u + 16u * 60u * 12u);
  const auto* t = caraiplan_CheckTable(table.data(), static_cast<uint32_t>(table.size()), "T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->degreesPerSample, 3u);
  EXPECT_EQ(t->levels, 4u);
  EXPECT_EQ(t->classes, 4u);
  const auto* samples = reinterpret_cast<const TurnSample*>(t + 1);
  for (uint32_t c = 0; c < 4; ++c)
  {
    const float speed = 80.0f + 120.0f * static_cast<float>(c);
    float last = 1e30f;
    for (uint32_t j = 0; j < 4; ++j)
    {
      const TurnSample& f = samples[60 * caraiplan_Block(t, c, j)];
      if (j == 0)
      {
        EXPECT_NEAR(std::sqrt(f.x * f.x + f.z * f.z) / f.t * 30.0f, speed, 0.02f * speed) << c;
      }
      EXPECT_LT(f.z, last) << "level " << j << " tighter than " << j - 1;
      last = f.z;
    }
  }
}
} // namespace
