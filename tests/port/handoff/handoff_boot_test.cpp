// handoff_boot_test.cpp -- a block passed from one program to the next through graphics
// memory, and what a program sees after a cold boot or over garbage.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>

#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

using CommandResult = bootrun::Result;

// Runs `console boot` on the virtual clock; gs_file empty: a fresh graphics memory.
CommandResult Boot(const std::string& disc, const std::string& args, const std::string& gs_file)
{
  return bootrun::Run(
      {.disc = disc, .args = args, .env = gs_file.empty() ? "" : "CONSOLE_GS_FILE=" + gs_file});
}

bool Has(const CommandResult& r, const std::string& text)
{
  return r.out.find(text) != std::string::npos;
}

void ExpectDefaults(const CommandResult& r)
{
  EXPECT_TRUE(Has(r, "reader: options defaults\n")) << r.out;
  for (int i = 0; i < 9; i++)
    EXPECT_TRUE(Has(r, "reader: record " + std::to_string(i) +
                           " vibration 1 pad_config 0 autosave 1 game 0x00000000\n"))
        << r.out;
  EXPECT_TRUE(Has(r, "reader: save size 0, checksum valid\n")) << r.out;
}
} // namespace

TEST(HandoffBoot, BlockTravelsToTheNextProgramByteExact)
{
  const CommandResult r = Boot("handoff", "", "");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r, "writer: checksum 0x")) << r.out;
  EXPECT_TRUE(Has(r, " as built\n")) << r.out;
  EXPECT_TRUE(Has(r, "**QT**:Save VRAMAddr:0x3ec000\n")) << r.out;
  const size_t parked = r.out.find("writer: parked digest 0x");
  ASSERT_NE(parked, std::string::npos) << r.out;
  const std::string digest = r.out.substr(parked + 24, 8);
  EXPECT_TRUE(Has(r, "reader: read back digest 0x" + digest + ", 0 bytes differ, checksum valid\n"))
      << r.out;
  EXPECT_TRUE(Has(r, "reader: options taken from the block\n")) << r.out;
  EXPECT_TRUE(Has(r, "reader: record 0 vibration 0 pad_config 0 autosave 1 game 0x01020304\n"))
      << r.out;
  EXPECT_TRUE(Has(r, "reader: record 5 vibration 1 pad_config 15 autosave 0 game 0x060c1218\n"))
      << r.out;
  EXPECT_TRUE(Has(r, "reader: save size 5120, checksum valid\n")) << r.out;
}

TEST(HandoffBoot, ColdBootGivesTheDefaults)
{
  const CommandResult r = Boot("handoff_cold", "", "");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r, "checksum INVALID\n")) << r.out; // fresh memory holds no block
  ExpectDefaults(r);
}

TEST(HandoffBoot, GarbageInGraphicsMemoryGivesTheDefaultsEvenWhenStartedByAProgram)
{
  const fs::path gs_file =
      fs::temp_directory_path() / ("handoff-garbage-" + std::to_string(getpid()));
  {
    std::mt19937 rng(99);
    std::string bytes(4u << 20, '\0');
    for (char& c : bytes)
      c = static_cast<char>(rng());
    std::ofstream(gs_file, std::ios::binary) << bytes;
  }
  const CommandResult r = Boot("handoff_cold", "\"\" -ll \"\" -nologo", gs_file.string());
  fs::remove(gs_file);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r, "checksum INVALID\n")) << r.out;
  ExpectDefaults(r);
}
