// draw_fixture.h -- the demo world open with the frame packet begun, and readers of what the
// drawing wrote into it (GIF pieces and the vector unit's call uploads).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/gfx.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"

namespace truck_test
{
// The words of the building packet from quadword `from` on.
inline std::vector<uint32_t> PacketWords(uint32_t from)
{
  const auto* base = static_cast<const uint32_t*>(dmaPktBuffer(dmaPktBuilding()));
  const uint32_t to = dmaPktCount();
  if (to <= from)
    return {};
  return std::vector<uint32_t>(base + 4 * from, base + 4 * to);
}

inline float AsFloat(uint32_t w)
{
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// The call tags' packet addresses in the packet from quadword `from` on (uploads are 29
// quadwords each, GIF pieces are skipped by their DMA tags' counts).
inline std::vector<uint32_t> CalledPackets(uint32_t from)
{
  const std::vector<uint32_t> w = PacketWords(from);
  std::vector<uint32_t> out;
  for (size_t q = 0; q * 4 < w.size();)
  {
    const uint32_t tag = w[4 * q], id = (tag >> 28) & 7;
    if (id == 5)
    {
      out.push_back(w[4 * q + 1]);
      q += 29;
    }
    else
      q += id == 1 ? 1 + (tag & 0xFFFF) : 1; // a reference tag's data lies elsewhere
  }
  return out;
}

// A quarter-turn projection and the camera at the origin looking down +z, made current.
inline void LookDownZ(View* view)
{
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(view, 0, 0, 0, 0, 0, 10);
}

// A fresh frame packet as the frame's start leaves it (the last one is dropped unsent), on a
// 640 x 448 screen with the texture state cleared.
inline void BeginFramePacket()
{
  GSettings.width = 640;
  GSettings.height = 448;
  static bool packets = false;
  if (!packets)
    dmaPktInit();
  packets = true;
  dmaPktEnd();
  dmaPktBegin();
  tmu_SetBoard(0, nullptr, nullptr);
  tex_Init();
  tex_ResetState();
  texForgetBound();
}

class TruckDraw : public ::testing::Test
{
protected:
  // The world the case opens (the demo world unless a case adds its own entries).
  virtual std::vector<Entry> World() { return Demo(); }
  // Further files of the archive.
  virtual std::vector<mkgdf::Input> Extra() { return {}; }
  void SetUp() override
  {
    OpenWorld("draw", World(), Extra());
    BeginFramePacket();
    truck_support::TakeDebugLog();
  }
  // A demo texture loaded into the port table (its picture read from the archive).
  TmuTexture* Load(const char* name, uint32_t w, uint32_t h)
  {
    static const uint32_t data[4] = {};
    TmuTexture* t = tex_LoadTexture(name, w, h, 0, data, 0, nullptr);
    EXPECT_NE(t, nullptr) << name;
    return t;
  }
};
} // namespace truck_test
