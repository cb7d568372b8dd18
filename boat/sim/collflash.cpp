// collflash.cpp -- drawing the collision flash.
#include "boat/sim/collflash.h"

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/orient.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"

// Draws the flash slots as sprites fixed to a point on their owner. physcoll_Update draws a slot
// before ageing it, and physcoll_DrawFlash moves its point into view space, projects it and
// restores the depth mode it changed.
uint32_t physcoll_FlashesDrawn;

int physcoll_DrawFlash(PhysFlash* slot)
{
  auto* mesh = static_cast<Mesh3dObject*>(physcoll_FlashMesh);
  if (!slot || !slot->owner || !mesh || !view_Current)
    return 0;
  const int depthMode = gfx_SetDepthMode(0);
  const float alpha = slot->endFrame >= gameloop_FrameCounter ? 1.0f : 0.4f;
  mesh3d_SetSpriteColor(1.0f, 1.0f, 1.0f, alpha, 0.0f);
  const WorldOb* ob = slot->owner;
  float p[3];
  orient_LocalToWorldScaled(p, slot->localPosition, &ob->orient, ob->scale);
  // The view transform's rows (element (r, c) is word 3c + r).
  const Xform& v = *view_Current;
  const float z = v.mtx[2] * p[0] + v.mtx[5] * p[1] + v.mtx[8] * p[2] + v.trans[2];
  int drawn = 0;
  // The lower bound also protects the projection, which divides by z.
  if (z > 0.0f && z < 700.0f)
  {
    const float vx = v.mtx[0] * p[0] + v.mtx[3] * p[1] + v.mtx[6] * p[2] + v.trans[0];
    const float vy = v.mtx[1] * p[0] + v.mtx[4] * p[1] + v.mtx[7] * p[2] + v.trans[1];
    // The sprites' projection.
    const float q = gfx_Projection.depthScale * gfx_Projection.nearZ / z;
    mesh3d_DrawSprite(mesh, slot->angle, vx * q, vy * q, 1.0f, slot->size);
    ++physcoll_FlashesDrawn;
    drawn = 1;
  }
  gfx_SetDepthMode(depthMode);
  return drawn;
}

void physcoll_Update()
{
  if (!physcoll_FlashMesh)
    return;
  for (PhysFlash& s : physcoll_Flashes)
  {
    if (!s.active)
      continue;
    physcoll_DrawFlash(&s);
    // A slot past its endFrame has just been drawn once more, at alpha 0.4, and is cleared now;
    // until then it grows by 5 and turns by 1000 at each call.
    if (s.endFrame >= gameloop_FrameCounter)
    {
      s.size += 5.0f;
      s.angle += 1000;
    }
    else
      s = PhysFlash{};
  }
}
