// finale_golden_test.cpp -- the temple course's finale seen from behind the viewed boat near
// the figure, drawn through the render back end on the headless GS: the pulsing tint on a
// wall whose material reads animated colour slot 17, the water-coloured floor, and the two red
// eye beams sweeping across the water ahead of the boat. Against a golden picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/tmu.h"
#include "boat/engine/sector.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/finale.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/temple_track.h"

namespace
{
// Stone: light grey with faint joints, so that the light's colour shows on it.
uint32_t Stone(uint32_t x, uint32_t y)
{
  return (x % 16 == 0 || y % 8 == 0) ? 0xFFB8B8B8u : 0xFFF0F0F0u;
}

// A plate facing the camera (-z) over x0..x1, y0..y1 at depth z, coloured by animated slot 17
// (the tint) or by its own water blue.
Mesh3dObject* Plate(float x0, float x1, float y0, float y1, float z, bool tinted)
{
  r2build::Mesh m = meshtest::Quad();
  m.positions = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
  const float c[3] = {0.5f * (x0 + x1), 0.5f * (y0 + y1), z};
  const float r = 0.75f * ((x1 - x0) + (y1 - y0));
  for (int i = 0; i < 3; ++i)
    m.sphere[i] = m.parts[0].sphere[i] = c[i];
  m.sphere[3] = m.parts[0].sphere[3] = r;
  // Textured, lit by the part's colour source: animated slot 17, or its own water blue.
  m.pairs = {{0, 0}, {16, 0}, {16, 6}, {0, 6}};
  m.colorWeights.assign(4, {1, 0, 0, 0});
  r2build::MeshPart& part = m.parts[0];
  part.groups[0].texture = "TSTONE_____";
  part.weights[0] = 1.0f;
  if (tinted)
    part.sources[0] = 17;
  else
  {
    part.sources[0] = 1;
    part.ownColors[0][0] = 0.45f; // blue, green, red
    part.ownColors[0][1] = 0.25f;
    part.ownColors[0][2] = 0.1f;
  }
  static TmuTexture* texture = nullptr;
  if (!texture)
  {
    static uint32_t data[16];
    backtest::WriteTexture("TSTONE_____", 32, 32, Stone);
    texture = tex_DownloadKind2("TSTONE_____", 32, 32, 0, data, nullptr, -1);
  }
  const char* name = tinted ? "GTINTWALLH0" : "GWATERFLH0";
  Mesh3dObject* o = meshtest::Place(r2build::MeshEntry(name, m), {{"TSTONE_____", texture}});
  EXPECT_EQ(mesh3d_SetupLODs(o, name, meshtest::Size(o)), 1);
  return o;
}
} // namespace

TEST(FinalePicture, BeamsAndTintNearTheFigure)
{
  meshtest::Start();
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  water_Init();
  worldob_InitList();
  testing::internal::CaptureStdout();
  TrackRecord* track = boat_fakes::PlaceTrack(boattrack::TrackEntry(temple::Course()));
  ASSERT_EQ(sector_LoadCache(track, 0), 1);
  testing::internal::GetCapturedStdout();

  // The viewed human on the last reach, before the figure.
  const float z = 44000.0f, x = temple::CentreX(z), y = temple::WaterHeight(z);
  for (RacerRecord& r : racer_Table)
    r = RacerRecord{};
  auto* boat = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(boat);
  boat->orient.pos[0] = x;
  boat->orient.pos[1] = y;
  boat->orient.pos[2] = z;
  racer_Table[0].flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  racer_Table[0].worldOb = boat;
  boat->racer = &racer_Table[0];
  race_State.viewedHuman = 0;

  // The sequence from its tripwires to a beam half way through its sweep, the tint faded in.
  finale_Init();
  finale_Start();
  finale_OnResetTripwire(boat, 0, 1);
  finale_OnStartTripwire(boat, 0, 1);
  const FinaleState& F = finale_State;
  for (int step = 1; step <= 35 + 90; ++step)
  {
    ++gameloop_FrameCounter;
    finale_Update();
  }
  ASSERT_EQ(F.beam, 1);
  ASSERT_FLOAT_EQ(F.tint, 1.0f);
  // On to a frame of the pulse where the tint is strongly red (slot 17 holds blue, green, red).
  for (int more = 0; more < 400 && !(F.beam && F.c1[0] > 0.6f); ++more)
  {
    ++gameloop_FrameCounter;
    finale_Update();
  }
  ASSERT_GT(F.c1[0], 0.6f);
  ASSERT_EQ(F.beam, 1);
  EXPECT_FLOAT_EQ(light_ColorSlots[17][2], F.c1[0]);
  EXPECT_FLOAT_EQ(light_ColorSlots[17][0], F.c1[2]);
  // A fixed sweep: the shot's randoms vary with the frames run before it.
  finale_State.beamOffset = 70.0f;
  finale_State.beamT = 0.35f;

  // Behind and above the boat, looking along +z toward the eyes.
  Xform view;
  xform_Translation(&view, -(x + 40.0f), -(y + 45.0f), -(z - 180.0f));
  view_SetXform(&view);
  vu1_LoadMicrocode();
  ps2mesh_ResetBuffers();
  mesh3d_ResetLightRange();
  mesh3d_SetColor(1.0f, 1.0f, 1.0f, 0.12f); // a dim ambient under the sources
  Mesh3dObject* wall = Plate(x - 4000.0f, x + 4000.0f, y + 20.0f, y + 3000.0f, z + 1500.0f, true);
  Mesh3dObject* water = Plate(x - 4000.0f, x + 4000.0f, y - 3000.0f, y + 20.0f, z + 1500.0f, false);
  mesh3d_DrawObjectLODs(wall, 15, 1);
  mesh3d_DrawObjectLODs(water, 15, 1);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  finale_Draw();
  // The marker sits at the beam's end, just under the water.
  const float* at = finale_Marker.orient.pos;
  EXPECT_FLOAT_EQ(at[1], water_GetHeight(sector_Find(nullptr, at[0], at[2]), at[0], at[2]) - 5.0f);
  EXPECT_NEAR(at[2], z + 50.0f, 20.0f) << "50 ahead of the boat, toward the figure";
  EXPECT_FALSE(finale_Marker.flags & WORLDOB_FROZEN);
  grBufferSwap(1);
  uint32_t w, h;
  const std::vector<uint32_t> frame = backtest::Frame(&w, &h);
  EXPECT_EQ(backtest::MatchGolden("finale_beams_and_tint", w, h, frame), "");
}
