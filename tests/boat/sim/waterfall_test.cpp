// waterfall_test.cpp -- waterfall records: columns and the too-wide warning, rows and bounds of a
// vertical fall, texture sets, the records' limit, the once-per-stamp second pass with its
// scroll and mist queue, and the roar near a lip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "console/ee/heap.h"
#include "boat/sim/waterfall.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
uint8_t* s_meshBlock;
constexpr uint32_t MESH_BYTES = 10u << 20;

void Start()
{
  boat_fakes::Init(1u << 20);
  boat_game::Reset();
  if (!s_meshBlock)
    s_meshBlock = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, MESH_BYTES));
  meshmem_Init(s_meshBlock, MESH_BYTES);
  mesh3d_ResetLightRange();
  // Everything in front of the view is within its reach.
  gfx_Projection.farZ = 1.0e9f;
  sector_Init();
  waterfall_Startup();
  gameloop_DrawCounter = 100;
  gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
  game_TwoPlayer = 0;
}

const float kLip[3] = {0, 50, 0};
const float kForward[3] = {0, 0, 1};

std::vector<std::string> AudioLines()
{
  std::vector<std::string> out;
  for (const std::string& l : boat_game::Log())
    if (l.rfind("audio_", 0) == 0)
      out.push_back(l);
  boat_game::Log().clear();
  return out;
}

TEST(BoatWaterfall, ColumnsAndTheTooWideWarning)
{
  struct Case
  {
    float width;
    int columns;
    bool warned;
  } cases[] = {{60, 2, false},   {30, 2, false},   {130, 3, false},     {1199, 20, false},
               {1200, 20, true}, {5000, 20, true}, {2.4e11f, 20, true}, {INFINITY, 20, true}};
  for (const Case& c : cases)
  {
    Start();
    testing::internal::CaptureStdout();
    Waterfall* w = waterfall_Add(kLip, kForward, 0, c.width, 40);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->columns, c.columns) << c.width;
    EXPECT_FLOAT_EQ(w->columnWidth, c.width / static_cast<float>(c.columns));
    EXPECT_EQ(out, c.warned ? "WARNING: Waterfall too wide. Truncated.\n" : "") << c.width;
  }
}

TEST(BoatWaterfall, RowsTimesAndBounds)
{
  struct Case
  {
    float direction[3];
    float vy, vz, fallTime, rowTime;
    int rows;
  } cases[] = {
      // Level lip: T = sqrt(64 h) / 32 = 0.5 for h 4... here h 40: sqrt(2560) / 32.
      {{0, 0, 1}, 0, -40, std::sqrt(2560.0f) / 32.0f, 15.0f / 40.0f, 0},
      // Straight down: the forward speed is held just below zero, so rows stay finite.
      {{0, -1, 0}, -40, -1.0f / 64.0f, (-40 + std::sqrt(1600.0f + 2560.0f)) / 32.0f, 960.0f, 2},
  };
  for (const Case& c : cases)
  {
    Start();
    Waterfall* w = waterfall_Add(kLip, c.direction, 0, 100, 40);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->lipVelocity[0], c.vy);
    EXPECT_FLOAT_EQ(w->lipVelocity[1], c.vz);
    EXPECT_FLOAT_EQ(w->fallTime, c.fallTime);
    EXPECT_FLOAT_EQ(w->rowTime, c.rowTime);
    const int rows = c.rows ? c.rows : static_cast<int>(c.fallTime / c.rowTime + 2.0f);
    EXPECT_EQ(w->rows, rows);
    EXPECT_TRUE(std::isfinite(w->boundRadius));
    EXPECT_EQ(w->boundCount, 8);
    const float n = static_cast<float>(rows + 1);
    EXPECT_FLOAT_EQ(w->boundCentre[2], -7.5f * n);
  }
  // The flow along +z: local -z is downstream, local x across.
  Start();
  Waterfall* w = waterfall_Add(kLip, kForward, 0, 100, 40);
  EXPECT_FLOAT_EQ(w->rot[0], -1.0f);
  EXPECT_FLOAT_EQ(w->rot[8], -1.0f);
  // Wide ones have a box 30 wider.
  Waterfall* wide = waterfall_Add(kLip, kForward, WATERFALL_WIDE, 100, 40);
  EXPECT_FLOAT_EQ(wide->boundBox[1][0], 65.0f);
  EXPECT_FLOAT_EQ(w->boundBox[1][0], 50.0f);
}

TEST(BoatWaterfall, LimitsAndRefusals)
{
  Start();
  EXPECT_EQ(waterfall_Add(kLip, kForward, 0, 0, 40), nullptr);
  EXPECT_EQ(waterfall_Add(kLip, kForward, 0, 100, -1), nullptr);
  std::vector<Waterfall*> all;
  for (int i = 0; i < WATERFALL_MAX; ++i)
    all.push_back(waterfall_Add(kLip, kForward, 0, 100, 40));
  EXPECT_EQ(all.back(), waterfall_Record(WATERFALL_MAX - 1));
  EXPECT_EQ(waterfall_Add(kLip, kForward, 0, 100, 40), nullptr);
  waterfall_Remove(all[3]);
  EXPECT_EQ(waterfall_Add(kLip, kForward, 0, 100, 40), all[3]);
  waterfall_UnloadAll();
  for (int i = 0; i < WATERFALL_MAX; ++i)
    EXPECT_EQ(waterfall_Record(i)->inUse, 0);
}

TEST(BoatWaterfall, TextureSets)
{
  int a, b, c, d;
  struct Case
  {
    std::vector<void*> list;
    void* expect[4];
  } cases[] = {
      {{&a}, {&a, &a, &a, nullptr}},
      {{&a, &b, nullptr, &d}, {&a, &b, &a, &d}},
      {{&a, nullptr, &c}, {&a, &a, &c, nullptr}},
      // A null first entry: no sheet texture, but the mist is still taken.
      {{nullptr, &b, &c, &d}, {nullptr, nullptr, nullptr, &d}},
      {{}, {nullptr, nullptr, nullptr, nullptr}},
  };
  for (const Case& k : cases)
  {
    Start();
    std::vector<void*> list = k.list;
    waterfall_SetTextures(list.data(), static_cast<int>(list.size()));
    Waterfall* w = waterfall_Add(kLip, kForward, 0, 100, 40);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(w->textures[i], k.expect[i]) << k.list.size() << " " << i;
    waterfall_SetOwnTextures(w, nullptr, 0);
    EXPECT_EQ(w->textures[0], nullptr);
  }
}

TEST(BoatWaterfall, SecondPassOncePerStampScrollAndMist)
{
  Start();
  Waterfall* w = waterfall_Add(kLip, kForward, 0, 100, 40);
  Waterfall* hidden = waterfall_Add(kLip, kForward, WATERFALL_NOT_DRAWN, 100, 40);
  Waterfall* dry = waterfall_Add(kLip, kForward, WATERFALL_NO_MIST, 100, 40);
  for (int frame = 0; frame < 2; ++frame)
  {
    gameloop_DrawCounter += 2;
    for (Waterfall* f : {w, hidden, dry})
    {
      waterfall_BuildSheet(f);
      waterfall_DrawSheet(f);
      waterfall_DrawSheet(f); // a second sector touching it: the same stamp
    }
    EXPECT_EQ(waterfall_MistQueued(), 1);
    waterfall_DrawVisible();
    EXPECT_EQ(waterfall_MistQueued(), 0);
  }
  // Two frames advanced (created at the counter - 2, drawn at +2 and +4: 3 frames' steps) and
  // the build's own step.
  EXPECT_FLOAT_EQ(w->scrollU, 4 * 12.91f);
  EXPECT_FLOAT_EQ(w->scrollV, 4 * 20.55f);
  EXPECT_FLOAT_EQ(hidden->scrollU, 0.0f);
  // Paused: drawn once per paused stamp without scrolling.
  gameloop_PauseFlags[0] = 1;
  ++gameloop_PauseCounter;
  waterfall_DrawSheet(w);
  EXPECT_EQ(waterfall_MistQueued(), 1);
  EXPECT_FLOAT_EQ(w->scrollU, 4 * 12.91f);
  waterfall_DrawVisible();
  gameloop_PauseFlags[0] = 0;
  // Split screen: the queue is emptied instead.
  game_TwoPlayer = 1;
  gameloop_DrawCounter += 2;
  waterfall_DrawSheet(w);
  EXPECT_EQ(waterfall_MistQueued(), 0);
}

TEST(BoatWaterfall, ADrawCounterSetBackScrollsNothing)
{
  Start();
  gameloop_DrawCounter = 1000;
  Waterfall* w = waterfall_Add(kLip, kForward, 0, 100, 40);
  // The view counters reset at a race start: no frames advanced (not billions wrapped round).
  gameloop_DrawCounter = 10;
  waterfall_DrawSheet(w);
  EXPECT_FLOAT_EQ(w->scrollU, 0.0f);
  EXPECT_FLOAT_EQ(w->scrollV, 0.0f);
  // From there on it scrolls as before.
  gameloop_DrawCounter += 4;
  waterfall_DrawSheet(w);
  EXPECT_FLOAT_EQ(w->scrollU, 2 * 12.91f);
  EXPECT_FLOAT_EQ(w->scrollV, 2 * 20.55f);
}

TEST(BoatWaterfall, SheetPacketsPerTextureRun)
{
  int textures[4];
  void* list[4] = {&textures[0], &textures[1], &textures[2], &textures[3]};
  const struct
  {
    float width;
    uint32_t flags;
    int packets;
  } cases[] = {{60, 0, 2}, {200, 0, 3}, {1199, WATERFALL_WIDE, 3}, {100, WATERFALL_NOT_DRAWN, 0}};
  for (const auto& c : cases)
  {
    Start();
    waterfall_SetTextures(list, 4);
    Waterfall* w = waterfall_Add(kLip, kForward, c.flags, c.width, 40);
    ASSERT_NE(w, nullptr);
    waterfall_BuildSheet(w);
    waterfall_BuildSheet(w); // built once
    ASSERT_EQ(w->packetCount, c.packets) << c.width;
    if (c.packets == 0)
    {
      EXPECT_EQ(w->sheetBuilt, 0u) << "never built";
      continue;
    }
    // The first column with the first-edge texture, the inner ones with the sheet's, the last
    // with the last-edge texture.
    EXPECT_EQ(w->packetTextures[0], list[1]);
    EXPECT_EQ(w->packetTextures[w->packetCount - 1], list[2]);
    if (c.packets == 3)
    {
      EXPECT_EQ(w->packetTextures[1], list[0]);
    }
    // The lip row, then rows falling ever faster; the mist stands at the last row.
    EXPECT_LT(w->bottomZ, -30.0f);
  }
  // A null first texture: untextured packets, the mist texture still taken.
  Start();
  void* none[4] = {nullptr, &textures[1], &textures[2], &textures[3]};
  waterfall_SetTextures(none, 4);
  Waterfall* w = waterfall_Add(kLip, kForward, 0, 200, 40);
  waterfall_BuildSheet(w);
  ASSERT_EQ(w->packetCount, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(w->packetTextures[i], nullptr);
  EXPECT_EQ(w->textures[3], list[3]);
}

TEST(BoatWaterfall, SheetStopsAtAHundredPacketsWarningOnce)
{
  Start();
  // About 50000 rows: each edge column alone needs 200 packets.
  Waterfall* w = waterfall_Add(kLip, kForward, 0, 60, 5.6e9f);
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->rows, 40000);
  testing::internal::CaptureStdout();
  waterfall_BuildSheet(w);
  meshmem_Init(s_meshBlock, MESH_BYTES);
  Waterfall* again = waterfall_Add(kLip, kForward, 0, 60, 5.6e9f);
  waterfall_BuildSheet(again);
  EXPECT_EQ(again->packetCount, WATERFALL_MAX_PACKETS);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(w->packetCount, WATERFALL_MAX_PACKETS);
  EXPECT_EQ(said, "WARNING: Waterfall sheet needs more than 100 packets. Truncated.\n");
}

TEST(BoatWaterfall, MistQueueStopsAtItsLimitWarningOnce)
{
  Start();
  for (int i = 0; i < WATERFALL_MAX; ++i)
    waterfall_Add(kLip, kForward, 0, 100, 40);
  testing::internal::CaptureStdout();
  for (int frame = 0; frame < 2; ++frame)
  {
    gameloop_DrawCounter += 2;
    for (int i = 0; i < WATERFALL_MAX; ++i)
      waterfall_DrawSheet(waterfall_Record(i));
    EXPECT_EQ(waterfall_MistQueued(), WATERFALL_MIST_QUEUE);
    waterfall_DrawVisible();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: Too many waterfalls with mist in view.\n");
}

TEST(BoatWaterfall, RoarNearALip)
{
  Start();
  waterfall_Add(kLip, kForward, WATERFALL_NOT_DRAWN, 100, 40); // not drawn, still heard
  waterfall_Add(kLip, kForward, WATERFALL_SILENT, 100, 40);
  const float far[3] = {5000, 0, 0};
  waterfall_Add(far, kForward, WATERFALL_SILENT, 100, 40); // silent: never heard
  AudioLines();
  waterfall_UpdateSound(1001, 0, 0);
  EXPECT_EQ(AudioLines(), std::vector<std::string>{});
  EXPECT_EQ(waterfall_SoundPlaying(), 0);
  // At 600: D = 360000, u = 0.4, g = (0.516)^8 / ((0.496)^9 + 1); volume 0.32 + g.
  const float u = 0.4f;
  const float g = std::pow(1.29f * u, 8.0f) / (std::pow(1.24f * u, 9.0f) + 1.0f);
  const int volume = static_cast<int>((0.5f * (1000000.0f - 360000.0f) / 1000000.0f + g) * 255.0f);
  const int level = static_cast<int>(g * 145.0f);
  waterfall_UpdateSound(600, 0, 0);
  EXPECT_EQ(AudioLines(), (std::vector<std::string>{"audio_Call 0 " + std::to_string(volume) + " " +
                                                    std::to_string(level) + " 10 0"}));
  waterfall_UpdateSound(0, 100, 0);
  EXPECT_EQ(AudioLines(),
            (std::vector<std::string>{
                "audio_SetIdParamB 0 255",
                "audio_SetIdParamA 0 " +
                    std::to_string(static_cast<int>(std::pow(1.29f, 8.0f) /
                                                    (std::pow(1.24f, 9.0f) + 1.0f) * 145.0f))}));
  waterfall_UpdateSound(4990, 0, 0); // only the silent one is near
  EXPECT_EQ(AudioLines(), std::vector<std::string>{"audio_StopId 0"});
  EXPECT_EQ(waterfall_SoundPlaying(), 0);
  waterfall_StopSound();
  EXPECT_EQ(AudioLines(), std::vector<std::string>{});
}
} // namespace
