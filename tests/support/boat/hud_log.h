// hud_log.h -- the HUD's messages in a booted run's log ("HUD: NAME at frame N" lines).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hudlog
{
// The HUD's messages as they came on, with the game's frame counter.
inline std::vector<std::pair<std::string, int>> HudMessages(const std::string& out)
{
  std::vector<std::pair<std::string, int>> shown;
  for (size_t at = out.find("HUD: "); at != std::string::npos; at = out.find("HUD: ", at + 1))
  {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at + 5, end - at - 5);
    const size_t mark = line.rfind(" at frame ");
    if (mark != std::string::npos)
      shown.emplace_back(line.substr(0, mark), std::stoi(line.substr(mark + 10)));
  }
  return shown;
}

// The same without the boosters' notices: a course's pickups lie where a scripted line may take
// them, and a race's timing lines, its end and its sums stay what they were.
inline std::vector<std::pair<std::string, int>> TimingMessages(const std::string& out)
{
  std::vector<std::pair<std::string, int>> shown = HudMessages(out);
  std::erase_if(shown, [](const auto& m) { return m.first.rfind("BOOSTER +", 0) == 0; });
  return shown;
}
} // namespace hudlog
