// st_coin.cpp -- the coin options screen: the game's price table, the pricing and the mech
// set-up, with the inputs' live state while the operator drops coins.
#include "cabinet/coin/coin.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st.h"
#include "cabinet/video/txt.h"

// Each menu entry loads a packed option word from a stored counter, passes it with its table to
// the option editor, and stores what comes back. The game's prices and the system's pricing share
// counter 0x15 under different tables; the mech set-up uses 0x16 and draws live input status below
// the editor's rows.
int st_coin_options(const StMenu* entry);

namespace
{
constexpr int STATUS_ROW = 40;

// The counter is written only when the value changed, but coin_start runs after every edit.
uint32_t Edit(int counter, const char* table, void (*key)(uint32_t))
{
  const uint32_t old = uint32_t(ee_get(counter));
  const uint32_t value = st_options(table, old, 8, 37, key);
  if (value != old)
    ee_set(counter, value);
  coin_start();
  return value;
}

void MechStatus(uint32_t)
{
  coin_update();
  txt_print(2, STATUS_ROW, "Activate mech to test. Current status:", TXT_CYAN);
  const uint32_t closed = coin_composite();
  char text[64];
  for (int i = 0; i < COIN_INPUTS; i++)
  {
    // Inputs 4 and 5 test bits 0x80 and 0x40, so the plain shift serves only the others. Cells run
    // three to a row: input 4 lands at column 22, row 42.
    const CoinInputState* s = coin_input(i);
    libc::snprintf(text, sizeof text, "%-7s%c x%-3u", s->name,
                   closed & (i == 4   ? 0x80
                             : i == 5 ? 0x40
                                      : 1u << i)
                       ? '*'
                       : '-',
                   unsigned(s->pulses));
    txt_print(2 + (i % 3) * 20, STATUS_ROW + 1 + i / 3, text, TXT_LIGHT);
  }
}

int GamePrice(const StMenu*)
{
  const CabGameInfo* g = CabGameInfoGet();
  if (!g->coin_options)
  {
    return st_wait_reverse("THE GAME HAS NO PRICE OPTIONS");
  }
  // The game's fields of the pricing word, beside the system's.
  Edit(0x15, static_cast<const char*>(g->coin_options.get()), nullptr);
  return 0;
}

int Pricing(const StMenu*)
{
  Edit(0x15, g_st_coin_table, nullptr);
  return 0;
}

int Mech(const StMenu*)
{
  Edit(0x16, g_st_mech_table, MechStatus);
  return 0;
}

const StMenu MENU[] = {
    {"COIN OPTIONS", nullptr}, {"GAME OPTIONS", GamePrice}, {"\nPRICING OPTIONS", Pricing},
    {"\nMECH SETUP", Mech},    {nullptr, nullptr},
};
} // namespace

int st_coin_options(const StMenu*)
{
  st_menu(MENU, sizeof(StMenu), 10, ST_MENU_BIG_TITLE);
  return 0;
}
