// ambient.h -- the race's track objects that live on their own (the strobes) and the weather
// in trucksim's race, as the game flow's class table, world-object update and game processes
// will run them.
#pragma once

namespace ambient
{
// Before the track loads: the strobes' class (6) in the loader's table, their module started.
void UseClasses();
// After the track loads, for "--storm N": the weather module started; each race then builds a
// storm over its first N frames.
void UseWeather(int buildFrames);
bool WeatherOn();
// At each race's start: the weather's reset, the world's tint the harness's own light.
void StartRace();
// Once a race frame, after the racers: the light animations and the weather's levels and
// update (with a storm), every live track object's class work; with a log frame, the strobes'
// intensities in the order the track placed them and the weather's state.
void Work(int frame, bool log);
} // namespace ambient
