// gcredit.h -- the game's side of the money: the credit watcher with its coin and credit
// sounds, the continue window, whether a game can start and the start action.
//
// Serves the game step, the attract sequence and the loaders: credit_watch, continue_open,
// continue_affordable, start_possible, start_action, the credit figures and bytes.
#pragma once

#include <cstdint>

namespace game
{
struct Credits
{
  int32_t word;     // the last credit query's answer; 0 at power-up
  uint16_t credits; // the figures the credit message shows
  uint8_t partial, cost;
  uint8_t pending_sounds; // coin sounds still to play
  int32_t last_sound_ms;
  uint8_t after_game; // a real race just ended: the continue window is open
  uint8_t free_pending, free_used, continued;
};
extern Credits g_credits;

// Every frame: coin sounds at most one each 501 ms, the credit word and its sound.
void credit_watch();
bool continue_open();
bool continue_affordable();
bool start_possible();
// True when a game starts now, its price taken. `gas` is the gas pedal's press latch.
bool start_action(bool gas);
} // namespace game
