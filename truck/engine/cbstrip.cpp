// cbstrip.cpp -- the callback strip draw over the translucent clipper.
#include "truck/engine/cbstrip.h"

#include <cstring>

#include "engine/xform.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/tmu.h"
#include "truck/engine/xlucent.h"

namespace
{
// Feeds a mesh triangle by triangle to the translucent clipper, with callbacks that can alter each
// group's state and each triangle's corners. cbstrip_Select stores the mesh, clip mask and render
// state, and later draws use them until the next selection. cbstrip_Draw fills the shared
// xlucent_Context per group, moves the corners to view space, calls the vertex callback and clips
// the result.
struct Selection
{
  Mesh* mesh = nullptr;
  int mask = 15;
  int16_t state = -1;
};
Selection s_selected;

// The texel coordinates of a corner, a tall texture's turned as the mesh renderer turns them.
void Coords(const Mesh* m, uint16_t i, const TmuTexture* tex, float* s, float* t)
{
  *s = *t = 0.0f;
  if (m->coords.get() == nullptr || i >= m->coordCount)
    return;
  const float u = m->coords[2u * i], v = m->coords[2u * i + 1];
  if (tex != nullptr && tex->width != 0 && tex->height > tex->width)
  {
    // For a 64 by 128 texture su is 128, so s becomes v / 2 and t becomes -2u.
    const float su = 256.0f * static_cast<float>(tex->width) / static_cast<float>(tex->height);
    *s = v * su / 256.0f, *t = -u * 256.0f / su;
  }
  else
    *s = u, *t = v;
}
} // namespace

void cbstrip_Select(Mesh* mesh, int mask, int16_t state)
{
  s_selected = Selection{mesh, mask, state};
}

int cbstrip_Draw(StripMaterialCallback material, StripVertexCallback vertex, float opacity)
{
  Mesh* m = s_selected.mesh;
  if (m == nullptr || !mesh3d_IsPrepared(m) || camera_BuildPass)
    return 0;
  // With an empty matrix stack the positions go through untransformed.
  const Xform* top = mstack_Depth > 0 ? mstack_ViewTop : nullptr;
  TranslucentContext& c = xlucent_Context;
  int drawn = 0;
  for (uint32_t p = 0; p < m->partCount; ++p)
    for (uint32_t gi = 0; gi < m->parts[p].groupCount; ++gi)
    {
      const MeshGroup& g = m->parts[p].groups[gi];
      const Material* mat = g.material.get();
      TmuTexture* tex = mat != nullptr ? mat->texture.get() : nullptr;
      c.queuing = 1;
      c.mode = mat != nullptr ? mat->mode : 0;
      c.colorSource = nullptr;
      c.texture = tex;
      c.stateIndex = s_selected.state;
      c.recordFlags = 0;
      // Called after the context is filled, so the callback can override its fields. The material
      // may be null.
      if (material != nullptr)
        material(mat);
      for (uint32_t t = 0; t < g.triangleCount; ++t)
      {
        const MeshTriangle& tri = g.triangles[t];
        uint16_t positions[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k)
        {
          positions[k] = tri.corner[k][0];
          inside = inside && positions[k] < m->positionCount;
        }
        // One bad position index drops the whole triangle before vertices are allocated for it.
        if (!inside)
          continue;
        ClipVertex* v = xlucent_AllocVertices(3);
        // Running out of vertices ends this group only; the next group tries again.
        if (v == nullptr)
          break;
        ClipVertex* three[3];
        for (int k = 0; k < 3; ++k)
        {
          ClipVertex& x = v[k];
          std::memset(&x, 0, sizeof(x));
          const PositionRecord& q = m->positions[positions[k]];
          const float pos[3] = {q.x, q.y, q.z};
          float* out = &x.x;
          for (int i = 0; i < 3; ++i)
            out[i] = top ? top->mtx[i] * pos[0] + top->mtx[i + 3] * pos[1] +
                               top->mtx[i + 6] * pos[2] + top->trans[i]
                         : pos[i];
          Coords(m, tri.corner[k][2], tex, &x.s, &x.t);
          x.r = x.g = x.b = 255.0f;
          x.a = 255.0f * opacity;
          three[k] = &x;
        }
        if (vertex != nullptr)
          vertex(three, positions);
        // Copied after the callback, because otherwise its changes to colours and coordinates
        // would not reach the screen fields.
        for (ClipVertex* x : three)
        {
          x->screen.s0 = x->s, x->screen.t0 = x->t;
          x->screen.r = x->r, x->screen.g = x->g, x->screen.b = x->b, x->screen.a = x->a;
        }
        xlucent_ClipTriangle(three, s_selected.mask);
        ++drawn;
      }
    }
  // The context is shared, so queuing, texture and state are reset for its next user.
  c.queuing = 0;
  c.texture = nullptr;
  c.stateIndex = -1;
  ps2draw_TranslucentFlag = 1;
  return drawn;
}
