// buttons.cpp -- the 3D menu buttons' kit (see buttons.h).
#include "car/frontend/buttons.h"

#include <cmath>
#include <cstring>

#include "car/core/camera.h"
#include "car/core/clock.h"
#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/view.h"

namespace
{
// Runs a kit of 3D buttons through its life: creating builds the model instances and places the
// decorations, the per-frame update turns and moves the rows and then the cursor, and freeing
// destroys the instances. The update works by rewriting each record's transform, and does nothing
// unless the kit is live. Create also arms a first frame, on which angles and positions jump to
// their targets instead of moving there.
constexpr float HALF_PI = BUTTON_PI / 2.0f;
constexpr float TWO_PI = 2.0f * BUTTON_PI;
constexpr float CURSOR_MIN = 180.0f, CURSOR_MAX = 540.0f;
constexpr int ALL_VIEWS = 15;
// Label angles: edge-on between 40 and 140 degrees, half seen between 20 and 160.
constexpr float EDGE_LOW = 0.6981317f, EDGE_HIGH = 2.443461f;
constexpr float FADE_LOW = 0.34906584f, FADE_HIGH = 2.7925267f;

const Matrix33 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

void SetPicture(const MenuButton3D& r, const char* name)
{
  // Records without an instance or a picture name are passed over, so callers needn't check.
  if (r.instance < 0 || !name)
    return;
  uint16_t id = 0;
  PictureRecord* picture = model_FindPicture(name, &id, 0, g_displaySetLimit - 1);
  for (int lod = 0; lod < 4; lod++)
    inst_SetLodPicture(static_cast<int16_t>(r.instance), picture, lod);
}
} // namespace

float buttons_Turn(float angle, bool selected, float rest, float dt, bool first)
{
  if (selected)
  {
    // At 60 frames a second a step is 4 pi / 60, or 12 degrees, so a half turn takes about 15
    // frames. The clamp below catches the overshoot.
    if (angle < BUTTON_PI)
      angle += BUTTON_TURN_RATE * dt;
    if (angle > BUTTON_PI || first)
      angle = BUTTON_PI;
  }
  else
  {
    if (angle > rest)
      angle -= BUTTON_TURN_RATE * dt;
    if (angle < rest || first)
      angle = rest;
  }
  return angle;
}

float buttons_CursorGlide(float prevY, float targetY, float& speed, float k, float dt)
{
  const float d = std::fabs(targetY - prevY);
  // The rise is worked in double precision, as d x 60 / 10.
  const double wanted = static_cast<double>(d) * 60.0 / 10.0;
  // Speed only rises here, so it doesn't sag as the gap closes. With k = 1, a gap of 50 and 60
  // frames a second it becomes 300, a step of 5; next frame the gap of 45 asks for 270 and 300
  // stays.
  if (wanted > static_cast<double>(speed))
  {
    double s = wanted;
    if (s > CURSOR_MAX * k)
      s = CURSOR_MAX * k;
    if (s < CURSOR_MIN * k)
      s = CURSOR_MIN * k;
    speed = static_cast<float>(s);
  }
  const float step = speed * dt;
  if (targetY > prevY + step)
    return prevY + step;
  if (targetY < prevY - step)
    return prevY - step;
  // Back to the floor on arrival, or the next short move would run at this one's speed.
  speed = CURSOR_MIN * k;
  return targetY;
}

ButtonLabelLook buttons_LabelLook(float angle)
{
  ButtonLabelLook look;
  // Strict comparisons: a plate at exactly either limit still has its label drawn.
  look.drawn = !(angle > EDGE_LOW && angle < EDGE_HIGH);
  look.alpha = angle > FADE_LOW && angle < FADE_HIGH ? 128 : 255;
  look.preset = angle < HALF_PI ? 1 : 22;
  return look;
}

void buttons_LabelPos(const MenuButton3D& record, int* x, int* y)
{
  CameraMatrix camera;
  camera_GetViewCamera(0, &camera);
  int16_t screen[2] = {0, 0};
  view_Project(0, &record.xf.position, &camera, nullptr, screen);
  *x = screen[0] / 2;
  *y = screen[1] / 2;
}

void buttons_Create(ButtonKit& kit)
{
  const ButtonLayout& l = kit.layout;
  uint8_t tint[4];
  std::memcpy(tint, &l.tint, 4);
  for (int i = 0; i < kit.recordCount; i++)
  {
    MenuButton3D& r = kit.records[i];
    // Records that already have an instance are left alone, so a repeated call only fills the
    // gaps.
    if (r.instance != -1 || r.model < 0 || r.model >= kit.modelCount)
      continue;
    r.xf.orientation = IDENTITY;
    // A model no loaded set holds gets no instance (a later build tries again).
    const int model = model_FindByName(kit.modelNames[r.model], 0, g_displaySetLimit - 1);
    if (model < 0)
      continue;
    r.instance = inst_Create(static_cast<uint16_t>(model), &r.xf, -1,
                             r.model < l.plateModels ? BUTTON_PLATE_FLAGS : 0);
    inst_SetTint(static_cast<int16_t>(r.instance), tint);
  }
  // Comes after the instances are built, since a picture can only go on a record that has one.
  for (int f = 0; f < kit.fixedCount; f++)
  {
    const ButtonFixed& d = kit.fixed[f];
    if (d.record < 0 || d.record >= kit.recordCount)
      continue;
    MenuButton3D& r = kit.records[d.record];
    SetPicture(r, d.picture);
    if (!d.placed)
      continue;
    Matrix33 m = IDENTITY;
    if (d.turnX != 0.0f)
      math_MatPostRotateX(&m, d.turnX);
    if (d.turnZ != 0.0f)
      math_MatPostRotateZ(&m, d.turnZ);
    // The turns are gathered in m first; the scaled result then replaces the record's orientation.
    math_MatScale(&m, &r.xf.orientation, d.scale);
    r.xf.position = d.pos;
  }
  kit.live = 1;
  kit.firstFrame = 1;
  camera_ResetAll();
}

void buttons_Update(ButtonKit& kit, int selected, bool (*shown)(int entry))
{
  if (!kit.live)
    return;
  const ButtonLayout& l = kit.layout;
  const float dt = g_frameSeconds;
  const bool first = kit.firstFrame != 0;
  float rowY = l.topY;
  // Stays at the top row if the selection matches none of the rows.
  float targetY = l.topY;
  for (int i = 0; i < l.rows && i < kit.recordCount; i++)
  {
    MenuButton3D& r = kit.records[i];
    r.angle = buttons_Turn(r.angle, i == selected, l.rest, dt, first);
    if (i == selected)
      targetY = rowY;
    // Must be read before the position is overwritten below, as the glide is measured from it.
    const float prevY = r.xf.position.y;
    r.xf.orientation = IDENTITY;
    if (l.plateScale != 1.0f)
      math_MatScale(&IDENTITY, &r.xf.orientation, l.plateScale);
    r.xf.position = {l.x, rowY, l.z};
    if (l.glide && !first)
    {
      // At 60 frames a second a row moves at most 3 units a frame.
      const float most = ROW_GLIDE_RATE * dt;
      if (r.xf.position.y > prevY + most)
        r.xf.position.y = prevY + most;
      else if (r.xf.position.y < prevY - most)
        r.xf.position.y = prevY - most;
    }
    // At rest the plate stands upright facing the viewer.
    math_MatPostRotateX(&r.xf.orientation, r.angle - HALF_PI);
    // The picture changes at the quarter turn, in the middle of the span where buttons_LabelLook
    // draws no label.
    SetPicture(r, r.angle > HALF_PI ? "BUTTON_SELECT" : "BUTTON");
    const int16_t index = static_cast<int16_t>(r.instance);
    // With no callback every row is shown. A hidden row doesn't advance rowY, so with a top of 100
    // and spacing 30, hiding the second row puts the third at 70.
    if (!shown || shown(i))
    {
      inst_ShowInViews(index, 0, ALL_VIEWS);
      rowY -= l.spacing;
    }
    else
      inst_HideInViews(index, 0, ALL_VIEWS);
  }
  if (l.cursor >= 0 && l.cursor < kit.recordCount)
  {
    MenuButton3D& c = kit.records[l.cursor];
    const float prevY = c.xf.position.y;
    c.angle += CURSOR_SPIN_RATE * dt;
    if (c.angle > TWO_PI)
      c.angle -= TWO_PI;
    c.xf.orientation = IDENTITY;
    // Nearer the viewer, its height scaled by the depths' ratio lines it up with the row.
    const float target = targetY * l.cursorZ / l.z;
    c.xf.position = {l.x + l.cursorDx, target, l.cursorZ};
    if (!first)
      c.xf.position.y = buttons_CursorGlide(prevY, target, kit.cursorSpeed, l.k, dt);
    math_MatPostRotateZ(&c.xf.orientation, c.angle);
    math_MatPostRotateX(&c.xf.orientation, HALF_PI);
    // A copy keeps the scale's source apart from its destination.
    Matrix33 turned = c.xf.orientation;
    math_MatScale(&turned, &c.xf.orientation, l.cursorScale);
  }
  // Cleared last, so that the rows and the cursor both see the first frame.
  kit.firstFrame = 0;
}

void buttons_Free(ButtonKit& kit)
{
  for (int i = 0; i < kit.recordCount; i++)
  {
    MenuButton3D& r = kit.records[i];
    if (r.instance != -1)
    {
      inst_Destroy(static_cast<int16_t>(r.instance));
      // The -1 lets buttons_Create build the record again and makes a second free harmless.
      r.instance = -1;
    }
  }
  kit.live = 0;
}
