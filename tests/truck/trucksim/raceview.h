// raceview.h -- the race flow's camera calls in trucksim's race until the race flow lands: the
// race cameras set up behind this unit's truck at the launch, the start's sweep round it in 30
// frames and back in 15, the chase view's blend from the green light with the collision test
// on, the fade in from black; each frame the camera processes, and the scene drawn by the
// scene driver with the fade after it.
#pragma once

#include <cstdint>

struct RacerRecord;

namespace raceview
{
constexpr int SWEEP_FRAMES = 30, RETURN_FRAMES = 15, FADE_FRAMES = 30;

// Once, after the engine's start.
void Init();
// At the race's launch, its racers (null past the last) made and on the grid; the view (0-3).
void Launch(RacerRecord* const* racers, int count, int view);
// The camera processes for the race's frame (the green light at frame start).
void Update(int frame, int start);
// The view buttons of the held pad buttons (L1, R1, triangle: views 0, 1, 2), as the pad's new
// view events, before the race's frame latches the pad.
void ViewButtons(uint32_t held);
// The scene from the camera; the caller draws its own text and then calls Finish.
void DrawScene();
// The fade and the overlays, after everything else.
void Finish();
} // namespace raceview
