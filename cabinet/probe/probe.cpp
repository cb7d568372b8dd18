// probe.cpp -- the engine probe: a game of ours that loads "STATIC" and the probe's library,
// builds the world "TEMP" and flies over it by the wheel and the pedals, with the frame's
// statistics and the message line on the text layer.
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/edump.h"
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
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/pots/pot.h"
#include "cabinet/selftest/st_mem.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

namespace
{
constexpr uint32_t ARENA_RESERVE = 0x10000; // below the stack top, for the stack
constexpr uint32_t FRAME_SWAP = 2;          // the frame wait swaps; the engine draws the text
constexpr uint32_t MOVIE_FRAMES = 32;

// The movie's library streams in, a piece at a time: the abort switch held stops it.
int StopLoading()
{
  return sw_level() & SW_ABORT ? 1 : 0;
}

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
  if (eng::lib_load_streamed("/MOVIE", StopLoading) < 0)
    eng::msg(4, "The movie did not load");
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

  // The 2D layer: a centred title, a right-aligned speed in digit blits, a half-transparent
  // bar whose frame steps through a grid, and a zoom that blinks while it holds.
  eng::TextCursor title, label;
  if (eng::text_open(&title, "FONT3", 256, 64))
    eng::text_print_centred(&title, "ENGINE PROBE");
  if (eng::text_open(&label, "FONT1YEL", 500, 300))
    eng::text_print_right(&label, "SPEED");
  int32_t digit[10];
  for (int d = 0; d < 10; d++)
  {
    char name[8];
    libc::snprintf(name, sizeof name, "DIGIT%d", d);
    eng::MBOX_FindTexture(name, 0, -1, 1, &digit[d]);
  }
  eng::Blit* speed_digits[3];
  for (int d = 0; d < 3; d++)
  {
    speed_digits[d] = eng::NewBlit(digit[0], 404 + 32 * d, 304);
    if (speed_digits[d])
      eng::BlitTransparency(speed_digits[d], 40);
  }
  int32_t bar_tex = 0, grid_tex = 0;
  eng::MBOX_FindTexture("TIMEBAR", 0, -1, 1, &bar_tex);
  eng::MBOX_FindTexture("COLORTEX", 0, -1, 1, &grid_tex);
  eng::Blit* bar = eng::NewBlit(bar_tex, 16, 300);
  if (bar)
    eng::BlitTransparency(bar, 128);
  eng::Blit* grid = eng::NewBlit(grid_tex, 16, 240);

  // Poly instances: a half-transparent quad above the ground and a triangle on the screen.
  int32_t mark_tex = 0;
  eng::MBOX_FindTexture("AYIQ", 0, -1, 1, &mark_tex);
  const float mark[4][3] = {{-22, 3.5f, 0}, {-8, 3.5f, 0}, {-8, 3.5f, 14}, {-22, 3.5f, 14}};
  const float mark_uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const int mark_poly = eng::poly_add(4, mark, mark_uv, mark_tex, 0xFFFFFF, 0, 0);
  eng::poly_transparency(mark_poly, 96);
  const float corner[3][3] = {{448, 200, 0}, {500, 200, 0}, {474, 250, 0}};
  const float corner_uv[3][2] = {{0, 1}, {1, 1}, {0.5f, 0}};
  eng::poly_add(3, corner, corner_uv, grid_tex, 0xFFFFFF, 0, eng::POLY_SCREEN);
  // A label on the front of the turned brick box, in the box's own axes: it turns with it.
  const int32_t brick = eng::MBOX_FindObject("BOX565", 0, -1, 0);
  for (int16_t i = 0; i < eng::obj_count(); i++)
    if (eng::obj(i)->model == brick)
    {
      const float tag[4][3] = {{-3, -3, -4.05f}, {3, -3, -4.05f}, {3, 3, -4.05f}, {-3, 3, -4.05f}};
      eng::poly_attach(eng::poly_add(4, tag, mark_uv, grid_tex, 0xFFFFFF, 0, 0), i);
      break;
    }

  // The movie first: its eight frames on one 512 x 384 blit, four video frames each.
  int32_t movie[8];
  for (int k = 0; k < 8; k++)
  {
    char name[8];
    libc::snprintf(name, sizeof name, "MOVIE%d", k);
    eng::MBOX_FindTexture(name, 0, -1, 1, &movie[k]);
  }
  eng::Blit* screen = eng::NewBlit(movie[0], 0, 0);
  if (screen)
  {
    screen->w = 512;
    screen->h = 384;
    eng::UpdateBlit(screen);
  }

  float pos[3] = {0, 12, -70};
  float heading = 0;
  char line1[96], line2[96];
  int movie_frame = -1; // the movie dump's next frame, -1 when none is being written
  sw_flush();
  for (uint32_t frame = 0;; frame++)
  {
    eng::TimerCalc(false);
    // The wheel turns, the gas and the brake move forward and back.
    const float wheel = float(pot_linear(POT_WHEEL, 2, 100, 0)) / 100.0f;
    const float gas = float(pot_linear(POT_GAS, 2, 100, POT_FROM_LOW)) / 100.0f;
    const float brake = float(pot_linear(POT_BRAKE, 2, 100, POT_FROM_LOW)) / 100.0f;
    const float speed = 0.6f + gas * 2.0f - brake * 1.5f;
    // Still while the movie plays.
    if (frame >= MOVIE_FRAMES)
    {
      heading += wheel * 0.03f;
      pos[0] += libc::sinf(heading) * speed;
      pos[2] += libc::cosf(heading) * speed;
    }
    float m[3][3];
    eng::mat_euler(m, 0.12f, heading, 0);
    eng::view_set_camera(pos, m, 1);
    eng::stats_lines(line1, line2, sizeof line1);
    eng::text_clear_rows(1, 2, 0, TXT_COLUMNS - 1);
    eng::text_printf(1, 0, TXT_YELLOW, "%s", line1);
    eng::text_printf(2, 0, TXT_YELLOW, "%s", line2);
    if (screen && frame == MOVIE_FRAMES)
    {
      eng::RemoveBlit(screen);
      screen = nullptr;
    }
    else if (screen)
      eng::ChangeBlitTexture(screen, nullptr, movie[frame / 4 % 8]);
    if (frame == 30)
      eng::msg(4, "ENGINE PROBE RUNNING");
    if (frame >= MOVIE_FRAMES && frame % 120 == 40)
      eng::ZoomBlit(grid_tex, 224, 120, 64, 64, 16, 48, 16, true);
    // The speed in hundredths, one digit a blit.
    const int hundredths = int(speed * 100.0f);
    for (int d = 0, div = 100; d < 3; d++, div /= 10)
      if (speed_digits[d])
        eng::ChangeBlitTexture(speed_digits[d], nullptr, digit[hundredths / div % 10]);
    if (grid)
      eng::SelectBlit(grid, int(frame / 8 % 16), 4, 16);
    eng::blit_run_callbacks();
    // View 1 dumps the scene in six tiles, view 3 in 24; view 2 starts a movie of the next
    // 101 frames.
    const uint32_t pressed = sw_read(SW_VIEW1 | SW_VIEW2 | SW_VIEW3);
    if (pressed & (SW_VIEW1 | SW_VIEW3))
      eng::screen_dump(pressed & SW_VIEW3);
    if (pressed & SW_VIEW2 && movie_frame < 0)
      movie_frame = 0;
    if (movie_frame >= 0)
    {
      eng::movie_dump(movie_frame);
      movie_frame = movie_frame < eng::MOVIE_LAST_FRAME ? movie_frame + 1 : -1;
    }
    eng::draw_frame();
  }
}

const CabGameInfo s_info = {.entry = Entry, .version = "ENGINE PROBE"};
} // namespace

CAB_GAME_LINK(s_info);
