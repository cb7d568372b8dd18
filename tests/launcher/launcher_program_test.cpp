// launcher_program_test.cpp -- the launcher's check of a program file before it shuts anything
// down: every file the kernel would refuse is refused here, while the menu still runs.
#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "launcher/loader.h"

namespace
{
namespace fs = std::filesystem;

// Each test works in a fresh folder served as "host0:", with the bytes of a program known to load,
// which it damages in memory and hands to the launcher's check.
class ProgramCheck : public testing::Test
{
protected:
  void SetUp() override
  {
    m_root = fs::temp_directory_path() / ("launcher_program_" + std::to_string(getpid()));
    fs::create_directories(m_root);
    console::SetSetting("CONSOLE_HOST_ROOT", m_root.string());
    // This test's own executable: a program the kernel loads.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    // A failed read leaves the vector empty, which the size assertion at the start of the test
    // catches.
    m_program.assign(std::istreambuf_iterator<char>(in), {});
  }
  void TearDown() override
  {
    console::ClearSetting("CONSOLE_HOST_ROOT");
    fs::remove_all(m_root);
  }

  // The launcher's verdict on bytes as "host0:game.elf": empty when it would launch.
  std::string Verdict(const std::vector<char>& bytes)
  {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // launcher opens it; truncating drops the tail of a longer earlier one.
    std::ofstream(m_root / "game.elf", std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    char why[96] = "";
    return loaderProgramLoadable("host0:game.elf", why, sizeof why) ? "" : why;
  }

  // The reference points into bytes, so a resize invalidates it. Segments without file bytes are
  // passed over, which keeps the caller's p_filesz - 1 from wrapping below zero.
  Elf64_Phdr& FirstLoad(std::vector<char>& bytes)
  {
    Elf64_Ehdr h;
    std::memcpy(&h, bytes.data(), sizeof h);
    for (int i = 0; i < h.e_phnum; i++)
    {
      auto* ph = reinterpret_cast<Elf64_Phdr*>(&bytes[h.e_phoff + i * sizeof(Elf64_Phdr)]);
      if (ph->p_type == PT_LOAD && ph->p_filesz > 0)
        return *ph;
    }
    ADD_FAILURE() << "no loadable segment";
    return *reinterpret_cast<Elf64_Phdr*>(&bytes[h.e_phoff]);
  }

  fs::path m_root;
  std::vector<char> m_program;
};

TEST_F(ProgramCheck, RefusesWhatTheKernelRefuses)
{
  ASSERT_GT(m_program.size(), sizeof(Elf64_Ehdr));
  EXPECT_EQ(Verdict(m_program), "");
  struct Case
  {
    const char* what;
    std::function<void(std::vector<char>&)> damage;
    const char* why;
  };
  // Elf64_Phdr takes 56 bytes, so an entry size of 64 cannot match, and the 40 bytes left in the
  // last case are fewer than the 64 of Elf64_Ehdr.
  const Case cases[] = {
      {"cut inside its last segment", [](std::vector<char>& b) { b.resize(b.size() / 2); },
       "a segment lies outside the file"},
      {"a 32-bit program", [](std::vector<char>& b) { b[EI_CLASS] = ELFCLASS32; },
       "not a program of this machine"},
      {"segment entries of another size",
       [](std::vector<char>& b) { reinterpret_cast<Elf64_Ehdr*>(b.data())->e_phentsize = 64; },
       "its segment table is damaged"},
      {"a segment larger in the file than in memory",
       [this](std::vector<char>& b)
       {
         Elf64_Phdr& ph = FirstLoad(b);
         ph.p_memsz = ph.p_filesz - 1;
       },
       "a segment holds more of the file than of memory"},
      {"no header", [](std::vector<char>& b) { b.resize(40); }, "shorter than a program header"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<char> bytes = m_program;
    c.damage(bytes);
    // rfind at position 0 accepts only a prefix, so the verdict may say more after the expected
    // words; an empty verdict gives npos and fails.
    EXPECT_EQ(Verdict(bytes).rfind(c.why, 0), 0u) << Verdict(bytes);
  }
}
} // namespace
