// st_start.cpp -- the self-test's start routine, the defaults, the crash report and the main
// menu with its status lines.
#include "cabinet/clock/clock.h"
#include "cabinet/coin/coin.h"
#include "cabinet/disk/hd.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/net/net.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/pots/pot.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/selftest/st_disk.h"
#include "cabinet/selftest/st_mem.h"
#include "cabinet/selftest/st_net.h"
#include "cabinet/selftest/st_sound.h"
#include "cabinet/selftest/st_stats.h"
#include "cabinet/sound/snd.h"
#include "cabinet/tty/tty.h"
#include "cabinet/video/txt.h"
#include "cabinet/video/video.h"

extern "C" const char _end[];

// What the start reaches of later builds.

namespace
{
constexpr uint32_t RAM_END = 0x80800000;
constexpr uint32_t BATTERY_WEAK = 0x200;
constexpr int REASON_COLUMNS = 63, REASON_ROWS = 16;

uint32_t s_debug = 0;
uint32_t s_menu_frames = 0;

const char* const REG_NAMES[32] = {"r0", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                   "t3", "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                   "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

const char* GameTable()
{
  const CabGameInfo* g = CabGameInfoGet();
  return g->options ? static_cast<const char*>(g->options.get()) : g_st_game_table;
}

const char* GameTable2()
{
  const CabGameInfo* g = CabGameInfoGet();
  return g->options2 ? static_cast<const char*>(g->options2.get()) : nullptr;
}

// The reason's characters up to a NUL, the end of RAM or the end of the image, whichever
// comes first: the record's pointer was only range-checked.
uint32_t ReasonLimit(uint32_t addr)
{
  if (addr >= 0x80000000 && addr < RAM_END)
    return RAM_END;
  return CabAddr(_end);
}

// Prints the reason in lines of at most 63 columns broken at blanks (a longer word is cut with
// '-'); returns the row after it.
int PrintReason(uint32_t addr, int row)
{
  const char* p = CabAt<const char>(addr);
  const char* const end = CabAt<const char>(ReasonLimit(addr));
  int rows = 0;
  while (p < end && *p && rows < REASON_ROWS)
  {
    while (p < end && *p == ' ')
      p++;
    if (p >= end || !*p)
      break;
    char line[REASON_COLUMNS + 1];
    int n = 0, last_blank = -1;
    const char* q = p;
    while (q < end && *q && n < REASON_COLUMNS)
    {
      if (*q == ' ')
        last_blank = n;
      line[n++] = *q++;
    }
    if (q < end && *q && *q != ' ' && n == REASON_COLUMNS)
    {
      if (last_blank > 0)
      {
        n = last_blank;
        q = p + last_blank;
      }
      else
      {
        // A word longer than the line.
        n = REASON_COLUMNS - 1;
        q = p + n;
        line[n++] = '-';
      }
    }
    line[n] = 0;
    txt_print(0, row++, line, TXT_LIGHT);
    rows++;
    p = q;
  }
  return row;
}

void Hex(int column, int row, const char* label, uint32_t value)
{
  txt_print(column, row, label, TXT_CYAN);
  txt_hex(-1 == column ? -1 : column + int(libc::strlen(label)), row, value, 8, 0, TXT_LIGHT);
}

void CrashReport()
{
  CabCrashRecord* r = CabCrash();
  r->stack_top = CAB_STACK_TOP;
  r->data_end = CabAddr(_end);
  if (r->count <= 0 && !r->reason)
  {
    // A watchdog's reset is the one the boot marked; a requested reboot, a cleared record or
    // a board fresh from power-up has nothing to tell.
    if (r->count != CAB_COUNT_WATCHDOG || (s_debug & 0x80))
    {
      const int32_t count = r->count;
      libc::memset(&r->reason, 0, sizeof *r - sizeof r->marker);
      r->count = count == CAB_COUNT_REBOOT ? count : -1;
      return;
    }
    r->count = 25;
    r->reason = CabAddr("WATCHDOG RESET");
  }
  if ((r->count < 0 && r->count != CAB_COUNT_REBOOT) || (!r->reason && !r->pc && !r->sp))
    return;
  txt_clear();
  int row = 1;
  if (r->reason)
    row = PrintReason(r->reason, row);
  else
    txt_print(0, row++, "UNKNOWN ERROR", TXT_LIGHT);
  row++;
  Hex(0, row, "PC=", r->pc);
  Hex(13, row++, "  SP=", r->sp);
  Hex(0, row, "SR=", r->status);
  Hex(11, row++, "  CAUSE=", r->cause);
  Hex(0, row++, "BadVAddr=", r->badvaddr);
  row++;
  for (int i = 0; i < 32; i++)
  {
    char name[4] = {REG_NAMES[i][0], REG_NAMES[i][1], '=', 0};
    Hex((i % 4) * 14, row + i / 4, name, r->regs[i]);
  }
  row += 9;
  if ((r->sp & 3) == 0)
  {
    int column = 0, r2 = row;
    for (uint32_t a = r->sp; a > r->data_end && a < r->stack_top && column < 3; a += 4)
    {
      char text[24];
      libc::snprintf(text, sizeof text, " *%08X =%08X", a, *CabAt<volatile uint32_t>(a));
      txt_print(column * 20, r2, text, TXT_LIGHT);
      if (++r2 > 46)
      {
        r2 = row;
        column++;
      }
    }
  }
  txt_print(-1, 47, "THREE TAPS AND YOU'RE OUT", TXT_YELLOW);
  sw_flush();
  int taps = 0;
  for (int f = 0; f < 1199 && taps < 3; f++)
  {
    CabFrameWait(0);
    const uint32_t e = sw_read(SW_ABORT | SW_REVERSE);
    taps += (e & SW_ABORT ? 1 : 0) + (e & SW_REVERSE ? 1 : 0);
  }
  libc::memset(&r->reason, 0, sizeof *r - sizeof r->marker);
  r->count = -1;
  CabReboot();
}

// Option editor screens on a counter.
int EditCounter(int counter, const char* table)
{
  if (!table)
    return st_not_built(nullptr);
  const uint32_t old = uint32_t(ee_get(counter));
  const uint32_t value = st_options(table, old, 8, 43, nullptr);
  if (value != old)
    ee_set(counter, value);
  return 0;
}

int DebugOptions(const StMenu*)
{
  EditCounter(1, g_st_debug_table);
  s_debug = (uint32_t(ee_get(1)) & ~3u) | (s_debug & 0x10);
  return 0;
}

int GameOptions(const StMenu*)
{
  return EditCounter(0x17, GameTable());
}

int GameDifficulty(const StMenu* e)
{
  if (!GameTable2())
    return st_not_built(e);
  return EditCounter(0x18, GameTable2());
}

int ExitToGame(const StMenu*)
{
  g_cab_test_switch.reboot = false;
  CabCrash()->selftest_reboot = 0;
  CabReboot();
}

void Identity()
{
  const CabGameInfo* g = CabGameInfoGet();
  const char* version = g->version ? g->version.get() : "";
  char line[64];
  if (g->entry.get() == st_nogame)
    libc::snprintf(line, sizeof line, "ARCADE BOARD - NO GAME LINKED");
  else
    libc::snprintf(line, sizeof line, "ARCADE BOARD - GAME %s", version);
  txt_print(-1, 43, line, TXT_GREEN);
}

// The game set-up texts: the choices of the game options and of the difficulty, each short
// enough for the 16-byte fields a cabinet announces itself with on the link.
void SetUpTexts()
{
  char options[16], difficulty[16], line[40];
  st_setup_texts(options, difficulty);
  libc::snprintf(line, sizeof line, "%s   %s", options, difficulty);
  txt_print(-1, 44, line, TXT_LIGHT);
}

} // namespace

void st_setup_texts(char options[16], char difficulty[16])
{
  st_setup_text(GameTable(), uint32_t(ee_get(0x17)), "GAME ", options, 16);
  st_setup_text(GameTable2(), uint32_t(ee_get(0x18)), "DIFF ", difficulty, 16);
}

namespace
{
int MainStatus(const StMenu* entry)
{
  if (!entry)
  {
    s_menu_frames = 0;
    const int at = 2 + txt_print(2, 2, "Entered:  ", TXT_CYAN);
    clock_text(at, 2, TXT_LIGHT);
    Identity();
    SetUpTexts();
    return 0;
  }
  if ((++s_menu_frames & 15) == 0)
  {
    static const char WEAK[] = "Battery needs to be Replaced";
    if ((cab_io_r32(CAB_BATTERY) & BATTERY_WEAK) && (s_menu_frames & 16))
      txt_print(-1, 41, WEAK, TXT_RED | TXT_OPAQUE);
    else
      txt_erase_text(-1, 41, WEAK, TXT_RED);
  }
  return 0;
}

} // namespace

int st_coin_options(const StMenu* entry);
int st_controls_test(const StMenu* entry);
int st_monitor_tests(const StMenu* entry);

const StMenu g_st_main_menu[] = {
    {"SELFTEST", MainStatus},
    {"ADJUST VOLUME", vol_screen},
    {"?\nDEBUG OPTIONS", DebugOptions},
    {"\nSTATISTICS", stat_screen_entry},
    {"GAME OPTIONS", GameOptions},
    {"GAME DIFFICULTY", GameDifficulty},
    {"COIN OPTIONS", st_coin_options},
    {"\nCONTROLS TEST", st_controls_test},
    {"\nMEMORY TESTS", mem_test_menu},
    {"\nSOUND TEST", snd_test_menu},
    {"?\nSCOPE LOOPS", scope_loop_screen},
    {"\nDISK TEST", disk_test_menu},
    {"\nNETWORK TESTS", st_net_test},
    {"\nSET CLOCK", st_set_clock},
    {"\nMONITOR TESTS", st_monitor_tests},
    {"\nEXIT TO GAME", ExitToGame},
    {nullptr, nullptr},
};

void st_nogame()
{
  for (;;)
    st_menu(g_st_main_menu, sizeof(StMenu), 8, ST_MENU_BIG_TITLE | ST_MENU_NO_REVERSE);
}

uint32_t st_debug_flags()
{
  return s_debug;
}

bool st_debug_mode()
{
  return s_debug & 0x10;
}

void st_defaults()
{
  txt_print(-1, 23, "SETTING BRAM DEFAULT VALUES", 0x9000);
  ee_set(0x17, st_option_defaults(GameTable()));
  ee_set(0x18, GameTable2() ? st_option_defaults(GameTable2()) : 0);
  ee_set(0x15, st_option_defaults(g_st_coin_table));
  ee_set(1, st_option_defaults(g_st_debug_table));
  ee_set(0, 0xA0);
  CabFrameWait(179);
  txt_erase_text(-1, 23, "SETTING BRAM DEFAULT VALUES", 0x9000);
}

void st_start(uint32_t)
{
  // A reboot the test switch asked for opens the self-test (the record outlives it).
  if (CabCrash()->selftest_reboot)
    g_cab_test_switch.reboot = true;
  CabCrash()->selftest_reboot = 0;
  // 1.
  CabSysctlStart();
  qio_init();
  tty_init(0);
  fsys_install();
  txt_overlay(0);
  lamp_reset();
  CabHookSet(CAB_HOOK_SWITCHES, sw_service);
  // 2.
  CabFrameModeSet(7);
  CabIntLevelSet(CAB_LEVEL_ON);
  video_init();
  video_clear();
  // The sound processor's hello and version, which also choose its command table.
  snd_reset(1);
  // 3.
  while (ee_init() < 0)
  {
    txt_print(-1, 24, "DATABASE ERRORS", TXT_RED);
    CabFrameWait(179);
    txt_erase_text(-1, 24, "DATABASE ERRORS", TXT_RED);
    CabFrameWait(9);
  }
  // 4.
  s_debug = uint32_t(ee_get(1)) & ~3u;
  CrashReport();
  coin_start();
  CabHookSet(CAB_HOOK_SAMPLE, coin_sample);
  const bool test_switch = !(cab_io_r32(CAB_DIAG) & 1);
  const CabGameInfo* game = CabGameInfoGet();
  const bool self_test = g_cab_test_switch.reboot || test_switch || game->entry.get() == st_nogame;
  pot_init(self_test);
  CabFrameWait(1);
  mon_start();
  net_text_hook();
  // 5.
  if (!self_test)
  {
    // The game starts with the game volume set and the attract volume in force.
    snd_set_volume(-1);
    snd_set_volume(-2);
    CabFrameModeSet(0);
    game->entry.get()();
    CabReboot();
  }
  // 6. The game's loader mounts the volume; the self-test mounts it here when a drive answers,
  // so a damaged volume shows its error before the menu.
  if (hd_init())
    fsys_mount_once();
  const StEnv* env = st_getenv("SELFTEST MENU", nullptr);
  const StMenu* menu = g_st_main_menu;
  if (!env)
  {
    txt_print(-1, 24, "st_getenv() failed", TXT_RED);
    CabFrameWait(239);
    txt_erase_text(-1, 24, "st_getenv() failed", TXT_RED);
  }
  else
    menu = static_cast<const StMenu*>(env->value);
  CabFrameWait(1);
  if ((sw_level() & SW_UNLOCK) == SW_UNLOCK)
  {
    txt_print(-1, 25, "OK, I HEARD YOU", TXT_GREEN);
    for (int f = 0; f < 181; f++)
    {
      CabFrameWait(0);
      if (!(sw_level() & SW_UNLOCK))
      {
        s_debug |= 0x10;
        break;
      }
    }
    txt_erase_text(-1, 25, "OK, I HEARD YOU", TXT_GREEN);
  }
  // 7.
  sw_repeat(SW_VIEW2 | SW_MUSIC, 30, 15);
  for (;;)
    st_menu(menu, sizeof(StMenu), 8, ST_MENU_BIG_TITLE | ST_MENU_NO_REVERSE);
}
