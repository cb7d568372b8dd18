// carcoll.cpp -- the box test, the push and the damage marks.
#include "cabinet/sim/carcoll.h"

#include "cabinet/libc/cab_math.h"
#include "cabinet/sim/car.h"

namespace sim
{
namespace
{
// The bits of each side's field in the damage word.
constexpr int SIDE_SHIFT[5] = {28, 30, 24, 26, 22};

// A rotation keeps a vector's length, so the body-frame velocity serves without a turn into world
// space; callers compare the square with COLL_MAX_SPEED squared.
float Speed2(const Car& c)
{
  const float* v = c.g.velocity;
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// Car a's corner k in b's frame.
void CornerIn(const Car& a, int k, const Car& b, float out[3])
{
  float w[3];
  ToWorld(a.g.orient, a.g.corner_off[k], w);
  for (int i = 0; i < 3; i++)
    w[i] += a.pos[i] - b.pos[i];
  ToBody(b.g.orient, w, out);
}

// The footprint: x from corner 3's to corner 0's, y likewise.
bool InBox(const Car& box, const float p[3])
{
  const float(*c)[3] = box.g.corner_off;
  // Corner 3 must hold the least x and y and corner 0 the greatest, or no point is inside. With z
  // down, the height limits run from 5 ft above the origin to 1 ft below.
  return p[0] >= c[3][0] && p[0] <= c[0][0] && p[1] >= c[3][1] && p[1] <= c[0][1] && p[2] >= -5 &&
         p[2] <= 1;
}

void Apply(Car& c, const float world[3])
{
  float body[3];
  ToBody(c.g.orient, world, body);
  for (int i = 0; i < 3; i++)
    c.g.collision_force[i] += body[i];
}

// Pushes c alone, whichever role it has; o is only read and takes its push from a car_collide call
// made for it.
void Respond(Car& c, const Car& o, const Car& hitter, const Car& hit, const float corner[3])
{
  float rel[3];
  for (int i = 0; i < 3; i++)
    rel[i] = hitter.pos[i] - hit.pos[i];
  float p[3];
  ToBody(hit.g.orient, rel, p);
  const float(*box)[3] = hit.g.corner_off;
  const bool in_x = p[0] > box[3][0] && p[0] < box[0][0];
  const bool in_y = p[1] > box[3][1] && p[1] < box[0][1];
  if (in_x && in_y)
  {
    float d[3];
    for (int i = 0; i < 3; i++)
      d[i] = c.pos[i] - o.pos[i];
    const float l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Centres this close give no usable direction, so the numbers choose: the higher is pushed to
    // +y, the lower to -y. Calls made for either car thus still part them.
    if (l2 < 0.0001f)
    {
      d[0] = d[2] = 0;
      d[1] = o.number < c.number ? 1.0f : -1.0f;
    }
    else
    {
      const float inv = 1.0f / libc::sqrtf(l2);
      for (float& v : d)
        v *= inv;
    }
    for (float& v : d)
      v *= 100000.0f;
    Apply(c, d);
    return;
  }
  float va[3], vb[3], dv[3], v[3];
  ToWorld(hitter.g.orient, hitter.g.velocity, va);
  ToWorld(hit.g.orient, hit.g.velocity, vb);
  for (int i = 0; i < 3; i++)
    dv[i] = va[i] - vb[i];
  ToBody(hit.g.orient, dv, v);
  float f[3];
  const bool inside[2] = {in_x, in_y};
  for (int i = 0; i < 2; i++)
  {
    f[i] = 0;
    if (inside[i])
      continue;
    // The push on the hit car is 4000 lb per ft/s of relative speed, and at least 8000 lb away
    // from the corner. A front corner closing at 1 ft/s gives -4000, taken to -8000; at 10 ft/s it
    // gives -40,000.
    f[i] = v[i] * 4000.0f;
    if (corner[i] > 0 && f[i] > -8000.0f)
      f[i] = -8000.0f;
    else if (corner[i] <= 0 && f[i] < 8000.0f)
      f[i] = 8000.0f;
  }
  f[2] = v[2] * 4000.0f;
  // f is already in the hit car's axes; the hitter takes the opposite force, turned through world
  // space into its own.
  if (&c == &hit)
    for (int i = 0; i < 3; i++)
      c.g.collision_force[i] = f[i];
  else
  {
    const float neg[3] = {-f[0], -f[1], -f[2]};
    float w[3];
    ToWorld(hit.g.orient, neg, w);
    Apply(c, w);
  }
}

void Damage(Car& c)
{
  const float* F = c.g.collision_force;
  const float m2 = F[0] * F[0] + F[1] * F[1] + F[2] * F[2];
  // The limits are the squares of 155,000 and 40,000 lb, so a centre overlap's 100,000 lb push
  // alone marks level 1.
  const int level = m2 >= 2.4025e10f ? 2 : m2 >= 1.6e9f ? 1 : 0;
  if (!level)
    return;
  const float ax = F[0] < 0 ? -F[0] : F[0], ay = F[1] < 0 ? -F[1] : F[1];
  int side;
  // The force points away from the side hit: forwards and right (both positive) means a knock at
  // the rear left, side 3. Side 4 needs a downward force larger than both others.
  if (F[2] > ax && F[2] > ay)
    side = 4;
  else if (F[0] > 0)
    side = F[1] > 0 ? 3 : 2;
  else
    side = F[1] > 0 ? 1 : 0;
  // A mark is only ever raised. The field is cleared first, since 2 merged into a 1 would read 3.
  if (damage_level(c.damage, side) < level)
    c.damage = (c.damage & ~(3u << SIDE_SHIFT[side])) | uint32_t(level) << SIDE_SHIFT[side];
}
} // namespace

int damage_level(uint32_t damage, int side)
{
  return int(damage >> SIDE_SHIFT[side] & 3);
}

uint32_t corner_damage(uint32_t damage, int corner)
{
  if (corner < 0 || corner > 3)
    return damage;
  const uint32_t level = damage >> SIDE_SHIFT[corner] & 3;
  if (level >= 2)
    return damage;
  return (damage & ~(3u << SIDE_SHIFT[corner])) | (level + 1) << SIDE_SHIFT[corner];
}

void impact_damage(Car& car)
{
  bool on_road = false;
  for (int w = 0; w < 4; w++)
    on_road = on_road || car.g.wheel[w].surface != SURF_NO_CONTACT;
  if (!on_road)
    return;
  for (int i = 0; i < 4; i++)
  {
    const float* F = car.g.corner_force[i];
    // Each call can raise a corner by one, so a knock lasting two calls takes it from 0 to 2.
    if (F[0] * F[0] + F[1] * F[1] + F[2] * F[2] >= 1e9f)
      car.damage = corner_damage(car.damage, i);
  }
}

void car_clear_collision(Car& car)
{
  for (int i = 0; i < 3; i++)
  {
    car.g.collision_force[i] = 0;
    car.coll_moment[i] = 0;
  }
  for (int w = 0; w < 4; w++)
    for (int i = 0; i < 3; i++)
      car.g.corner_force[w][i] = 0;
}

void car_collide(Car& c, Car* cars, int count)
{
  if (g_debug_switches & DEBUG_NO_COLLISION || !c.collide ||
      Speed2(c) > COLL_MAX_SPEED * COLL_MAX_SPEED)
    return;
  for (int k = 0; k < count; k++)
  {
    Car& o = cars[k];
    if (&o == &c || !o.present || !o.collide || Speed2(o) > COLL_MAX_SPEED * COLL_MAX_SPEED)
      continue;
    float d[3];
    for (int i = 0; i < 3; i++)
      d[i] = c.pos[i] - o.pos[i];
    const float reach = c.radius + o.radius;
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > reach * reach)
      continue;
    // Both ways are tried, because a corner of one car can lie inside the other while none of the
    // other's lies inside it.
    for (int pass = 0; pass < 2; pass++)
    {
      const Car& hitter = pass == 0 ? c : o;
      const Car& hit = pass == 0 ? o : c;
      for (int j = 0; j < 4; j++)
      {
        float p[3];
        CornerIn(hitter, j, hit, p);
        if (InBox(hit, p))
        {
          Respond(c, o, hitter, hit, p);
          Damage(c);
          return;
        }
      }
    }
  }
}
} // namespace sim
