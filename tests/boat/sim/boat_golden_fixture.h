// boat_golden_fixture.h -- what the boats' golden pictures share: the pictures of the textures
// they bind (the back end reads them from the host root), the generated craft assets' world on
// a fresh back end, racer 0 in boat slot 0 seen from behind and to the left (a little above),
// its load at the player kind, and the frame of its draw and effects against a golden picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/glide.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/boats.h"
#include "boat/sim/racer.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace boatgolden
{
inline uint32_t Grey(uint32_t x, uint32_t y)
{
  return ((x + y) & 1) ? 0xFFB0B0B0u : 0xFF808080u;
}
inline uint32_t Ignition(uint32_t x, uint32_t y)
{
  return ((x ^ y) & 2) ? 0xC040E0FFu : 0xA020A0FFu;
}
inline uint32_t Fire(uint32_t x, uint32_t y)
{
  return ((x + 2 * y) & 3) ? 0xC02080FFu : 0x901040E0u;
}
inline uint32_t Pilot(uint32_t x, uint32_t y)
{
  return ((x + y) & 2) ? 0xC0FF6020u : 0xA0C04010u;
}
inline uint32_t Glow(uint32_t x, uint32_t y)
{
  return ((x + y) & 2) ? 0xC0FF9040u : 0x80FF6020u;
}

// A fresh back end with the caller's textures, the generated craft assets written as `file` and
// opened, the objects and boat slots reset. False (with a failure) when the world does not open.
inline bool OpenWorld(const char* file, void (*writeTextures)())
{
  meshtest::Start();
  writeTextures();
  std::string error;
  static const std::vector<r2build::Entry> entries = boatassets::Entries();
  if (!meshtest::WriteWorld(file, entries, &error))
  {
    ADD_FAILURE() << error;
    return false;
  }
  file_Init();
  r2_Init();
  if (r2_Open(file) != 1)
  {
    ADD_FAILURE() << file << " does not open";
    return false;
  }
  obsys_Init();
  boats_Init();
  return true;
}

// Racer 0 in boat slot 0, `distance` ahead of the eye, seen from behind and to the left, a
// little above; the tachometer at 3000.
inline RacerRecord* PlaceRacer(float distance)
{
  RacerRecord* r = &racer_Table[0];
  *r = RacerRecord{};
  WorldOb* ob = &boats_Slots[0];
  worldob_Init(ob);
  ob->racer = r;
  r->worldOb = ob;
  r->tachometer = 3000.0f;
  orient_SetEuler(&ob->orient, 0x1800, 0x0600, 0);
  ob->orient.pos[0] = 0.0f;
  ob->orient.pos[1] = -4.0f;
  ob->orient.pos[2] = distance;
  return r;
}

// Runs the boat's load (what it prints kept aside): true when it reached status 3.
inline bool Load(RacerRecord* r, const std::function<void()>& load)
{
  testing::internal::CaptureStdout();
  load();
  const std::string said = testing::internal::GetCapturedStdout();
  if (r->loadStatus != 3)
  {
    ADD_FAILURE() << "load status " << r->loadStatus << ": " << said;
    return false;
  }
  return true;
}

// The boat drawn at its placement, then its effects, one frame through the back end against
// the golden picture ("" when it matches).
inline std::string Picture(RacerRecord* r, void (*draw)(WorldOb*),
                           const std::function<void()>& effects, const std::string& golden)
{
  vu1_LoadMicrocode();
  meshtest::FrontView();
  mesh3d_ResetLightRange();
  WorldOb* ob = r->worldOb.get();
  Xform boat;
  orient_ToXform(&boat, &ob->orient);
  mstack_Push(&boat);
  draw(ob);
  mstack_Pop();
  effects();
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  grBufferSwap(1);
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  return backtest::MatchGolden(golden, w, h, frame);
}
} // namespace boatgolden
