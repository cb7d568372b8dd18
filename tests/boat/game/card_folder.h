// card_folder.h -- a memory-card folder of a boot test's own, with slot 1's card in it; the
// folder goes when the test ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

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
} // namespace zelvo_test
