// coin.cpp -- the coin inputs' sampling and pulses, credits by the pricing and mech options, the
// bonus for quantity, the coin meters and the lamps' latches.
#include "cabinet/coin/coin.h"

#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/nvram/ee.h"

namespace
{
constexpr uint32_t MISC = 0xB6000004, METER = 0xB600001C, LATCHES = 0xB6000034;
constexpr uint32_t STROBE = 0x800;
constexpr int PRICING = 0x15, MECH = 0x16;
constexpr int MAX_COINS = 99;

struct Input
{
  const char* name;
  uint8_t bit;  // in the composite
  int8_t field; // shift of the value field in the mech word; -1 none
  uint8_t counter;
};
// Scanned from the highest.
constexpr Input INPUTS[COIN_INPUTS] = {
    {"Mech 1", 0, 1, 2},  {"Mech 2", 1, 5, 3}, {"Mech 3", 2, 9, 4},
    {"Mech 4", 3, 13, 5}, {"BILL", 7, 17, 6},  {"Service", 6, -1, 7},
};

constexpr uint8_t BONUS[32] = {0,    0x21, 0x31, 0x32, 0x41, 0x42, 0x51, 0x52, 0x53, 0x61, 0x62,
                               0x63, 0x71, 0x72, 0x73, 0x74, 0x81, 0x82, 0x83, 0x84, 0x91, 0x92,
                               0x93, 0x94, 0x95, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0,    0};

CoinInputState s_inputs[COIN_INPUTS];
CoinState s_state;
uint32_t s_samples = 0;
int32_t s_new_pulses = 0;
uint32_t s_lamps = 0;

bool FreePlay()
{
  return s_state.pricing & 1;
}

void MeterService()
{
  for (uint16_t& m : s_state.meters)
  {
    if (!(m >> 12))
      continue;
    m = uint16_t(m - 0x1000);
    if ((m >> 12) == 7)
    {
      cab_io_w32(METER, 0x10);
      cab_io_w32(METER, 0);
    }
    return;
  }
  for (int i = 3; i >= 0; i--)
  {
    uint16_t& m = s_state.meters[i];
    if (m & 0xFFF)
    {
      m = uint16_t(0xF000 | ((m & 0xFFF) - 1));
      cab_io_w32(METER, 0x10);
      cab_io_w32(METER, 1);
      return;
    }
  }
}

// Bonus coins are moved into the coins held up to a whole credit, the coins held kept to 99.
int32_t Credits(int32_t cost)
{
  if (!s_state.enabled)
    return -1;
  if (FreePlay())
    return 0x20000;
  coin_update();
  if (cost <= 0)
    cost = 1;
  while (s_state.bonus && s_state.coins % cost)
  {
    s_state.bonus--;
    s_state.coins++;
  }
  if (s_state.coins > MAX_COINS)
    s_state.coins = MAX_COINS;
  return (s_state.coins / cost) << 16 | (s_state.coins % cost) << 8 | cost;
}

void Latch(uint32_t latch, uint32_t data)
{
  const uint32_t word = latch << 8 | (data & 0xFF);
  cab_io_w32(LATCHES, word);
  cab_io_w32(LATCHES, word | STROBE);
}
} // namespace

uint32_t coin_composite()
{
  return coin_composite_of(cab_io_r32(MISC));
}

uint32_t coin_composite_of(uint32_t open)
{
  const uint32_t bits = (open & 1) | (open & 2) | (open >> 5 & 4) | (open >> 5 & 8) |
                        (open & 0x40) | (open >> 8 & 0x80);
  return ~bits & 0xCF;
}

void coin_sample()
{
  coin_sample_word(cab_io_r32(MISC));
}

void coin_sample_word(uint32_t misc)
{
  const uint32_t closed = coin_composite_of(misc);
  for (int i = 0; i < COIN_INPUTS; i++)
  {
    CoinInputState& s = s_inputs[i];
    if (closed >> INPUTS[i].bit & 1)
    {
      s.open = 0;
      if (s.lockout)
        s.lockout--;
      continue;
    }
    if (s.open < 255)
      s.open++;
    // A closing of at least 5 and fewer than 200 samples counts once it has been open for 8.
    if (s.open == 8 && s.lockout >= 1 && s.lockout <= 195)
      s.pulses++;
    if (s.open >= 8)
      s.lockout = 200;
  }
  if ((++s_samples & 7) == 0)
    MeterService();
}

int32_t coin_start()
{
  const int32_t mech = ee_get(MECH), pricing = ee_get(PRICING);
  if (mech < 0 || pricing < 0)
    return -1;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_state.mech = uint32_t(mech);
  s_state.pricing = uint32_t(pricing);
  for (CoinInputState& s : s_inputs)
    s.credited = s.pulses;
  for (int i = 0; i < COIN_INPUTS; i++)
    s_inputs[i].name = INPUTS[i].name;
  s_state.enabled = true;
  CabIntLevelSet(level);
  return pricing;
}

void coin_update()
{
  if (!s_state.enabled)
    return;
  if (FreePlay())
  {
    s_state.coins = 0;
    return;
  }
  const bool pulses_only = s_state.mech & 1;
  for (int i = COIN_INPUTS - 1; i >= 0; i--)
  {
    CoinInputState& s = s_inputs[i];
    while (s.credited != s.pulses)
    {
      s.credited++;
      s_new_pulses++;
      const int field = INPUTS[i].field;
      const int v = field < 0 || pulses_only ? 1 : int(s_state.mech >> field & 0xF) + 1;
      ee_add(INPUTS[i].counter, pulses_only ? 1 : v);
      s_state.coins = uint16_t(s_state.coins + v);
      s_state.accumulator = uint8_t(s_state.accumulator + v);
      for (int k = 0; k < v && field >= 0; k++)
        coin_meter_add(i);
    }
  }
  if (s_state.coins > MAX_COINS)
    s_state.coins = MAX_COINS;
  const uint8_t entry = BONUS[s_state.pricing >> 9 & 0x1F];
  const uint8_t n = entry >> 4, k = entry & 0xF;
  // Entries without a count ("None" and the two empty ones) give nothing, and keep nothing
  // for a bonus the operator may choose later.
  if (!n)
    s_state.accumulator = 0;
  else
    while (s_state.accumulator >= n)
    {
      s_state.accumulator = uint8_t(s_state.accumulator - n);
      s_state.bonus = uint8_t(s_state.bonus + k);
    }
}

int coin_new_pulses()
{
  coin_update();
  const int n = int8_t(s_new_pulses);
  s_new_pulses = 0;
  return n;
}

int32_t coin_start_cost()
{
  if (!s_state.enabled)
    return -1;
  return FreePlay() ? 0 : int32_t(s_state.pricing >> 5 & 0xF) + 1;
}

int32_t coin_cont_cost()
{
  if (!s_state.enabled)
    return -1;
  const int32_t cont = int32_t(s_state.pricing >> 1 & 0xF) + 1;
  return cont == int32_t(s_state.pricing >> 5 & 0xF) + 1 ? 0 : cont;
}

int32_t coin_credits()
{
  return Credits(coin_start_cost());
}

int32_t coin_cont_credits()
{
  // A continue that costs what a start does is answered as a start.
  const int32_t cost = coin_cont_cost();
  return Credits(cost > 0 ? cost : coin_start_cost());
}

int32_t coin_take_start(int players)
{
  if (!s_state.enabled)
    return -1;
  if (FreePlay())
    return 1;
  const int32_t cost = coin_start_cost();
  const int32_t credits = coin_credits();
  if ((credits >> 16) < players)
    return 0;
  s_state.coins = uint16_t(s_state.coins - players * cost);
  return 1;
}

int32_t coin_spend(int n)
{
  if (!s_state.enabled)
    return -1;
  coin_update();
  if (s_state.coins + s_state.bonus < n)
    return 0;
  const int from_bonus = n < s_state.bonus ? n : s_state.bonus;
  s_state.bonus = uint8_t(s_state.bonus - from_bonus);
  s_state.coins = uint16_t(s_state.coins - (n - from_bonus));
  return 1;
}

int32_t coin_enough(int n)
{
  if (!s_state.enabled)
    return -1;
  coin_update();
  return s_state.coins + s_state.bonus >= n;
}

void coin_meter_add(int input)
{
  if (input < 0 || input >= COIN_INPUTS || INPUTS[input].field < 0)
    return;
  uint16_t& m = s_state.meters[0];
  if ((m & 0xFFF) < 0xFFF)
    m++;
}

const CoinInputState* coin_input(int i)
{
  return i >= 0 && i < COIN_INPUTS ? &s_inputs[i] : nullptr;
}

const CoinState* coin_state()
{
  return &s_state;
}

int32_t lamp_set(int32_t bits)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const uint32_t old = s_lamps;
  if (bits > 0)
    s_lamps |= uint32_t(bits);
  else if (bits < 0)
    s_lamps &= uint32_t(bits);
  if ((old ^ s_lamps) & 0xF8)
    Latch(4, s_lamps & 0xF8);
  if ((old ^ s_lamps) & 0x300)
    Latch(5, s_lamps >> 8 & 3);
  CabIntLevelSet(level);
  return int32_t(old);
}

void lamp_reset()
{
  s_lamps = 0;
  static constexpr uint32_t WORDS[] = {0, 0x800, 0x400, 0xC00, 0x500, 0xD00};
  for (uint32_t w : WORDS)
    cab_io_w32(LATCHES, w);
}
