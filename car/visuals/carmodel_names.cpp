// carmodel_names.cpp -- the names the car model assembly looks up: the car prefixes and part
// suffixes, the fixed entries of the model-id table, the rim and effect pictures, and each car
// type's paintable pictures, paint suffixes and default rim. The content tool builds its sets
// from the same lists.
#include <cstdio>
#include <cstring>

#include "car/visuals/carmodel.h"

namespace
{
// A run of names: prefix + number + suffix for each number from first to last (step -1 when
// last is below first), numbers written with `digits` digits at least; a plain name when first
// is -1.
struct Run
{
  // The whole name when first is negative; the other fields are then not used.
  const char* prefix;
  // Both ends are included. 13 to 8 gives six names, from "FLAG2G13" down to "FLAG2G8".
  int first, last;
  const char* suffix;
  // A minimum width with leading zeros: 2 turns 1 into "GEOMEXPSPHERE01", while 1 adds no padding.
  int digits;
};

// A name's position is its model entry, counted from 468, so order and run lengths must agree with
// the MODEL_ENTRY_ constants. The runs before "SPARKG1" expand to 38 names, which puts it at 468 +
// 38 = 506, MODEL_ENTRY_SPARK. Adding, removing or lengthening a run moves all later entries.
constexpr Run FIXED_RUNS[] = {
    {"WHEEL_DCWHEEL1_", -1, 0, "", 0},
    // 469-529: the effect models.
    {"HULK_DCL1_LOD1", -1, 0, "", 0},
    {"GEOMEXPSPHERE", 1, 4, "", 2},
    {"EXP_GLOWSMOKE", -1, 0, "", 0},
    {"EXP_RINGG3", -1, 0, "", 0},
    {"NEXPLOSIONG", 1, 30, "", 1},
    {"SPARKG1", -1, 0, "", 0},
    {"SMOKEG", 1, 8, "", 1},
    {"FIREFIRE", -1, 0, "", 0},
    {"SPLASHG", 12, 19, "", 1},
    {"ROKTFLAMEG", 1, 3, "", 1},
    {"CAR4_PLCCAR", -1, 0, "", 0},
    {"HEADLIGHTF", -1, 0, "", 0},
    {"HEADLIGHTS", -1, 0, "", 0},
    // 530-537: the weapon mounts.
    {"WEP_CANNG1", -1, 0, "", 0},
    {"WEP_GATTG1", -1, 0, "", 0},
    {"WEP_GRENG1", -1, 0, "", 0},
    {"WEP_MINEG1", -1, 0, "", 0},
    {"WEP_MISSG1", -1, 0, "", 0},
    {"WEP_RAMG1", -1, 0, "", 0},
    {"WEP_ROCKG1", -1, 0, "", 0},
    {"WEP_SONCG1", -1, 0, "", 0},
    // 538-549: wings and their flames, four per style.
    {"WINGSWING1L", -1, 0, "", 0},
    {"WINGSWING1R", -1, 0, "", 0},
    {"WINGSFLAME1L", -1, 0, "", 0},
    {"WINGSFLAME1R", -1, 0, "", 0},
    {"WINGSWING2L", -1, 0, "", 0},
    {"WINGSWING2R", -1, 0, "", 0},
    {"WINGSFLAME2L", -1, 0, "", 0},
    {"WINGSFLAME2R", -1, 0, "", 0},
    {"WINGSWING3L", -1, 0, "", 0},
    {"WINGSWING3R", -1, 0, "", 0},
    {"WINGSFLAME3L", -1, 0, "", 0},
    {"WINGSFLAME3R", -1, 0, "", 0},
    // 550-700: the track objects' models.
    {"CONE1G1", -1, 0, "", 0},
    {"RATG1", -1, 0, "", 0},
    {"METERG2", -1, 0, "", 0},
    {"TREEHIT", 51, 56, "", 1},
    {"TREEHIT", 1, 4, "G1", 1},
    {"SHATPANEG", 2, 8, "", 1},
    {"GRANDWINO", 1, 7, "", 1},
    {"CACTUSG", 2, 8, "", 1},
    {"FENCEG1", -1, 0, "", 0},
    {"FENCEG4", -1, 0, "", 0},
    {"FENCEG6", -1, 0, "", 0},
    {"FENCEG8", -1, 0, "", 0},
    {"FENCEG10", -1, 0, "", 0},
    {"FENCEG12", -1, 0, "", 0},
    {"FENCEG14", -1, 0, "", 0},
    {"FENCEG", 29, 32, "", 1},
    {"FENCEG24", -1, 0, "", 0},
    {"FLAG2G", 13, 8, "", 1},
    {"FLAG2G6", -1, 0, "", 0},
    {"FLAG2G5", -1, 0, "", 0},
    {"FLAG2G4", -1, 0, "", 0},
    {"FLAG2G2", -1, 0, "", 0},
    {"T5GATEO", 1, 12, "", 1},
    {"GASIGNO", 1, 3, "", 1},
    {"BUMPHITG1", -1, 0, "", 0},
    {"CURVEHITG1", -1, 0, "", 0},
    {"DIPHITG1", -1, 0, "", 0},
    {"MPH45HITG1", -1, 0, "", 0},
    {"MPH75HITG1", -1, 0, "", 0},
    {"LEFTHITG1", -1, 0, "", 0},
    {"RIGHTHITG1", -1, 0, "", 0},
    {"NOPASHITG1", -1, 0, "", 0},
    {"PCAREHITG1", -1, 0, "", 0},
    {"REDUCHITG1", -1, 0, "", 0},
    {"STOPHITG1", -1, 0, "", 0},
    {"SLOWHITG2", -1, 0, "", 0},
    {"YIELDHITG1", -1, 0, "", 0},
    {"ZONEHITG1", -1, 0, "", 0},
    {"GLAMPHITO", 1, 3, "", 1},
    {"NYTREEHTO1", -1, 0, "", 0},
    {"THINKHITG1", -1, 0, "", 0},
    {"CHAIRHITO", 1, 5, "", 1},
    {"DESKHITO", 1, 5, "", 1},
    {"MAPSIGNO", 1, 3, "", 1},
    {"RATCONEG1", -1, 0, "", 0},
    {"SRFBRDO1", -1, 0, "", 0},
    {"USFLAGO", 1, 3, "", 1},
    {"UMBRELLAO", 1, 3, "", 1},
    {"NYLGATEO1", -1, 0, "", 0},
    {"TRIGGERL38_LOD1", -1, 0, "", 0},
    {"TRIGGERL37_LOD1", -1, 0, "", 0},
    {"WEPICON_CANNL1_", -1, 0, "", 0},
    {"WEPICON_GATTL1_", -1, 0, "", 0},
    {"WEPICON_GRENL1_", -1, 0, "", 0},
    {"WEPICON_MINEL1_", -1, 0, "", 0},
    {"WEPICON_MISSL1_", -1, 0, "", 0},
    {"WEPICON_RAML1_L", -1, 0, "", 0},
    {"WEPICON_ROCKL1_", -1, 0, "", 0},
    {"WEPICON_SONCL1_", -1, 0, "", 0},
    {"WEPICON_QUESL1_", -1, 0, "", 0},
    {"WEPICON_HEALG1", -1, 0, "", 0},
    {"WEPICON_INVSG1", -1, 0, "", 0},
    {"WEPICON_SHLDG1", -1, 0, "", 0},
    {"SHARKL", 1, 4, "_LOD1", 1},
    {"F1FLAGL", 1, 20, "_LOD1", 1},
    {"COIN_GLOWL3_LOD", -1, 0, "", 0},
};

// 701 - 468 = 233, exactly the number of names the runs expand to; a change to the runs has to
// keep that total.
constexpr int FIXED_COUNT = MODEL_ID_COUNT - MODEL_ENTRY_WHEEL;

// Expands the runs once into a flat table, so that finding an entry's name is a plain index.
struct Names
{
  // One extra byte holds the terminator. The zero fill makes an entry no run reaches read as an
  // empty string, not as garbage.
  char text[FIXED_COUNT][RES_NAME_SIZE + 1] = {};
  int count = 0;
  // Appends one run's names in counting order, starting where the previous run ended.
  void Add(const Run& r)
  {
    if (r.first < 0)
    {
      // The -1 tells Put to copy the prefix without a number.
      Put(r.prefix, -1, "", 0);
      return;
    }
    // Equal ends count as upward and give a single name.
    const int step = r.last >= r.first ? 1 : -1;
    // The loop has no condition of its own; it ends after writing the last number, which works the
    // same in both directions.
    for (int n = r.first;; n += step)
    {
      Put(r.prefix, n, r.suffix, r.digits);
      if (n == r.last)
        break;
    }
  }
  // Longer text is cut to the entry's width by snprintf and still terminated.
  void Put(const char* prefix, int n, const char* suffix, int digits)
  {
    // Names beyond the table's end are dropped, so a run list that is too long cannot write past
    // the array.
    if (count >= FIXED_COUNT)
      return;
    if (n < 0)
      std::snprintf(text[count], sizeof text[count], "%s", prefix);
    else
      std::snprintf(text[count], sizeof text[count], "%s%0*d%s", prefix, digits, n, suffix);
    ++count;
  }
  Names()
  {
    for (const Run& r : FIXED_RUNS)
      Add(r);
  }
};

// Built on the first call and constant from then on, so the pointers carmodel_EntryName returns
// stay valid while the program runs.
const Names& FixedNames()
{
  static const Names names;
  return names;
}

// Indexed by the PART_ constants, so the two orders must match. The suffix follows the car prefix
// with no separator, as in "CAR4BRAKE2".
constexpr const char* PART_SUFFIXES[CAR_PART_COUNT] = {
    "FRAME1", "HOOD", "SHEEN", "BRAKE", "HULK1", "DAMAGE1", "HOODSHEEN", "BRAKE2", "TRIM"};
// Types count from 0 and the names from 1: type 3 is "CAR4".
constexpr const char* CAR_PREFIXES[CAR_TYPES] = {"CAR1",  "CAR2",  "CAR3", "CAR4", "CAR5",
                                                 "CAR6",  "CAR7",  "CAR8", "CAR9", "CAR10",
                                                 "CAR11", "CAR12", "CAR13"};

// The FX_PICTURE_ constants index this list: the sparks start at 0, the shadow is 8, "SHEEN0" is
// 11 and "SHEENBURN" 12. carmodel_ResolveModels stores the ids in the same order.
constexpr const char* FX_PICTURES[FX_PICTURE_COUNT] = {
    "SPARK01", "SPARK02",  "SPARK03", "SPARK04", "SPARK05", "SPARK06",   "SPARK07",
    "SPARK08", "SHADBLUR", "ARROW",   "SKID04",  "SHEEN0",  "SHEENBURN", "SHEENS1",
    "SHEENS2", "SHEENS3",  "SHEENT1", "SHEENT2", "SHEENT3"};

// Base names without a paint suffix; carmodel_LinkTextures appends it, so "C1_FEND" in paint 0
// asks for the texture "C1_FEND_BLU".
const char* const PAINTABLE_0[] = {
    "C1_BK_ROOF", "C1_BKWS1",  "C1_BKWS2",  "C1_BKWS",    "C1_CONESDE", "C1_CONETOP",
    "C1_DKRAS",   "C1_ENDCAP", "C1_FEND",   "C1_FTSCOOP", "C1_FTWIND",  "C1_INTAKE",
    "C1_LOWSDE",  "C1_LOWTOP", "C1_MIRROR", "C1_SCPSD",   "C1_SM_SDE",  "C1_SPSDE",
    "C1_TAIL02",  "C1_TAILBK", "C1_TLGHT",  "C1_TOP01",   "C1_TOP02",   "C1_TOP04",
    "C1_TOP05",   "C1_TSTRAS", "C1_UNDR",   "C1_WINSD1",  "C1_WINSDE"};
// The number in these names does not follow the car type: type 1 has the model prefix "CAR2" but
// pictures starting "C12_" or "C_12". Picture names therefore cannot be derived from
// carmodel_CarPrefix.
const char* const PAINTABLE_1[] = {
    "C12_BKTP1", "C12_BKTP1A", "C12_BKTP1B", "C12_BKTP1C", "C12_SCOOP",   "C12_SDE01",
    "C12_SDE02", "C12_SDE03",  "C12_SDE04",  "C12_SDE05",  "C12_SDE06",   "C12_SDE07",
    "C12_SDE08", "C12_TLGHT1", "C12_TLGHT2", "C12_TLGHT3", "C12_TLGHT4",  "C12_TPHD1",
    "C12_WIN1",  "C12_WIN1D",  "C_12LOWB",   "C_12LOWFNT", "C_12LOWSIDE", "C_12LOWTOP"};
const char* const PAINTABLE_2[] = {"C3_LOWNOSE2", "C3_LOWNOSE", "C3_LOWSIDE", "C3_LOWTOP",
                                   "C3_SDE01",    "C3_SDE02",   "C3_TAILCNR", "C3_TPBDY1",
                                   "C3_TPBDY2",   "C3_TPBDY3"};
const char* const PAINTABLE_3[] = {
    "C4_BF1",    "C4_BP",     "C4_BW1",    "C4_ENGINE",  "C4_LOWBACK", "C4_LOWSDE",
    "C4_LOWTOP", "C4_NOSE01", "C4_NOSE02", "C4_PANEL01", "C4_PANEL02", "C4_ROOF01",
    "C4_SIDE01", "C4_SIDE02", "C4_SIDE03", "C4_SIDE05",  "C4_SIDE06",  "C4_SIDE07",
    "C4_TAIL",   "C4_VENT",   "C4_WR1",    "C4_WS1",     "C4_WS2"};
const char* const PAINTABLE_4[] = {
    "C5_HOOD01", "C5_HOOD02", "C5_HOOD03", "C5_HOOD04", "C5_LOWBACK", "C5_LOWSIDE", "C5_LOWTOP",
    "C5_NOSE01", "C5_SIDE01", "C5_SIDE02", "C5_SIDE03", "C5_SIDE04",  "C5_SIDE05",  "C5_SIDE06",
    "C5_SIDE07", "C5_SIDE08", "C5_SPS",    "C5_TE1",    "C5_TE2",     "C5_TE3",     "C5_TE4",
    "C5_TOP01",  "C5_TOP02",  "C5_TOP03",  "C5_TOP04",  "C5_VENT01"};
const char* const PAINTABLE_5[] = {
    "C6_BACKWIN", "C6_FRONT01", "C6_FRONT02", "C6_FRONTW", "C6_HOOD01", "C6_HOOD02", "C6_LOWBACK",
    "C6_LOWF",    "C6_LOWSIDE", "C6_LOWTOP",  "C6_ROOF",   "C6_SIDE02", "C6_SIDE03", "C6_SIDE04",
    "C6_SIDE05",  "C6_SIDE06",  "C6_SIDE08",  "C6_TAIL01", "C6_TAIL02", "C6_TRUNK"};
const char* const PAINTABLE_6[] = {"C7_B1",   "C7_B2", "C7_F",  "C7_LOWB", "C7_LOWF", "C7_LOWS",
                                   "C7_LOWT", "C7_S1", "C7_S2", "C7_S3",   "C7_S4",   "C7_S5",
                                   "C7_S6",   "C7_S7", "C7_S8", "C7_T1",   "C7_T2",   "C7_T3",
                                   "C7_T4",   "C7_T5", "C7_T6", "C7_T7",   "C7_T8"};
const char* const PAINTABLE_7[] = {"C8_B1",   "C8_B2",   "C8_B3", "C8_B4", "C8_LOWB", "C8_LOWF",
                                   "C8_LOWS", "C8_LOWT", "C8_S1", "C8_S2", "C8_S3",   "C8_S4",
                                   "C8_S5",   "C8_S6",   "C8_S7", "C8_S8", "C8_T1",   "C8_T2",
                                   "C8_T3",   "C8_T4",   "C8_T5", "C8_T6", "C8_W"};
const char* const PAINTABLE_8[] = {"C9_B1",   "C9_B2",   "C9_B3",   "C9_F1",   "C9_F2",   "C9_F3",
                                   "C9_LOWB", "C9_LOWF", "C9_LOWS", "C9_LOWT", "C9_ROOF", "C9_S10",
                                   "C9_S11",  "C9_S1",   "C9_S2",   "C9_S3",   "C9_S4",   "C9_S5",
                                   "C9_S6",   "C9_S7",   "C9_S8",   "C9_S9"};
const char* const PAINTABLE_9[] = {
    "C10_B1",   "C10_B2",   "C10_B3",   "C10_B4",   "C10_FRONT", "C10_HOOD", "C10_LOWB",
    "C10_LOWF", "C10_LOWS", "C10_LOWT", "C10_LOWW", "C10_SIDE",  "C10_T1",   "C10_T2",
    "C10_T3",   "C10_T4",   "C10_T5",   "C10_T6",   "C10_W",     "C10_WIN",  "C10_WING"};
const char* const PAINTABLE_10[] = {"C11_7316", "C11_BACK",   "C11_FRONT",  "C11_GRILL", "C11_HOOD",
                                    "C11_LOW2", "C11_LOW3",   "C11_LOW4",   "C11_LOW5",  "C11_LOW",
                                    "C11_ROOF", "C11_SIDE01", "C11_SIDE02", "C11_TAIL"};
// Type 11's names start "C12A_", which keeps them apart from the "C12_" names of type 1.
const char* const PAINTABLE_11[] = {"C12A_LOWB", "C12A_LOWF", "C12A_LOWS",
                                    "C12A_LOWT", "C12A_SIDE", "C12A_TOP"};
const char* const PAINTABLE_12[] = {"C13_BACK", "C13_LOW",  "C13_LOWF",
                                    "C13_LOWT", "C13_SIDE", "C13_TOP"};

// Takes the count from the array type, so adding or removing a name needs no second edit. The
// result points at the static array and owns nothing.
template <size_t N> constexpr CarPaintables Of(const char* const (&names)[N])
{
  return {names, static_cast<int>(N)};
}
// The position is the car type, so a new type needs its list at the matching place.
constexpr CarPaintables PAINTABLES[CAR_TYPES] = {
    Of(PAINTABLE_0),  Of(PAINTABLE_1),  Of(PAINTABLE_2), Of(PAINTABLE_3), Of(PAINTABLE_4),
    Of(PAINTABLE_5),  Of(PAINTABLE_6),  Of(PAINTABLE_7), Of(PAINTABLE_8), Of(PAINTABLE_9),
    Of(PAINTABLE_10), Of(PAINTABLE_11), Of(PAINTABLE_12)};

// Suffixes 5-7 by car type; 0-4 and 8-11 are every car's.
constexpr const char* OWN_SUFFIXES[CAR_TYPES][3] = {
    {"_TEL", "_ORG", "_CHR"}, {"_ORG", "_TEL", "_PNK"}, {"_SGN", "_CYA", "_ORA"},
    {"_PLC", "_CYN", "_BLK"}, {"_TEA", "_GOL", "_PNK"}, {"_GRY", "_BWN", "_TBL"},
    {"_ROY", "_ORA", "_SIL"}, {"_CYA", "_ORA", "_PIN"}, {"_LIM", "_ORA", "_PIN"},
    {"_ORA", "_LIM", "_BLK"}, {"_ORA", "_CAM", "_WHT"}, {"_ORA", "_TEA", "_SLV"},
    {"_ORA", "_WHT", "_YER"}};
// Paints 0 to 4, in paint order.
constexpr const char* COMMON_SUFFIXES[5] = {"_BLU", "_RED", "_YEL", "_GRN", "_PUR"};

// Offsets from 0 within the sharp rims, not picture indices. Type 0 has 17, so its picture is 24 +
// 17 = 41, "RIM18". Values must stay below 24 or they would run past the rim table.
constexpr uint8_t DEFAULT_RIMS[CAR_TYPES] = {17, 1, 2, 3, 20, 14, 6, 7, 8, 10, 0, 16, 10};
} // namespace

// Null below 468, because those entries are car parts whose names are composed from prefix and
// suffix, and null from 701 on. Entry 540 reads text[72], "WINGSFLAME1L".
const char* carmodel_EntryName(int entry)
{
  if (entry < MODEL_ENTRY_WHEEL || entry >= MODEL_ID_COUNT)
    return nullptr;
  return FixedNames().text[entry - MODEL_ENTRY_WHEEL];
}

const char* carmodel_PartSuffix(int part)
{
  return part >= 0 && part < CAR_PART_COUNT ? PART_SUFFIXES[part] : nullptr;
}

// ResolveParts relies on the null for car type -1 to mark a slot as having no car.
const char* carmodel_CarPrefix(int carType)
{
  return carType >= 0 && carType < CAR_TYPES ? CAR_PREFIXES[carType] : nullptr;
}

const char* carmodel_FxPictureName(int index)
{
  return index >= 0 && index < FX_PICTURE_COUNT ? FX_PICTURES[index] : nullptr;
}

// The blurred names are unpadded and the sharp ones have two digits: 0 gives "RIMB1", 23 "RIMB24",
// 24 "RIM01" and 47 "RIM24". The index is not range-checked, so callers keep it within 0 to 47;
// size is the full buffer, terminator included.
void carmodel_RimName(int index, char* out, int size)
{
  // 0-23 the blurred rims, 24-47 the rims.
  if (index < RIM_COUNT / 2)
    std::snprintf(out, size_t(size), "RIMB%d", index + 1);
  else
    std::snprintf(out, size_t(size), "RIM%02d", index - RIM_COUNT / 2 + 1);
}

// An unknown type gives a null list with count 0, which carmodel_LinkTextures takes as nothing to
// paint.
CarPaintables carmodel_Paintables(int carType)
{
  return carType >= 0 && carType < CAR_TYPES ? PAINTABLES[carType] : CarPaintables{nullptr, 0};
}

const char* carmodel_PaintSuffix(int carType, int paint)
{
  if (carType < 0 || carType >= CAR_TYPES || paint < 0 || paint >= PAINT_SUFFIX_COUNT)
    return nullptr;
  if (paint < 5)
    return COMMON_SUFFIXES[paint];
  // Paints 5 to 7 differ by car: type 3 with paint 5 reads column 0, "_PLC".
  if (paint < 8)
    return OWN_SUFFIXES[carType][paint - 5];
  // Paints 8 to 11 share the suffix of paint 4, so they link the same textures.
  return "_PUR";
}

// Falls back to 0 for an unknown type, so callers can add the result to RIM_COUNT / 2 without a
// check of their own.
int carmodel_DefaultRim(int carType)
{
  return carType >= 0 && carType < CAR_TYPES ? DEFAULT_RIMS[carType] : 0;
}
