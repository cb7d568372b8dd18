// picture_fixture.h -- whole frames drawn in process through the back end, the vector unit and
// the GS: the demo world open, the GS started, and the frame's draw buffer compared with a
// golden picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "tests/gs/gs_test_util.h"
#include "tests/truck/engine/draw_fixture.h"
#include "truck/engine/level.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/vu1prog.h"
#include "truck/engine/xlucent.h"

namespace truck_test
{
class TruckPicture : public TruckDraw
{
protected:
  void SetUp() override
  {
    TruckDraw::SetUp();
    m_mark = level_GetMark();
    ps2disp_SetBuffers(640, 448);
    vu1_LoadMicrocode();
    static bool started = false;
    if (!started)
    {
      // The GS as the frame's start-up leaves it, and one frame sent through it first.
      console::ee::GsResetGraph(console::ee::GS_INTERLACE, console::ee::GS_NTSC,
                                console::ee::GS_FIELD);
      ps2disp_FrameStart();
      Send();
      started = true;
    }
    ps2mesh_Init();
    // main's white texture: what untextured translucent triangles are drawn with.
    ps2draw_WhiteTexture = Load("WHITE000000", 16, 16);
    ps2draw_WhiteEntry = texGetEntry(ps2draw_WhiteTexture->info.portIndex);
    LookDownZ(&m_view);
    mesh3d_ResetLightWindow();
    mesh3d_SetColor(1, 1, 1, 1);
    mesh3d_SetAlpha(1.0f);
    mesh3d_SetMaterialFlags(0, 0, 0);
    xlucent_Reset();
    light_ResetGlowBuffer();
    ps2draw_ResetBatches();
    ps2draw_ResetDeferred();
    ps2disp_FrameStart();
  }
  void TearDown() override
  {
    ps2draw_WhiteTexture = nullptr;
    ps2draw_WhiteEntry = nullptr;
    level_Release(m_mark);
  }

  // The frame's batches and translucent bins sent, the drawing waited for and the draw buffer
  // compared with the golden DIR/NAME.png.
  std::string Shot(const std::string& name, const std::string& dir = "tests/truck/engine/golden")
  {
    ps2draw_SwapBatch();
    ps2draw_FlushBins();
    ps2draw_FlushDeferred();
    xlucent_Draw();
    xlucent_Reset();
    Send();
    const Ps2DispState& s = ps2disp_State;
    const auto w = static_cast<uint32_t>(s.width), h = static_cast<uint32_t>(s.height);
    const std::vector<uint8_t> bytes =
        gstest::Download(console::ee::GsDevice(), static_cast<uint32_t>(s.drawPage) * 32,
                         static_cast<uint32_t>(s.fbw), console::hw::gs::PSMCT32, 0, 0, w, h);
    std::vector<uint32_t> pixels(size_t{w} * h);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    for (uint32_t& p : pixels)
      p |= 0xFF000000; // as shown: the display takes no alpha

    return gstest::MatchGoldenPng(dir + "/" + name + ".png", w, h, pixels, {.alpha = false});
  }

  static void Send()
  {
    dmaPktEnd();
    dmaPktKick();
    console::ee::DmaWait(console::ee::DMA_VIF1);
    sceGsSyncPath(0, 0);
    dmaPktBegin();
  }

  void* m_mark = nullptr;
  View m_view{};
};
} // namespace truck_test
