// mkcabbram.cpp -- writes a battery RAM file for the arcade board: the records as the image's
// own code writes them (defaults and signature, then the chosen counters and histogram bins),
// then, on request, damaged lanes.
//
//   mkcabbram OUT [--counter N=VALUE]... [--field N:LOW-HIGH=VALUE]... [--hist H:BIN=VALUE]...
//                 [--tourney MASK[:JOIN[:COIN]]] [--damage LANE:XOR]...
//
// Counters 0, 1, 0x15, 0x17 and 0x18 are the option words; --field sets bits LOW..HIGH of one
// and keeps the rest of its default (0x17:7-9=SLOT is a linked cabinet's place). --tourney
// stores a tournament set up for the slots of MASK (join mode 0 Any, 1 Remote, 2 Quick; coin
// mode 1 free play), every choice free and the tracks' own laps. OUT is made afresh.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "board/host/board_settings.h"
#include "cabinet/game/gtourney.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/nvram/ee.h"
#include "console/base/settings.h"

namespace
{
const char USAGE[] = "usage: mkcabbram OUT [--counter N=VALUE]... [--field N:LOW-HIGH=VALUE]...\n"
                     "                 [--hist H:BIN=VALUE]... [--tourney MASK[:JOIN[:COIN]]]\n"
                     "                 [--damage LANE:XOR]...\n";

bool Number(const std::string& text, unsigned long& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  value = std::strtoul(text.c_str(), &end, 0);
  return *end == 0;
}

struct Setting
{
  unsigned long a = 0, b = 0, value = 0;
};

struct Field
{
  unsigned long counter = 0, low = 0, high = 0, value = 0;
};

// "N:LOW-HIGH=VALUE", the value fitting its bits.
bool ParseField(const std::string& arg, Field& f)
{
  const size_t colon = arg.find(':'), dash = arg.find('-', colon), eq = arg.find('=', dash);
  if (colon == std::string::npos || dash == std::string::npos || eq == std::string::npos)
    return false;
  if (!Number(arg.substr(0, colon), f.counter) ||
      !Number(arg.substr(colon + 1, dash - colon - 1), f.low) ||
      !Number(arg.substr(dash + 1, eq - dash - 1), f.high) || !Number(arg.substr(eq + 1), f.value))
    return false;
  return f.counter < EE_COUNTERS && f.low <= f.high && f.high < 32 &&
         (f.value >> (f.high - f.low + 1)) == 0;
}

// "A=V" or "A:B=V" (with `pair`), or "A:B" for damage.
bool Parse(const std::string& arg, bool pair, char last, Setting& s)
{
  const size_t sep = arg.find(pair ? ':' : last);
  if (sep == std::string::npos)
    return false;
  if (!pair)
    return Number(arg.substr(0, sep), s.a) && Number(arg.substr(sep + 1), s.value);
  const size_t eq = arg.find(last, sep + 1);
  if (eq == std::string::npos)
    return Number(arg.substr(0, sep), s.a) && Number(arg.substr(sep + 1), s.value);
  return Number(arg.substr(0, sep), s.a) && Number(arg.substr(sep + 1, eq - sep - 1), s.b) &&
         Number(arg.substr(eq + 1), s.value);
}

// "MASK[:JOIN[:COIN]]": the record the game's own save writes, choices free.
bool ParseTourney(const std::string& arg, game::TourneyRecord& r)
{
  unsigned long v[3] = {0, 0, 0};
  size_t from = 0;
  for (int k = 0; k < 3; k++)
  {
    const size_t colon = arg.find(':', from);
    if (!Number(arg.substr(from, colon - from), v[k]))
      return false;
    if (colon == std::string::npos)
      break;
    from = colon + 1;
    if (k == 2)
      return false;
  }
  if (v[0] >= 0x100 || v[1] > game::JOIN_QUICK || v[2] > 1)
    return false;
  r = game::TourneyRecord{};
  r.coin_mode = uint8_t(v[2]);
  r.join_mode = uint8_t(v[1]);
  r.cabinet_mask = uint32_t(v[0]);
  r.track = r.car = r.shifter = r.drones = r.catch_up = -1;
  r.marker = game::TOURNEY_MARKER;
  return true;
}

int Fail(const std::string& what)
{
  std::fprintf(stderr, "mkcabbram: %s\n%s", what.c_str(), USAGE);
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 2 || argv[1][0] == '-')
    return Fail("no output file");
  const std::string out = argv[1];
  std::vector<Setting> counters, hists, damage;
  std::vector<Field> fields;
  bool tourney = false;
  game::TourneyRecord record{};
  for (int i = 2; i < argc; i++)
  {
    const std::string opt = argv[i];
    if (i + 1 >= argc)
      return Fail("\"" + opt + "\" needs a value");
    const std::string arg = argv[++i];
    Setting s;
    if (opt == "--counter" && Parse(arg, false, '=', s) && s.a < EE_COUNTERS)
      counters.push_back(s);
    else if (Field f; opt == "--field" && ParseField(arg, f))
      fields.push_back(f);
    else if (opt == "--hist" && Parse(arg, true, '=', s) && s.a < EE_HISTOGRAMS && s.b < 20 &&
             s.value <= 255)
      hists.push_back(s);
    else if (opt == "--tourney" && ParseTourney(arg, record))
      tourney = true;
    else if (opt == "--damage" && Parse(arg, false, ':', s) && s.a < board::BRAM_LANES &&
             s.value <= 255)
      damage.push_back(s);
    else
      return Fail("bad " + opt + " \"" + arg + "\"");
  }

  std::error_code ec;
  std::filesystem::remove(out, ec);
  board::RegisterBoardSettings();
  console::SetSetting("CONSOLE_CLOCK", "virtual");
  console::SetSetting("BOARD_BRAM", out);
  board::MapRam();
  board::SetCurrent(std::make_unique<board::Board>());
  uint8_t* bram = board::MapBram();
  board::Current().regs().AttachBram(bram);
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  CabExcInstall();

  ee_init(); // a blank battery RAM: the defaults and the signature
  for (const Setting& s : counters)
    ee_set(int(s.a), uint32_t(s.value));
  for (const Field& f : fields)
  {
    const uint32_t mask = uint32_t((2ull << f.high) - (1ull << f.low));
    const uint32_t old = uint32_t(ee_get(int(f.counter)));
    ee_set(int(f.counter), (old & ~mask) | (uint32_t(f.value << f.low) & mask));
  }
  for (const Setting& s : hists)
    ee_hist_set(int(s.a), int(s.b), int(s.value));
  ee_finish();
  if (g_ee_stats.verify_errors)
    return Fail("the battery RAM did not keep what was written");
  if (tourney)
  {
    // Byte by byte in the lanes, as the game stores it.
    uint8_t bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof bytes);
    for (size_t i = 0; i < sizeof bytes; i++)
      bram[game::TOURNEY_BRAM + i] = bytes[i];
  }
  for (const Setting& s : damage)
    bram[s.a] ^= uint8_t(s.value);
  board::SetCurrent(nullptr);
  std::printf("mkcabbram: %s: %zu counters, %zu fields, %zu bins, %s, %zu damaged lanes\n",
              out.c_str(), counters.size(), fields.size(), hists.size(),
              tourney ? "a tournament" : "no tournament", damage.size());
  return 0;
}
