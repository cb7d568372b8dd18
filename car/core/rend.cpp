// rend.cpp -- the scene renderer (see rend.h).
#include "car/core/rend.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/core/area.h"
#include "car/core/camera.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/inst.h"
#include "car/core/main.h"
#include "car/core/mdraw.h"
#include "car/core/model.h"
#include "car/core/obj.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/core/vu1.h"
#include "car/core/xform.h"
#include "car/visuals/font.h"

// Describes the view being drawn: ViewState refills these for each view, and the tree walk and the
// labels read them.
ViewProjection g_viewProj;
Transform g_cameraBasis, g_uprightBasis;
int32_t g_splitBarsEnabled = 1;

namespace
{
// A bounding sphere between NEAR_GUARD and FAR_GUARD in depth, and projected within GUARD of the
// view's centre, is drawn with clip 0; any other gets -1.
constexpr float GUARD = 1024.0f, NEAR_GUARD = 500.0f, FAR_GUARD = 6000.0f, MIN_CULL_FAR = 2000.0f,
                TRACK_BIAS = 20000.0f, FRONT_DEPTH = 16777000.0f;
constexpr int WALK_DEPTH = 10;

// Filled by SetupView, which therefore has to run before ViewState, the tree walk and
// rend_DrawLayer.
CameraMatrix s_camera; // the view's camera
bool s_toldDeep = false;

Vec3 Sub(const Vec3& a, const Vec3& b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const Vec3& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A matrix whose third row is the direction and whose first lies level.
Matrix33 MatrixFromDirection(const Vec3& dir)
{
  // Builds the rows as right, up and forward. Direction (0, 0, 1) gives right (1, 0, 0) and up (0,
  // 1, 0), the identity.
  Vec3 f = dir;
  math_VecNormalizeSafe(&f);
  Vec3 r{f.z, 0.0f, -f.x}; // up x f
  // A vertical direction has no level right vector, so the x axis stands in.
  if (math_VecNormalizeSafe(&r) == 0.0f)
    r = {1.0f, 0.0f, 0.0f};
  const Vec3 u{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
  Matrix33 m;
  const Vec3 rows[3] = {r, u, f};
  for (int i = 0; i < 3; ++i)
  {
    m.at(i, 0) = rows[i].x;
    m.at(i, 1) = rows[i].y;
    m.at(i, 2) = rows[i].z;
  }
  return m;
}

void SetupView(int v)
{
  const Viewport& V = g_viewports[v];
  camera_GetViewCamera(v, &s_camera);
  gs_WriteViewSetup(&V);
  rend_SetupViewCamera(&s_camera.rotation, &s_camera.position);
  rend_SetupViewVU1(&V);
  g_drawCentreX = static_cast<int32_t>(V.centreX);
  g_drawCentreY = static_cast<int32_t>(V.centreY);
}

void ViewState(int v)
{
  const Viewport& V = g_viewports[v];
  // Pixels per unit of x/z: a view 640 wide with a half-angle tangent of 1 gives 320.
  g_viewProj.focal = 0.5f * V.width / V.tanHalfFovX;
  g_viewProj.centreX = V.centreX;
  g_viewProj.centreY = V.centreY;
  g_viewProj.nearZ = V.nearZ;
  // Culling never comes nearer than 2000, even when the view's own far distance is shorter.
  g_viewProj.cullFar = V.farZ > MIN_CULL_FAR ? V.farZ : MIN_CULL_FAR;
  // The secant turns a sphere's radius into its reach along x or y to a slanted side plane; for a
  // 90 degree view it is about 1.414.
  g_viewProj.secHalfX = static_cast<float>(1.0 / std::cos(static_cast<double>(V.fovX) / 2.0));
  g_viewProj.secHalfY = static_cast<float>(1.0 / std::cos(static_cast<double>(V.fovY) / 2.0));
  g_viewProj.tanHalfX = V.tanHalfFovX;
  g_viewProj.tanHalfY = V.tanHalfFovY;
  g_cameraBasis.orientation = s_camera.rotation;
  g_cameraBasis.position = {};
  // Upright: right = normalize(up x f), forward' = right x up.
  const Vec3 f{s_camera.rotation.at(2, 0), s_camera.rotation.at(2, 1), s_camera.rotation.at(2, 2)};
  // Keeps only the camera's heading: the middle row stays world up, so an instance using this
  // basis turns to the viewer but does not tilt with the pitch.
  Vec3 right{f.z, 0.0f, -f.x};
  math_VecNormalizeSafe(&right);
  const Vec3 fwd{-right.z, 0.0f, right.x}; // right x (0, 1, 0)
  const Vec3 rows[3] = {right, {0.0f, 1.0f, 0.0f}, fwd};
  for (int i = 0; i < 3; ++i)
  {
    g_uprightBasis.orientation.at(i, 0) = rows[i].x;
    g_uprightBasis.orientation.at(i, 1) = rows[i].y;
    g_uprightBasis.orientation.at(i, 2) = rows[i].z;
  }
  g_uprightBasis.position = {};
  // The CPU view follows the VU1 camera: x turns with the mirror, y with the inverted screen.
  if (g_mirrorTrack && g_screenInverted)
    xform_SetViewMirrorXY(&s_camera.rotation);
  else if (g_screenInverted)
    xform_SetViewMirrorY(&s_camera.rotation);
  else if (g_mirrorTrack)
    xform_SetViewMirrorX(&s_camera.rotation);
  else
    xform_SetView(&s_camera.rotation);
}

void FlushLists()
{
  rend_DrawBucketList();
  rend_DrawTrackList();
  rend_DrawObjectList();
  rend_ResetDrawLists();
}

int HudViews()
{
  // Three views leave a fourth quarter of the screen, and the HUD pass covers that one too.
  return g_numViews == 3 ? 4 : g_numViews;
}
} // namespace

void rend_RenderFrame(int)
{
  for (int v = 0; v < g_numViews; ++v)
  {
    SetupView(v);
    // Needs the camera position SetupView has just fetched, and runs before the tree is walked.
    area_UpdateVisibility(v, &s_camera.position, 0);
    ViewState(v);
    // Without a root instance the walk is skipped, but the labels and draw lists still go out.
    if (g_rootInstance >= 0)
    {
      fx_DrawModels();
      rend_DrawInstanceTree(nullptr, &g_instances[g_rootInstance], v, 0, 0, 0.0f);
      rend_FlushBucketStage();
    }
    // Label passes 0 and 2 are slotted between the bucket, track and object lists. The reset comes
    // last so that the next view starts with empty lists.
    rend_DrawBucketList();
    rend_DrawLayer(v, 0);
    rend_DrawTrackList();
    rend_DrawLayer(v, 2);
    rend_DrawObjectList();
    rend_ResetDrawLists();
  }
  // Waits until all views are done, because fx_DrawModels runs once for each of them.
  fx_ResetDrawList();
  // Layout 1 gets the horizontal bar and layout 2 the vertical one as well, each 2 pixels wide
  // across the middle of a 640 x 448 screen.
  if (g_splitBarsEnabled && (g_viewLayout == 1 || g_viewLayout == 2))
  {
    rend_FillRect(0, 223, 640, 225, 0, 0, 0, 255, 1.0f);
    if (g_viewLayout == 2)
      rend_FillRect(319, 0, 321, 448, 0, 0, 0, 255, 1.0f);
  }
  const int n = HudViews();
  for (int v = 0; v < n; ++v)
  {
    // The scene loop left the last view's window in force, so each view's set-up and draw centre
    // are written again for its HUD.
    gs_WriteViewSetup(&g_viewports[v]);
    g_drawCentreX = static_cast<int32_t>(g_viewports[v].centreX);
    g_drawCentreY = static_cast<int32_t>(g_viewports[v].centreY);
    hud_DrawText();
    rend_Draw2DBackElements();
    rend_Draw2DElements();
  }
  // A separate loop, so that pass 1 labels come after the HUD of every view; the overlay and the
  // queued text follow them.
  for (int v = 0; v < n; ++v)
    rend_DrawLayer(v, 1);
  game_DrawOverlayHook();
  font_Flush();
}

void rend_RenderFrameNoScene()
{
  for (int v = 0; v < g_numViews; ++v)
  {
    // The views are still set up and the lists drawn and reset, so nothing queued carries over to
    // the next frame.
    SetupView(v);
    rend_FlushBucketStage();
    FlushLists();
  }
  font_Flush();
}

namespace
{
// Also counts levels past WALK_DEPTH, for which xform is not called. From 10, Push only raises the
// count to 11 and the matching Pop only lowers it, so the matrix stack stays balanced.
int s_levels = 0; // levels the walk pushed

void Push()
{
  if (s_levels < WALK_DEPTH)
    xform_Push();
  s_levels++;
}

void Pop()
{
  if (s_levels <= 0)
    return;
  s_levels--;
  if (s_levels < WALK_DEPTH)
    xform_Pop();
}

void ToFloats(const Transform& t, float out[12])
{
  // 36 bytes are the nine orientation floats; the position follows in elements 9 to 11.
  std::memcpy(out, t.orientation.m, 36);
  out[9] = t.position.x;
  out[10] = t.position.y;
  out[11] = t.position.z;
}
} // namespace

void rend_DrawInstanceTree(const Instance* parent, Instance* instance, int view, int depth,
                           int inheritDistance, float distance)
{
  // Siblings are walked by this loop and children by recursion; an index outside the table ends
  // the chain.
  for (Instance* I = instance; I; I = I->nextSibling >= 0 && I->nextSibling < INST_MAX
                                          ? &g_instances[I->nextSibling]
                                          : nullptr)
  {
    ModelRecord* M = model_Get(I->modelId);
    const uint32_t flags = I->flags;
    Transform* T = I->transform.get();
    if (M)
    {
      // The extra zero byte ends the name for strstr even when it fills all of RES_NAME_SIZE.
      char name[RES_NAME_SIZE + 1] = {};
      std::memcpy(name, M->name, RES_NAME_SIZE);
      // These two track models get a fixed position and radius on each visit, before the culling
      // below reads them.
      if (T && std::strstr(name, "TRACK2L25705"))
      {
        T->position = {3600.0f, 256.0f, -3392.0f};
        M->radius = 432.817f;
      }
      else if (T && std::strstr(name, "TRACK2L25703"))
      {
        T->position = {3648.0f, 288.0f, -3472.0f};
        M->radius = 447.805f;
      }
    }
    // Bit 8 hides the instance in view 0, bit 9 in view 1, and so on.
    const bool hidden = (flags >> (8 + view)) & 1;
    // At depth 0 the distance in force goes back to 0 for the next sibling.
    const auto next = [&]
    {
      if (depth == 0)
        distance = 0.0f;
    };
    // A hidden instance that has children is still walked, since they may be visible; the top flag
    // bit drops the whole subtree.
    if ((flags & 0x80000000u) || !T || !M || (hidden && I->firstChild < 0))
    {
      next();
      continue;
    }
    // World and view-space position.
    Vec3 P = T->position;
    // A root's position is already in world space; a child's is relative to its parent and goes
    // through the matrix on the stack.
    if (depth > 0)
      xform_LightPoint(&T->position, &P);
    const Vec3 d = Sub(P, s_camera.position);
    Vec3 S;
    xform_RotateBy(&s_camera.rotation, &d, &S);
    const float r = M->radius * I->scale;
    const ViewProjection& vp = g_viewProj;
    // Drops a sphere wholly in front of the near plane or past the far limit. The children are not
    // reached either, so a parent's radius has to cover them.
    if (S.z + r <= vp.nearZ || S.z - r > vp.cullFar)
    {
      next();
      continue;
    }
    int clip = 0;
    if (S.z - r < NEAR_GUARD || S.z + r > FAR_GUARD)
      clip = -1;
    else
    {
      const float k = vp.focal / S.z;
      // With focal 320, depth 1000 and radius 100, a centre at x 3000 reaches 960 + 32 = 992 and
      // needs no clipping; at 3200 it reaches 1056 and does.
      const float xs[4] = {S.x * k + r * k, S.x * k - r * k, S.y * k + r * k, S.y * k - r * k};
      for (float x : xs)
        if (!(x > -GUARD && x < GUARD))
          clip = -1;
    }
    const float rx = r * vp.secHalfX, ry = r * vp.secHalfY;
    // Tests the sphere against the four side planes. With tangent 1, depth 100 and radius 10 the
    // reach is 14.1: a centre at x -114 stays, one at -115 is dropped.
    if (S.x + rx <= -S.z * vp.tanHalfX || S.x - rx >= S.z * vp.tanHalfX ||
        S.y + ry <= -S.z * vp.tanHalfY || S.y - ry >= S.z * vp.tanHalfY)
    {
      next();
      continue;
    }
    float K = S.z;
    if (res_GetFileIndex(I->modelId >> 10) >= RES_FIRST_TRACK)
    {
      // Sorts models from track files apart from the rest: one at depth 500 gets key 20500.
      K += TRACK_BIAS;
      g_trackSetDraw = 1;
    }
    else
      g_trackSetDraw = 0;
    // Level of detail.
    const int lods = M->lodCount < 1 ? 1 : M->lodCount > 4 ? 4 : M->lodCount;
    int L = lods - 1;
    float D = distance;
    // Flag 4 fixes the level in bits 0-1. The distance becomes the one where that level starts, so
    // children that inherit it choose to match: flags 6 give level 2 and the scaled switch
    // distance of level 1. A level the model lacks is not drawn.
    if (flags & 4)
    {
      L = static_cast<int>(flags & 3);
      D = L == 0 ? 0.0f : M->lods[L - 1].switchDistance * I->scale;
    }
    else
    {
      // Only depths 0 and 1 measure a distance of their own; deeper instances keep the one passed
      // down. A child at depth 1 adds its offset to the parent's position without the parent's
      // rotation.
      if ((M->lods[L].switchDistance != 0.0f && !inheritDistance) || (flags & 8))
      {
        if (depth == 0)
          D = Length(d);
        else if (depth == 1 && parent && parent->transform)
        {
          const Vec3& pp = parent->transform->position;
          D = Length(Sub({pp.x + T->position.x, pp.y + T->position.y, pp.z + T->position.z},
                         s_camera.position));
        }
      }
      // A switch distance on the last level is the limit past which the instance and its children
      // are not drawn; 0 means no limit.
      if (M->lods[L].switchDistance != 0.0f && D > M->lods[L].switchDistance * I->scale)
      {
        next();
        continue;
      }
      // With switch distances 50, 100 and 200 at scale 1, distance 70 starts at level 2, moves to
      // 1 because 70 is below 100, and stops there because it is not below 50.
      while (L > 0 && D < M->lods[L - 1].switchDistance * I->scale)
        --L;
    }
    distance = D;
    // Orientation source.
    Transform source = *T;
    // Works on a copy so that the instance's own transform survives. Bit 16 faces the camera
    // fully, with the scale put back into the rows; bit 15 uses the upright basis.
    if (flags & (1u << 16))
    {
      source.orientation = g_cameraBasis.orientation;
      if (I->scale != 1.0f)
        for (float& e : source.orientation.m)
          e *= I->scale;
    }
    else if (flags & (1u << 15))
      source.orientation = g_uprightBasis.orientation;
    bool pushed = false;
    // With flag 0x80 the instance adds no matrix and is drawn in the one already in force.
    if (!(flags & 0x80))
    {
      Push();
      pushed = true;
      float t[12];
      ToFloats(source, t);
      // A root is placed relative to the camera; a child multiplies onto its parent's matrix.
      if (depth == 0)
        xform_MulRotPos(t, &d);
      else
        xform_MulMatrix34(t);
    }
    if (!hidden && L < lods)
    {
      const ModelLod& lod = M->lods[L];
      rend_SetSortKey(K);
      rend_SetDrawTint(I->tint);
      PictureRecord* override = nullptr;
      float uv[2] = {0.0f, 0.0f};
      if ((lod.lodFlags & 1) && I->lodPicture[L])
      {
        override = I->lodPicture[L].get();
        // The instance's UV offset counts only when the replacement picture carries this flag.
        if (override->pictureFlags & 0x20000)
        {
          uv[0] = I->uvOffset[0];
          uv[1] = I->uvOffset[1];
        }
      }
      auto* object = static_cast<ObjectRecord*>(lod.object.get());
      if (lod.lodFlags & 0x10)
      {
        // Has to come before the draw, since it fills the UV rows and centre.
        rend_SetupViewUV(object, 0x10, (flags >> 19) & 1,
                         parent ? parent->transform.get() : nullptr, &s_camera.position, I->axis,
                         uv[0], uv[1]);
        obj_DrawViewDependent(object, override, clip);
      }
      else
        obj_Draw(object, override, clip);
    }
    if (I->firstChild >= 0 && I->firstChild < INST_MAX)
    {
      // Children past the limit are left out, and the message is printed once per run.
      if (depth + 1 >= WALK_DEPTH)
      {
        if (!s_toldDeep)
        {
          s_toldDeep = true;
          std::printf("rend: an instance tree deeper than %d levels: not drawn past it\n",
                      WALK_DEPTH);
        }
      }
      else
      {
        // An instance that pushed no matrix still opens a level here, so that the Pop below has
        // its match.
        if (!pushed)
          Push();
        pushed = true;
        // Once an instance sets flag 8, its whole subtree inherits the distance.
        rend_DrawInstanceTree(I, &g_instances[I->firstChild], view, depth + 1,
                              ((flags & 8) != 0) | inheritDistance, D);
      }
    }
    if (pushed)
      Pop();
    next();
  }
}

void rend_SetupViewUV(ObjectRecord*, int, int viewAngles, const Transform* parentTransform,
                      const Vec3* cameraPosition, const float* axis, float uOffset, float vOffset)
{
  // Without the angles (or on a root instance, which has no parent): identity rows, angles 0.
  Matrix33 m{};
  m.at(0, 0) = m.at(1, 1) = m.at(2, 2) = 1.0f;
  float au = 0.0f, av = 0.0f;
  if (viewAngles && parentTransform)
  {
    const Vec3 d = Sub(parentTransform->position, *cameraPosition);
    // Turns the offset about the vertical by the axis; an axis of x 0 and z 1 leaves it unchanged.
    Vec3 w{d.x * axis[2] - d.z * axis[0], d.y, d.z * axis[2] + d.x * axis[0]};
    Vec3 o;
    math_MatMulVec(&w, &o, &parentTransform->orientation);
    math_VecNormalizeSafe(&w);
    m = MatrixFromDirection(o);
    // Both angles become fractions from -0.5 to 0.5: a quarter turn gives 0.25. Rounding can push
    // y just past 1, so it is clamped before the arcsine.
    au = math_Atan2(w.x, w.z) / 6.2831853f;
    const float y = w.y < -1.0f ? -1.0f : w.y > 1.0f ? 1.0f : w.y;
    av = math_Asin(y) / 3.14159265f;
  }
  for (int r = 0; r < 2; ++r)
  {
    g_viewUVRows[r][0] = m.at(r, 0);
    g_viewUVRows[r][1] = m.at(r, 1);
    g_viewUVRows[r][2] = m.at(r, 2);
    g_viewUVRows[r][3] = 0.0f;
  }
  // 0.5 is the middle of the picture; the angles and the caller's offset shift it from there.
  g_viewUVCentre[0] = 0.5f + au + uOffset;
  g_viewUVCentre[1] = 0.5f + av + vOffset;
}

void rend_DrawLayer(int view, int pass)
{
  // CROSS covers the same two triangles as STRIP, 0-1-3 and 1-3-2, wound the other way.
  static const int STRIP[4] = {0, 1, 3, 2}, CROSS[4] = {0, 3, 1, 2};
  for (int i = 0; i < g_labelCount && i < LABEL_MAX; ++i)
  {
    Label& l = g_labels[i];
    const uint16_t f = l.flags;
    // Pass 1 takes labels with 0x40, pass 2 those with 0x800 and pass 0 those with neither; a
    // label with both is drawn twice.
    const bool inPass = pass == 0   ? !(f & 0x40) && !(f & 0x800)
                        : pass == 1 ? (f & 0x40) != 0
                                    : (f & 0x800) != 0;
    if (!inPass || (f & 0x8000) || !(f & (1u << view)) || l.vertexCount <= 0)
      continue;
    const int n = l.vertexCount > 4 ? 4 : l.vertexCount;
    // A plain rectangle: two vertices give its corners and the first its colour.
    if (f & 0x4000)
    {
      const LabelVertex& a = l.vertices[0];
      const LabelVertex& b = l.vertices[1];
      const float depth = (f & 0x2000) ? static_cast<float>(l.value) * 0.0001f : 1.0f / a.z;
      rend_FillRect(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                    static_cast<int>(b.y), a.c[0], a.c[1], a.c[2], a.c[3], depth);
      continue;
    }
    PictureRecord* picture = (f & 0x400) ? model_GetPicture(l.pictureId) : nullptr;
    StripVertex sv[4] = {};
    bool rejected = false;
    for (int k = 0; k < n && !rejected; ++k)
    {
      const LabelVertex& lv = l.vertices[k];
      StripVertex& s = sv[k];
      float px = 0, py = 0, pz = 0;
      const bool world = !(f & 0x10);
      if (world)
      {
        const Vec3 p{lv.x, lv.y, lv.z};
        const Vec3 dd = Sub(p, s_camera.position);
        Vec3 out;
        xform_Vector(&dd, &out);
        s.x = out.x, s.y = out.y, s.z = out.z;
        rend_ProjectPoint(&p, &px, &py, &pz);
        if (pz < 0.0f)
          rejected = true;
      }
      else
      {
        // The VU1 camera's rule: x turns with the mirror, y with the inverted screen.
        s.x = g_mirrorTrack ? -lv.x : lv.x;
        s.y = g_screenInverted ? -lv.y : lv.y;
        s.z = lv.z;
      }
      // One vertex in front of the near plane rejects the whole label; labels are not clipped.
      if (s.z < g_viewProj.nearZ)
      {
        s.clip = 4;
        rejected = true;
        break;
      }
      s.clip = 0;
      // This depth lasts only for view-space labels, where a value of 5000 gives 0.5; world labels
      // replace it below.
      s.depth = (f & 0x2000) ? static_cast<float>(l.value) * 0.0001f
                             : static_cast<float>(1.0 / static_cast<double>(s.z));
      s.screenX = g_viewProj.centreX + s.x * g_viewProj.focal / s.z;
      // Subtracts because screen y grows downwards.
      s.screenY = g_viewProj.centreY - s.y * g_viewProj.focal / s.z;
      if (world)
      {
        // The projected point is relative to the view's centre, which is added here.
        s.screenX = px + g_viewProj.centreX;
        s.screenY = py + g_viewProj.centreY;
        s.depth = (f & 0x100) ? FRONT_DEPTH : pz;
      }
      s.u = lv.u;
      s.v = lv.v;
      std::memcpy(s.c, lv.c, 4);
    }
    if (rejected)
      continue;
    // A world label's depths are the projection's depth-buffer values, as the scene's are, so
    // that it is depth-tested against what is drawn; a view-space label's are 1 / z.
    g_stripDepthIsZ = !(f & 0x10);
    uint8_t work[512];
    rend_DrawStrip(picture, work, sv, n, STRIP);
    if (f & 0x1000)
      rend_DrawStrip(picture, work, sv, n, CROSS);
    // Put back so that later strips are not taken for world labels.
    g_stripDepthIsZ = 0;
  }
}
