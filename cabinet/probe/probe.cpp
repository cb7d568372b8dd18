// probe.cpp -- the engine probe: a game of ours that loads "STATIC" and the probe's library,
// builds the world "TEMP" and flies over it by the wheel and the pedals, with the frame's
// statistics and the message line on the text layer.
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emath.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esect.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/engine/eworld.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/pots/pot.h"
#include "cabinet/selftest/st_mem.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr uint32_t ARENA_RESERVE = 0x10000; // below the stack top, for the stack
constexpr uint32_t FRAME_SWAP = 2;          // the frame wait swaps; the engine draws the text

void Entry()
{
  CabFrameModeSet(FRAME_SWAP);
  txt_clear();
  txt_overlay(1);
  fsys_mount_once();
  eng::arena_setup(mem_region_base(), ARENA_RESERVE);
  eng::engine_init();
  eng::esect_reset();
  // The mount stops on its own screen when it fails, so the disk is there for the log.
  eng::esect_on();
  eng::clock_start();
  eng::lib_reset();
  if (eng::lib_load("/STATIC", false, false, -1) < 0 ||
      eng::lib_load("/PROBE", false, false, -1) < 0)
    eng::fatal(5, "The probe's libraries did not load");
  int32_t reflection = 0;
  eng::MBOX_FindTexture("REF_SKY", 0, -1, 1, &reflection);
  eng::engine_set_reflection(reflection);
  if (!eng::world_load("/"))
    eng::fatal(5, "worlds.rom did not load");
  eng::world_build(eng::world_find("TEMP"), -1);
  // The constant-colour objects take their colour from the user word.
  for (int16_t i = 0; i < eng::obj_count(); i++)
    if (eng::obj(i)->flags & eng::OBJ_CONST_COLOUR)
      eng::obj_set_user(i, 0xFFB030);
  // A world that is not there says so on the message line.
  eng::world_find("NOWHERE");
  const float sun_pos[3] = {0, 1000, 0}, sun_dir[3] = {0.3f, -0.8f, 0.5f};
  eng::light_add(sun_pos, sun_dir, 1.0f, 0xF);
  eng::view_clear_colour(0, 0x30, 0x50, 0x80);

  float pos[3] = {0, 12, -70};
  float heading = 0;
  char line1[96], line2[96];
  for (uint32_t frame = 0;; frame++)
  {
    eng::TimerCalc(false);
    // The wheel turns, the gas and the brake move forward and back.
    const float wheel = float(pot_linear(POT_WHEEL, 2, 100, 0)) / 100.0f;
    const float gas = float(pot_linear(POT_GAS, 2, 100, POT_FROM_LOW)) / 100.0f;
    const float brake = float(pot_linear(POT_BRAKE, 2, 100, POT_FROM_LOW)) / 100.0f;
    heading += wheel * 0.03f;
    const float speed = 0.6f + gas * 2.0f - brake * 1.5f;
    pos[0] += libc::sinf(heading) * speed;
    pos[2] += libc::cosf(heading) * speed;
    float m[3][3];
    eng::mat_euler(m, 0.12f, heading, 0);
    eng::view_set_camera(pos, m, 1);
    eng::stats_lines(line1, line2, sizeof line1);
    txt_erase(0, 1, TXT_COLUMNS);
    txt_erase(0, 2, TXT_COLUMNS);
    txt_print(0, 1, line1, TXT_YELLOW);
    txt_print(0, 2, line2, TXT_YELLOW);
    if (frame == 30)
      eng::msg(4, "ENGINE PROBE RUNNING");
    eng::draw_frame();
  }
}

const CabGameInfo s_info = {.entry = Entry, .version = "ENGINE PROBE"};
} // namespace

CAB_GAME_LINK(s_info);
