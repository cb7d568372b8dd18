// shadow.cpp -- car shadows and the effect draw list.
#include "car/visuals/shadow.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "car/core/flow.h"
#include "car/core/heap.h"
#include "car/core/inst.h"
#include "car/core/mdraw.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/pkt.h"
#include "car/core/vu1.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/attach.h"
#include "car/visuals/carfx.h"
#include "car/visuals/carmodel.h"

// Builds and updates a dark textured quad under each car. fx_InstallShadow takes a label, records
// it in the racer's effect slot and prebuilds the packets; fx_ShadowUpdate then works out the quad
// from the car's corners, passes it through the label, patches the current buffer's packet and
// queues its model. fx_DrawModels leaves the queue as it is, so it can run for several views
// before fx_ResetDrawList empties it. A car whose shadow is hidden is not queued.
ObjectRecord g_shadowModels[SHADOW_CARS][SHADOW_PACKETS];
uint32_t g_shadowPackets[SHADOW_CARS][SHADOW_PACKETS];
uint8_t g_shadowColour[4] = {0, 0, 0, 192};
ObjectRecord* g_fxDrawList[FX_DRAW_LIST];
int32_t g_fxDrawCount = 0;

namespace
{
constexpr int SHADOW_SLOT = 11;
// The shadow's picture as the one material of every shadow model.
console::ee::Ptr32<void> s_shadowPicture;

// Inset factors a, b, c, d by car type; row 13 for a wreck.
constexpr float INSET[14][4] = {
    {0.15f, 0.25f, 0.525f, 0.4f}, {0.25f, 0.25f, 0.525f, 0.425f}, {0.25f, 0.25f, 0.45f, 0.4f},
    {0.25f, 0.25f, 0.45f, 0.45f}, {0.25f, 0.25f, 0.45f, 0.475f},  {0.25f, 0.25f, 0.475f, 0.575f},
    {0.25f, 0.25f, 0.4f, 0.4f},   {0.25f, 0.25f, 0.4f, 0.425f},   {0.25f, 0.25f, 0.4f, 0.4f},
    {0.25f, 0.25f, 0.45f, 0.5f},  {0.2f, 0.2f, 0.35f, 0.55f},     {0.25f, 0.25f, 0.45f, 0.525f},
    {0.25f, 0.25f, 0.45f, 0.5f},  {0.1f, 0.1f, 0.5f, 0.25f}};
// Vertex n lies at corner CORNER_OF[n]: the fan goes round the car.
constexpr int CORNER_OF[4] = {0, 1, 3, 2};

// Null when the slot holds no label: inst is an index into g_labels, set to -1 once the shadow has
// ended.
Label* LabelOf(const EffectAttachment& slot)
{
  return slot.inst >= 0 && slot.inst < LABEL_MAX ? &g_labels[slot.inst] : nullptr;
}

// Each corner's height above the ground: the corner over its wheel's contact point (the wheel's
// centre less its radius).
void GroundGaps(const CarState& car, float gaps[4])
{
  // Negative when the corner lies below its wheel's contact point.
  for (int k = 0; k < 4; ++k)
    gaps[k] = car.cornerPoint[k].y - (car.wheelPoint[k].y - car.wheels[k].radius);
}

bool Hidden(const CarRacer& r, const CarState& car, const float g[4])
{
  // The four differences follow the car's edges (1-3, 0-2, 0-1, 2-3), not its diagonals. Gaps more
  // than 20 apart along one edge mean the ground is too uneven for one quad.
  return std::fabs(g[3] - g[1]) > 20.0f || std::fabs(g[2] - g[0]) > 20.0f ||
         std::fabs(g[1] - g[0]) > 20.0f || std::fabs(g[3] - g[2]) > 20.0f || r.altBody ||
         car.respawnSequence >= 0 || (r.effectFlags & 0x8) || g_flashCarsOption || car.resetPending;
}
} // namespace

void fx_ClearShadowPackets()
{
  for (auto& car : g_shadowPackets)
    for (uint32_t& p : car)
      p = 0;
}

void fx_FreeShadowPackets(int racer)
{
  if (racer < 0 || racer >= SHADOW_CARS)
    return;
  for (uint32_t& p : g_shadowPackets[racer])
  {
    if (p)
      heap_Free(console::ee::HostPtr<void>(p));
    // Zeroed so that a repeated call does not free the same packet twice.
    p = 0;
  }
}

void fx_InstallShadow(int racer)
{
  if (racer < 0 || racer >= SHADOW_CARS)
    return;
  EffectAttachment& slot = g_carRacers[racer].effectSlots[SHADOW_SLOT];
  // 1-2. The label holds the corners; it is never drawn itself.
  g_shadowColour[3] = 192;
  const float square[12] = {1, 1, 0, -1, 1, 0, -1, -1, 0, 1, -1, 0};
  const uint16_t picture = g_fxPictureIds[FX_PICTURE_SHADOW];
  const uint16_t views = g_gameMode & MODE_CARSEL ? 1 : 15;
  Label* label = label_Create(4, square, picture, g_shadowColour, 0x8200 | views, 1);
  if (!label)
    return; // no label left: no shadow
  label_Hide(label);
  slot.update = fx_ShadowUpdate;
  slot.ownerIndex = static_cast<int16_t>(racer);
  slot.timer = g_raceTime;
  slot.inst = static_cast<int16_t>(label - g_labels);
  // 3-4.
  s_shadowPicture = model_GetPicture(picture);
  // 5. A fan of the label's corners in the order 0, 1, 3, 2, one packet a buffer.
  FanVertex fan[4] = {};
  for (int n = 0; n < 4; ++n)
  {
    const LabelVertex& v = label->vertices[CORNER_OF[n]];
    fan[n] = {v.x, v.y, v.z, 0, 0, 0, v.u, v.v, v.c[0], v.c[1], v.c[2], v.c[3]};
  }
  // Packets from an earlier install go first; the loop below overwrites their addresses.
  fx_FreeShadowPackets(racer);
  for (int k = 0; k < SHADOW_PACKETS; ++k)
  {
    ObjectRecord& m = g_shadowModels[racer][k];
    m = {};
    m.meshCount = 1;
    m.materials = &s_shadowPicture;
    // Refers to the table word, not the packet, so the model follows whatever address is stored
    // there.
    m.meshes = &g_shadowPackets[racer][k];
    uint32_t* packet = rend_BuildTexturedFanPacket(4, fan, nullptr);
    // 0 after a failed build makes fx_ShadowUpdate queue nothing for this buffer.
    g_shadowPackets[racer][k] = packet ? console::ee::AddrOf(packet) : 0;
  }
}

void fx_ShadowUpdate(EffectAttachment* slot, int16_t mode)
{
  Label* label = LabelOf(*slot);
  // 1.
  if (mode == 0)
  {
    // Only the label is given back here; the packets stay until fx_FreeShadowPackets or the next
    // install.
    if (label && label->vertexCount)
      label_Free(label);
    slot->update = nullptr;
    slot->inst = -1;
    return;
  }
  const int racer = slot->ownerIndex;
  if (!label || racer < 0 || racer >= SHADOW_CARS)
    return;
  const CarRacer& r = g_carRacers[racer];
  const CarState& car = g_cars[racer];
  // Picks both the packet patched in step 11 and the model queued in step 12, so the two must use
  // the same value.
  const int index = pkt_CurrentIndex() & 1;
  // 2.
  float g[4];
  GroundGaps(car, g);
  if (Hidden(r, car, g))
  {
    label_Hide(label);
    return;
  }
  // 3.
  const float h = (g[0] + g[1] + g[2] + g[3]) / 4.0f;
  for (float& gk : g)
    gk = gk < 0.0f ? 0.0f : gk;
  // 4. 1 to 2 ft above the ground.
  Vec3 p[4];
  for (int n = 0; n < 4; ++n)
  {
    const int k = CORNER_OF[n];
    const Vec3& c = car.cornerPoint[k];
    // The lift grows with the gap and meets its cap without a jump: 1 at gap 0, 1.5 at gap 5, 2
    // from gap 10 up.
    const float lift = g[k] > 10.0f ? 2.0f : 1.0f + 0.1f * g[k];
    p[n] = {c.x, c.y - g[k] + lift, c.z};
  }
  const Matrix33& o = r.orientation;
  const Vec3 right{o.at(0, 0), o.at(0, 1), o.at(0, 2)}, up{o.at(1, 0), o.at(1, 1), o.at(1, 2)},
      forward{o.at(2, 0), o.at(2, 1), o.at(2, 2)};
  // 5. Upside down.
  if (up.y < 0.0f)
  {
    // Rolling over reverses the way the corners run when seen from above; swapping the pair at
    // each end restores it, so the steps below can go on using the same indices.
    std::swap(p[0], p[1]);
    std::swap(p[2], p[3]);
  }
  // 6. Stretched along the car's up when it tilts.
  const float e = 3.0f * (1.0f - std::fabs(up.y));
  const auto stretch = [&](int a, int b)
  {
    for (int n : {a, b})
    {
      p[n].x += e * up.x;
      p[n].z += e * up.z;
    }
  };
  if (right.y < 0.0f)
    stretch(0, 3);
  else if (right.y > 0.0f)
    stretch(1, 2);
  // Applies when the car stands nearly on its nose or tail, about 72 degrees or steeper. It adds
  // to the sideways stretch, so one vertex can be moved twice.
  if ((up.y > 0.0f && forward.y > 0.95f) || (up.y < 0.0f && forward.y < -0.95f))
    stretch(2, 3);
  else if ((up.y < 0.0f && forward.y > 0.95f) || (up.y > 0.0f && forward.y < -0.95f))
    stretch(0, 1);
  // 7. Inset.
  const int row = r.effectFlags & 0x10 ? 13 : car.carType < CAR_TYPES ? car.carType : 0;
  const float a = INSET[row][0], b = INSET[row][1], c = INSET[row][2], d = INSET[row][3];
  const auto pull = [](Vec3& x, Vec3& y, float fx, float fy)
  {
    // Moves both points apart along the line joining them, since t points from y to x. With both
    // factors 0.25, an edge of length 4 gains 1 at each end and becomes 6.
    const Vec3 t{x.x - y.x, x.y - y.y, x.z - y.z};
    x = {x.x + t.x * fx, x.y + t.y * fx, x.z + t.z * fx};
    y = {y.x - t.x * fy, y.y - t.y * fy, y.z - t.z * fy};
  };
  pull(p[0], p[1], a, a);
  pull(p[3], p[2], b, b);
  // Works on points already moved by the two calls above, so the order of the four calls matters.
  pull(p[0], p[3], c, d);
  pull(p[1], p[2], c, d);
  // 8. A vertex far up the car's side means the ground under it is wrong.
  for (int n = 0; n < 4; ++n)
  {
    const Vec3& corner = car.cornerPoint[CORNER_OF[n]];
    // A vertex less than 1.15 above its corner passes without the turn by the car's orientation
    // below.
    if (p[n].y < corner.y + 1.15f)
      continue;
    const Vec3 rel{p[n].x - corner.x, p[n].y - corner.y, p[n].z - corner.z};
    Vec3 local;
    math_MatMulVec(&rel, &local, &o);
    if (local.y > 4.0f || (local.x < 1.25f && local.z < 1.25f && local.y > 1.25f))
    {
      label_Hide(label);
      return;
    }
  }
  // 9. Darker the nearer the ground.
  float dark = 8.0f * h;
  dark = dark < 20.0f ? 20.0f : dark > 255.0f ? 255.0f : dark;
  // Full strength holds up to a mean gap of about 7.9: a gap of 5 gives 215, capped to 192; 10
  // gives 175; 32 or more gives 0.
  int alpha = 255 - static_cast<int>(dark);
  g_shadowColour[3] = static_cast<uint8_t>(alpha > 192 ? 192 : alpha < 0 ? 0 : alpha);
  // 10.
  const float corners[12] = {p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z,
                             p[2].x, p[2].y, p[2].z, p[3].x, p[3].y, p[3].z};
  label_Update(label, 4, corners, 0, g_shadowColour, 0, 0);
  // 11. Patch the packet of the buffer being filled: positions and alpha only.
  if (uint32_t at = g_shadowPackets[racer][index])
  {
    // The first vertex starts 80 bytes into the packet and each takes 16 floats, which must match
    // what rend_BuildTexturedFanPacket lays out.
    auto* words = console::ee::HostPtr<float>(at + 80);
    for (int n = 0; n < 4; ++n)
    {
      // The same order as in fx_InstallShadow, so each position meets the texture coordinates
      // stored there at install.
      const LabelVertex& v = label->vertices[CORNER_OF[n]];
      float* vertex = words + 16 * n;
      vertex[0] = v.x;
      vertex[1] = v.y;
      vertex[2] = v.z;
      // Alpha is stored halved: the cap of 192 goes in as 96.
      vertex[7] = float(v.c[3]) / 2.0f;
    }
    // 12. Seven places: more shadows start over.
    if (g_fxDrawCount > FX_DRAW_LIST - 1)
      g_fxDrawCount = 0;
    g_fxDrawList[g_fxDrawCount++] = &g_shadowModels[racer][index];
  }
  // 13.
  label_Hide(label);
}

void fx_DrawModels()
{
  uint32_t tint = 0;
  rend_GetDrawTint(&tint);
  // The shadow colours must not pick up the caller's tint, which is put back after the loop.
  rend_SetDrawTint(0xFFFFFFFFu);
  rend_SetSortKey(5000.0f);
  for (int i = 0; i < g_fxDrawCount && i < FX_DRAW_LIST; ++i)
    rend_DrawModel(g_fxDrawList[i], nullptr, -1);
  rend_SetDrawTint(tint);
}

void fx_ResetDrawList()
{
  g_fxDrawCount = 0;
}
