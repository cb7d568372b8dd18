// scene_shot.h -- a boot test's frame of the boat racer at one field, held at half size against
// its golden in tests/boat/game/golden/ (a whole screen at a quarter of the file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace zelvo_test
{
// "" when the program's frame at `field` among the run's PNG frames in `shots` matches the
// golden `name` at half size (channels within 16, one pixel in 500 free), else what differs.
inline std::string MatchSceneShot(const std::filesystem::path& shots, int field,
                                  const std::string& name)
{
  const std::filesystem::path shot = bootrun::ShotBetween(shots, "zelvo", field, field);
  if (shot.empty())
    return "no frame at field " + std::to_string(field);
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!gstest::ReadPng(shot.string(), w, h, px))
    return "cannot read " + shot.string();
  const std::vector<uint32_t> half = gstest::Halved(w, h, px);
  const std::string differs =
      gstest::MatchGoldenPng("tests/boat/game/golden/" + name + ".png", w / 2, h / 2, half,
                             {.alpha = false, .tolerance = 16, .allowance = half.size() / 500});
  return differs.empty() ? "" : differs + " (" + shot.string() + ")";
}
} // namespace zelvo_test
