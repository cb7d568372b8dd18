// tex_names.cpp -- the texture names that get special treatment when a set's pictures are
// linked, and the UI pictures that keep normal blending.
#include <cstring>
#include <iterator>
#include <strings.h>
#include <vector>

#include "car/core/tex.h"

namespace
{
// Textures whose cut-out edges need the alpha test.
const char* const LIST_A[] = {"SILVERCOIN_M",
                              "SILVERCOIN_R",
                              "GOLDCOIN_M",
                              "GOLDCOIN_R",
                              "BRI_TREE_02",
                              "FLOWERING_TREE",
                              "LEAFY_TREE_02",
                              "LUCKYTREE1",
                              "QR_TREE4",
                              "T1_TREE1",
                              "PALM_01B",
                              "PALM_02B",
                              "PALM_03",
                              "PALM_TREE_02",
                              "PINE_01",
                              "PINE_02",
                              "SPRUCE_01",
                              "QR_SCRAPER_01A",
                              "QR_SCRAPER_01B",
                              "QR_SCRAPER_01C",
                              "QR_SCRAPER_01D",
                              "QR_SCRAPER_01E",
                              "QR_SCRAPER_01F",
                              "QR_EXPLR_SUPT1A",
                              "QR_EXPLR_SUPT1B",
                              "QR_EXPLR_BEAM1",
                              "QR_EXPLR_BEAM2",
                              "AL_LIGHT",
                              "BRI_TREE_03",
                              "DECID2A",
                              "T1_TREE5",
                              "TREE_WALL2B",
                              "TREE_WALL3B",
                              "MTLPOLE",
                              "R1-1",
                              "R1-1B",
                              "PARKMTR",
                              "KA_ALPBEAM",
                              "T1_TREE0",
                              "T1_TREE2",
                              "T1_TREE3",
                              "TMP_BIGPINESIDE",
                              "TMP_BIGPINEWALL",
                              "AFRAME",
                              "N_TROLSIDE5",
                              "STOP64",
                              "CABLE2",
                              "ARROW",
                              "CNTDWN1",
                              "CNTDWN2",
                              "CNTDWN3",
                              "B2",
                              "HOLLIS_TREE1",
                              "HOLLIS_TREE2",
                              "ODA_PINE"};
// The count is fixed here because two neighbouring string literals with no comma between them join
// into one, which would still compile but would silently drop two names. Adding or removing a name
// means changing this number too. The lists overlap, as SILVERCOIN_M is here, in LIST_D and in
// TRACK_HEAD, so each list has to be asked separately.
static_assert(std::size(LIST_A) == 55);

// Effects drawn without depth writes.
const char* const LIST_B[] = {
    "ROKTFLAME",   "SHADBLUR",    "SPLASH01",    "SPLASH02",    "SPLASH03",    "SPLASH04",
    "SPLASH05",    "SPLASH06",    "SPLASH07",    "SPLASH08",    "FIREWALL01",  "FIREWALL02",
    "FIREWALL03",  "FIREWALL04",  "FIREWALL05",  "FIREWALL06",  "FIREWALL07",  "FIREWALL08",
    "FIREWALL09",  "FIREWALL10",  "SMOKENEW_01", "SMOKENEW_02", "SMOKENEW_03", "SMOKENEW_04",
    "SMOKENEW_05", "SMOKENEW_06", "SMOKENEW_07", "SMOKENEW_08", "GLASS",       "HEADLIGHT_GLOW",
    "EXP01",       "EXP02",       "EXP03",       "EXP04",       "EXP05",       "EXP06",
    "EXP07",       "EXP08",       "EXP09",       "EXP10",       "EXP11",       "EXP12",
    "EXP13",       "EXP14",       "EXP15",       "EXP16",       "EXP17",       "EXP18",
    "EXP19",       "EXP20",       "EXP21",       "EXP22",       "EXP23",       "EXP24",
    "EXP25",       "EXP26",       "EXP27",       "EXP28",       "EXP29",       "EXP30",
    "EXP_RING",    "FIREBALL",    "C3_BRAKE2",   "C1_BRAKE",    "BRAKE2",      "MHOLELITE"};
// GLASS, HEADLIGHT_GLOW and MHOLELITE also stand in some of the track tables, so a name found here
// can be a track special as well.
static_assert(std::size(LIST_B) == 66);

// Tree walls clamped along one axis.
const char* const LIST_C[] = {"TREE_WALL2B", "TREE_WALL3B",  "TMP_BIGPINEWALL", "TMP_BIGPINESIDE",
                              "GREENFLAME2", "HOLLIS_TREE1", "HOLLIS_TREE2"};
// GREENFLAME2 is a different name from the GREENFLAME of the track tables, since names are
// compared whole. It is also the one name here that LIST_A does not hold.
static_assert(std::size(LIST_C) == 7);

// Cut-outs that are never blended.
const char* const LIST_D[] = {"TREE_WALL2B",
                              "TREE_WALL3B",
                              "TMP_BIGPINEWALL",
                              "TMP_BIGPINESIDE",
                              "SILVERCOIN_M",
                              "SILVERCOIN_R",
                              "GOLDCOIN_M",
                              "GOLDCOIN_R",
                              "CABLE2",
                              "STOP64",
                              "R1-1",
                              "R1-1B",
                              "PARKMTR",
                              "QR_SCRAPER_01A",
                              "QR_SCRAPER_01B",
                              "QR_SCRAPER_01C",
                              "QR_SCRAPER_01D",
                              "QR_SCRAPER_01E",
                              "QR_SCRAPER_01F",
                              "QR_EXPLR_SUPT1A",
                              "QR_EXPLR_SUPT1B",
                              "QR_EXPLR_BEAM1",
                              "QR_EXPLR_BEAM2",
                              "AL_LIGHT",
                              "AL_STRTLIGHT",
                              "AL_STRTBLUE",
                              "DECID2A",
                              "TREE_WALL2B",
                              "TREE_WALL3B",
                              "AFRAME",
                              "N_TROLSIDE5",
                              "MTLPOLE",
                              "KA_ALPBEAM",
                              "CNTDWN1",
                              "CNTDWN2",
                              "CNTDWN3",
                              "B2",
                              "HOLLIS_TREE1",
                              "HOLLIS_TREE2"};
// The 39 entries hold 37 different names, because TREE_WALL2B and TREE_WALL3B stand twice. A
// lookup stops at the first match, so the repeats change no answer. AL_STRTLIGHT and AL_STRTBLUE
// are the only names here that are not in LIST_A.
static_assert(std::size(LIST_D) == 39);

// The eye textures of each track: the shared head, then the track's own names.
const char* const TRACK_HEAD[] = {"SILVERCOIN_M", "SILVERCOIN_R", "GOLDCOIN_M",
                                  "GOLDCOIN_R",   "BUTTON",       "BUTTON_SELECT"};
// The track tables differ in length and are handed out as bare pointers, so the closing nullptr is
// the only mark of their end. Without it the loops in tex_InList and tex_ListNames would read past
// the array. New names go before it, as anything after it is never seen.
const char* const TRACK_0[] = {
    "AL_REDLGHT",  "AL_TRFLGHT1", "POFAGREE2_0", "POFAGREE2_1", "POFAGREE2_2",    "POFAGREE2_3",
    "SUBWAY3",     "CONCRETE2",   "BRIDMOTC",    "BRWINDOW",    "GLASS_TL",       "BLDGPLNT",
    "AL_TRFLGHT5", "AL_TRFLGHT2", "COMERCIAL02", "QR_WALL_02B", "QR_EXPLR_WALL1", "PLEXIROAD2B",
    "AL_BARRIER3", "AL_COLUN3",   "TR_BTMSDE",   "TR_LOWRSDE",  "TR_ROOF",        "TR_ROOFCAB",
    "TR_SDWWIN",   "TR_WINDOW",   "TR_SIRENS",   "UNDERSDE",    "UNDERSDE2",      "TR_WHEELS1",
    "SDEWINFRT",   "TR_INNRWINU", "TR_SIRENF",   "TR_INRWIN",   "TR_FRTNOSE",     "TR_HEADLIGHT",
    "TR_BIGSDE",   "TR_VENTROOF", nullptr};
const char* const TRACK_1[] = {"R1-1B",  "R1-1",      "NOPARKIN", "R2-4",     "THINK", "R4-3",
                               "GETOFF", "AL_RDWLL2", "YELCURV4", "GLASS_TL", nullptr};
const char* const TRACK_2[] = {"AL_REDLGHT",   "AL_TRFLGHT1", "AL_TRFLGHT2",  "AL_TRFLGHT3",
                               "AL_TRFLGHT5",  "AL_BARRIER1", "AL_BARRIER1B", "AL_BARRIER1C",
                               "AL_BARRIER5",  "GLASS",       "ROAD3_BROWN",  "SIGN_MARLOWE",
                               "SIGN_TESSIER", nullptr};
const char* const TRACK_3[] = {
    "AL_TRFLGHT5", "AL_TRFLGHT1", "AL_TRFLGHT2",    "AL_TRFLGHT3", "R1-1B",     "R1-1",
    "DRAGONDC",    "EMBARC_02A",  "HEADLIGHT_GLOW", "WARN900N",    "WARN900FF", "MHOLELITE",
    "AD_BRANDT",   "AD_KORVO",    "AD_LUMEN",       "AD_OSTRA",    "AD_VANTE",  nullptr};
const char* const TRACK_4[] = {
    "AL_REDLGHT",    "AL_TRFLGHT1",  "AL_TRFLGHT3",  "AL_TRFLGHT5",   "AL_BARRIER5",
    "AL_BARRIER1",   "AL_BARRIER1B", "AL_BARRIER1C", "KA_SKY13",      "AL_STNDOOR",
    "BRI_SKS_05",    "QR_STAIRS1A",  "BADWALL1",     "CONCRETE2",     "R2-4",
    "ASPHALT",       "GLASS",        "SHINYCYL",     "MHOLELITE",     "MOSTUCCO",
    "WALL_DEVERAUX", "WALL_FENWICK", "WALL_GARAND",  "WALL_HALLORAN", nullptr};
const char* const TRACK_5[] = {"AL_REDLGHT",  "AL_TRFLGHT1", "AL_TRFLGHT2", "AL_TRFLGHT3",
                               "AL_TRFLGHT5", "DARK1",       nullptr};
// BRI_LIGHTHOUSE_ is a whole name and not a prefix, so a name with anything after the underscore
// does not match. Its 15 characters and the terminator exactly fill TexRecord::name.
const char* const TRACK_10[] = {"VAPORS", "BLUEFLAME", "GREENFLAME", "BRI_LIGHTHOUSE_", nullptr};
const char* const TRACK_18[] = {"AL_BARRIER1", "AL_BARRIER1B", "AL_BARRIER1C", "ASPHALT", nullptr};
// Used for every track number without a case in TrackList, negative ones included. It differs from
// TRACK_10 only in its last name.
const char* const TRACK_OTHER[] = {"VAPORS", "BLUEFLAME", "GREENFLAME", "ICON_LIGHT", nullptr};

// This table has no closing nullptr and must not get one: its users run over the whole array and
// pass each entry on without a null check.
const char* const KEEP_NORMAL[] = {"pressstart",  "opback",       "l1",          "r1",
                                   "selected",    "kesh7316_1b",  "kesh7316_1d", "kesh7316_2b",
                                   "kesh7316_2d", "kesh7316_3b",  "kesh7316_3d", "kesh7316_4b",
                                   "kesh7316_4d", "galley",       "history",     "video",
                                   "arrow_bonus", "arrow_bonus2", "arrow_bonus3"};

// Exact, case-sensitive search, so "glass" does not match GLASS. The array is taken by reference
// to keep its length N, which is why a table returned by TrackList as a pointer cannot be searched
// this way. The name must be a terminated string and not null.
template <size_t N> bool In(const char* const (&list)[N], const char* name)
{
  // The null check lets a table with a closing nullptr be passed too, as strcmp on a null pointer
  // is undefined.
  for (const char* entry : list)
    if (entry && std::strcmp(entry, name) == 0)
      return true;
  return false;
}

// Never returns null, so callers can walk the result without a check. The shared head is not part
// of it and has to be handled separately. A track with names of its own needs both a table and a
// case here.
const char* const* TrackList(int track)
{
  switch (track)
  {
  case 0:
    return TRACK_0;
  case 1:
    return TRACK_1;
  case 2:
    return TRACK_2;
  case 3:
    return TRACK_3;
  case 4:
    return TRACK_4;
  case 5:
    return TRACK_5;
  case 10:
    return TRACK_10;
  case 18:
    return TRACK_18;
  default:
    return TRACK_OTHER;
  }
}
} // namespace

// The track number matters only for TEXLIST_TRACK and is ignored for the other four lists.
bool tex_InList(TexList list, const char* name, int track)
{
  switch (list)
  {
  case TEXLIST_A:
    return In(LIST_A, name);
  case TEXLIST_B:
    return In(LIST_B, name);
  case TEXLIST_C:
    return In(LIST_C, name);
  case TEXLIST_D:
    return In(LIST_D, name);
  case TEXLIST_TRACK:
    // The head is tried before the track's table, so its names match on any track: BUTTON with
    // track 77 is found here, while ICON_LIGHT with track 77 is found only in the loop below,
    // through TRACK_OTHER.
    if (In(TRACK_HEAD, name))
      return true;
    for (const char* const* p = TrackList(track); *p; ++p)
      if (std::strcmp(*p, name) == 0)
        return true;
    return false;
  }
  // Reached only when the value is none of the five enumerators, which the int-based enum allows.
  // Such a list holds no names.
  return false;
}

// Gives the same names that tex_InList accepts for the same list and track, so a new list needs a
// case in both. The pointers refer to string literals, so they stay valid for the whole run and
// must not be freed. An unknown list value gives an empty vector.
std::vector<const char*> tex_ListNames(TexList list, int track)
{
  std::vector<const char*> names;
  // A generic lambda, because each table is an array type of its own length. Nothing is sorted or
  // merged, so LIST_D comes out with all 39 entries.
  const auto add = [&](const auto& array)
  {
    for (const char* entry : array)
      if (entry)
        names.push_back(entry);
  };
  switch (list)
  {
  case TEXLIST_A:
    add(LIST_A);
    break;
  case TEXLIST_B:
    add(LIST_B);
    break;
  case TEXLIST_C:
    add(LIST_C);
    break;
  case TEXLIST_D:
    add(LIST_D);
    break;
  case TEXLIST_TRACK:
    // Head first, then the track's names up to the nullptr, which is not copied. Track 5 gives 6 +
    // 6 = 12 names.
    add(TRACK_HEAD);
    for (const char* const* p = TrackList(track); *p; ++p)
      names.push_back(*p);
    break;
  }
  return names;
}

// Returns the 19 table entries only. Names that tex_KeepsNormalBlend accepts just because they
// contain "opback" are not listed.
std::vector<const char*> tex_NormalBlendNames()
{
  return std::vector<const char*>(std::begin(KEEP_NORMAL), std::end(KEEP_NORMAL));
}

// Two rules apply: a part match for "opback", then a whole-name match against the table that
// ignores case, unlike the set texture lists.
bool tex_KeepsNormalBlend(const char* name)
{
  // This part match is case-sensitive, so "opback2" passes here but "OPBACK2" passes neither test.
  // Plain "OPBACK" is still caught by the table's own opback entry below, so that entry is needed.
  if (std::strstr(name, "opback"))
    return true;
  // Whole names only: "L1" matches l1, but "l10" and "arrow_bonus4" do not match.
  for (const char* entry : KEEP_NORMAL)
    if (strcasecmp(entry, name) == 0)
      return true;
  return false;
}
