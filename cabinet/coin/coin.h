// coin.h -- coin mechanisms, credits and pricing, the coin meters and the cabinet's lamps.
//
// Serves the self-test, the tick's sampling and the game's credit questions: coin_sample,
// coin_start, coin_update, coin_new_pulses, coin_start_cost, coin_cont_cost, coin_credits,
// coin_cont_credits, coin_take_start, coin_spend, coin_enough, coin_meter_add, coin_composite,
// coin_pulses, coin_state, lamp_set, lamp_reset.
#pragma once

#include <cstdint>

constexpr int COIN_INPUTS = 6;

// The composite of the coin inputs (a set bit: closed): 0 Mech 1, 1 Mech 2, 2 Mech 3, 3 Mech 4,
// 6 Service, 7 BILL.
uint32_t coin_composite();
// The composite of a MISC word (active low).
uint32_t coin_composite_of(uint32_t misc);
// One sample of every input (every fourth tick); every 8 samples the meters are served.
void coin_sample();
// The sample of a MISC word read already.
void coin_sample_word(uint32_t misc);
// The pricing word, or -1 when the records cannot be read; starts counting.
int32_t coin_start();
void coin_update();
int coin_new_pulses();
int32_t coin_start_cost();
int32_t coin_cont_cost();
// (credits << 16) | (coins left over << 8) | cost; 0x20000 in free play; -1 before coin_start.
int32_t coin_credits();
int32_t coin_cont_credits();
int32_t coin_take_start(int players);
int32_t coin_spend(int n);
int32_t coin_enough(int n);
void coin_meter_add(int input);

// What the coin screens show of an input: its name, pulses seen.
struct CoinInputState
{
  const char* name;
  uint8_t open, lockout; // samples open since the last closing; the lockout timer
  uint16_t pulses, credited;
};
const CoinInputState* coin_input(int i);
// Coins held, bonus coins, the accumulator; the four meter words.
struct CoinState
{
  uint16_t coins;
  uint8_t bonus, accumulator;
  uint32_t pricing, mech;
  bool enabled;
  uint16_t meters[4];
};
const CoinState* coin_state();

// The lamp word: bits > 0 on, bits < 0 off where clear, 0 reads. Returns the word before.
int32_t lamp_set(int32_t bits);
void lamp_reset();
