// display.h -- the display back end's part the harness stands in for: after each presented
// frame the flare's visibility test over the GS's depth buffer, setting the flare-visible flag
// the next frame's flare draw reads.
#pragma once

namespace boatsim
{
// Samples the depth buffer of the frame just presented round the sun's stored screen place and
// sets flare_Visible; returns the flag.
bool TestFlareVisibility();
} // namespace boatsim
