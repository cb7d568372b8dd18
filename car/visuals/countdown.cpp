// countdown.cpp -- the race-start countdown's labels.
#include "car/visuals/countdown.h"

#include <cstdio>

#include "car/core/camera.h"
#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/inst.h"
#include "car/core/math.h"
#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/view.h"

CountdownState g_countdown = {};

namespace
{
// Record order blue, green, red, alpha: a warm white.
constexpr uint8_t COLOUR[4] = {255, 255, 192, 255};
constexpr uint16_t LABEL_FLAGS = 0x8000 | 0x80 | 0x200;
constexpr int ALL_SETS = RES_SLOT_COUNT - 1;

// The four corners 1 ft either side of the camera's axis at depth, in world space.
void Corners(int view, float depth, float out[12])
{
  static const float TEMPLATE[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  const Camera& c = g_cameras[view];
  for (int k = 0; k < 4; ++k)
  {
    const Vec3 local{TEMPLATE[k][0], TEMPLATE[k][1], depth};
    Vec3 world;
    math_MatTMulVec(&local, &world, &c.orientation);
    out[3 * k] = world.x + c.position.x;
    out[3 * k + 1] = world.y + c.position.y;
    out[3 * k + 2] = world.z + c.position.z;
  }
}

int SoundOf(int number)
{
  return number == 3 ? 88 : number == 2 ? 90 : 78;
}
} // namespace

void countdown_Update(int show)
{
  const int views = g_numViews < COUNTDOWN_VIEWS ? g_numViews : COUNTDOWN_VIEWS;
  if (!show)
  {
    // Every view's, not only the current count of views: a race left for fewer views frees all.
    for (Label*& l : g_countdown.labels)
    {
      if (l)
        label_Free(l);
      l = nullptr;
    }
    g_timerSecondsLeft = -1;
    return;
  }
  // Within each second the number flies in from 12 ft and holds at 5 ft for the last 5/12.
  const float t = clock_TimerRemaining() - 0.001f;
  float depth = (t - static_cast<float>(static_cast<int>(t))) * 12.0f;
  if (depth < 5.0f)
    depth = 5.0f;
  for (int v = 0; v < views; ++v)
  {
    float corners[12];
    Corners(v, depth, corners);
    Label*& label = g_countdown.labels[v];
    if (!label)
    {
      model_FindPicture("CNTDWN3", &g_countdown.pictureId, 0, ALL_SETS);
      // A full label table leaves this view without one until a later frame finds room.
      label = label_Create(4, corners, g_countdown.pictureId, COLOUR,
                           static_cast<uint16_t>((1u << v) | LABEL_FLAGS), 1);
      g_countdown.shownNumber = 4;
      continue;
    }
    if (g_countdown.shownNumber > g_timerSecondsLeft)
    {
      // The last view's turn swaps the number; the views before it catch up a frame later.
      if (v == views - 1)
      {
        char name[16];
        std::snprintf(name, sizeof name, "CNTDWN%d", g_timerSecondsLeft);
        model_FindPicture(name, &g_countdown.pictureId, 0, ALL_SETS);
        g_countdown.shownNumber = static_cast<uint16_t>(g_timerSecondsLeft);
        raceaudio_Play(SoundOf(g_timerSecondsLeft), 0, 1, 0);
      }
      label_Update(label, 4, corners, g_countdown.pictureId, COLOUR, 0, 1);
      label_Show(label);
      continue;
    }
    // The picture too, so that views before the last one catch up with the new number.
    label_Update(label, 4, corners, g_countdown.pictureId, nullptr, 0, 1);
  }
}
