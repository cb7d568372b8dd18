// menu_driver_fake.h -- the sound driver's volumes and full stop as the menus' tests see them:
// the volumes kept, the stop recorded in the audio stand-in's log (the stand-in records the
// manager's calls and the driver's update and stream stop). Also the frame loop's graphics-state
// reset, which the engine's screen opening calls and the menus' tests never reach.
#pragma once

namespace menu_driver_fake
{
// Both volumes to 255.
void Reset();
} // namespace menu_driver_fake
