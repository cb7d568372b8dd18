// glater.h -- what the game flow calls of the modules that fill it: the attract sequence, the
// selects, the race load and step, the HUD, the high-score decision, the link's countdown.
// Each is defined once, by its module (or its stand-in until the module lands).
#pragma once

#include <cstdint>

namespace game
{
struct CameraCar;
// Start-up's controls and the race's simulation start.
void later_start();
// One attract frame; true when the start action was taken (the price paid).
bool attract_step();
// Track select: the chosen track (0-3) once locked, else -1.
int32_t track_select_step();
// Car select: true once the car and transmission are final.
bool car_select_step();
// The race load (gload.cpp): true when loaded (a failure is retried the next frame).
bool race_load(int32_t track);
// What the loads ask of the screens and the selects: the attract page shown, the screens'
// credit message forgotten, the logo hidden, the select's REVERSE variant and alternate
// tracks, this cabinet's link slot.
int32_t attract_page();
void screens_credit_reset();
void logo_hide();
bool select_reverse();
bool select_alternate();
int32_t link_own_slot();
// The track's world objects (-1: the selected track's); the cars' particle textures.
void world_objects_load(int32_t track);
void car_particles_setup();
void race_release();
// The viewed car as the cameras read it.
void race_viewed_car(CameraCar& out);
// Car c where the race has it (engine axes, on the road) and its unit heading on the level.
void race_car_where(int32_t c, float pos[3], float forward[3]);
// One race frame (cars, checkpoints, HUD); the race's finish sets ENDGAME itself.
void race_step();
void race_end();
// Whether this cabinet's car finished; the viewed car put back on the track.
bool race_local_finished();
void race_reset_viewed();
// The results screen shown / removed.
void results_show();
void results_hide();
// The HUD's notices: a lap's time and the extended time, each for 3 s; the final-lap text;
// the tune display (at the race's start and each tune change); the markers over the other
// cars, placed after each camera frame.
void hud_lap_time(int32_t ms);
void hud_extended();
void hud_final_lap();
void hud_tune();
void hud_markers_place();
// The world's final-lap effect, from the last checkpoint before the line on the last lap.
void world_final_lap();
// The music (gsound.cpp): a tune number started, the running tune stopped.
void tune_start(int32_t tune);
void tune_stop();
// The simulation tick's work (controls, cars).
void race_sim_tick();
} // namespace game
