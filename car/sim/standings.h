// standings.h -- once a race frame the field in race order and every computer car's two pacing
// factors (a speed factor for its driver, a time-scale factor for its steps) from its place and
// its gaps to the cars around it, paired with a human close to it; the factors move 0.01 a frame.
#pragma once

void stand_Frame();
void stand_Update();
float stand_InterpClamped(float x0, float x1, float y0, float y1, float x);

// The series table's skill of car slot c on this track and direction (not built yet: its
// stand-in is the program's).
int series_CarSkill(int car);
