// kelvrin_fake_framework.h -- a framework without a console for the off-road board's tests
// and fuzz target: layers in memory, nothing drawn, pads the caller sets.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "framework/source/fw.h"
#include "framework/source/ps2/PS2Framework.h"

namespace kelvrintest
{
// Layers kept in memory, nothing drawn; non-fatal reports and console lines collected.
class FakeFramework : public Framework
{
public:
  std::string reports;
  std::string printed;
  bool keepPrinted = true; // the fuzz targets neither keep nor format console lines

  void AfterDraw() override {}
  void SetScreenSize(int, int) override {}
  void DrawLayers(Layer*) override {}
  void ReadControllers() override {}
  void UpdateSound() override {}
  Layer* CreateLayer(int type, LayerDesc desc, int depth, int flags) override
  {
    Layer* l = new PS2Layer(type, desc, depth, flags);
    AddLayer(l);
    return l;
  }
  Layer* CloneLayer(Layer* s) override
  {
    Layer* l = new PS2Layer(*static_cast<PS2Layer*>(s));
    AddLayer(l);
    return l;
  }
  void SimpleRun(const char*, ...) override {}
  void Assert(const char* d, int fatal, int*, const char*, int) override
  {
    reports += fatal ? "fatal:" : "";
    reports += d;
  }
  void ConsolePrintf(const char* format, ...) override
  {
    if (!keepPrinted)
      return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    printed += text;
  }
  uint32_t GetVideoField() override { return 0; }
  void ClearScreen(uint32_t) override {}
  void ClearDisplayBuffers() override {}

  // Pad c connected, with these buttons held and the left stick at x.
  void SetPad(int c, uint32_t buttons, int x = 128)
  {
    m_controllers[c].connected = 1;
    m_prevControllers[c].connected = 1;
    m_controllers[c].raw = buttons;
    m_controllers[c].sticks[0] = {x, 128, 1};
  }
};

} // namespace kelvrintest
