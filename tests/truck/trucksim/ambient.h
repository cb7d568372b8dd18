// ambient.h -- the race's track objects that live on their own (the strobes) in trucksim's
// race, as the game flow's class table and world-object update will run them.
#pragma once

namespace ambient
{
// Before the track loads: the strobes' class (6) in the loader's table, their module started.
void UseClasses();
// Once a race frame, after the racers: every live track object's class work; with a log
// frame, the strobes' intensities in the order the track placed them.
void Work(int frame, bool log);
} // namespace ambient
