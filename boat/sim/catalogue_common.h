// catalogue_common.h -- what the catalogue's behaviours share: the behaviour record of an
// object, its allocation, glows drawn toward the camera and timed colour draws.
#pragma once

#include <cstdint>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"

namespace catalogue
{
template <class T> T* Rec(WorldOb* ob)
{
  return reinterpret_cast<T*>(ob->racer.get());
}

// A cleared record of the type from the level heap, or null.
template <class T> T* NewRec()
{
  return static_cast<T*>(level_AllocClear(sizeof(T)));
}

inline void SetRec(WorldOb* ob, void* rec)
{
  ob->racer = reinterpret_cast<RacerRecord*>(rec);
}

inline Mesh3dObject* MeshOf(WorldOb* ob)
{
  return static_cast<Mesh3dObject*>(ob->mesh.get());
}

inline void DrawLods(Mesh3dObject* mesh)
{
  if (mesh)
    mesh3d_DrawObjectLODs(mesh, 15, 1);
}

// The mesh drawn with a constant colour at a transparency, the colour state kept.
void DrawTinted(Mesh3dObject* mesh, float r, float g, float b, float alpha);
// A glow: the offset, then the turns about X and Y toward the camera, a constant colour and the
// transparency; nothing for a transparency of 0 or a missing mesh.
void DrawGlow(Mesh3dObject* glow, const Xform* offset, float r, float g, float b, float alpha);
// The mesh under one pushed transform.
void DrawUnder(Mesh3dObject* mesh, const Xform* xf);
} // namespace catalogue
