// env_assets.h -- the generated meshes of the storm, lens flare, fish and lava vent behaviours:
// the two sun markers, the four flare sprites, the lantern glow, the two fish, the vent's stone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace boatassets
{
// Sun markers "GSUNMARKH00" (slot subtype 30) and "GSUNMARKH01" (31): small bright plates.
extern const char* const kSunMarkers[2];
// The flare sprites "G_FLENFCAHA".."G_FLENFCAHD": flat discs drawn as screen sprites, A a small
// ring, B a soft disc, C a wide faint halo, D the sun's star, each textured with its shape in
// the alpha of white light ("T_FLENFCAHA".."D", 32 x 32).
extern const char* const kFlareSprites[4];
extern const char* const kFlareTextures[4];
r2build::Mesh FlareSprite(int kind);
r2build::Texture FlareTexture(int kind);
// The flare texture's ".tps" picture, translucent (its alpha draws the shape); false on failure.
bool FlareTps(int kind, std::vector<uint8_t>* out);
// A fish of the given length and colour (blue, green, red): a closed lozenge along z.
r2build::Mesh FishMesh(float length, const float* color);
// The vent's stone "GJXROCK_1H0": a rough closed rock of radius 1.
r2build::Mesh RockMesh();
// Every entry above (the flare textures included), and the lantern glow "GGFGLOWCAH0".
std::vector<r2build::Entry> EnvironmentEntries();
} // namespace boatassets
