// zelvo_damaged_boot_test.cpp -- the boat racer's discs with damaged files and settings: every
// case ends with a message naming what is wrong and its status, or back on the launcher's menu
// with the reason shown; none crashes, none ends as if all went well, none touches the saves.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/r2.h"
#include "iop/portserver/di_format.h"
#include "tests/support/boot_run.h"
#include "tests/support/disc_copy.h"

namespace
{
namespace fs = std::filesystem;

// The data image's directory entry named `name` (upper case, without its folder), or null.
DiImageEntry* ImageEntry(std::vector<char>& image, const char* name)
{
  DiImageHeader header;
  std::memcpy(&header, image.data(), sizeof header);
  for (uint32_t at = header.entries; at + sizeof(DiImageEntry) <= header.entriesEnd;
       at += sizeof(DiImageEntry))
  {
    auto* e = reinterpret_cast<DiImageEntry*>(&image[at]);
    if (std::strcmp(&image[header.names + e->name], name) == 0)
      return e;
  }
  return nullptr;
}

// Zeroes the directory of the data image's world file "zq.r2", its header and records left as
// they are, and hides the boot's recorded loading stream (its name changed), which holds the
// directory as it was: the boot reads the file's own, and no entry is left in it.
void ZeroWorldDirectory(std::vector<char>& image)
{
  const DiImageEntry* world = ImageEntry(image, "ZQ.R2");
  DiImageEntry* stream = ImageEntry(image, "BOOTING.LIN");
  ASSERT_TRUE(world && stream) << "the data image holds no zq.r2 or booting.lin";
  ASSERT_EQ(world->flags & DI_FLAG_PACKED, 0u) << "zq.r2 is stored packed";
  R2Header header;
  std::memcpy(&header, &image[world->offset], sizeof header);
  ASSERT_GT(header.entryCount, 0u);
  std::fill_n(image.begin() + world->offset + R2_DIRECTORY_OFFSET,
              static_cast<size_t>(header.entryCount) * R2_DIR_ENTRY_SIZE, 0);
  DiImageHeader h;
  std::memcpy(&h, image.data(), sizeof h);
  image[h.names + stream->name] = 'X';
}

// Zeroes bytes [from, to) of the data image's file `name` (clamped to the file) and, with
// `hideStream`, hides the boot's recorded loading stream as ZeroWorldDirectory does.
void ZeroImageFile(std::vector<char>& image, const char* name, uint32_t from, uint32_t to,
                   bool hideStream)
{
  const DiImageEntry* file = ImageEntry(image, name);
  DiImageEntry* stream = ImageEntry(image, "BOOTING.LIN");
  ASSERT_TRUE(file && stream) << "the data image holds no " << name << " or booting.lin";
  ASSERT_EQ(file->flags & DI_FLAG_PACKED, 0u) << name << " is stored packed";
  const uint32_t end = std::min(to, file->size);
  std::fill(image.begin() + file->offset + std::min(from, end), image.begin() + file->offset + end,
            0);
  if (!hideStream)
    return;
  DiImageHeader h;
  std::memcpy(&h, image.data(), sizeof h);
  image[h.names + stream->name] = 'X';
}

// Zeroes the data of the world file's entries (after its directory), its header and directory
// left as they are, the boot's recorded stream hidden.
void ZeroWorldEntries(std::vector<char>& image)
{
  const DiImageEntry* world = ImageEntry(image, "ZQ.R2");
  ASSERT_TRUE(world) << "the data image holds no zq.r2";
  R2Header header;
  std::memcpy(&header, &image[world->offset], sizeof header);
  ZeroImageFile(image, "ZQ.R2", R2_DIRECTORY_OFFSET + header.entryCount * R2_DIR_ENTRY_SIZE,
                UINT32_MAX, true);
}

struct Case
{
  const char* what;
  const char* disc;
  std::function<void(const bootrun::DiscCopy&)> damage;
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
       [](const bootrun::DiscCopy& d) { d.Cut("ZELVO.IMG", d.Size("ZELVO.IMG") / 2); },
       "",
       "",
       400,
       3,
       {"stopped:"}},
      {"data image of zeros",
       "zelvo_game",
       [](const bootrun::DiscCopy& d) { d.Zero("ZELVO.IMG"); },
       "",
       "",
       400,
       3,
       {"stopped:"}},
      {"server module cut to 4 KB",
       "zelvo_game",
       [](const bootrun::DiscCopy& d) { d.Cut("MODULES2/ZELVO_R.IRX", 4096); },
       "",
       "",
       400,
       3,
       {"ZELVO_R.IRX", "cannot be loaded: a segment lies outside the file", "stopped:"}},
      {"from the launcher, data image cut",
       "zelvo_hub",
       [](const bootrun::DiscCopy& d) { d.Cut("ZELVO.IMG", d.Size("ZELVO.IMG") / 2); },
       "",
       launchBoat,
       400,
       0,
       {"launch: cdrom0:\\ZELVO.ELF", "stopped:", "hub: The game stopped:", "hub: menu ready"}},
      {"world data's directory zeroed",
       "zelvo_game",
       [](const bootrun::DiscCopy& d) { d.Rewrite("ZELVO.IMG", ZeroWorldDirectory); },
       "",
       "",
       400,
       3,
       {"the world data \"zq.r2\" is missing or damaged"}},
      {"from the launcher, world data's directory zeroed",
       "zelvo_hub",
       [](const bootrun::DiscCopy& d) { d.Rewrite("ZELVO.IMG", ZeroWorldDirectory); },
       "",
       launchBoat,
       400,
       0,
       {"launch: cdrom0:\\ZELVO.ELF", "the world data \"zq.r2\" is missing or damaged",
        "hub: The game stopped:", "hub: menu ready"}},
      {"world data's header zeroed",
       "zelvo_game",
       [](const bootrun::DiscCopy& d)
       {
         d.Rewrite("ZELVO.IMG", [](std::vector<char>& image)
                   { ZeroImageFile(image, "ZQ.R2", 0, sizeof(R2Header), true); });
       },
       "",
       "",
       400,
       3,
       {"the world data \"zq.r2\" is missing or damaged"}},
      {"world data's entries zeroed",
       "zelvo_game",
       [](const bootrun::DiscCopy& d) { d.Rewrite("ZELVO.IMG", ZeroWorldEntries); },
       "",
       "",
       400,
       3,
       {"the sound index of the world data \"zq.r2\" is missing or damaged"}},
      {"boot's loading stream zeroed",
       "zelvo_game",
       [](const bootrun::DiscCopy& d)
       {
         d.Rewrite("ZELVO.IMG", [](std::vector<char>& image)
                   { ZeroImageFile(image, "BOOTING.LIN", 0, UINT32_MAX, false); });
       },
       "",
       "",
       400,
       3,
       {"the world data \"zq.r2\" is missing or damaged"}},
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
    const bootrun::DiscCopy disc(c.disc);
    if (c.damage)
      c.damage(disc);
    // The card holds the racer's two saves; a stop leaves them as they were.
    const fs::path cards =
        fs::temp_directory_path() / ("zelvo-damaged-" + std::to_string(getpid()) + "-cards");
    const fs::path title = cards / "slot1" / "BASLUS-37580";
    fs::remove_all(cards);
    fs::create_directories(title);
    const std::vector<char> option(256, 0x4F), zelvo(4864, 0x5A);
    std::ofstream(title / "option.sav", std::ios::binary).write(option.data(), 256);
    std::ofstream(title / "zelvo.sav", std::ios::binary).write(zelvo.data(), 4864);
    const bootrun::Result r =
        bootrun::Run({.disc = disc.Name(),
                      .script = c.script,
                      .frames = c.frames,
                      .env = c.env + " CONSOLE_MEMCARD_DIR=" + cards.string(),
                      .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS",
                                "CONSOLE_INPUT_SCRIPT", "CONSOLE_RETURN_PROGRAM"}});
    ASSERT_TRUE(WIFEXITED(r.status)) << c.what << "\n" << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), c.status) << c.what << "\n" << r.out;
    bootrun::ExpectInOrder(r.out, c.lines);
    EXPECT_EQ(r.out.find("AddressSanitizer"), std::string::npos) << c.what;
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << c.what;
    const auto bytes = [](const fs::path& p)
    {
      std::ifstream in(p, std::ios::binary);
      return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(title / "option.sav"), option) << c.what;
    EXPECT_EQ(bytes(title / "zelvo.sav"), zelvo) << c.what;
    fs::remove_all(cards);
  }
}
} // namespace
