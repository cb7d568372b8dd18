// ambient.h -- the race's track objects that live on their own (the strobes) and the weather
// in trucksim's race, as the game flow's class table, world-object update and game processes
// will run them.
#pragma once

namespace ambient
{
// Before the track loads: the strobes' class (6) in the loader's table, their module started;
// with the weather ("--storm"), the clouds' class (9).
void UseClasses(bool weather);
// After the track loads, for "--storm N": the weather module started; each race then builds a
// storm over its first N frames. With the ambience instead, the track's weather script runs
// the levels (the module started too). Either way the track's figure trees sway.
void UseWeather(int buildFrames, bool ambience);
bool WeatherOn();
// At each race's start: the weather's reset; for the storm the world's tint the harness's own
// light and the track's litter registered as its debris, for the ambience its reset (its first
// frame loads the litter).
void StartRace();
// Once a race frame, after the racers: the light animations and the weather's levels (the
// storm's ramp or the ambience's process) and update, the figure trees' sway, every live track
// object's class work; with a log frame, the strobes' intensities in the order the track placed
// them and the weather's state.
void Work(int frame, bool log);
// The weather's draw process (the rain and the litter), after the scene under its camera.
void Draw();
} // namespace ambient
