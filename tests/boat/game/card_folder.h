// card_folder.h -- a memory-card folder of a boot test's own, with slot 1's card in it; the
// folder goes when the test ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/boot_run.h"

namespace zelvo_test
{
// The boat racer's folder on a card.
inline constexpr const char* TITLE_DIR = "BASLUS-37580";

class CardFolder
{
public:
  explicit CardFolder(const std::string& name)
      : m_root(std::filesystem::temp_directory_path() /
               ("zelvo-" + name + "-" + std::to_string(getpid())))
  {
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root / "slot1");
  }
  ~CardFolder()
  {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  CardFolder(const CardFolder&) = delete;
  CardFolder& operator=(const CardFolder&) = delete;
  const std::filesystem::path& Root() const { return m_root; }
  std::string Env() const { return "CONSOLE_MEMCARD_DIR=" + m_root.string(); }
  // A file of the boat racer's folder on slot 1's card.
  std::filesystem::path File(const std::string& name) const
  {
    return m_root / "slot1" / TITLE_DIR / name;
  }

private:
  std::filesystem::path m_root;
};

// The game's own save made on this card from the launcher: the boat racer's entry, START at the
// title prompt and on the title for the pause overlay, EXIT GAME (three down) and YES, with
// autosave on. Empty when the run failed; `log` holds the run's output.
inline std::vector<uint8_t> MakeOwnSave(const CardFolder& cards, std::string& log)
{
  using bootrun::Press;
  const std::string script = "[hub]\n" + Press(30, "CROSS", 6) + "[zelvo]\n" + Press(60, "START") +
                             Press(120, "START") + Press(150, "DOWN") + Press(160, "DOWN") +
                             Press(170, "DOWN") + Press(190, "CROSS") + Press(210, "UP") +
                             Press(230, "CROSS") + "[hub]\n";
  const bootrun::Result run =
      bootrun::Run({.disc = "demo",
                    .script = script,
                    .frames = 420,
                    .env = cards.Env(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  log = run.out;
  if (run.status != 0)
    return {};
  std::ifstream in(cards.File("zelvo.sav"), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteSave(const CardFolder& cards, const std::vector<uint8_t>& save)
{
  std::ofstream(cards.File("zelvo.sav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
}
} // namespace zelvo_test
