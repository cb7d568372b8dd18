// view.cpp -- viewports, layouts, field of view and projection.
#include "car/core/view.h"

Viewport g_viewports[4];
int16_t g_numViews = 1;
int8_t g_viewLayout = 0;
float g_defaultFov = 90.0f;
ViewRect g_viewRects[7];
ViewScreenRecord g_viewScreenRecords[7] = {
    {{1280, 896, 0, 0}, {1280, 896, 0, 0}}, {{960, 448, 0, 0}, {960, 448, 0, 0}},
    {{960, 448, 0, 0}, {1600, 1344, 0, 0}}, {{640, 448, 0, 0}, {640, 448, 0, 0}},
    {{640, 448, 0, 0}, {1920, 448, 0, 0}},  {{640, 448, 0, 0}, {640, 1344, 0, 0}},
    {{640, 448, 0, 0}, {1920, 1344, 0, 0}},
};
uint8_t g_screenInverted = 0;

namespace
{
constexpr float DEG = 0.01745329f;

Viewport* At(int view)
{
  return view >= 0 && view < 4 ? &g_viewports[view] : nullptr;
}

struct LayoutRow
{
  int view, slot;
  float fovScale; // times the default field of view
  float width, height, centreX, centreY;
  ViewRect rect;
};

void Apply(const LayoutRow* rows, int count)
{
  for (int i = 0; i < count; ++i)
  {
    const LayoutRow& r = rows[i];
    ViewScreenRecord* screen = &g_viewScreenRecords[r.slot];
    ViewRect* rect = &g_viewRects[r.slot];
    Viewport* v = view_Setup(r.view, screen, rect, r.fovScale * g_defaultFov, 0, r.width, r.height,
                             r.centreX, r.centreY);
    *rect = r.rect;
    v->screenRecord = screen;
    v->rect = rect;
  }
}

const LayoutRow ONE[] = {{0, 0, 1, 640, 448, 320, 224, {0, 0, 640, 448}}};
const LayoutRow MENU_TWO[] = {
    {0, 1, 127.0f / 90.0f, 640, 224, 320, 112, {0, 0, 640, 224}},
    {1, 2, 127.0f / 90.0f, 640, 224, 320, 336, {0, 224, 640, 448}},
};
const LayoutRow RACE_TWO[] = {
    {0, 1, 1, 480, 224, 240, 113, {0, 0, 480, 224}},
    {1, 2, 1, 480, 224, 240, 336, {0, 224, 480, 448}},
};
const LayoutRow FOUR[] = {
    {0, 3, 1, 320, 224, 160, 112, {0, 0, 320, 224}},
    {1, 4, 1, 320, 224, 480, 112, {320, 0, 640, 224}},
    {2, 5, 1, 320, 224, 160, 336, {0, 224, 320, 448}},
    {3, 6, 1, 320, 224, 480, 336, {320, 224, 640, 448}},
};

int8_t Layout(int count, const LayoutRow* two)
{
  if (count <= 0 || count > 4)
    return g_viewLayout;
  if (count == 1)
  {
    Apply(ONE, 1);
    g_viewLayout = 0;
  }
  else if (count == 2)
  {
    Apply(two, 2);
    g_viewLayout = 1;
  }
  else
  {
    Apply(FOUR, 4);
    g_viewLayout = 2;
  }
  return g_viewLayout;
}
} // namespace

Viewport* view_SetFov(int view, float fovXDeg, float fovYDeg, float width, float height,
                      float centreX, float centreY)
{
  Viewport* v = At(view);
  if (!v)
    return nullptr;
  v->width = width;
  v->height = height;
  v->centreX = centreX;
  v->centreY = centreY;
  v->aspect = width / height;
  if (fovXDeg > 0)
  {
    v->fovX = fovXDeg * DEG;
    v->fovY = fovYDeg > 0 ? fovYDeg * DEG : 2 * math_Atan(height * math_Tan(v->fovX / 2) / width);
    v->fovDefaulted = 0;
  }
  else
  {
    v->fovX = 1.570796f;
    v->fovY = 2 * math_Atan(height * math_Tan(v->fovX / 2) / width);
    v->fovDefaulted = 1;
  }
  v->tanHalfFovX = math_Tan(v->fovX / 2);
  v->tanHalfFovY = math_Tan(v->fovY / 2);
  v->projScaleY = 0.5f / v->tanHalfFovY;
  v->projScaleX = 0.5f / v->tanHalfFovX;
  return v;
}

Viewport* view_Setup(int view, ViewScreenRecord* screenRecord, ViewRect* rect, float fovXDeg,
                     float fovYDeg, float width, float height, float centreX, float centreY)
{
  Viewport* v = At(view);
  if (!v)
    return nullptr;
  v->screenRecord = screenRecord;
  v->rect = rect;
  v->nearZ = 0.01f;
  v->farZ = 4000.0f;
  view_SetFov(view, fovXDeg, fovYDeg, width, height, centreX, centreY);
  v->fogMin = v->fogMax = 0;
  v->fogColor[0] = v->fogColor[1] = v->fogColor[2] = 0;
  v->fogColor[3] = 255;
  return v;
}

void view_SetFullScreen()
{
  g_viewLayout = 0;
  view_Setup(0, &g_viewScreenRecords[0], &g_viewRects[0], g_defaultFov, 0, 640, 448, 320, 224);
  g_viewRects[0] = {0, 0, 640, 448};
}

int8_t view_SetupMenuViews(int count)
{
  return Layout(count, MENU_TWO);
}

int8_t view_SetupRaceViews(int count)
{
  return Layout(count, RACE_TWO);
}

Viewport* view_GetFog(int16_t* fogMin, int16_t* fogMax, uint8_t* red, uint8_t* green, uint8_t* blue,
                      uint8_t* alpha, int view)
{
  Viewport* v = At(view);
  if (!v)
    return nullptr;
  *fogMin = v->fogMin;
  *fogMax = v->fogMax;
  *red = v->fogColor[0];
  *green = v->fogColor[1];
  *blue = v->fogColor[2];
  *alpha = v->fogColor[3];
  return v;
}

Viewport* view_SetFog(int fogMin, int fogMax, int red, int green, int blue, int alpha, int view)
{
  Viewport* v = At(view);
  if (!v)
    return nullptr;
  v->fogMin = static_cast<int16_t>(fogMin);
  v->fogMax = static_cast<int16_t>(fogMax);
  v->fogColor[0] = static_cast<uint8_t>(red);
  v->fogColor[1] = static_cast<uint8_t>(green);
  v->fogColor[2] = static_cast<uint8_t>(blue);
  v->fogColor[3] = static_cast<uint8_t>(alpha);
  return v;
}

void view_Project(int view, const Vec3* world, const CameraMatrix* camera, Vec3* cameraOut,
                  int16_t* screenOut)
{
  const Viewport* v = At(view);
  if (!v)
    return;
  const Vec3 d{world->x - camera->position.x, world->y - camera->position.y,
               world->z - camera->position.z};
  Vec3 c;
  math_MatMulVec(&d, &c, &camera->rotation);
  if (c.z < 0.01f)
    c.z = 0.01f;
  const float inv = 1.0f / c.z;
  const float sx = v->centreX + v->width * (v->projScaleX * (c.x * inv));
  const float sy = v->centreY - 0.93333f * (v->height * (v->projScaleY * (c.y * inv)));
  screenOut[0] = math_ToI16(sx);
  screenOut[1] = math_ToI16(sy);
  if (cameraOut)
    *cameraOut = c;
}

void view_Unproject(int view, const int16_t* screen, const CameraMatrix* camera, Vec3* worldOut,
                    float depth)
{
  const Viewport* v = At(view);
  if (!v)
    return;
  Vec3 p{depth * (static_cast<float>(screen[0]) - v->centreX) / (v->projScaleX * v->width),
         depth * (v->centreY - static_cast<float>(screen[1])) / (v->projScaleY * v->height), depth};
  // What is drawn follows the VU1 camera: x turns with the mirror alone, y with the inverted
  // screen, so a point taken off the screen lands on what shows there.
  if (g_mirrorTrack)
    p.x = -p.x;
  if (g_screenInverted)
    p.y = -p.y;
  Vec3 w;
  math_MatTMulVec(&p, &w, &camera->rotation);
  worldOut->x = camera->position.x + w.x;
  worldOut->y = camera->position.y + w.y;
  worldOut->z = camera->position.z + w.z;
}
