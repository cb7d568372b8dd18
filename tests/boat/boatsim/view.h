// view.h -- the race view the harness draws in place of the game flow's (Options::view): each
// frame after the race's update, the light animation, the camera's view, the storm's lights
// (`storm_Update`), the world's objects through their draw callbacks, the water and waterfalls,
// and the track's late draws
// through the render back end onto the GS, then the heads-up display's `flare_Draw`, the view's
// fade from `flare_GetGlare`, the present, and the display's flare test over the GS's depth
// buffer (display.h), so the flag the next frame draws with is this frame's.
#pragma once

#include <cstdint>
#include <string>

namespace boatsim
{
struct ViewStats
{
  uint32_t frames = 0;       // views drawn
  uint32_t flareVisible = 0; // frames whose depth test found the sun clear
  uint32_t glareFrames = 0;  // frames with a glare above 0
  float maxGlare = 0.0f;     // the most glare of a frame
  float lastFade = 0.0f;     // the view's fade of the last frame (glare plus its own, 0..1)
  uint32_t stormFrames = 0;  // frames drawn with the storm on
};

// The screen, the frame packets and the projection as the race opens them (before the start's
// other set-up).
void ViewStart();
// The track's water textures from the world file for the water's drawing (after the track's
// sector cache is loaded).
void ViewTrackLoaded();
// One frame's view and HUD, the present and the display's test.
void DrawView();
const ViewStats& GetViewStats();
// The frame the GS shows now as a PNG on the host; false when it cannot be written.
bool WriteViewPicture(const std::string& path);
} // namespace boatsim
