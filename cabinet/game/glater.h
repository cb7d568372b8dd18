// glater.h -- what the game flow calls of the modules that fill it: the attract sequence, the
// selects, the race load and step, the HUD, the high-score decision, the link's countdown.
// Each is defined once, by its module (or its stand-in until the module lands).
#pragma once

#include <cstdint>

namespace game
{
// Start-up's data load and the race's simulation start.
void later_start();
// One attract frame; true when the start action was taken (the price paid).
bool attract_step();
// Track select: the chosen track (0-3) once locked, else -1.
int32_t track_select_step();
// Car select: true once the car and transmission are final.
bool car_select_step();
// The race load: true when loaded (a failure is retried the next frame).
bool race_load(int32_t track);
// The race's start time in ms for the track and difficulty (0-7).
int32_t race_start_ms(int32_t track, int32_t difficulty);
void race_release();
// One race frame (cars, checkpoints, HUD); the race's finish sets ENDGAME itself.
void race_step();
// True when every human car is out or at 4.0 or less.
bool race_humans_slow();
void race_end();
// Whether this cabinet's car finished; the viewed car put back on the track.
bool race_local_finished();
void race_reset_viewed();
// The countdown number the race's sim manager sends (lone cabinet: its own).
int32_t link_countdown(int32_t remaining_ms);
// The results screen shown / removed; the high-score offer.
void results_show();
void results_hide();
void hiscore_offer();
// The high-score tables back to their defaults.
void hiscore_clear();
// The music (gsound.cpp): a tune number started, the running tune stopped.
void tune_start(int32_t tune);
void tune_stop();
// The simulation tick's work (controls, cars).
void race_sim_tick();
} // namespace game
