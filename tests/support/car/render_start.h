// render_start.h -- the console-side start-up the car racer's drawing needs, in the game's order,
// for tests and benchmarks that draw scenes without booting the game.
#pragma once

#include <cstring>

#include <cmath>

#include "car/core/camera.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "console/ee/heap.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"

namespace cartest
{
// A 640 x 448 frame with the heap and file layer up; the microprogram only where VU1 draws.
inline void StartRenderer(bool uploadMicroprogram)
{
  console::ee::InitHeap();
  heap_Init(500, 250);
  ps2FileInit();
  GSettings.width = 640;
  GSettings.height = 448;
  GSettings.bLinearSave = 32;
  gs_Init();
  gs_StartFrameBuffers();
  tex_ResetTables();
  if (uploadMicroprogram)
    vu1prog_Upload();
  rend_Init();
}

// Gives each texture of a loaded set a picture that owns it, as a linked set's pictures do.
inline void OwnTexturesByPictures(TexSet& set)
{
  for (int i = 0; i < set.count; ++i)
  {
    auto* p = static_cast<PictureRecord*>(heap_Alloc(nullptr, sizeof(PictureRecord)));
    *p = {};
    std::memcpy(p->name, set.entries[i].name, sizeof p->name);
    p->texture = &set.entries[i];
    set.entries[i].owner = p;
  }
}
// Every view's camera 250 ft over and 200 ft behind the origin, pitched 0.9 rad down the +z
// axis: the scenes' fixtures are laid out for it.
inline void OverheadCamera()
{
  const float c = std::cos(0.9f), s = std::sin(0.9f);
  for (Camera& camera : g_cameras)
  {
    camera.orientation = Matrix33{{1, 0, 0, 0, c, s, 0, -s, c}};
    camera.position = {0.0f, 250.0f, -200.0f};
  }
}

} // namespace cartest
