// zelvo_damaged_boot_test.cpp -- the boat racer's discs with damaged files and settings: every
// case ends with a message naming what is wrong and its status, or back on the launcher's menu
// with the reason shown; none crashes, none ends as if all went well.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

// A copy of a built disc in a folder of its own (hard links where the file stays as it was),
// removed with the object; damage then changes its files.
class DiscCopy
{
public:
  explicit DiscCopy(const std::string& disc)
  {
    static int s_serial = 0;
    m_name = "damaged-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++);
    m_path = fs::path(DISCS_DIR) / m_name;
    fs::remove_all(m_path);
    for (const fs::directory_entry& e :
         fs::recursive_directory_iterator(fs::path(DISCS_DIR) / disc))
    {
      const fs::path to = m_path / fs::relative(e.path(), fs::path(DISCS_DIR) / disc);
      std::error_code ec;
      if (e.is_directory())
        fs::create_directories(to);
      else if (fs::create_directories(to.parent_path()), fs::create_hard_link(e.path(), to, ec); ec)
        fs::copy_file(e.path(), to);
    }
  }
  ~DiscCopy()
  {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  DiscCopy(const DiscCopy&) = delete;
  DiscCopy& operator=(const DiscCopy&) = delete;
  const std::string& Name() const { return m_name; }
  // Replaces a file (never writing through a link to the built disc).
  void Cut(const std::string& file, uintmax_t size) const
  {
    const fs::path p = m_path / file;
    std::vector<char> bytes(size);
    std::ifstream(p, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    fs::remove(p);
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
  }
  void Zero(const std::string& file) const
  {
    const fs::path p = m_path / file;
    const uintmax_t size = fs::file_size(p);
    fs::remove(p);
    std::ofstream out(p, std::ios::binary);
    const std::vector<char> zeros(1 << 20, 0);
    for (uintmax_t left = size; left > 0;)
    {
      const uintmax_t n = std::min<uintmax_t>(left, zeros.size());
      out.write(zeros.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  uintmax_t Size(const std::string& file) const { return fs::file_size(m_path / file); }

private:
  std::string m_name;
  fs::path m_path;
};

struct Case
{
  const char* what;
  const char* disc;
  std::function<void(const DiscCopy&)> damage;
  std::string env;
  std::string script;
  int frames;
  int status; // exit status
  std::vector<std::string> lines;
};

TEST(ZelvoDamaged, EachCaseEndsWithItsMessageOrBackOnTheMenu)
{
  const std::string launchBoat = "[hub]\n" + bootrun::Press(30, "CROSS", 6);
  const Case cases[] = {
      {"data image cut in half",
       "zelvo_game",
       [](const DiscCopy& d) { d.Cut("ZELVO.IMG", d.Size("ZELVO.IMG") / 2); },
       "",
       "",
       400,
       3,
       {"stopped:"}},
      {"data image of zeros",
       "zelvo_game",
       [](const DiscCopy& d) { d.Zero("ZELVO.IMG"); },
       "",
       "",
       400,
       3,
       {"stopped:"}},
      {"server module cut to 4 KB",
       "zelvo_game",
       [](const DiscCopy& d) { d.Cut("MODULES2/ZELVO_R.IRX", 4096); },
       "",
       "",
       400,
       3,
       {"ZELVO_R.IRX", "cannot be loaded: a segment lies outside the file", "stopped:"}},
      {"from the launcher, data image cut",
       "zelvo_hub",
       [](const DiscCopy& d) { d.Cut("ZELVO.IMG", d.Size("ZELVO.IMG") / 2); },
       "",
       launchBoat,
       400,
       0,
       {"launch: cdrom0:\\ZELVO.ELF", "stopped:", "hub: The game stopped:", "hub: menu ready"}},
      {"main memory smaller than a race needs",
       "zelvo_game",
       nullptr,
       "CONSOLE_EE_RAM_MB=32",
       bootrun::Press(60, "START") + bootrun::Press(200, "CROSS") + bootrun::Press(300, "CROSS") +
           bootrun::Press(600, "CROSS") + bootrun::Press(900, "CROSS"),
       1200,
       3,
       {"current mem =", "main memory is exhausted", "CONSOLE_EE_RAM_MB"}},
      {"input script that never ends",
       "zelvo_game",
       nullptr,
       "CONSOLE_INPUT_SCRIPT=/dev/zero",
       "",
       200,
       0,
       {"input script /dev/zero: is larger than", "Gameloop started."}},
  };
  for (const Case& c : cases)
  {
    const DiscCopy disc(c.disc);
    if (c.damage)
      c.damage(disc);
    const bootrun::Result r =
        bootrun::Run({.disc = disc.Name(),
                      .script = c.script,
                      .frames = c.frames,
                      .env = c.env,
                      .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS",
                                "CONSOLE_INPUT_SCRIPT", "CONSOLE_RETURN_PROGRAM"}});
    ASSERT_TRUE(WIFEXITED(r.status)) << c.what << "\n" << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), c.status) << c.what << "\n" << r.out;
    bootrun::ExpectInOrder(r.out, c.lines);
    EXPECT_EQ(r.out.find("AddressSanitizer"), std::string::npos) << c.what;
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << c.what;
  }
}
} // namespace
