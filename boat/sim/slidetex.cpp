// slidetex.cpp -- sliding-texture meshes.
#include "boat/sim/slidetex.h"

#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/sim.h"

namespace
{
// Slides mesh textures by a step decoded from the object's subtype. Creation files each mesh once
// in a shared table, and the first update of a frame moves the whole table while the others return
// at once. Entries hold bare mesh pointers, so the table must be reset before a new set of objects
// is created.
void ScrollAll(Mesh3dObject* mesh, float du, float dv)
{
  mesh3d_ScrollTexture(mesh, nullptr, du, dv);
}

// A value the frame counter does not hold at a race's first update.
constexpr uint32_t NO_FRAME = 893847;
} // namespace

SlideTexState slidetex_State;
void (*slidetex_Scroll)(Mesh3dObject* mesh, float du, float dv) = ScrollAll;

bool slidetex_Step(uint32_t code, int* du, int* dv)
{
  static constexpr int SPEEDS[3] = {4, 15, 30};
  // Code 17 gives axis 1 and rest 7, so speed 2 negated: du = -15, dv = 0. A rest of 0, 4, 5 or 9
  // is refused.
  const uint32_t axis = code / 10, rest = code % 10;
  const uint32_t speed = rest > 5 ? rest - 5 : rest;
  if (axis > 1 || speed < 1 || speed > 3)
    return false;
  const int step = rest > 5 ? -SPEEDS[speed - 1] : SPEEDS[speed - 1];
  *du = axis == 1 ? step : 0;
  *dv = axis == 0 ? step : 0;
  return true;
}

int slidetex_Create(WorldOb* ob, int instance)
{
  (void)instance;
  auto* mesh = static_cast<Mesh3dObject*>(ob->mesh.get());
  if (!mesh)
    return 0;
  SlideTexState& st = slidetex_State;
  // A second entry would slide a shared mesh twice a frame, so the first object's code stands.
  for (int i = 0; i < st.count; ++i)
    if (st.entries[i].mesh == mesh)
    {
      ob->update = slidetex_Update;
      return 0;
    }
  if (st.count >= SLIDETEX_MAX_MESHES)
  {
    std::printf("SLIDETEX: more than %d sliding-texture meshes on this track; the rest stay "
                "still\n",
                SLIDETEX_MAX_MESHES);
    return 0;
  }
  st.entries[st.count++] = {ob->obSubtype, mesh};
  ob->update = slidetex_Update;
  return 0;
}

void slidetex_Update(WorldOb* ob)
{
  (void)ob;
  SlideTexState& st = slidetex_State;
  if (gameloop_FrameCounter == st.lastFrame)
    return;
  st.lastFrame = gameloop_FrameCounter;
  for (int i = 0; i < st.count; ++i)
  {
    int du = 0, dv = 0;
    if (!slidetex_Step(st.entries[i].arg, &du, &dv))
    {
      std::printf("Unknown Sliding TC arg!\n");
      continue;
    }
    slidetex_Scroll(st.entries[i].mesh, static_cast<float>(du), static_cast<float>(dv));
  }
}

void slidetex_Reset()
{
  slidetex_State = {};
  // A zero here could match the counter and skip the first update.
  slidetex_State.lastFrame = NO_FRAME;
}
