// Attract script objects: the input is the object. A script the loader accepts has every line's
// parameters inside the object and start ticks that follow its delays, and playing it for a few
// ticks (camera shots, overlays, the credits roll) reads nothing outside (the sanitizers watch
// the object's copy).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/game/attract_script.h"
#include "boat/sim/camera.h"
#include "tests/boat/game/attract_script_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/fuzz_seeds.h"

// The overlays the scripts start are attract mode's; these runs only prepare and play scripts.
void attract_StartOverlay(int, int, uint32_t, uint32_t) {}
void attract_UpdateOverlay() {}

using attract_fixture::Line;
using attract_fixture::Script;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // Every keyword with its parameter count, two or three a tick.
        std::vector<Line> all;
        for (const AttractCommandDef& d : attract_Commands)
        {
          std::vector<float> params;
          for (int k = 0; k < d.paramCount; ++k)
            params.push_back(static_cast<float>(k * 37 % 200) - 20.0f);
          all.push_back({d.keyword, static_cast<float>(all.size() % 3), params});
        }
        fuzz_seeds::Write("every_keyword", Script(all));
        fuzz_seeds::Write("demo", Script({{"gamecamera1", 0, {0}},
                                          {"VIEW_BUTTON", 1, {1, 0}},
                                          {"CIRCLING_CA", 2, {1, 90, 40, 12, 2, 1, 70}},
                                          {"DOLLY_TARGE", 1, {1, 2, 120, 3, 60}},
                                          {"HIGH_SCORE_", 2, {1, 5}},
                                          {"VIEW_BUTTON", 0, {0, 0}}}));
        fuzz_seeds::Write("credits", Script({{"KOVA_FROM_P", 0, {10, 20, 30, 0, 70}},
                                             {"SCROLL_CRED", 0, {0, 1.25f}},
                                             {"STAT_FROM_C", 3, {55}}}));
        fuzz_seeds::Write("wrong_count", Script({{"KOVA_CAMERA", 0, {1, 2}}}));
      });
  camera_Reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0 || size > 0xFFFFFF)
    return 0;
  // The game stand-in's log of the camera shots' calls is emptied within the input: an input
  // that ends with more heap blocks than it began with costs libFuzzer a second run and a scan
  // of the heap, and the log grew without end.
  struct LogFreedAtEnd
  {
    ~LogFreedAtEnd() { boat_game::Log().clear(); }
  } const log;
  // The object as the loader places it: word-aligned.
  std::vector<uint32_t> words(size / 4 + 1);
  std::memcpy(words.data(), data, size);
  const uint32_t n = static_cast<uint32_t>(size);
  const uint32_t count = attract_ScriptLineCount(words.data(), n);
  std::vector<AttractCommand> commands(count);
  if (attract_PrepareScript(words.data(), n, commands.data()) != ATTRACT_OK)
    return 0;
  const auto* base = reinterpret_cast<const uint8_t*>(words.data());
  uint32_t last = 0;
  for (uint32_t i = 0; i < count; ++i)
  {
    const AttractCommand& c = commands[i];
    const auto at = reinterpret_cast<const uint8_t*>(c.params) - base;
    if (at < 0 || static_cast<size_t>(at) + 4u * c.def->paramCount > size || c.code != c.def->code)
      std::abort();
    if (at <= static_cast<ptrdiff_t>(last) && i > 0)
      std::abort();
    last = static_cast<uint32_t>(at);
  }
  attract_SetScript(commands.data(), count);
  const uint32_t first = commands[0].startTick;
  for (uint32_t t = first; t < first + 4; ++t)
    attract_RunScript(t);
  attract_ClearScript();
  return 0;
}
