// launcher_boot_test.cpp -- the launcher booted from test discs whose game programs are probes
// (hub_probe.cpp), driven by input scripts on the virtual clock: the menu on screen and its
// cursor, the attract movie after 50 idle seconds, the extras screen, every item's launch with
// its path, arguments, options and save, the way back with "-nologo", a program missing from
// the disc and damaged hand-off blocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"
#include "tests/support/classic_save.h"

namespace
{
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

fs::path Root()
{
  static const fs::path root = []
  {
    const fs::path p = fs::temp_directory_path() / ("launcher_boot_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

// Made first, so the folder's name outlives the clean-up at exit.
struct Cleanup
{
  Cleanup() { Root(); }
  ~Cleanup() { fs::remove_all(Root()); }
} s_cleanup;

void Put(const fs::path& path, const std::string& bytes)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A port game's save: size and checksum words, 16 payload bytes 0xB0.., zeros to the table's
// size less the option area.
std::string PortSave(int tableSize)
{
  std::string body(static_cast<size_t>(tableSize - 256), '\0');
  uint32_t sum = 0;
  for (int i = 0; i < 16; i++)
  {
    body[8 + i] = static_cast<char>(0xB0 + i);
    sum += 0xB0 + i;
  }
  const uint32_t words[2] = {16, ~sum};
  std::memcpy(body.data(), words, sizeof(words));
  return body;
}

// A card in slot 1 with the saves of items 0..2 and the classic games' file; item 3's is not
// there.
void MakeCard(const fs::path& dir)
{
  const fs::path title = dir / "slot1" / "BASLUS-37580";
  Put(title / "zelvo.sav", PortSave(5120));
  Put(title / "kesh.sav", PortSave(81920));
  Put(title / "klvrn.sav", PortSave(32768));
  // Its first payload word (after the checksum) is the one the classic probes report.
  Put(title / "qtgames.sav", classicsave::Make("\xD0\xD1\xD2\xD3"));
}

// An input script that moves the cursor `downs` items down from the first, then presses CROSS.
std::string MoveAndLaunch(int downs, int from = 40)
{
  std::string s;
  int f = from;
  for (int j = 0; j < downs; j++, f += 20)
    s += std::to_string(f) + " 0 press DOWN\n" + std::to_string(f + 8) + " 0 release DOWN\n";
  s += std::to_string(f + 10) + " 0 press CROSS\n" + std::to_string(f + 18) + " 0 release CROSS\n";
  return s;
}

// One boot: the probe starts the launcher (after parking a block of kind bootArg, if any); each
// launcher run takes the next script.
struct BootRun
{
  std::string log;
  fs::path shots;
};

BootRun Boot(const std::string& name, const std::string& disc, const std::string& bootArg,
             const std::vector<std::string>& scripts, int frameLimit,
             const std::string& returns = "", int shotEvery = 30)
{
  BootRun r;
  const fs::path dir = Root() / name;
  MakeCard(dir / "mc");
  std::string list;
  for (size_t i = 0; i < scripts.size(); i++)
  {
    const fs::path script = dir / ("script" + std::to_string(i) + ".txt");
    Put(script, scripts[i]);
    list += (i ? ":" : "") + script.string();
  }
  r.shots = dir / "shots";
  r.log = bootrun::Run({.disc = disc,
                        .args = bootArg,
                        .frames = frameLimit,
                        .env = "CONSOLE_SCREENSHOT_EVERY=" + std::to_string(shotEvery) +
                               " CONSOLE_MEMCARD_DIR=" + (dir / "mc").string() +
                               " HUBTEST_SCRIPTS=" + list + " HUBTEST_SHOTS=" + r.shots.string() +
                               " HUBTEST_RETURNS=" + returns,
                        .unset = {"CONSOLE_WAV", "CONSOLE_INPUT_SCRIPT", "HUBTEST_RUN"}})
              .out;
  return r;
}

// What one probe printed.
struct Probe
{
  std::string path;
  Args args;
  std::map<int, std::string> options; // record -> "vibration=.. pad_config=.. autosave=.. game=.."
  std::string save;
};

std::vector<Probe> Probes(const std::string& log)
{
  std::vector<Probe> probes;
  size_t pos = 0;
  while (pos < log.size())
  {
    size_t end = log.find('\n', pos);
    if (end == std::string::npos)
      end = log.size();
    const std::string line = log.substr(pos, end - pos);
    pos = end + 1;
    auto quoted = [&](size_t from)
    {
      const size_t a = line.find('"', from), b = line.rfind('"');
      return line.substr(a + 1, b - a - 1);
    };
    if (line.rfind("probe: path ", 0) == 0)
      probes.push_back(Probe{quoted(0), {}, {}, {}});
    else if (probes.empty())
      continue;
    else if (line.rfind("probe: argv[", 0) == 0)
      probes.back().args.push_back(quoted(0));
    else if (line.rfind("probe: option ", 0) == 0)
      probes.back().options[std::stoi(line.substr(14))] = line.substr(line.find(' ', 14) + 1);
    else if (line.rfind("probe: save ", 0) == 0)
      probes.back().save = line.substr(12);
  }
  return probes;
}

int Count(const std::string& log, const std::string& what)
{
  int n = 0;
  for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1))
    n++;
  return n;
}

struct Shot
{
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The launcher's frame of that field in a run's frame folder (named "NN-hub-FIELD.png", NN the
// launcher's place among the run's programs).
fs::path HubFrame(const fs::path& dir, int field)
{
  char tail[32];
  std::snprintf(tail, sizeof tail, "-hub-%06d.png", field);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().ends_with(tail))
      return e.path();
  return dir / tail;
}

Shot Read(const fs::path& png)
{
  Shot s;
  if (fs::exists(png))
    gstest::ReadPng(png.string(), s.width, s.height, s.pixels);
  return s;
}

// Pixels that differ inside a rectangle of two frames.
int Differ(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1)
{
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      n += (a.pixels[y * a.width + x] & 0xFFFFFF) != (b.pixels[y * b.width + x] & 0xFFFFFF);
  return n;
}

const std::string SAVE_PORT = "size=16 valid=1 bytes=b0b1b2b3";
const std::string SAVE_CLASSIC = "size=23564 valid=1 bytes=d0d1d2d3";

TEST(LauncherBoot, EveryItemStartsItsProgramWithItsArgumentsAndTheMenuComesBack)
{
  std::vector<std::string> scripts;
  for (int item = 0; item < 9; item++)
    scripts.push_back(MoveAndLaunch(item));
  const BootRun r = Boot("table", "hubtest", "", scripts, 5000);
  const std::vector<Probe> probes = Probes(r.log);
  ASSERT_EQ(probes.size(), 9u) << r.log;

  struct Case
  {
    const char* path;
    Args args;
    const std::string& save;
  };
  const Case cases[9] = {
      {"cdrom0:\\ZELVO.ELF", {"", "-ll", "", "-loader", "-vrv", ""}, SAVE_PORT},
      {"cdrom0:\\KESH.ELF", {"", "", "", "-loader", "-vrv", ""}, SAVE_PORT},
      {"cdrom0:\\KLVRN_VX.ELF", {"", "-ll", "", "-loader", "-vrv", ""}, SAVE_PORT},
      // No "quarn.sav" on the card: no save, no "-vrv"; the block keeps what came back.
      {"cdrom0:\\VTQ.ELF", {"", "", "", "-loader", "", ""}, "size=0 valid=1 bytes=b0b1b2b3"},
      {"cdrom0:\\PLOVZEK.ELF", {"", "", "-clb"}, SAVE_CLASSIC},
      {"cdrom0:\\SCORVALE.ELF", {"", "", "-clb"}, SAVE_CLASSIC},
      {"cdrom0:\\TARNVELO.ELF", {"", "", "-clb"}, SAVE_CLASSIC},
      {"cdrom0:\\KELVRIN.ELF", {"", "-game", "kelvrin", "-clb", ""}, SAVE_CLASSIC},
      {"cdrom0:\\KELVRIN.ELF", {"", "-game", "kelvrint", "-clb", ""}, SAVE_CLASSIC},
  };
  for (int i = 0; i < 9; i++)
  {
    EXPECT_EQ(probes[i].path, cases[i].path) << "item " << i;
    EXPECT_EQ(probes[i].args, cases[i].args) << "item " << i;
    EXPECT_EQ(probes[i].save, cases[i].save) << "item " << i;
    // The count each probe leaves in the last record comes back through the launcher, which
    // takes the options only from a program of the family ("-nologo").
    EXPECT_EQ(probes[i].options.at(8),
              "vibration=1 pad_config=0 autosave=1 game=" + std::to_string(i))
        << "item " << i;
  }
  // Each probe's return started the launcher again and its menu came up.
  EXPECT_EQ(Count(r.log, "probe: back to the launcher"), 8) << r.log;
  EXPECT_EQ(Count(r.log, "hub: menu ready"), 9) << r.log;
  // The launch lines show the vectors as they are before the item and the host are applied.
  for (const auto& [line, count] : {std::pair{"launch: zelvo    -loader\n", 1},
                                    {"launch: vtq    -loader\n", 1},
                                    {"launch: kelvrin  -game\n", 2},
                                    {"launch: tarnvelo \n", 1},
                                    {"launch: cdrom0:\\KELVRIN.ELF\n", 2}})
    EXPECT_EQ(Count(r.log, line), count) << line;
  EXPECT_EQ(Count(r.log, "assert failed"), 0) << r.log;
  EXPECT_EQ(Count(r.log, "texture missing"), 0) << r.log;
}

TEST(LauncherBoot, MenuCursorAttractMovieAndControllerRemoval)
{
  // DOWN at field 100; the controller pulled and put back with CROSS; two more DOWNs to item 3,
  // whose preview is not in this disc's data image (so the 50 idle seconds cost little to run);
  // then no input until the attract movie, which a CROSS press ends.
  const std::string script = "100 0 press DOWN\n108 0 release DOWN\n"
                             "200 0 unplug\n260 0 plug\n280 0 press CROSS\n288 0 release CROSS\n"
                             "320 0 press DOWN\n328 0 release DOWN\n"
                             "340 0 press DOWN\n348 0 release DOWN\n"
                             "3500 0 press CROSS\n3508 0 release CROSS\n";
  const BootRun r = Boot("attract", "hubsparse", "", {script}, 3800);
  const fs::path shots = r.shots / "run0";
  const Shot before = Read(HubFrame(shots, 91));
  const Shot after = Read(HubFrame(shots, 151));
  ASSERT_EQ(before.width, 640u) << r.log;
  ASSERT_EQ(after.width, 640u);
  // The highlight left item 0 and the title changed.
  EXPECT_GT(Differ(before, after, 497, 8, 604, 96), 500) << "item 0 and 1 rows";
  EXPECT_GT(Differ(before, after, 63, 40, 280, 140), 1000) << "title";

  EXPECT_NE(r.log.find("hub: controller removed in state 0"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("hub: controller back, state 0"), std::string::npos) << r.log;

  // The idle period starts at the last input (DOWN released at field 348): the movie comes 50
  // seconds after it by the time base, which counts 0.983 s per second of fields (3,051 fields).
  const size_t at = r.log.find("attract: demo.pss at field ");
  ASSERT_NE(at, std::string::npos) << r.log;
  const int field = std::stoi(r.log.substr(at + 27));
  EXPECT_GE(field, 348 + 3030);
  EXPECT_LE(field, 348 + 3075);
  EXPECT_NE(r.log.find("attract: back to the menu"), std::string::npos) << r.log;
  // The menu is on screen again after the movie, as it was before it.
  const Shot menu = Read(HubFrame(shots, 391));
  const Shot last = Read(shots / "last.png");
  ASSERT_EQ(menu.width, 640u);
  ASSERT_EQ(last.width, 640u);
  EXPECT_LT(Differ(menu, last, 497, 8, 604, 400), 2000) << "the menu column as before";
}

// The first frame of a run folder that shows anything: the fields before the menu's are black.
fs::path FirstShown(const fs::path& dir)
{
  std::vector<fs::path> frames;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().find("-hub-") != std::string::npos)
      frames.push_back(e.path());
  std::sort(frames.begin(), frames.end());
  for (const fs::path& f : frames)
  {
    const Shot s = Read(f);
    if (std::any_of(s.pixels.begin(), s.pixels.end(), [](uint32_t p) { return p & 0xFFFFFF; }))
      return f;
  }
  return {};
}

TEST(LauncherBoot, FirstMenuFrameIsWholeOnAColdStartAndAfterAReturn)
{
  // Each launcher run: DOWN and UP back to item 0; the first run then starts item 0's probe,
  // which comes back with "-nologo". Every field is kept as a frame.
  const std::string downUp =
      "60 0 press DOWN\n68 0 release DOWN\n100 0 press UP\n108 0 release UP\n";
  const BootRun r =
      Boot("firstframe", "hubtest", "", {downUp + MoveAndLaunch(0, 140), downUp}, 500, "", 1);
  ASSERT_EQ(Count(r.log, "hub: menu ready"), 2) << r.log;
  for (const char* run : {"run0", "run1"})
  {
    const fs::path first = FirstShown(r.shots / run);
    ASSERT_FALSE(first.empty()) << run << "\n" << r.log;
    const Shot a = Read(first);
    const Shot b = Read(HubFrame(r.shots / run, 130));
    ASSERT_EQ(a.width, 640u) << run;
    ASSERT_EQ(b.width, 640u) << run;
    // The still layers match the menu's after the cursor came back: the title, and the item
    // column above and below the banner (whose colour cycles); the cursor, whose tip reaches
    // the column, and the preview movie change from frame to frame.
    EXPECT_EQ(Differ(a, b, 63, 40, 280, 140), 0) << run << ": title, first " << first;
    EXPECT_EQ(Differ(a, b, 503, 8, 604, 150), 0) << run << ": column above the banner";
    EXPECT_EQ(Differ(a, b, 503, 232, 604, 400), 0) << run << ": column below the banner";
  }
}

TEST(LauncherBoot, MissingProgramKeepsTheMenuAndGarbageOptionsGiveDefaults)
{
  // Item 3's program is not on this disc. Then up to the extras (3 -> 9), the credits movie,
  // back to the menu and down to item 4 (9 -> 4), which starts.
  std::string s = MoveAndLaunch(3);
  int f = 200;
  auto tap = [&](const char* button, int gap = 20)
  {
    s += std::to_string(f) + " 0 press " + button + "\n" + std::to_string(f + 8) + " 0 release " +
         button + "\n";
    f += gap;
  };
  for (int i = 0; i < 4; i++)
    tap("UP");
  tap("CROSS", 40);  // opens the extras
  tap("DOWN", 40);   // credits
  tap("CROSS", 600); // plays them to the end
  tap("TRIANGLE", 40);
  for (int i = 0; i < 5; i++)
    tap("DOWN");
  tap("CROSS");
  const BootRun r = Boot("missing", "hubmiss", "garbage", {s}, 2500);
  EXPECT_NE(r.log.find("hand-off block damaged: default options"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("launch: cdrom0:\\VTQ.ELF not found"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("extras: credtis.pss"), std::string::npos) << r.log;
  // The notice is on screen after the launch was refused (CROSS released at field 118).
  const Shot before = Read(HubFrame(r.shots / "run0", 91));
  const Shot notice = Read(HubFrame(r.shots / "run0", 151));
  ASSERT_EQ(before.width, 640u) << r.log;
  ASSERT_EQ(notice.width, 640u);
  // Between the preview and the item column the menu shows only its still background, which
  // the notice's box covers.
  EXPECT_GT(Differ(before, notice, 330, 226, 460, 370), 15000);
  const std::vector<Probe> probes = Probes(r.log);
  ASSERT_EQ(probes.size(), 1u) << r.log;
  EXPECT_EQ(probes[0].path, "cdrom0:\\PLOVZEK.ELF");
  EXPECT_EQ(probes[0].args, (Args{"", "", "-clb"}));
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(probes[0].options.at(i), "vibration=1 pad_config=0 autosave=1 game=0") << i;
}

TEST(LauncherBoot, MissingDataFilesLeaveTheirPicturesOut)
{
  // No background, no column or title picture and no preview for item 3, no attract movie.
  std::string s;
  for (int f : {40, 60, 80, 200})
    s += std::to_string(f) + " 0 press DOWN\n" + std::to_string(f + 8) + " 0 release DOWN\n";
  s += "230 0 press CROSS\n238 0 release CROSS\n";
  const BootRun r = Boot("sparse", "hubsparse", "", {s}, 600);
  EXPECT_NE(r.log.find("background ps2data\\textures\\background.raw missing"), std::string::npos)
      << r.log;
  EXPECT_NE(r.log.find("preview loader\\vtq.pss missing"), std::string::npos) << r.log;
  EXPECT_EQ(Count(r.log, "texture missing"), 0) << r.log;
  // Item 3 highlighted: its title and preview are not drawn at all, so the black screen shows.
  const Shot shot = Read(HubFrame(r.shots / "run0", 151));
  ASSERT_EQ(shot.width, 640u) << r.log;
  int lit = 0;
  for (int y = 40; y < 352; y++)
    for (int x = 63; x < 290; x++)
      lit += (shot.pixels[y * shot.width + x] & 0xFFFFFF) != 0;
  EXPECT_EQ(lit, 0);
  // The menu went on: the cursor reached item 4, whose program started.
  const std::vector<Probe> probes = Probes(r.log);
  ASSERT_EQ(probes.size(), 1u) << r.log;
  EXPECT_EQ(probes[0].path, "cdrom0:\\PLOVZEK.ELF");
}

TEST(LauncherBoot, ParkedOptionsAreTakenWhenTheyReadAsOptions)
{
  struct Case
  {
    const char* kind;
    std::string arg4, save;
  };
  const Case cases[] = {
      // A bad payload checksum costs only the parked save: the card's is read and passed on.
      {"badsum", "-vrv", SAVE_PORT},
      // Intact, autosave off: the card is not read, the parked save goes on.
      {"noautosave", "", "size=16 valid=1 bytes=a0a1a2a3"},
      // Autosave off and a bad checksum: no save goes on at all.
      {"badsum-noautosave", "", "size=0 valid=1 bytes=a0a1a2e3"},
  };
  for (const Case& c : cases)
  {
    const BootRun r = Boot(c.kind, "hubtest", c.kind, {MoveAndLaunch(0)}, 800);
    const std::vector<Probe> probes = Probes(r.log);
    ASSERT_EQ(probes.size(), 1u) << c.kind << "\n" << r.log;
    EXPECT_EQ(probes[0].path, "cdrom0:\\ZELVO.ELF") << c.kind;
    ASSERT_EQ(probes[0].args.size(), 6u) << c.kind;
    EXPECT_EQ(probes[0].args[4], c.arg4) << c.kind;
    const std::string autosave = std::strstr(c.kind, "noautosave") ? "0" : "1";
    EXPECT_EQ(probes[0].options.at(0), "vibration=1 pad_config=10 autosave=" + autosave + " game=0")
        << c.kind;
    EXPECT_EQ(probes[0].options.at(1), "vibration=0 pad_config=11 autosave=" + autosave + " game=0")
        << c.kind;
    EXPECT_EQ(probes[0].save, c.save) << c.kind;
    EXPECT_EQ(Count(r.log, "default options"), 0) << c.kind;
  }
}

TEST(LauncherBoot, OptionsSurviveAGameThatReturnsWithItsSaveAreaCleared)
{
  // Items 0 (its save is on the card: "-vrv") and 3 (none: started without a save) in turn;
  // each game changes options and returns with its save area cleared, then kept, so that every
  // start (with or without a save) meets every return (save cleared or kept).
  const std::vector<std::string> scripts = {MoveAndLaunch(0), MoveAndLaunch(3), MoveAndLaunch(0),
                                            MoveAndLaunch(3), MoveAndLaunch(0)};
  const BootRun r = Boot("roundtrip", "hubtest", "", scripts, 3500, "zero:zero:keep:keep");
  const std::vector<Probe> probes = Probes(r.log);
  ASSERT_EQ(probes.size(), 5u) << r.log;
  EXPECT_EQ(Count(r.log, "default options"), 0) << r.log;
  EXPECT_EQ(Count(r.log, "hand-off save not intact"), 2) << r.log;

  struct Step
  {
    const char* path;
    const char* arg4;
    std::string save;
  };
  const Step steps[5] = {
      {"cdrom0:\\ZELVO.ELF", "-vrv", SAVE_PORT},
      // After a cleared save area the launcher passes on none.
      {"cdrom0:\\VTQ.ELF", "", "size=0 valid=1 bytes=00000000"},
      {"cdrom0:\\ZELVO.ELF", "-vrv", SAVE_PORT},
      // A kept save goes on as it came back, though without "-vrv".
      {"cdrom0:\\VTQ.ELF", "", SAVE_PORT},
      {"cdrom0:\\ZELVO.ELF", "-vrv", SAVE_PORT},
  };
  for (int i = 0; i < 5; i++)
  {
    const Probe& p = probes[i];
    EXPECT_EQ(p.path, steps[i].path) << "start " << i;
    ASSERT_EQ(p.args.size(), 6u) << "start " << i;
    EXPECT_EQ(p.args[4], steps[i].arg4) << "start " << i;
    EXPECT_EQ(p.save, steps[i].save) << "start " << i;
    // What the previous game changed, whatever it did with its save area.
    const std::string pad = i == 0 ? "0" : std::to_string(100 + i);
    const std::string vibration = i == 0 ? "1" : std::to_string(i & 1);
    EXPECT_EQ(p.options.at(0), "vibration=1 pad_config=" + pad + " autosave=1 game=0")
        << "start " << i;
    EXPECT_EQ(p.options.at(3), "vibration=" + vibration + " pad_config=0 autosave=1 game=0")
        << "start " << i;
    EXPECT_EQ(p.options.at(8), "vibration=1 pad_config=0 autosave=1 game=" + std::to_string(i))
        << "start " << i;
  }
}
} // namespace

TEST(LauncherBoot, ScriptedSessionAcrossProgramsEndsAtTheRunsFrameLimit)
{
  // The demo disc: the menu, down to the polygon game, which leaves through its pause menu
  // (join, pause, EXIT GAME, YES); back in the menu, down to item 3, whose program is not on
  // the disc. One section of the script per program, one frame limit for the whole run.
  std::string s = "[hub]\n" + MoveAndLaunch(6);
  s += "[tarnvelo]\n";
  // The polygon game: START on its title, START and CROSS begin a race (the game holds its
  // player while racing), then the pause menu.
  for (const auto& [f, button] : {std::pair{100, "START"},
                                  {220, "START"},
                                  {260, "CROSS"},
                                  {330, "START"},
                                  {360, "DOWN"},
                                  {370, "DOWN"},
                                  {380, "DOWN"},
                                  {390, "CROSS"},
                                  {420, "DOWN"},
                                  {430, "CROSS"}})
    s += std::to_string(f) + " 0 press " + button + "\n" + std::to_string(f + 4) + " 0 release " +
         button + "\n";
  s += "[hub]\n" + MoveAndLaunch(3);
  const fs::path dir = Root() / "session";
  const fs::path shots = dir / "shots";
  // Only each program's first frame and the last one are written.
  const bootrun::Result r = bootrun::Run(
      {.disc = "demo",
       .script = s,
       .frames = 830,
       .env = "CONSOLE_SCREENSHOT_EVERY=1000000 CONSOLE_SCREENSHOTS=" + shots.string() +
              " CONSOLE_MEMCARD_DIR=" + (dir / "mc").string(),
       .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"launch: cdrom0:\\TARNVELO.ELF\n", "Loaded resfile:tarn.sr\n",
                                 "Launching cdrom0:\\HUB.ELF;1", "hub: menu ready",
                                 "launch: cdrom0:\\VTQ.ELF not found\n",
                                 "frame limit of 830 fields reached"});

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(shots))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"01-hub-000001.png", "02-tarnvelo-000001.png",
                                             "03-hub-000001.png", "last.png"}));
  // Each program's first field is black: nothing of the previous program's pictures shows.
  for (const char* first : {"01-hub-000001.png", "02-tarnvelo-000001.png", "03-hub-000001.png"})
  {
    const Shot shot = Read(shots / first);
    ASSERT_EQ(shot.width, 640u) << first;
    EXPECT_EQ(std::count_if(shot.pixels.begin(), shot.pixels.end(),
                            [](uint32_t p) { return (p & 0xFFFFFF) != 0; }),
              0)
        << first;
  }
  // The run ended on the notice: its dark blue box fills the middle of the screen, where the
  // menu shows the preview, the banner and the item column.
  const Shot last = Read(shots / "last.png");
  ASSERT_EQ(last.width, 640u);
  int navy = 0;
  for (int y = 260; y < 360; y++)
    for (int x = 100; x < 560; x++)
    {
      const uint32_t p = last.pixels[y * last.width + x];
      const uint32_t red = p & 0xFF, green = (p >> 8) & 0xFF, blue = (p >> 16) & 0xFF;
      navy += red < 40 && green < 40 && blue >= 24 && blue < 90;
    }
  EXPECT_GT(navy, 100 * 460 * 95 / 100) << "the notice's box";
}
