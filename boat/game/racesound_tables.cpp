// racesound_tables.cpp -- the race sounds' fixed tables: tracks (bank, zone lists), boats
// (bank, engine sounds), the engine sound ids and the announcer's lines.
#include "boat/game/racesound.h"

namespace
{
// Holds the constant data that the race sound code looks up by track, boat, engine and announcer
// line number. A track's record lists its zone sounds in the order the tripwires step through
// them, and a boat's record leads to three neighbouring engine ids. The announcer table is put
// together at compile time from a list of sound ids and a priority rule. Position is the key in
// all of these tables, so inserting or moving a row changes what every later number means.
constexpr ZoneEntry Z(int32_t id, float volume = 0.0f, float pan = 0.0f)
{
  return {id, volume, pan};
}
constexpr ZoneEntry S = {ZONE_SILENCE, 0.0f, 0.0f};
} // namespace

// Zone list A holds music track numbers (channel 0), list B ambience sounds (channel 1).
const TrackSoundRecord audio_TrackSounds[RACE_TRACKS] = {
    {6,
     1,
     6,
     {Z(251, 0.85f), Z(252, 0.85f), S, Z(253, 0.85f), Z(254, 0.85f), Z(255, 1.0f)},
     0,
     3,
     {S, Z(468, 0.75f), S}},
    {0, 1, 3, {Z(256, 0.85f), S, Z(257, 0.85f)}, 0, 3, {Z(165, 0.5f), S, Z(165, 0.5f)}},
    {7,
     1,
     5,
     {Z(258, 0.85f), Z(259, 0.85f), S, Z(260, 0.85f), Z(266, 1.0f)},
     0,
     4,
     {S, Z(469, 0.75f), S, Z(469, 0.6f)}},
    {2,
     1,
     4,
     {Z(267, 0.85f), S, Z(268, 0.85f), Z(269, 1.0f)},
     0,
     5,
     {S, Z(415, 0.6f, 0.1f), S, Z(470, 0.75f), S}},
    {1,
     1,
     7,
     {Z(270, 0.85f), Z(271, 0.85f), S, Z(272, 0.85f), S, Z(273, 0.85f), Z(274, 1.0f)},
     0,
     5,
     {S, Z(182, 0.6f, 0.25f), S, Z(185, 0.6f, 0.15f), S}},
    {4,
     1,
     12,
     {Z(275, 0.85f), Z(276, 0.85f), S, Z(277, 0.85f), Z(278, 0.85f), S, Z(279, 0.85f),
      Z(280, 0.85f), S, Z(281, 0.85f), Z(282, 0.85f), Z(283, 1.0f)},
     0,
     14,
     {S, Z(471, 0.75f), S, Z(472, 0.75f), S, Z(471, 0.6f), S, Z(473, 0.75f), S, Z(472, 0.6f), S,
      Z(474, 0.75f), S, Z(473, 0.6f)}},
    {3,
     1,
     2,
     {Z(284, 0.85f), Z(285, 1.0f)},
     0,
     7,
     {S, Z(461, 0.6f, 0.5f), S, Z(463, 0.6f, 0.1f), S, Z(461, 0.5f, 0.5f), S}},
    {8, 1, 2, {Z(286, 0.85f), Z(287, 1.0f)}, 0, 0, {}},
    {5, 1, 2, {Z(288, 0.85f), Z(289, 1.0f)}, 0, 3, {S, Z(475, 0.75f, 0.15f), S}},
    {-1, 0, 0, {}, 0, 0, {}},
    {26,
     1,
     1,
     {Z(290, 0.85f)},
     0,
     6,
     {S, Z(476, 0.75f, 0.15f), S, Z(489, 0.6f), S, Z(476, 0.6f, 0.15f)}},
    {26, 1, 1, {Z(291, 0.85f)}, 0, 1, {Z(489, 0.6f)}},
    {26, 1, 1, {Z(292, 0.85f)}, 0, 1, {Z(476, 0.6f, 0.15f)}},
};

// The second number is an index into audio_EngineSoundIds and is a multiple of three. The thirteen
// boats share no triple; together they cover entries 0 to 38.
const BoatSoundRecord audio_BoatSounds[RACE_BOATS] = {
    {9, 0},   {16, 21}, {14, 15}, {13, 12}, {11, 6},  {10, 3},  {15, 18},
    {17, 24}, {12, 9},  {18, 27}, {19, 30}, {20, 33}, {21, 36},
};

namespace
{
// The sound number must stay below 65536 or it would spill into the bank: bank 20, sound 2 gives
// 1310722.
constexpr uint32_t E(uint32_t bank, uint32_t sound)
{
  return bank << 16 | sound;
}
} // namespace

// Each group of three lies in one bank, and its order is the order in which the main engines are
// started. Entry 39, after the last boat's triple, is the drone engine.
const uint32_t audio_EngineSoundIds[ENGINE_SOUND_IDS] = {
    E(20, 2), E(20, 4), E(20, 3), E(25, 0), E(25, 2), E(25, 1), E(24, 2), E(24, 4),
    E(24, 3), E(28, 3), E(28, 5), E(28, 4), E(23, 2), E(23, 4), E(23, 3), E(22, 0),
    E(22, 2), E(22, 1), E(26, 0), E(26, 2), E(26, 1), E(21, 2), E(21, 4), E(21, 3),
    E(27, 2), E(27, 4), E(27, 3), E(29, 0), E(29, 2), E(29, 1), E(30, 0), E(30, 2),
    E(30, 1), E(31, 0), E(31, 2), E(31, 1), E(32, 1), E(32, 3), E(32, 2), E(33, 0),
};

namespace
{
constexpr uint32_t kLineIds[ANNOUNCER_LINES] = {
    61,  60,  59,  62,  63,  86,  64,  65,  80,  81,  82,  74,  75,  76,  77,  78,  72,
    73,  69,  67,  66,  68,  70,  71,  84,  87,  88,  89,  90,  91,  92,  93,  94,  95,
    96,  97,  98,  99,  100, 101, 85,  102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 79,  83,  151, 132, 118, 119, 120, 126, 127, 128, 129, 145,
    146, 141, 125, 148, 149, 147, 144, 124, 131, 138, 137, 418, 486, 487, 492, 239,
};

// Decides which line holds the pending slot: the larger number wins and, on a tie, the later
// request. The values matter only relative to one another.
constexpr uint16_t LinePriority(int line)
{
  auto in = [line](int lo, int hi) { return line >= lo && line <= hi; };
  // The top group shares the largest 16-bit value, so none of its lines can be refused by
  // audio_Announce.
  if (in(0, 3) || line == 5 || in(24, 56) || line == 82)
    return 65535;
  if (line == 6 || line == 7)
    return 65534;
  if (line == 4)
    return 65533;
  if (line == 57)
    return 65530;
  if (line == 83)
    return 65525;
  if (line == 80 || line == 81)
    return 32788;
  if (in(11, 15))
    return static_cast<uint16_t>(32773 - (line - 11));
  if (in(19, 21) || line == 77 || line == 78)
    return 32768;
  if (in(8, 10) || line == 75 || line == 76)
    return 32767;
  if (line == 16 || line == 17)
    return 32766;
  if (line == 18 || line == 61)
    return 32765;
  if (line == 22 || line == 23 || line == 62 || line == 72 || line == 79)
    return 32764;
  return 32762; // 58-60, 63-71, 73, 74
}

// A function can't return a plain array, so the struct carries the lines out of MakeLines.
struct LineTable
{
  AnnouncerLine lines[ANNOUNCER_LINES];
};

constexpr LineTable MakeLines()
{
  LineTable t{};
  // Every line gets full volume and pan 0; only id and priority differ.
  for (int i = 0; i < ANNOUNCER_LINES; ++i)
    t.lines[i] = {kLineIds[i], LinePriority(i), 255, 0};
  return t;
}
constexpr LineTable kLines = MakeLines();
static_assert(kLines.lines[0].gameId == 61 && kLines.lines[83].gameId == 239);
static_assert(kLines.lines[15].priority == 32769 && kLines.lines[74].priority == 32762);
} // namespace

// The pointer carries no length, so an index must be checked against ANNOUNCER_LINES before use,
// as audio_Announce does.
const AnnouncerLine* const audio_AnnouncerLines = kLines.lines;
