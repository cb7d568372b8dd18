// attract_content.cpp -- the attract scripts' objects.
#include "tools/mkzelvodata/attract_content.h"

#include <cstring>

namespace zelvoattract
{
namespace
{
const char* const NAMES[7] = {"D2WDEMOSRH0", "D1WDEMOSRH0", "D3WDEMOSRH0", "D2WDEMOSRH1",
                              "D1WDEMOSRH1", "D3WDEMOSRH1", "DWWCREDSRH0"};
// The track whose high-score table each demo script ends on (the stage's track; 2 and 5 are
// not in the attract cycle).
const int HISCORE_TRACK[6] = {3, 4, 5, 3, 4, 5};

void Put(r2build::Bytes& out, const void* p, size_t n)
{
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// A demo race of about 50 seconds: the leader from behind, a circling shot and a mounted one of
// other boats, the view button's demonstration, then the high-score table.
std::vector<Line> Demo(int index)
{
  const float lead = static_cast<float>(index % 3);
  const float other = static_cast<float>(3 + index);
  return {
      {"GAMECAMERA2", 0, {lead}},
      {"VIEW_BUTTON", 240, {1, lead}},
      {"GAMECAMERA3", 180, {lead}},
      {"VIEW_BUTTON", 180, {0, lead}},
      {"CIRCLING_CA", 60, {other, 0, 40, 12, 1.5f, 1, 70}},
      {"CHASING_CAM", 420, {1, other, 0.9f, 0.8f, 0.5f, 75}},
      {"MOUNTED_CAM", 360, {lead, 180, 6, 3, 0, 8, 0, 80}},
      {"TARGET_MOUN", 300, {other, 90, 20, 6, lead, 70}},
      {"GAMECAMERA1", 420, {lead}},
      {"HIGH_SCORE_", 600, {1, static_cast<float>(HISCORE_TRACK[index])}},
      {"", 0, {}},
  };
}

// The credits roll: fixed points around the track while the roll climbs.
std::vector<Line> Credits()
{
  return {
      {"KOVA_FROM_P", 0, {0, 180, -600, 0, 70}},
      {"SCROLL_CRED", 0, {0, 0.6f}},
      {"STAT_FROM_C", 900, {60}},
      {"KOVA_FROM_P", 900, {400, 150, 200, 1, 65}},
      {"PANORAMA_CA", 1200, {1, 80}},
      {"KOVA_FROM_C", 1500, {2, 70}},
  };
}
} // namespace

r2build::Bytes ScriptBytes(const std::vector<Line>& lines)
{
  r2build::Bytes out;
  const uint16_t head[2] = {static_cast<uint16_t>(lines.size()), 0};
  Put(out, head, sizeof head);
  int32_t number = 0;
  for (const Line& l : lines)
  {
    number += 10;
    Put(out, &number, 4);
    Put(out, &l.delay, 4);
    char keyword[12] = {};
    std::strncpy(keyword, l.keyword, sizeof keyword - 1);
    Put(out, keyword, sizeof keyword);
    const int32_t count = static_cast<int32_t>(l.params.size());
    Put(out, &count, 4);
    for (float p : l.params)
      Put(out, &p, 4);
  }
  return out;
}

std::vector<Line> ScriptLines(int index)
{
  return index == 6 ? Credits() : Demo(index);
}

std::vector<r2build::Entry> Entries()
{
  std::vector<r2build::Entry> out;
  for (int i = 0; i < 7; ++i)
  {
    r2build::Entry e;
    e.name = NAMES[i];
    e.data = ScriptBytes(ScriptLines(i));
    out.push_back(std::move(e));
  }
  return out;
}
} // namespace zelvoattract
