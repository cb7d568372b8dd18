// text_frame_bench.cpp -- a frame of the car racer's 2D user-interface layer on the real clock,
// over the headless GS with the generated fonts: 200 sprite nodes whose per-frame callbacks
// move them (half of them pictures of a font page, half fills), and a full 800-byte text queue
// of kerned 255-byte strings flushed after the elements. The figure is the main processor's
// side: the callbacks, the queue written, the element passes and the flush into the packet
// buffer. Goal: under 0.3 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "car/core/gs.h"
#include "car/core/inst.h"
#include "car/core/pkt.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/visuals/font.h"
#include "car/visuals/sprite.h"
#include "car/visuals/text.h"
#include "tests/car/core/frame_fixture.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int FONT = 10;

void Save(const std::string& name, const std::vector<uint8_t>& bytes)
{
  std::ofstream(fs::path(cartest::HostRoot()) / "ps2all" / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Moves its node one unit along and back over 32 frames.
int Drift(SpriteNode* node)
{
  node->userWord++;
  node->x = static_cast<int16_t>((node->callbackArg & 0xFFFF) + ((node->userWord >> 4) & 1));
  ui_SyncSprite(node);
  return 1;
}

std::string s_line;
int s_strings = 0;

bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  cartest::StartFrame();
  for (int row : {FONT_FIRST_TEXTURE_FILE + FONT, FONT_FIRST_GLYPH_FILE + FONT})
    Save(g_gameFileTable.name[row], kesh_content::FileBytes(row));
  const carset::TexturePair pair =
      carset::BuildTextures(kesh_content::SetTextures(FONT_FIRST_TEXTURE_FILE + FONT));
  std::string base = g_gameFileTable.name[FONT_FIRST_TEXTURE_FILE + FONT];
  base = base.substr(0, base.find('.'));
  Save(base + ".tdd", pair.tdd);
  Save(base + ".tdi", pair.tdi);
  font_Init();
  font_Select(FONT);
  inst_ResetTables();
  ui_ResetSprites();
  static SpriteDesc rows[UI_NODE_MAX];
  for (int i = 0; i < UI_NODE_MAX; i++)
  {
    const int16_t x = static_cast<int16_t>((i % 20) * 16), y = static_cast<int16_t>((i / 20) * 22);
    rows[i] = {i % 2 ? "menulg_p00" : nullptr, x,      y, 14, 20, -1, -1, -1, -1, 0, 0, 255, Drift,
               static_cast<uint32_t>(x),       nullptr};
  }
  if (!ui_CreateGroup(0, 0, rows, UI_NODE_MAX))
    return false;
  for (int i = 0; i < g_spriteNodeCount; i++)
    sprite_EnableFill(g_spriteNodeList[i]->element);
  // A kerned 254-character line: every pair the generated kerning table holds, repeated.
  while (s_line.size() < 254)
    s_line += "AVAWATAYToTeVoLTLY WAVY ";
  s_line.resize(254);
  cartest::SendFrame();
  started = 1;
  return true;
}

void BuildFrame()
{
  gs_StartFrame();
  ui_RunCallbacks();
  font_Select(FONT);
  font_SetDepthLayer(0.0f);
  text_SetColorPreset(1);
  s_strings = 0;
  for (int k = 0; k < 8; k++)
  {
    const int before = g_textQueue.started ? g_textQueue.length : 0; // the first print empties it
    font_SetPos(4, 4 + 18 * k);
    font_Print(TextBytes(s_line.c_str()), -1);
    s_strings += g_textQueue.length > before;
  }
  font_SetDepthLayer(-1.0f);
  rend_Draw2DBackElements();
  rend_Draw2DElements();
  font_Flush();
}

void BM_CarUiFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the font or the nodes could not be set up");
    return;
  }
  double mainMs = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    BuildFrame();
    const auto t1 = Clock::now();
    g_vblankTarget = 0;
    cartest::SendFrame();
    mainMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
  state.counters["main_ms"] = mainMs / static_cast<double>(state.iterations());
  state.counters["queued_strings"] = s_strings;
  state.counters["queue_bytes"] = g_textQueue.length;
  state.counters["nodes"] = g_spriteNodeCount;
  state.counters["dropped"] = pkt_FrameDropped() ? 1 : 0;
}
BENCHMARK(BM_CarUiFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
