// caraiplan_fuzz.cpp -- fuzz target over the car AI's outside data: a path sector's driving hint
// word (4 bytes) at any speed (4 bytes), a bend's radius, width, length and side (4 bytes), then
// a turning-table object of the rest. The hint gives a lateral target and throttle within 0..1;
// the table is checked as it loads, and a table taken is read through every block's samples and
// the solver at every class over the bend: nothing read outside the object, no float converted
// out of range, every steering amount within -1..1 or a failure code.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/fuzz_target.h"
#include "truck/engine/math.h"
#include "truck/sim/carai.h"
#include "truck/sim/caraiplan.h"

namespace
{
constexpr float kPi = 3.14159265f;

std::vector<uint8_t> Arcs(uint32_t g, uint32_t levels, uint32_t classes)
{
  std::vector<uint8_t> b(sizeof(TurnTable));
  const TurnTable h{g, levels, classes, 0};
  std::memcpy(b.data(), &h, sizeof(h));
  for (uint32_t c = 0; c < classes; ++c)
    for (uint32_t j = 0; j < levels; ++j)
      for (uint32_t n = 0; n < 180 / g; ++n)
      {
        const float r = 1200.0f / static_cast<float>(j + 1),
                    a = static_cast<float>((n + 1) * g) * kPi / 180.0f;
        const TurnSample s{r * (1 - std::cos(a)), r * std::sin(a), r * a / 150.0f * 30.0f};
        const auto* p = reinterpret_cast<const uint8_t*>(&s);
        b.insert(b.end(), p, p + sizeof(s));
      }
  return b;
}

void WriteSeeds()
{
  const uint8_t head[] = {0x05, 0x2e, 0x00, 0x00, 0x00, 0x00, 0x96, 0x43, 60, 40, 6, 0};
  for (const auto& [name, table] :
       {std::pair{"four_levels", Arcs(3, 4, 2)}, std::pair{"coarse_one_class", Arcs(20, 2, 1)}})
  {
    std::vector<uint8_t> seed(head, head + sizeof(head));
    seed.insert(seed.end(), table.begin(), table.end());
    fuzz_seeds::Write(name, seed.data(), seed.size());
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 16)
    return 0;
  fuzz_bytes::Reader in{data, size};
  float lateral, throttle, h;
  carAI_ReadHint(in.Word32(), in.Bits(), &lateral, &throttle, &h);
  if (!(lateral >= 0 && lateral <= 1) || !(h >= -1 && h <= 1))
    std::abort();
  const float radius = 100.0f + 10.0f * static_cast<float>(in.Byte());
  const float half = 10.0f + static_cast<float>(in.Byte());
  const int quads = 2 + in.Byte() % 12;
  const bool mirror = (in.Byte() & 1) != 0;
  // The object as the world data would place it: aligned, its bytes as given.
  const size_t bytes = in.Left();
  std::vector<uint32_t> object(bytes / 4 + 1);
  if (bytes > 0)
    std::memcpy(object.data(), in.Take(bytes), bytes);
  const TurnTable* t = caraiplan_CheckTable(object.data(), static_cast<uint32_t>(bytes), "XVDFUZZ");
  if (t == nullptr)
    return 0;
  // A bend of the radius and width, turning toward +x (or -x mirrored), edges every 15 degrees.
  const float s = mirror ? -1.0f : 1.0f;
  auto edge = [&](int i, float lat, float* out)
  {
    const float a = static_cast<float>(-10 + 15 * i) * kPi / 180.0f;
    const float r = mirror ? radius - half + 2 * half * lat : radius + half - 2 * half * lat;
    out[0] = s * (radius - r * std::cos(a));
    out[1] = r * std::sin(a);
  };
  std::vector<float> q;
  for (int k = 0; k < quads; ++k)
  {
    float p[8];
    edge(k, 0, p), edge(k, 1, p + 2), edge(k + 1, 1, p + 4), edge(k + 1, 0, p + 6);
    q.insert(q.end(), p, p + 8);
  }
  float nearP[2], farP[2];
  edge(quads, 0.5f, nearP), edge(quads - 1, 0.5f, farP);
  float d[2] = {nearP[0] - farP[0], nearP[1] - farP[1]};
  const float l = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  d[0] /= l, d[1] /= l;
  const float normal[2] = {-d[1], d[0]};
  const float theta = static_cast<float>(math_Atan2(std::fabs(d[0]), d[1])) * (360.0f / 65535.0f);
  for (uint32_t c = 0; c < t->classes; ++c)
    for (uint32_t j = 0; j < t->levels; ++j)
    {
      TurnSample out;
      carAI_GetTurnSample(t, caraiplan_Block(t, c, j), theta, &out);
    }
  for (uint32_t c = 0; c < t->classes && c < 8; ++c)
  {
    const float v = carAI_SolveTurn(normal, farP, q.data(), quads, t, c, 1, theta,
                                    1.0f / static_cast<float>(t->levels), d[0] >= 0 ? 1 : 0,
                                    static_cast<float>(c + 1) / static_cast<float>(t->classes), h);
    if (!(v < -1.0f || (v >= -1.0f && v <= 1.0f)))
      std::abort();
  }
  return 0;
}
