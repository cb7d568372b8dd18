// boatassets_builder.h -- the craft's generated meshes: for each of the 13 racing boats a hull
// mesh (player hull P0 and the drone hull, a closed V hull with its box corners as the hull
// bounds) and for every craft, the chasers included, the water-collision mesh whose vertices are
// the physics test points (the vertex count in header word 2, which the engine's mesh entries
// leave free), each racing boat's shadow texture and every craft's physics data files. Every
// figure comes from a fixed table: two runs build the same bytes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace boatassets
{
// One craft's hull: the origin is the centre of mass, z forward, y up (feet).
struct HullShape
{
  std::string waterCollisionMesh; // "GBBCUTTWCH0"
  std::string hullMesh;           // player hull, "GBBCUTTHUP0"; empty for the chasers
  std::string droneHullMesh;      // "GBBDCUTHUH0"; empty for the chasers
  float length = 18;              // stern to bow
  float beam = 6.5f;              // at the widest station
  float keelY = -1.3f;            // keel at mid-length
  float chineY = -0.4f;           // the bottom's outer edge
  float deckY = 1.0f;
  float color[3] = {0.8f, 0.3f, 0.2f}; // blue, green, red of the hull mesh
  // What stands on the deck (FIT_ bits; none: the bare hull in its one colour), the deck's and
  // the fittings' colours. Fittings stay inside the hull's bounding sphere and leave its box,
  // sphere and collision points as the bare hull has them, so the physics is the same.
  uint32_t fittings = 0;
  float deckColor[3] = {0.8f, 0.8f, 0.8f};
  float trimColor[3] = {0.2f, 0.2f, 0.2f};
};

enum : uint32_t
{
  FIT_COCKPIT = 1u << 0,    // an open cockpit behind a raked windscreen
  FIT_CABIN = 1u << 1,      // a low cabin amidships
  FIT_WHEELHOUSE = 1u << 2, // a tall wheelhouse under a roof that overhangs it
  FIT_FUNNEL = 1u << 3,     // one funnel on the centre line
  FIT_FUNNELS = 1u << 4,    // two funnels side by side
  FIT_FINS = 1u << 5,       // twin tail fins at the quarters
  FIT_FIN = 1u << 6,        // one fin on the centre line
  FIT_WING = 1u << 7,       // a wing on two struts over the stern
  FIT_LIGHTBAR = 1u << 8,   // a bar of lamps on the wheelhouse roof
  FIT_SKIRT = 1u << 9,      // the bottom and the transom in the trim colour
  FIT_BULWARK = 1u << 10,   // a low rail round the foredeck
};

// Stations along the hull and test points across the bottom at each.
constexpr int STATIONS = 8;
constexpr int ACROSS = 5;
constexpr int TEST_POINTS = STATIONS * ACROSS;

// The 21 craft in the physics table's order (13 racing boats, then 8 chasers).
const std::vector<HullShape>& Shapes();
// The body-space test points of a hull: across the bottom (chine, half way, keel, half way,
// chine) at every station from stern to bow.
std::vector<std::array<float, 3>> TestPoints(const HullShape& shape);
// The hull's closed surface (deck edge, chine and keel lines, transom) with its box corners and
// bounding sphere, and the fittings on its deck; the drone hull leaves the deck out.
r2build::Mesh HullMesh(const HullShape& shape, bool drone = false);
// The hull's water shadow texture (its physics row's "TBB....SH00" name): the hull's outline,
// soft-edged and cast a little aside, laid out for the row's shadow scales and offsets.
r2build::Entry ShadowEntry(const std::string& name, const HullShape& hull);
// The water-collision mesh entry (vertices only, count in header word 2).
r2build::Entry WaterCollisionEntry(const HullShape& shape);
// The craft's physics data files, for every difficulty: a nose-up hull lowers its propeller,
// rudder and keel apply points in proportion (APPLY_POINT_LIFT_MULTIPLIER 1), so that the thrust
// under the centre of mass cannot stand a boat on its tail once its bow leaves the water; the
// bow spray's outline keeps its size (MIST_OFFSET_Y, its scale across, 1).
constexpr int PHYSICS_DIFFICULTIES = 4;
std::string PhysicsText();
// The boat types' entries: every racing boat's further hulls (player "HUP1" and "HUP2", high
// "HUH0" and "HUH1"), and the Rizi Dovuzu's parts, effect meshes, fan and propeller textures
// and the 17 fire textures, with the shared propeller mesh.
std::vector<r2build::Entry> BoatTypeEntries();
// The moving parts, effect meshes, animations and textures of the boats with machinery of their
// own (the Hovercraft, Corvale, Dov Erezov, Zazazevav, Dor Eze and RE Ravi).
std::vector<r2build::Entry> MachineryEntries();
// The parts, effect meshes, booster animations and textures of the Vuduror, Zizav Adado,
// Rivivuzoz, Der Izuriv, Vavizira and Vode Davar, and the pilot and engine-flame textures.
std::vector<r2build::Entry> PilotFireBoatEntries();
// The race's small meshes: the six player-number markers ("GHWPLAYIDH1".."GHWPLAYIDH4",
// "GHWCPU_IDH1", "GHWCHASIDH0", upright plates showing round badges "THW..." of the players'
// colours and numbers), the collision flash "GBFCOLLFLH0" (a unit plate with a soft disc
// "TBFCOLLFLH0") and the booster pickups, small "GHWPICKSMH0" and large
// "GHWPICKLGH0" (closed shapes with a collision sphere).
std::vector<r2build::Entry> RaceEffectEntries();
// Every craft's entries: the physics data files, hull, drone hull and shadow texture of the
// racing boats, the water-collision meshes, then the boat types', the race's, the spray's
// (spray_builder.h), the boats' machinery and the pilot-fire boats' entries; a name two builders
// both give is written once (the first).
std::vector<r2build::Entry> Entries();

// The water's textures (water_assets.cpp): 32 frames of 32 x 32 moving ripples for the water
// surface, named "T<first>TWAT1<kk><second>0", and the four waterfall textures (sheet, first
// edge, last edge, mist) "T<first>TWATR_W20", "..W21", "..W22", "..W03".
constexpr int WATER_FRAMES = 32;
constexpr int WATER_TEXTURE_SIZE = 32;
r2build::Texture WaterFrameTexture(int frame);
r2build::Texture WaterfallTexture(int kind);
std::string WaterFrameName(char first, char second, int frame);
std::string WaterfallTextureName(char first, int kind);
std::vector<r2build::Entry> WaterEntries(char first, char second);
} // namespace boatassets
