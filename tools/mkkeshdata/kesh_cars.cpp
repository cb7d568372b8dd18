// kesh_cars.cpp -- the car types' own shapes: every car set's nine part models built from one
// look a car type (hull, belt, cabin and its feature), in the car's own axes (x right, y up, z
// forward, the ground 1.8 ft below the centre, where the physics puts it on its wheels).
#include <algorithm>
#include <cmath>

#include "car/visuals/carmodel.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace kesh_content
{
namespace
{
using carset::Mesh;

enum Feature : uint8_t
{
  PLAIN,
  REAR_WING, // a wing on two struts over the tail
  SCOOP,     // an intake on the roof
  PODS,      // side pods between the wheels
  BED,       // an open bed behind a forward cab
  FINS,      // two tail fins
};

// One car type's look. Lengths in feet; the hull runs from `rear` behind the centre to `front`
// ahead of it, as the physics' body box does.
struct CarLook
{
  float front, rear, halfWidth;
  float deck;       // the hull's top (y)
  float cabinZ;     // the cabin's centre along the car
  float cabinHalf;  // its half length
  float cabinTall;  // its height over the deck
  float cabinWidth; // its half width as a fraction of the hull's
  float taper;      // its roof as a fraction of its base
  int belt;         // segments of the belt round the hull
  Feature feature;
};

constexpr CarLook LOOKS[13] = {
    {6.75f, 5.25f, 2.55f, -0.20f, -0.6f, 2.2f, 1.30f, 0.85f, 0.70f, 24, REAR_WING},
    {6.75f, 5.75f, 2.55f, -0.30f, -0.2f, 2.6f, 1.40f, 0.90f, 0.80f, 8, PLAIN},
    {6.25f, 5.75f, 2.55f, -0.45f, -1.2f, 1.6f, 1.00f, 0.70f, 0.50f, 32, FINS},
    {6.25f, 6.00f, 2.55f, -0.15f, 0.0f, 2.8f, 1.50f, 0.92f, 0.85f, 12, PLAIN},
    {6.00f, 6.75f, 2.55f, -0.35f, 0.3f, 1.9f, 1.20f, 0.80f, 0.60f, 6, SCOOP},
    {6.75f, 6.75f, 2.55f, -0.10f, 2.2f, 1.8f, 1.60f, 0.95f, 0.90f, 40, BED},
    {5.75f, 6.00f, 2.55f, -0.50f, -0.8f, 1.5f, 0.90f, 0.65f, 0.45f, 16, PODS},
    {5.75f, 5.75f, 2.55f, -0.25f, -0.4f, 2.0f, 1.25f, 0.85f, 0.65f, 10, REAR_WING},
    {4.50f, 5.75f, 2.55f, -0.05f, -0.5f, 2.4f, 1.70f, 0.95f, 0.95f, 28, PLAIN},
    {7.00f, 7.00f, 2.80f, -0.30f, -1.0f, 2.5f, 1.30f, 0.80f, 0.70f, 20, SCOOP},
    {7.25f, 9.75f, 3.05f, 0.10f, 3.6f, 2.1f, 1.90f, 0.95f, 0.90f, 48, BED},
    {5.50f, 6.75f, 2.55f, -0.55f, -1.6f, 1.4f, 0.80f, 0.60f, 0.40f, 14, PODS},
    {6.00f, 5.75f, 2.55f, -0.40f, 0.1f, 2.0f, 1.10f, 0.75f, 0.55f, 36, FINS},
};
constexpr float FLOOR = -1.3f; // the hull's underside, clear of the road

Mesh Moved(Mesh m, float x, float y, float z)
{
  for (carset::MeshVertex& v : m.vertices)
  {
    v.pos[0] += x;
    v.pos[1] += y;
    v.pos[2] += z;
  }
  return m;
}

// A box between two corners.
Mesh Block(float x0, float y0, float z0, float x1, float y1, float z1, const uint8_t colour[4],
           const std::string& texture)
{
  const Mesh m =
      carset::BoxMesh(0.5f * (x1 - x0), 0.5f * (y1 - y0), 0.5f * (z1 - z0), colour, texture);
  return Moved(m, 0.5f * (x0 + x1), 0.5f * (y0 + y1), 0.5f * (z0 + z1));
}

// A box whose top face narrows to `taper` of its base about its centre line.
Mesh Tapered(float x0, float y0, float z0, float x1, float y1, float z1, float taper,
             const uint8_t colour[4], const std::string& texture)
{
  Mesh m = Block(x0, y0, z0, x1, y1, z1, colour, texture);
  const float cx = 0.5f * (x0 + x1), cz = 0.5f * (z0 + z1);
  for (carset::MeshVertex& v : m.vertices)
    if (v.pos[1] > 0.5f * (y0 + y1))
    {
      v.pos[0] = cx + (v.pos[0] - cx) * taper;
      v.pos[2] = cz + (v.pos[2] - cz) * taper;
    }
  return m;
}

// Two meshes of one kind as one: a list takes the other's triangles.
Mesh Joined(Mesh a, const Mesh& b)
{
  a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
  return a;
}

// The belt: a ring round the hull, stretched to its length, one strip.
Mesh Belt(const CarLook& k, int segments, float y, float tall, const uint8_t colour[4],
          const std::string& texture)
{
  Mesh m = carset::RingMesh(1.0f, tall, segments, colour, texture);
  const float half = 0.5f * (k.front + k.rear) + 0.1f;
  for (carset::MeshVertex& v : m.vertices)
  {
    v.pos[0] *= k.halfWidth + 0.12f;
    v.pos[2] *= half;
  }
  return Moved(m, 0, y, 0.5f * (k.front - k.rear));
}

Mesh Cabin(const CarLook& k, float tall, float taper, const uint8_t colour[4],
           const std::string& texture)
{
  const float w = k.halfWidth * k.cabinWidth;
  return Tapered(-w, k.deck, k.cabinZ - k.cabinHalf, w, k.deck + tall, k.cabinZ + k.cabinHalf,
                 taper, colour, texture);
}

Mesh FeatureOf(const CarLook& k, const uint8_t colour[4])
{
  const float w = k.halfWidth;
  switch (k.feature)
  {
  case REAR_WING:
  {
    const Mesh struts = Joined(Block(-w * 0.6f, k.deck, -k.rear + 0.4f, -w * 0.5f, k.deck + 0.9f,
                                     -k.rear + 0.8f, colour, ""),
                               Block(w * 0.5f, k.deck, -k.rear + 0.4f, w * 0.6f, k.deck + 0.9f,
                                     -k.rear + 0.8f, colour, ""));
    return Joined(struts, Block(-w, k.deck + 0.9f, -k.rear + 0.1f, w, k.deck + 1.05f,
                                -k.rear + 1.1f, colour, ""));
  }
  case SCOOP:
  {
    const float top = k.deck + k.cabinTall;
    return Tapered(-0.5f, top, k.cabinZ - 0.6f, 0.5f, top + 0.45f, k.cabinZ + 0.5f, 0.6f, colour,
                   "");
  }
  case PODS:
    return Joined(Block(-w - 0.35f, FLOOR + 0.2f, -2.2f, -w, k.deck - 0.2f, 2.2f, colour, ""),
                  Block(w, FLOOR + 0.2f, -2.2f, w + 0.35f, k.deck - 0.2f, 2.2f, colour, ""));
  case BED:
  {
    // The bed's sides and tailgate round a floor left below the deck.
    const float z0 = -k.rear + 0.1f, z1 = k.cabinZ - k.cabinHalf - 0.2f;
    const Mesh sides = Joined(Block(-w, k.deck, z0, -w + 0.2f, k.deck + 0.7f, z1, colour, ""),
                              Block(w - 0.2f, k.deck, z0, w, k.deck + 0.7f, z1, colour, ""));
    return Joined(sides, Block(-w, k.deck, z0, w, k.deck + 0.7f, z0 + 0.2f, colour, ""));
  }
  case FINS:
    return Joined(Tapered(-w * 0.8f, k.deck, -k.rear, -w * 0.7f, k.deck + 1.2f, -k.rear + 2.0f,
                          0.3f, colour, ""),
                  Tapered(w * 0.7f, k.deck, -k.rear, w * 0.8f, k.deck + 1.2f, -k.rear + 2.0f, 0.3f,
                          colour, ""));
  case PLAIN:
    break;
  }
  return {};
}

// The lights at the tail's two corners, as one list.
Mesh TailLights(const CarLook& k, float inset, const uint8_t colour[4], const std::string& texture)
{
  const float w = k.halfWidth - inset, y = k.deck - 0.45f, z = -k.rear;
  return Joined(Block(-w, y, z - 0.06f, -w + 0.7f, y + 0.3f, z + 0.02f, colour, texture),
                Block(w - 0.7f, y, z - 0.06f, w, y + 0.3f, z + 0.02f, colour, texture));
}

// A wreck's body: the hull sagged at the nose, the cabin crushed.
Mesh Sagged(Mesh m, const CarLook& k)
{
  for (carset::MeshVertex& v : m.vertices)
    if (v.pos[1] > FLOOR + 0.1f)
      v.pos[1] -= 0.08f * std::max(0.0f, v.pos[2] + k.rear) + 0.15f;
  return m;
}
} // namespace

std::vector<Mesh> CarPartMeshes(int car, int part, int level, const uint8_t colour[4],
                                const std::string& texture, const std::string& glass)
{
  const CarLook& k = LOOKS[std::clamp(car, 0, 12)];
  const int segments = std::max(4, k.belt >> level);
  const float w = k.halfWidth;
  // A darker shade for the trim, the feature and the wreck's damage.
  const uint8_t dark[4] = {uint8_t(colour[0] / 2), uint8_t(colour[1] / 2), uint8_t(colour[2] / 2),
                           colour[3]};
  std::vector<Mesh> out;
  switch (part)
  {
  case PART_FRAME:
  case PART_HULK:
  {
    const bool hulk = part == PART_HULK;
    Mesh hull = Block(-w, FLOOR, -k.rear, w, k.deck, k.front, colour, texture);
    Mesh cabin =
        Cabin(k, hulk ? 0.45f * k.cabinTall : k.cabinTall, hulk ? 0.9f : k.taper, colour, glass);
    if (hulk)
    {
      hull = Sagged(hull, k);
      cabin = Sagged(cabin, k);
    }
    out.push_back(hull);
    out.push_back(cabin);
    // The far level's belt is plain colour.
    out.push_back(Belt(k, segments, FLOOR + 0.15f, 0.45f, hulk ? dark : colour,
                       level == 1 ? std::string() : texture));
    if (level == 0 && !hulk && k.feature != PLAIN)
      out.push_back(FeatureOf(k, dark));
    break;
  }
  case PART_HOOD:
    // Across the nose under the driver's eye.
    out.push_back(Block(-0.85f * w, k.deck, 0.35f * k.front, 0.85f * w, k.deck + 0.06f,
                        k.front - 0.1f, colour, texture));
    break;
  case PART_SHEEN:
  case PART_HOODSHEEN:
    out.push_back(Block(-w, k.deck + 0.01f, -k.rear, w, k.deck + 0.03f, k.front, colour, texture));
    break;
  case PART_BRAKE:
    out.push_back(TailLights(k, 0.15f, colour, texture));
    break;
  case PART_BRAKE2:
    out.push_back(TailLights(k, 0.45f, colour, texture));
    break;
  case PART_DAMAGE:
  {
    // Torn panels over the sagged hull, and a mesh of size 0 where a panel fell off.
    out.push_back(Sagged(
        Joined(Block(-w - 0.05f, k.deck - 0.5f, 0.5f, -w + 0.3f, k.deck, k.front - 0.5f, dark, ""),
               Block(w - 0.3f, k.deck - 0.7f, -k.rear + 0.5f, w + 0.05f, k.deck, -0.5f, dark, "")),
        k));
    Mesh gone;
    gone.empty = true;
    out.push_back(gone);
    break;
  }
  case PART_TRIM:
    out.push_back(Joined(
        Block(-w - 0.04f, FLOOR + 0.6f, -k.rear + 0.3f, -w, FLOOR + 0.8f, k.front - 0.3f, dark, ""),
        Block(w, FLOOR + 0.6f, -k.rear + 0.3f, w + 0.04f, FLOOR + 0.8f, k.front - 0.3f, dark, "")));
    break;
  default:
    break;
  }
  return out;
}
} // namespace kesh_content
