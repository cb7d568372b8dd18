// frame2d_bench.cpp -- a 2D frame of the car racer at its tables' limits on the real clock: 200
// 2D elements with pictures (both passes, 100 texture changes among them), 200 four-vertex
// labels, 50 fills, on the textures and UI pictures the data tools write for KESH.IMG (the first
// two tracks' texture pairs, the UI pictures). Two figures: the main processor's side (the frame
// opened, the elements, fills and labels written into the packet buffer) and the frame through
// DMA, VIF1 and the GS (the overlay set-up, close, flip, kick, until the path is idle). Goals:
// under 0.5 ms, and under one field (16.7 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/inst.h"
#include "car/core/pkt.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "tests/car/core/frame_fixture.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ELEMENTS = SPRITE_MAX;
constexpr int LABELS = LABEL_MAX;
constexpr int FILLS = 50;

struct Setup
{
  std::vector<PictureRecord*> pictures;
  StripVertex labels[LABELS][4];
  uint8_t work[32 * 4];
};
Setup s;

void Save(const fs::path& path, const carset::Bytes& bytes)
{
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

PictureRecord* PictureOf(TexRecord* t)
{
  auto* p = static_cast<PictureRecord*>(heap_Alloc(nullptr, sizeof(PictureRecord)));
  *p = {};
  std::memcpy(p->name, t->name, sizeof p->name);
  p->width = t->width;
  p->height = t->height;
  p->paletteIndex = -1;
  p->pictureFlags = t->drawFlags & TEXD_TRANSLUCENT;
  p->texture = t;
  return p;
}

bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  cartest::StartFrame();
  const fs::path root = cartest::HostRoot();
  // The first two tracks' texture pairs: more textures than the frame changes to.
  for (int track = 0; track < 2; ++track)
  {
    const std::string base = "track" + std::to_string(track + 1);
    const carset::TexturePair pair =
        carset::BuildTextures(kesh_content::SetTextures(RES_FIRST_TRACK + track));
    Save(root / "ps2all" / (base + ".tdd"), pair.tdd);
    Save(root / "ps2all" / (base + ".tdi"), pair.tdi);
    tex_LoadSet(track, base.c_str());
    if (!g_texFileSets[track].refCount)
      return false;
    const TexSet& set = *g_texFileSets[track].set;
    for (int i = 0; i < set.count; ++i)
      s.pictures.push_back(PictureOf(&set.entries[i]));
  }
  for (const carset::Texture& t : kesh_content::UiPictures())
  {
    Save(root / "PS2TEX" / "pm" / (t.name + ".tps"), carset::BuildPicture(t));
    auto* record = static_cast<TexRecord*>(heap_Alloc(nullptr, sizeof(TexRecord)));
    *record = {};
    std::strncpy(record->name, t.name.c_str(), sizeof record->name - 1);
    tex_LoadPicture(record);
    if (!record->image)
      return false;
    s.pictures.push_back(PictureOf(record));
  }
  if (s.pictures.size() < ELEMENTS / 2)
    return false;

  // Elements two by two on one picture: 100 texture changes; the first third drawn by the first
  // pass, a few flipped or translucent.
  inst_ResetTables();
  for (int i = 0; i < ELEMENTS; ++i)
  {
    PictureRecord* p = s.pictures[static_cast<size_t>(i / 2)];
    const int e = sprite_Create(0, p, 0, (i % 20) * 16, (i / 20) * 22, p->width, p->height);
    if (e < 0)
      return false;
    g_sprites[e].flags = static_cast<uint16_t>((i < ELEMENTS / 3 ? 0x2 : 0) |
                                               (i % 7 == 0 ? 0x4 : 0) | (i % 11 == 0 ? 0x8 : 0));
    if (i % 5 == 0)
      sprite_SetLook(e, 0, 160, 0xFFFF);
  }
  // Labels of four vertices spread over the screen, all on one picture (a world's name tags).
  for (int l = 0; l < LABELS; ++l)
    for (int v = 0; v < 4; ++v)
    {
      StripVertex& x = s.labels[l][v];
      x = {};
      x.screenX = static_cast<float>((l % 20) * 32 + (v & 1) * 28);
      x.screenY = static_cast<float>((l / 20) * 44 + (v >> 1) * 16);
      x.depth = 0.5f;
      x.u = (v & 1) ? 1.0f : 0.0f;
      x.v = (v >> 1) ? 1.0f : 0.0f;
      x.c[0] = x.c[1] = x.c[2] = 200;
      x.c[3] = 255;
    }
  // The fixture leaves a frame open: the benchmark's frames start from a sent one.
  cartest::SendFrame();
  started = 1;
  return true;
}

// The game's side of the frame: what the main loop writes between the frame's start and its
// presentation.
void BuildFrame()
{
  gs_StartFrame();
  rend_Draw2DBackElements();
  rend_Draw2DElements();
  for (int f = 0; f < FILLS; ++f)
    rend_FillRect(f * 12, 400, f * 12 + 10, 440, 40 + f, 80, 120, f % 2 ? 255 : 128,
                  500.0f + static_cast<float>(f));
  static const int order[4] = {0, 1, 3, 2};
  PictureRecord* tag = s.pictures.back();
  for (auto& label : s.labels)
    rend_DrawStrip(tag, s.work, label, 4, order);
}

double Ms(Clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_Car2DFrame(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the textures or the tables could not be set up");
    return;
  }
  double mainMs = 0, sendMs = 0, worstSend = 0;
  uint64_t quadwords = 0, refs = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    BuildFrame();
    const auto t1 = Clock::now();
    quadwords = g_pktUsed;
    refs = 0; // texture uploads: the chain's ref tags, two a transfer block
    for (uint64_t q = 0; q < g_pktUsed;)
    {
      uint64_t tag;
      std::memcpy(&tag, g_pktBase.get() + 16 * q, 8);
      const bool ref = ((tag >> 28) & 7) == 3;
      refs += ref;
      q += ref ? 1 : 1 + (tag & 0xFFFF);
    }
    g_vblankTarget = 0; // the figure is the work, not the wait for the display slot
    cartest::SendFrame();
    const auto t2 = Clock::now();
    mainMs += Ms(t1 - t0);
    const double send = Ms(t2 - t1);
    sendMs += send;
    worstSend = std::max(worstSend, send);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["main_ms"] = mainMs / n;
  state.counters["send_ms"] = sendMs / n;
  state.counters["worst_send_ms"] = worstSend;
  state.counters["quadwords"] = static_cast<double>(quadwords);
  state.counters["ref_tags"] = static_cast<double>(refs);
  state.counters["dropped"] = pkt_FrameDropped() ? 1 : 0;
}
BENCHMARK(BM_Car2DFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
