// hostile_test.cpp -- the demo disc booted with damaged modules, programs, data images,
// archives and card folders, and with mistyped settings: every run either stops cleanly (the
// system's message, a line on stderr naming the file, a non-zero status, no signal) or goes on
// to its frame limit without the data, within a short bound.
//
// The damaged discs are made here from the build's demo disc: a folder of links to its files,
// with the damaged file written in place of its link.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const fs::path DEMO = fs::path(DISCS_DIR) / "demo";
// Wall-clock bound of one boot: a stop comes within a few hundred fields of the start.
constexpr int BOOT_SECONDS = 150;

std::string Read(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes a file in place of whatever the case disc has at p (a link to the demo disc's file);
// a program keeps its execute permission, so only its contents are wrong.
void Put(const fs::path& p, const std::string& bytes)
{
  fs::remove(p);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  if (p.extension() == ".ELF")
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

std::string Noise(size_t n, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s)
    c = static_cast<char>(rng());
  return s;
}

uint32_t Word(const std::string& b, size_t at)
{
  uint32_t w = 0;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

// Where a file of a disk image lies: its directory entry by leaf name (entries of 48 bytes from
// section-table word 2 to word 3, names from word 4, offsets relative to the header at 2,048).
struct ImageFile
{
  size_t offset = 0;
  size_t size = 0;
};
ImageFile FindInImage(const std::string& img, const std::string& leaf)
{
  const uint32_t entries = Word(img, 8), end = Word(img, 12), names = Word(img, 16);
  for (uint32_t e = entries; e + 48 <= end; e += 48)
  {
    const uint32_t name = Word(img, e);
    if (names + name < img.size() && std::strcmp(img.c_str() + names + name, leaf.c_str()) == 0)
      return {Word(img, e + 32), Word(img, e + 24)};
  }
  return {};
}

using Damage = std::function<void(const fs::path& disc)>;

// The demo disc's file rel, changed by edit.
Damage Edit(const std::string& rel, std::function<void(std::string&)> edit)
{
  return [rel, edit](const fs::path& disc)
  {
    std::string bytes = Read(disc / rel);
    ASSERT_FALSE(bytes.empty()) << rel;
    edit(bytes);
    Put(disc / rel, bytes);
  };
}
Damage Remove(const std::string& rel)
{
  return [rel](const fs::path& disc) { fs::remove_all(disc / rel); };
}
Damage Noisy(const std::string& rel, uint32_t seed)
{
  return Edit(rel, [seed](std::string& b) { b = Noise(b.size(), seed); });
}
Damage Cut(const std::string& rel, double keep)
{
  return Edit(rel, [keep](std::string& b) { b.resize(static_cast<size_t>(b.size() * keep)); });
}
// Noise over bytes [from, from + n) of the file, the rest kept.
Damage Spoil(const std::string& rel,
             std::function<std::pair<size_t, size_t>(const std::string&)> where)
{
  return Edit(rel,
              [where](std::string& b)
              {
                const auto [from, n] = where(b);
                ASSERT_GT(n, 0u);
                ASSERT_LE(from + n, b.size());
                b.replace(from, n, Noise(n, static_cast<uint32_t>(from)));
              });
}
Damage InImage(const std::string& leaf)
{
  return Spoil("LOADER.IMG",
               [leaf](const std::string& img)
               {
                 const ImageFile f = FindInImage(img, leaf);
                 EXPECT_GT(f.size, 0u) << leaf;
                 return std::pair<size_t, size_t>(f.offset, f.size);
               });
}
// Boots program instead of the launcher.
Damage Boots(const std::string& program)
{
  return [program](const fs::path& disc)
  { Put(disc / "SYSTEM.CNF", "BOOT2 = cdrom0:\\" + program + ";1\nVER = 1.00\nVMODE = NTSC\n"); };
}
Damage Both(Damage a, Damage b)
{
  return [a, b](const fs::path& disc)
  {
    a(disc);
    b(disc);
  };
}

// A card folder whose title directory holds links out of it in place of its files.
void LinkedCard(const fs::path& cards, const fs::path& canary)
{
  const fs::path title = cards / "slot1" / "BASLUS-37580";
  fs::create_directories(title);
  fs::create_directory_symlink("/", title / "option.sav");
  fs::create_symlink(canary, title / "qtgames.sav");
  fs::create_directory_symlink("/", cards / "slot1" / "root");
}

enum class Outcome
{
  STOPS,   // status 3, stderr names the file
  GOES_ON, // status 0 at the frame limit
};

struct Case
{
  const char* name;
  Damage damage;
  Outcome outcome;
  std::string file; // named on stderr (a stop) or on stdout (a run that goes on)
  int frames = 120; // the launcher's menu is up at field 10
  std::string script;
};

struct BootResult
{
  int status = -1;
  std::string out, err;
  double seconds = 0;
};

BootResult Boot(const fs::path& dir, const fs::path& disc, int frames, const std::string& script,
                const std::string& env)
{
  std::string vars = "env -u CONSOLE_GS_FILE -u CONSOLE_INPUT_SCRIPT CONSOLE_CLOCK=virtual "
                     "CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT=" +
                     std::to_string(frames) + " CONSOLE_MEMCARD_DIR=" + (dir / "cards").string() +
                     " CONSOLE_HOST_ROOT=" + dir.string() + " " + env + " ";
  if (!script.empty())
  {
    Put(dir / "script.txt", script);
    vars += "CONSOLE_INPUT_SCRIPT=" + (dir / "script.txt").string() + " ";
  }
  const auto start = std::chrono::steady_clock::now();
  BootResult r;
  r.status = std::system((vars + "timeout -s KILL " + std::to_string(BOOT_SECONDS) + " " +
                          CONSOLE_BIN + " boot " + disc.string() + " >" + (dir / "out").string() +
                          " 2>" + (dir / "err").string())
                             .c_str());
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.out = Read(dir / "out");
  r.err = Read(dir / "err");
  return r;
}

// A case's disc: links to every file of the demo disc, then the damage.
fs::path MakeDisc(const fs::path& dir, const Damage& damage)
{
  const fs::path disc = dir / "disc";
  fs::create_directories(disc);
  for (const auto& e : fs::recursive_directory_iterator(DEMO))
  {
    const fs::path rel = fs::relative(e.path(), DEMO);
    if (e.is_directory())
      fs::create_directories(disc / rel);
    else
      fs::create_symlink(e.path(), disc / rel);
  }
  if (damage)
    damage(disc);
  return disc;
}

class Hostile : public ::testing::Test
{
protected:
  fs::path root;
  void SetUp() override
  {
    if (!fs::is_directory(DEMO))
      GTEST_SKIP() << "no demo disc at " << DEMO;
    root = fs::temp_directory_path() /
           ("hostile_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
  }
  void TearDown() override
  {
    if (!root.empty() && !HasFailure())
      fs::remove_all(root);
  }

  // Boots every case, a few at a time, and checks each.
  void RunTable(const std::vector<Case>& cases)
  {
    std::vector<BootResult> runs(cases.size());
    std::vector<fs::path> dirs(cases.size());
    const size_t parallel = 3;
    for (size_t first = 0; first < cases.size(); first += parallel)
    {
      std::vector<std::future<void>> jobs;
      for (size_t i = first; i < std::min(cases.size(), first + parallel); i++)
      {
        dirs[i] = root / cases[i].name;
        fs::create_directories(dirs[i] / "cards");
        const fs::path disc = MakeDisc(dirs[i], cases[i].damage);
        jobs.push_back(
            std::async(std::launch::async, [&, i, disc]
                       { runs[i] = Boot(dirs[i], disc, cases[i].frames, cases[i].script, ""); }));
      }
      for (auto& j : jobs)
        j.get();
    }
    for (size_t i = 0; i < cases.size(); i++)
      Check(cases[i], runs[i], dirs[i]);
  }

  static std::string Tail(const std::string& s)
  {
    return s.size() < 1500 ? s : "..." + s.substr(s.size() - 1500);
  }

  static void Check(const Case& c, const BootResult& r, const fs::path& dir)
  {
    SCOPED_TRACE(std::string(c.name) + " (output in " + dir.string() + ")");
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by a signal";
    const int code = WEXITSTATUS(r.status);
    EXPECT_NE(code, 137) << "still running after " << BOOT_SECONDS << " s";
    EXPECT_LT(r.out.size() + r.err.size(), 1u << 20) << "a megabyte of log: retried without end";
    if (c.outcome == Outcome::STOPS)
    {
      EXPECT_EQ(code, 3) << Tail(r.err);
      const size_t stop = r.err.find(" stopped: ");
      ASSERT_NE(stop, std::string::npos) << Tail(r.err);
      const std::string line = r.err.substr(stop, r.err.find('\n', stop) - stop);
      std::printf("%-28s %5.1f s%s\n", c.name, r.seconds, line.c_str());
      EXPECT_NE(line.find(c.file), std::string::npos) << line;
      EXPECT_EQ(r.err.find("frame limit"), std::string::npos) << Tail(r.err);
    }
    else
    {
      EXPECT_EQ(code, 0) << Tail(r.err);
      EXPECT_NE(r.err.find("frame limit of " + std::to_string(c.frames)), std::string::npos)
          << Tail(r.err);
      EXPECT_NE(r.out.find(c.file), std::string::npos) << Tail(r.out);
      std::printf("%-28s %5.1f s goes on: %s\n", c.name, r.seconds, c.file.c_str());
    }
  }
};

// The launcher's cursor moved down `downs` items, then CROSS.
std::string MoveAndLaunch(int downs)
{
  std::string s;
  int f = 20;
  for (int j = 0; j < downs; j++, f += 12)
    s += std::to_string(f) + " 0 press DOWN\n" + std::to_string(f + 6) + " 0 release DOWN\n";
  return s + std::to_string(f + 6) + " 0 press CROSS\n" + std::to_string(f + 12) +
         " 0 release CROSS\n";
}

TEST_F(Hostile, DamagedModulesAndImagesStopWithTheirNames)
{
  const std::vector<Case> cases = {
      // The launcher's start-up: the I/O-processor image and modules.
      {"ioprp280-missing", Remove("MODULES2/IOPRP280.IMG"), Outcome::STOPS, "IOPRP280.IMG"},
      {"hub-d-missing", Remove("MODULES2/HUB_D.IRX"), Outcome::STOPS, "HUB_D.IRX"},
      {"hub-d-noise", Noisy("MODULES2/HUB_D.IRX", 1), Outcome::STOPS, "HUB_D.IRX"},
      {"module-folder-empty",
       [](const fs::path& d)
       {
         fs::remove_all(d / "MODULES2");
         fs::create_directory(d / "MODULES2");
       },
       Outcome::STOPS, "MODULES2"},
      {"mtapman-missing", Remove("MODULES2/MTAPMAN.IRX"), Outcome::STOPS, "MTAPMAN.IRX"},
      {"sdrdrv-missing", Remove("MODULES2/SDRDRV.IRX"), Outcome::STOPS, "SDRDRV.IRX"},
      // The launcher's data image.
      {"loader-img-empty", Edit("LOADER.IMG", [](std::string& b) { b.clear(); }), Outcome::STOPS,
       "LOADER.IMG"},
      {"loader-img-missing", Remove("LOADER.IMG"), Outcome::STOPS, "LOADER.IMG"},
      {"loader-img-first-sector", Cut("LOADER.IMG", 0.0001), Outcome::STOPS, "LOADER.IMG"},
      {"loader-img-cut", Cut("LOADER.IMG", 0.5), Outcome::STOPS, "LOADER.IMG"},
      {"loader-img-section-table",
       Spoil("LOADER.IMG", [](const std::string&) { return std::pair<size_t, size_t>(0, 36); }),
       Outcome::STOPS, "LOADER.IMG"},
      {"loader-img-entries",
       Spoil("LOADER.IMG", [](const std::string& b)
             { return std::pair<size_t, size_t>(Word(b, 8), Word(b, 12) - Word(b, 8)); }),
       Outcome::STOPS, "LOADER.IMG"},
      {"loader-img-hash-table",
       Spoil("LOADER.IMG",
             [](const std::string& b) { return std::pair<size_t, size_t>(Word(b, 32), 16384); }),
       Outcome::STOPS, "LOADER.IMG"},
      {"loader-img-names",
       Spoil("LOADER.IMG", [](const std::string& b)
             { return std::pair<size_t, size_t>(Word(b, 16), Word(b, 20) - Word(b, 16)); }),
       Outcome::STOPS, "LOADER.IMG"},
      // Files inside it.
      {"sound-bank-header", InImage("BNK_00.SH"), Outcome::STOPS, "bnk_00.sh"},
      // The classic program's start-up, booted directly.
      {"classic-module-folder-empty",
       Both(Boots("TARNVELO.ELF"),
            [](const fs::path& d)
            {
              fs::remove_all(d / "MODULES");
              fs::create_directory(d / "MODULES");
            }),
       Outcome::STOPS, "MODULES"},
      // Its archives: the framework's checks on what it cannot do without are fatal.
      {"classic-ui-archive", Both(Boots("TARNVELO.ELF"), Noisy("CLASSIC/UITAR.SR", 3)),
       Outcome::STOPS, "uitar.sr"},
      {"classic-movie-archive", Both(Boots("TARNVELO.ELF"), Noisy("CLASSIC/MOVIE.SR", 4)),
       Outcome::STOPS, "movie.sr"},
  };
  RunTable(cases);
}

TEST_F(Hostile, DamagedDataTheProgramsCanDoWithoutLetThemGoOn)
{
  // The launcher's font, background, a preview movie, the attract movie, the menu music and the
  // sound bank's samples, all damaged at once: each is left out or skipped.
  Damage pictures;
  for (const char* leaf :
       {"DEFAULTFONT.TPS", "BACKGROUND.RAW", "ZELVO.PSS", "DEMO.PSS", "NOON.MTT", "BNK_00.SB"})
    pictures = pictures ? Both(pictures, InImage(leaf)) : InImage(leaf);
  // Programs chosen in the menu that cannot be loaded (random bytes; cut inside the last loaded
  // segment, the debug information after it not being loaded): each refused before the
  // shutdown with the notice, and the menu goes on to the next choice.
  const Damage programs = Both(Noisy("TARNVELO.ELF", 7),
                               [](const fs::path& d)
                               {
                                 Put(d / "SCORVALE.ELF", Read(DEMO / "TARNVELO.ELF"));
                                 Cut("SCORVALE.ELF", 0.25)(d);
                               });
  const std::vector<Case> cases = {
      {"launcher-data", pictures, Outcome::GOES_ON, "hub: menu ready"},
      {"programs", programs, Outcome::GOES_ON,
       "launch: cdrom0:\\SCORVALE.ELF cannot be loaded: a segment lies outside the file", 200,
       MoveAndLaunch(5) + "150 0 press DOWN\n156 0 release DOWN\n162 0 press CROSS\n"
                          "168 0 release CROSS\n"},
      {"classic-ui-archive-cut", Both(Boots("TARNVELO.ELF"), Cut("CLASSIC/UITAR.SR", 0.5)),
       Outcome::GOES_ON, "Loaded resfile:movie.sr", 40},
  };
  RunTable(cases);
  const std::string out = Read(root / "programs" / "out");
  EXPECT_NE(out.find("launch: cdrom0:\\TARNVELO.ELF cannot be loaded: not a program"),
            std::string::npos)
      << out;
}

TEST_F(Hostile, CardFolderWithLinksOutRunsToItsFrameLimitTouchingNothingOutside)
{
  // The launcher reads the option file and the classic games' save at start-up; both are links
  // out of the card here, and the card's folder links to the host's root.
  const fs::path dir = root / "card";
  fs::create_directories(dir / "cards");
  const fs::path canary = dir / "canary";
  Put(canary, "outside the card");
  LinkedCard(dir / "cards", canary);
  const fs::path disc = MakeDisc(dir, nullptr);
  const BootResult r = Boot(dir, disc, 60, "", "");
  Check({"card", nullptr, Outcome::GOES_ON, "hub: menu ready", 60}, r, dir);
  EXPECT_NE(r.err.find("a damaged entry"), std::string::npos) << r.err;
  EXPECT_EQ(Read(canary), "outside the card");
  EXPECT_LT(r.seconds, BOOT_SECONDS);
}

TEST_F(Hostile, MistypedSettingsAreRefusedBeforeTheRunStarts)
{
  struct Setting
  {
    const char* assignment;
    const char* allowed; // part of the message
  };
  const Setting settings[] = {
      {"CONSOLE_FRAME_LIMIT=abc", "use a whole number from 0"},
      {"CONSOLE_FRAME_LIMIT=-5", "use a whole number from 0"},
      {"CONSOLE_CLOCK=fast", "use real or virtual"},
      {"CONSOLE_EE_RAM_MB=1000", "from 32 to 256"},
      {"CONSOLE_EE_RAM_MB=1", "from 32 to 256"},
      {"CONSOLE_FAULTS=garbage", "\"garbage\" is not a fault: use disc-read-error=LSN"},
      {"CONSOLE_FAULTS=card0=pull:x", "\"card0=pull:x\" is not a fault"},
      {"CONSOLE_VIDEO=window", "use sdl, headless or auto"},
  };
  fs::create_directories(root);
  for (const Setting& s : settings)
  {
    SCOPED_TRACE(s.assignment);
    const BootResult r = Boot(root, DEMO, 100, "", s.assignment);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 2);
    const std::string name(s.assignment, std::strchr(s.assignment, '=') - s.assignment);
    EXPECT_NE(r.err.find("console: " + name + "="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(s.allowed), std::string::npos) << r.err;
    EXPECT_EQ(r.out, ""); // nothing started
  }
}
} // namespace
