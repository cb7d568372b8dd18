// game_fuzz.cpp -- the game's readers of what comes from the disk and the loads' callback, one
// target a reader (GAME_FUZZ names it): "fltinfo" takes a track's "fltinfo.rom" (any size the
// file layer lets through) as the race load reads it; "abort" takes a script of what happens
// at each chunk of a race load on the game disk (a start, JOIN held or let go, the hook), then
// a load that must go through. Nothing may crash, leave the screens' group it had, pay a
// start twice or leave the next load unable to finish.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/glide/glide.h"
#include "cabinet/disk/hd.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gcredit.h"
#include "cabinet/game/gload.h"
#include "cabinet/nvram/ee.h"
#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/arcade/kernel/cab_graphics.h"
#include "tests/arcade/kernel/cab_start.h"

namespace
{
using namespace game;
constexpr uint32_t ARENA = 0x80100000;

void Fltinfo(const uint8_t* data, size_t size)
{
  // A longer file stops the file layer before the game sees it.
  if (size > FLTINFO_BYTES)
    return;
  uint8_t out[FLTINFO_BYTES];
  std::memset(out, 0xA5, sizeof out);
  fltinfo_take(data, uint32_t(size), out);
  for (uint32_t i = 0; i < FLTINFO_BYTES; i++)
    if (out[i] != (i == 0x40 || i >= size ? 0 : data[i]))
      __builtin_trap();
}

// The game disk, mounted once on the board the targets share.
void Mount()
{
  const std::string path =
      (std::filesystem::temp_directory_path() / ("game_fuzz." + std::to_string(getpid()) + ".img"))
          .string();
  std::filesystem::copy_file(std::string(DISCS) + "/cabinet_game.img", path,
                             std::filesystem::copy_options::overwrite_existing);
  console::SetSetting("BOARD_DISK", path);
  board::SetCurrent(std::make_unique<board::Board>());
  board::Current().regs().AttachBram(CabFuzzBoard());
  board::Current().reset_handler = [](board::ResetKind, uint32_t) { __builtin_trap(); };
  CabStartKernel();
  CabVecSet(CAB_VEC_IDE, nullptr);
  CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
  CabIntLevelSet(CAB_LEVEL_ON);
  ee_init();
  fsys_install();
  if (!hd_init() || fsys_mount("/rd0", "/d0") != FSYS_MOUNT_SUCC)
    __builtin_trap();
  std::filesystem::remove(path);
  CabOpenChip();
  eng::arena_setup(ARENA, 0x807FFFFC - ARENA - 0x200000);
  eng::engine_init();
  eng::clock_start();
  eng::msg_quiet(true);
}

const uint8_t* s_script = nullptr;
size_t s_script_size = 0, s_chunk = 0;

// Between chunks: what the script says happens at this one.
int32_t Chunk(int32_t)
{
  const uint8_t b = s_chunk < s_script_size ? s_script[s_chunk] : 0;
  s_chunk++;
  if (b & 1)
    g_credits.free_pending = 1;
  if (b & 2)
    g_buttons.level |= BTN_JOIN;
  if (b & 4)
    g_join_abort = 0;
  if (b & 8)
    g_loading_hook = nullptr;
  return 0;
}

int Logged(const char* text)
{
  int n = 0;
  for (int k = 0; k < eng::MSG_LINES; k++)
    n += std::strstr(eng::msg_line(k), text) != nullptr;
  return n;
}

void Abort(const uint8_t* data, size_t size)
{
  const uint8_t head = size ? data[0] : 0;
  s_script = data + (size ? 1 : 0);
  s_script_size = size ? size - 1 : 0;
  s_chunk = 0;
  eng::msg_reset();
  if (!lib_level(0))
    __builtin_trap();
  g_demo = int16_t(head & 1);
  g_credits = {};
  g_start_abort = uint8_t(head >> 1 & 1);
  g_join_abort = 0;
  g_loading_hook = Chunk;
  for (int i = 0; i < CAR_SLOTS; i++)
    g_car_slots[i] = i ? CarSlot{CAR_DRONE, 0, 0} : CarSlot{CAR_HUMAN, int8_t(head >> 4), 8};
  const int32_t track = head >> 2 & 3;
  const bool hud = head & 0x40, abortable = head & 0x80;
  const int32_t group = GROUP_ATTRACT;
  g_loaded_group = group;
  const bool was_taken = g_start_abort;
  const bool loaded = load_race(track, hud, abortable);
  if (!loaded && g_loaded_group != group)
    __builtin_trap();
  if (loaded && (g_race.count <= 0 || !g_race_files.road))
    __builtin_trap();
  // A start is taken once, and only by an abortable load that had not taken one.
  const int aborts = Logged("ABORT");
  if (aborts > 1 || g_credits.free_used > 1 || (aborts && (was_taken || !abortable)))
    __builtin_trap();
  if (aborts && (loaded || !g_start_abort || g_credits.free_used != 1))
    __builtin_trap();
  // Whatever it left, the next load goes through.
  g_loading_hook = nullptr;
  g_join_abort = 0;
  g_buttons = {};
  g_demo = 0;
  eng::lib_release();
  if (!load_race(track, true, false))
    __builtin_trap();
}

std::string Which()
{
  const char* w = std::getenv("GAME_FUZZ");
  return w ? w : GAME_FUZZ_DEFAULT;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string which = []
  {
    const std::string w = Which();
    if (w == "abort")
      Mount();
    return w;
  }();
  if (which == "fltinfo")
    Fltinfo(data, size);
  else if (size <= 4096)
  {
    cab_io_w32(CAB_WATCHDOG, 0);
    Abort(data, size);
  }
  return 0;
}
