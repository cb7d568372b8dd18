// ambient_builder.h -- the ambient craft's generated entries: the eight hulls (named after the
// chaser physics rows' water-collision meshes, "HU" for "WC"), each with a mast ("MA") and its
// turning animation, a hull animation for the pirate boat, two parts ("P1", "P2") on the police
// and coast-guard boats, the light bar's glow "G_FGLOWRDHA", the coast guard's flash lamp
// "GGFCOPBFLH0" and the sixteen flag frames of the three kinds that fly flags. Their spray
// meshes are the chaser rows' (spray_builder.h).
#pragma once

#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace boatassets
{
// An animation entry of frames frames posing one mesh record (id 0): frame f turns it by
// f x turnPerFrame about Y and lifts it by f x liftPerFrame.
r2build::Entry AnimationEntry(const std::string& name, int frames, int turnPerFrame,
                              float liftPerFrame);
std::vector<r2build::Entry> AmbientEntries();
} // namespace boatassets
