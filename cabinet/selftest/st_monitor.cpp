// st_monitor.cpp -- the monitor tests: colour bars, the convergence grid, purity colours and
// the rectangles, each drawn straight into the frame buffers.
#include "board/glide/glide.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"
#include "cabinet/video/video.h"

// Shows full-screen test pictures chosen from a menu. Each test gives Loop a drawing function,
// which Loop calls once for each of the two buffers, with Show laying the text over the picture
// and swapping. Loop then waits for ABORT to go to the next picture or REVERSE to leave, and puts
// back the frame mode it found. The draw number passed in selects the colour or variant, so a
// drawing function needs no counter of its own. Colours are 15-bit, five bits per gun.
int st_monitor_tests(const StMenu* entry);

namespace
{
constexpr int MARGIN = 20;
constexpr uint32_t STATUS_SHOWN = 0x400;

struct Named
{
  const char* name;
  uint16_t colour;
};
constexpr Named PURITY[] = {{"Red", 0x7C00},    {"Green", 0x03E0}, {"Blue", 0x001F},
                            {"BRIGHT", 0x7FFF}, {"White", 0x6739}, {"50% Grey", 0x4210},
                            {"Grey", 0x2108},   {"Ones", 0x0421},  {"Black", 0x0000}};
constexpr Named CONVERGENCE[] = {{" White  ", 0x7FFF}, {" Violet ", 0x7C1F}, {" Green  ", 0x03E0}};
constexpr uint16_t BAR_MASKS[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};

// Shows the back buffer with the text over it, once the chip is idle.
void Show()
{
  gfx_wait_idle();
  txt_draw(TXT_DRAW_FIFO_WAIT);
  grBufferSwap(1);
  // The next picture may be written straight into a locked buffer, so it has to start on an idle
  // chip.
  gfx_wait_idle();
}

void Solid(int x0, int y0, int x1, int y1, uint32_t colour)
{
  gfx_rect(x0, y0, x1, y1, colour, colour);
}

template <typename F> void Pixels(F lit)
{
  gfx_direct();
  uint32_t stride;
  uint16_t* lfb = gfx_lock(&stride);
  // Without a lock nothing is drawn and there is nothing to unlock.
  if (!lfb)
    return;
  // The stride is used as a count of 16-bit pixels, not bytes.
  for (int y = 0; y < 384; y++)
    for (int x = 0; x < 512; x++)
      lfb[size_t(y) * stride + size_t(x)] = lit(x, y);
  gfx_unlock();
}

// Runs `draw` (n counts the draws from 1) on entry and on every ABORT until REVERSE.
template <typename F> void Loop(F draw)
{
  const uint32_t mode = CabFrameModeSet(0);
  sw_flush();
  for (int n = 1;; n++)
  {
    // Both buffers get the picture, so it stays while nothing changes.
    for (int b = 0; b < 2; b++)
    {
      draw(n);
      Show();
    }
    uint32_t e = 0;
    while (!(e = sw_read(SW_ABORT | SW_REVERSE)))
      CabFrameWait(0);
    // REVERSE wins when both switches arrive in one read.
    if (e & SW_REVERSE)
      break;
  }
  txt_clear();
  grBufferClear(0, 0, 0);
  CabFrameModeSet(mode);
}

int ColorBars(const StMenu*)
{
  Loop(
      [](int n)
      {
        txt_clear();
        // The margin changes on every second ABORT: grey for draws 1 and 2, black for 3 and 4,
        // then grey again.
        const uint32_t margin = ((n - 1) / 2) % 2 == 0 ? 0x3DEF : 0;
        Solid(0, 0, 511, 383, margin);
        const int band = (384 - 2 * MARGIN) / 4;
        for (int b = 0; b < 4; b++)
          for (int i = 0; i < 32; i++)
          {
            // The level i goes into all three guns and the mask keeps the band's own: level 16 is
            // 0x4210, and in the red band 0x4000.
            const uint32_t c = (uint32_t(i) << 10 | uint32_t(i) << 5 | uint32_t(i)) & BAR_MASKS[b];
            const int top = 383 - MARGIN - b * band;
            Solid(32 + 14 * i, top - band + 1, 32 + 14 * i + 13, top, c);
          }
      });
  return 0;
}

int Convergence(const StMenu*)
{
  Loop(
      [](int n)
      {
        // The divisor must equal the table's length, here and in Purity.
        const Named& c = CONVERGENCE[(n - 1) % 3];
        txt_clear();
        txt_print(-1, 2, c.name, 0x9C00);
        char value[12];
        // The colour is shown in both halves of the word: violet reads 7C1F7C1F.
        libc::snprintf(value, sizeof value, "%08X", uint32_t(c.colour) << 16 | c.colour);
        txt_print(-1, 3, value, 0x9C00);
        st_help(44, "To change color,", "Press ABORT", 0x9C00);
        const uint16_t colour = c.colour;
        Pixels(
            [colour](int x, int y)
            {
              // Lines every 16 pixels, and a single dot in the middle of each cell, such as (8,
              // 8).
              const bool lit = x % 16 == 0 || y % 16 == 0 || (x % 16 == 8 && y % 16 == 8);
              return lit ? colour : uint16_t(0);
            });
      });
  return 0;
}

int Purity(const StMenu*)
{
  // The three guns get the same gamma for this test. The call after Loop sets fixed values rather
  // than saved ones, so it must follow any change to the normal gamma.
  grGammaCorrectionRGB(1.4f, 1.4f, 1.4f);
  Loop(
      [](int n)
      {
        const Named& c = PURITY[(n - 1) % 9];
        txt_clear();
        txt_print(-1, 2, c.name, 0x9C00);
        st_help(44, "To change color,", "Press ABORT", 0x9C00);
        Solid(0, 0, 511, 383, c.colour);
      });
  grGammaCorrectionRGB(1.4f, 1.19f, 1.4f);
  return 0;
}

int Rectangles(const StMenu*)
{
  Loop(
      [](int n)
      {
        txt_clear();
        if (n == 1)
        {
          gfx_rect(0, 0, 511, 383, 0x7FFF, 0);
          return;
        }
        const bool shown = grSstStatus() & STATUS_SHOWN;
        // With the status bit unchanged, each ABORT flips the parity of n and so exchanges blue
        // and green.
        const uint32_t fill = (shown ^ (n & 1)) ? 0x001F : 0x03E0;
        gfx_rect(0, 0, 511, 383, 0x7FFF, 0);
        gfx_rect(8, 8, 503, 375, 0x7C00, fill);
      });
  return 0;
}

// The first entry is the title and has no hook; the null label ends the table for Layout.
const StMenu MENU[] = {
    {"MONITOR TESTS", nullptr}, {"COLOR BARS", ColorBars},  {"CONVERGENCE", Convergence},
    {"PURITY", Purity},         {"RECTANGLES", Rectangles}, {nullptr, nullptr},
};
} // namespace

int st_monitor_tests(const StMenu*)
{
  st_menu(MENU, sizeof(StMenu), 10, ST_MENU_BIG_TITLE);
  return 0;
}
