// trucks.cpp -- the roster, the drone list and the animation channels.
#include "truck/sim/trucks.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "truck/engine/flow.h"
#include "engine/mesh3d.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/rand.h"
#include "truck/engine/record.h"
#include "truck/engine/xform.h"
#include "truck/sim/flame.h"

// Arguments fill TruckInfo by position, so their order must follow its members. The rows differ
// only in what is passed: the mud name is common to all, and the load state starts empty until
// trucks_ModuleReset and trucks_LoadSounds set it.
#define TRUCK(name, body, second, shadow, tyres, sounds, flames, letter, rating, schemes)          \
  {                                                                                                \
    name, body, second, shadow, "", "tvv___mud20", tyres, sounds, flames, letter, rating, schemes, \
        0, nullptr                                                                                 \
  }

// A row's index is the truck number used throughout, and the drone draw splits the table by index:
// rows 0-11 in phase A, 12-15 in phase B. Inserting or moving a row changes both. Mesh and flame
// names need 11 characters, because 12 bytes of them are copied with the terminator.
TruckInfo trucks_Info[TRUCKS_COUNT] = {
    TRUCK("Hyena", "gvvnewravp0", "xtanewravp0", "tvvnrshad00", "TVVTIRMONB0", "dvshyenaa10",
          "GVV_RAVFL2Z", 'H', 32, 1),
    TRUCK("Outlaw", "gvvoutlawp0", "xtaoutlawp0", "tvvoutshd00", "TVVTIRMONB0", "dvsoutlaw10",
          "gvv_outfl2Z", 'O', 220, 1),
    TRUCK("General", "gvvgenerap0", "xtagenerap0", "tvvgenshd00", "TVVTIRMONB0", "dvsgenera10",
          "GVV_GENFL2Z", 'F', 128, 1),
    TRUCK("Thrasher", "gvvthrashp0", "xtathrashp0", "tvvthrshd00", "TVVTIRMONB0", "dvsthrash10",
          "GVV_THRFL2Z", 'R', 48, 1),
    TRUCK("Silver Streak", "gvv_sptoyp0", "xta_sptoyp0", "tvvspshad00", "TVVTIRMONB0",
          "dvs_sptoy10", "GVV_SILFL2Z", 'S', 160, 1),
    TRUCK("Snake Eyes", "gvv__sub_p0", "xta__sub_p0", "tvvsub_sh00", "TVV_TIRE_B0", "dvs__sub_10",
          "GVV_SUBFL2Z", 'G', 200, 1),
    TRUCK("Chieftain", "gvvchieftp0", "xtachieftp0", "tvvchfshd00", "TVVTIRMONB0", "dvschieft10",
          "gvv_CHFfl2Z", 'C', 110, 1),
    TRUCK("Bad Omen", "gvv_semi_p0", "XTA_semi_p0", "tvvsemi_s00", "TVVDTIRE_B0", "dvs_bado_10",
          "GVV_BADFL2Z", 'D', 230, 1),
    TRUCK("Nitro Ninja", "gvvprzza_p0", "XTAprzza_p0", "tvvimprsh00", "TVVITIRE_B0", "dvsprzza_10",
          "GVV_NINFL2Z", 'I', 190, 1),
    TRUCK("Wildcat", "gvvimprzzp0", "XTAimprzzp0", "tvvimprsh00", "TVVTIRMONB0", "dvsimprzz10",
          "GVV_CATFL2Z", 'P', 160, 1),
    TRUCK("Dust Devil", "gvv_bug__p0", "XTA_bug__p0", "tvvbgshad00", "TVVTIRMONB0", "dvs_bug__10",
          "GVV_BUGFL2Z", 'B', 100, 1),
    TRUCK("Stinger", "gvvbugcarp0", "XTAbugcarp0", "tvvbcshad00", "TVVTIRMONB0", "dvsbugcar10",
          "GVV_BUGFL2Z", 'V', 100, 1),
    TRUCK("Kodiak", "GVVKODIAKP0", "XTAKODIAKP0", "TVVKODSHD00", "TVVTIRMONB0", "dvskodiak10",
          "gvvkodifl2Z", 'K', 110, 4),
    TRUCK("Patriot", "GVVPATROTP0", "XTAPATROTP0", "TVVPATSHD00", "TVVTIRMONB0", "dvspatrot10",
          "gvvpatrfl2Z", 'A', 220, 4),
    TRUCK("Brigade", "GVVBRIGADP0", "XTABRIGADP0", "TVVBRGSHD00", "TVVTIRMONB0", "dvsbrigad10",
          "gvvbirgfl2Z", 'E', 80, 4),
    TRUCK("Rally", "GVV_rall1P0", "XTA_rall1P0", "TVVRCSHAD00", "TVVITIRE_B0", "dvs_rall110",
          "gvvrallfl2Z", 'J', 180, 4),
};
#undef TRUCK

namespace
{
constexpr int NORMAL_TRUCKS = 12; // phase A's; 12-15 are phase B's
// Counted in filled slots, humans included: once this many are filled, drones are drawn from
// trucks 12-15.
int s_phaseLimit = 4;
// Trucks rated near this weigh more in the draw. At 128 a truck rated 32 loses 0.2 x 96 / 256 =
// 0.075 of its weight.
int s_targetRating = 128;
// In units of TruckUse::cost. One unit is always set aside, so 17 leaves 16: eight different
// trucks of the first twelve at 2 each.
float s_textureBudget = 17.0f;

// The tally of one truck during one draw. The cost is charged at the first use only, so a
// duplicate is free.
struct TruckUse
{
  // uses counts humans and drones together, humans the players alone; freeSchemes is how many
  // paint schemes nobody wears yet.
  int uses, humans, freeSchemes;
  int schemeUses[4];
  float cost;
};

// The first slot holding -1, searching cyclically from `from`; -1 when none.
int NextDroneSlot(const int16_t* trucks, int count, int from)
{
  for (int k = 0; k < count; ++k)
  {
    // The remainder lets `from` run past the end: with 8 slots, from 9 looks at 1, 2 and on round
    // to 0. With no slots the loop body, and so the division, is never reached.
    const int i = (from + k) % count;
    if (trucks[i] == -1)
      return i;
  }
  return -1;
}
} // namespace

namespace
{
// The truck whose sounds object is being read, and the calls of its read so far.
TruckInfo* s_gametagTruck = nullptr;
int s_gametagCalls = 0;
} // namespace

// Builds the table on the first call and returns the same one afterwards; a filled first name
// marks it as built. Ten keys go into eleven entries, so the last stays zeroed.
const RecordField* trucks_GametagFields()
{
  static RecordField table[11] = {};
  if (table[0].name[0] == 0)
  {
    // Each key's type must agree with the width of the TruckGametag member at its offset.
    constexpr uint8_t F32 = 0, U32 = 1, U16 = 2, U8 = 3;
    const struct
    {
      const char* name;
      uint8_t type;
      size_t offset;
    } keys[] = {{"WHAT", U16, offsetof(TruckGametag, what)},
                {"CATEGORY", U32, offsetof(TruckGametag, category)},
                {"FLAGS", U32, offsetof(TruckGametag, flags)},
                {"NUMBER", U16, offsetof(TruckGametag, number)},
                {"SAMPLE_ID", U32, offsetof(TruckGametag, sampleId)},
                {"ARGUMENT", F32, offsetof(TruckGametag, argument)},
                {"VOLUME", U8, offsetof(TruckGametag, volume)},
                {"PITCH", U8, offsetof(TruckGametag, pitch)},
                {"PRIORITY", U8, offsetof(TruckGametag, priority)},
                {"PAN", U8, offsetof(TruckGametag, pan)}};
    for (size_t i = 0; i < sizeof(keys) / sizeof(keys[0]); ++i)
    {
      // Copying one byte less than the array keeps the terminator, since the static table starts
      // zeroed.
      std::strncpy(table[i].name, keys[i].name, sizeof(table[i].name) - 1);
      table[i].kind = 1, table[i].type = keys[i].type;
      table[i].offset = static_cast<uint32_t>(keys[i].offset);
    }
  }
  return table;
}

int trucks_ModuleInit()
{
  trucks_ModuleReset();
  return 1;
}

// Forgets the sound tables without freeing them, so the next trucks_LoadSounds reads the file
// again, and puts the three draw settings back to their defaults.
void trucks_ModuleReset()
{
  for (TruckInfo& t : trucks_Info)
  {
    t.soundCategories = nullptr;
    char drone[12];
    // The drone mesh has the body's name with the first three letters replaced: gvvnewravp0 gives
    // XVDnewravp0. A truck without that object is never drawn for a drone.
    std::memcpy(drone, t.bodyMesh, sizeof(drone));
    std::memcpy(drone, "XVD", 3);
    t.available = obsys_Exists(drone) ? 1 : 0;
  }
  trucks_SetTargetRating(128);
  trucks_SetTextureBudget(17.0f);
  trucks_SetPhaseLimit(4);
}

// Returns 1 once the truck has its category table, even when the read stopped early: what was read
// until then is kept and the file is not tried again. 0 means no table was made.
int trucks_LoadSounds(int truck)
{
  if (!sound_IsEnabled() || truck < 0 || truck >= TRUCKS_COUNT)
    return 0;
  TruckInfo& t = trucks_Info[truck];
  if (t.soundCategories.get())
    return 1;
  if (std::strlen(t.soundsFile) != 11)
  {
    debug_Print("Trucks: Invalid sounds file name for truck %s\n", t.name);
    return 0;
  }
  if (!obsys_Exists(t.soundsFile))
    return 0;
  auto* categories = static_cast<TruckSoundCategory*>(
      level_AllocClearChecked(sizeof(TruckSoundCategory) * TRUCK_SOUND_SLOTS));
  if (!categories)
  {
    debug_Print("Couldn't alloc space for sound categories\n");
    return 0;
  }
  // Must be set before the read, because trucks_ReadGametags stores through it.
  t.soundCategories = categories;
  TruckGametag record{};
  // The callback receives only the record, so the truck reaches it through these statics. Only one
  // read can be under way at a time.
  s_gametagTruck = &t, s_gametagCalls = 0;
  // The routine sees each record as the next one begins; the last one is handed over here, but
  // only from a whole read (a failed one may have stopped inside it).
  if (record_Load(t.soundsFile, trucks_GametagFields(), &record, trucks_ReadGametags) < 0)
    debug_Print("Trucks load sounds: Gametag failure!\n");
  else
    trucks_ReadGametags(&record);
  s_gametagTruck = nullptr;
  return 1;
}

// A record whose what is 1 is a header that sizes its category's table; any other fills one entry
// of it. A header must therefore come before its entries.
void* trucks_ReadGametags(void* record)
{
  TruckInfo* t = s_gametagTruck;
  if (!t)
  {
    debug_Print("trucks gametag read error -- no truck pointer\n");
    return record;
  }
  // Nothing has been read at the first call. Three records make four calls: the first is skipped,
  // the next two deliver records one and two, and trucks_LoadSounds delivers the third.
  if (s_gametagCalls++ == 0)
    return record;
  const auto* g = static_cast<const TruckGametag*>(record);
  if (g->category < 0 || g->category > 7)
  {
    debug_Print("trucks gametag read error -- too many categories %d\n", g->category);
    return record;
  }
  // Categories 0, 1, 3 and 4 have slots 0 to 3; 2, 5, 6 and 7 are valid but dropped without a
  // message.
  static constexpr int SLOTS[8] = {0, 1, -1, 2, 3, -1, -1, -1};
  const int slot = SLOTS[g->category];
  if (slot < 0)
    return record;
  TruckSoundCategory& c = t->soundCategories.get()[slot];
  if (g->what == 1)
  {
    // In a header number is the entry count; in the other records it is the index. A second header
    // for the same category replaces its table.
    c.count = g->number, c.flags = g->flags;
    c.entries = static_cast<TSTableEntry*>(level_AllocClearChecked(sizeof(TSTableEntry) * c.count));
    if (c.count != 0 && !c.entries.get())
    {
      debug_Print("Error allocaing memory for TSTableEntry\n");
      // With a count of zero, the entries that follow fail the index test instead of being written
      // through a null table.
      c.count = 0;
    }
    return record;
  }
  // Also catches entries whose category had no header, since the cleared table has a count of 0.
  if (g->number >= c.count)
  {
    debug_Print("Index error line %d file %s\n", 467, "trucks.c");
    return record;
  }
  c.entries.get()[g->number] = {g->sampleId, g->argument, g->volume, g->pitch, g->priority, g->pan};
  return record;
}

// Like the two setters below, returns the value it replaces, so a caller can put it back.
int trucks_SetPhaseLimit(int n)
{
  const int was = s_phaseLimit;
  s_phaseLimit = n;
  return was;
}

int trucks_SetTargetRating(int n)
{
  const int was = s_targetRating;
  s_targetRating = n;
  return was;
}

float trucks_SetTextureBudget(float f)
{
  const float was = s_textureBudget;
  s_textureBudget = f;
  return was;
}

// On entry trucks holds a human's truck or -1 for a drone in each slot. Humans are tallied first,
// then each pass of the main loop gives one drone slot a truck and a scheme, or moves on to phase
// B, or ends the search. Both arrays are changed in place; the result is a set of DRONES_ bits, 0
// when nothing was remarked.
uint32_t trucks_GenerateDroneList(int16_t* trucks, int16_t* schemes, int count)
{
  TruckUse use[TRUCKS_COUNT];
  // The first twelve trucks cost 2 units of texture space, the others 1.
  for (int t = 0; t < TRUCKS_COUNT; ++t)
    use[t] = {0, 0, trucks_Info[t].paintSchemes, {0, 0, 0, 0}, t < NORMAL_TRUCKS ? 2.0f : 1.0f};
  for (int i = 0; i < count; ++i)
    schemes[i] = -1;
  uint32_t bits = 0, seed = 0xABA12345u;
  float used = 0.0f;
  int filled = 0, lastHuman = -1;
  for (int i = 0; i < count; ++i)
  {
    int n = trucks[i];
    if (n < -1)
    {
      debug_Print("Error generating drone list: Invalid truck index %d. Assuming drone.\n", n);
      bits |= DRONES_BELOW_RANGE;
      trucks[i] = -1;
      continue;
    }
    if (n >= TRUCKS_COUNT)
    {
      debug_Print("Error generating drone list: Invalid truck index %d. Assuming human truck 0\n",
                  n);
      bits |= DRONES_ABOVE_RANGE;
      n = trucks[i] = 0;
    }
    if (n >= 0)
    {
      TruckUse& u = use[n];
      // Humans all wear scheme 0, so only the first one on a truck takes a scheme away from the
      // free ones.
      if (u.humans == 0 && u.freeSchemes > 0)
        --u.freeSchemes;
      ++u.schemeUses[0], ++u.uses, ++u.humans;
      schemes[i] = 0;
      if (u.uses == 1)
        used += u.cost;
      ++filled;
      lastHuman = n;
    }
    const uint32_t k = static_cast<uint32_t>(i + 1);
    seed = (seed * static_cast<uint32_t>(n + 1)) ^ (k * k);
  }
  used += 1.0f;
  // The seed is computed from the list alone, so equal lists start the draw from the same random
  // state.
  rand_GameSeed(seed);
  float remaining = s_textureBudget - used;
  // 2 is the price of one of the first twelve trucks; below it no new one of those can be
  // afforded, though trucks already in use still can.
  if (remaining < 2.0f)
  {
    debug_Print("Warning: Allocated vehicle texture space consumed by human players. Drones will "
                "be duplicates!\n");
    bits |= DRONES_DUPLICATES;
  }
  bool phaseA = true, placed = true;
  int slot = NextDroneSlot(trucks, count, 0);
  while (filled < count && placed && slot >= 0)
  {
    placed = false;
    const int first = phaseA ? 0 : NORMAL_TRUCKS, last = phaseA ? NORMAL_TRUCKS : TRUCKS_COUNT;
    int best = -1, runnerUp = -1;
    float bestWeight = 0.0f;
    for (int t = first; t < last; ++t)
    {
      const TruckInfo& info = trucks_Info[t];
      const TruckUse& u = use[t];
      // Three bars: a truck not yet in use must fit the remaining budget, its drone mesh must
      // exist, and a truck rated 200 or more is never repeated, whether a human or a drone has it.
      if ((remaining < u.cost && u.uses == 0) || !info.available ||
          (info.rating >= 200 && u.uses > 0))
        continue;
      // Drawn only for trucks that passed the tests above, so changing a test also shifts the
      // random numbers of every later choice.
      const float r = rand_GameFloat();
      // An unused truck at the target rating weighs 1.0, give or take 0.15. One drone on it lowers
      // that to 0.6, one human to 0.3 x 0.6 = 0.18; two humans or three uses bring it to 0,
      // leaving only the random part.
      const float weight =
          std::fmax(0.0f, 1.0f - 0.7f * static_cast<float>(u.humans)) *
              std::fmax(0.0f, 1.0f - 0.4f * static_cast<float>(u.uses)) *
              (1.0f - 0.2f * static_cast<float>(std::abs(s_targetRating - info.rating)) / 256.0f) +
          0.15f * (2.0f * r - 1.0f);
      // The weight can be negative, so best < 0 must accept the first candidate. The runner-up is
      // the best that was displaced, not always the second highest: weights 0.9, 1.1, 1.0 leave
      // the 0.9 truck there.
      if (best < 0 || weight >= bestWeight)
      {
        runnerUp = best;
        best = t;
        bestWeight = weight;
      }
    }
    if (best >= 0)
    {
      // An even chance between the two. Without a runner-up no random number is used up.
      const int t = runnerUp >= 0 && (rand_GameNext() & 1) ? runnerUp : best;
      TruckUse& u = use[t];
      const int n = trucks_Info[t].paintSchemes;
      int scheme = 0;
      // A repeat with no fresh scheme to give: take the least worn one, the lowest index on a tie.
      if (remaining < u.cost || u.freeSchemes == 0)
      {
        int fewest = -1;
        for (int s = 0; s < n; ++s)
          if (u.schemeUses[s] < count && (fewest < 0 || u.schemeUses[s] < u.schemeUses[fewest]))
            fewest = s;
        scheme = fewest < 0 ? 0 : fewest;
      }
      else
      {
        // Starts at a random scheme and walks round to the first unused one: with four schemes and
        // 0.5 the start is 1, and if 1 and 2 are taken it ends at 3. freeSchemes above zero means
        // the walk finds one.
        scheme = static_cast<int>(rand_GameFloat() * static_cast<float>(n - 1));
        for (int k = 0; k < n; ++k)
          if (u.schemeUses[(scheme + k) % n] == 0)
          {
            scheme = (scheme + k) % n;
            break;
          }
        --u.freeSchemes;
      }
      trucks[slot] = static_cast<int16_t>(t);
      schemes[slot] = static_cast<int16_t>(scheme);
      ++u.schemeUses[scheme];
      if (u.uses == 0)
        remaining -= u.cost;
      ++u.uses, ++filled;
      placed = true;
    }
    // Tested after the placement, so phase A may place one drone even if the humans already reach
    // the limit. Setting placed gives phase B its turn when phase A found nothing; there is no way
    // back to phase A.
    if (phaseA && (filled >= s_phaseLimit || !placed))
      phaseA = false, placed = true;
    // Phase A spreads its trucks four slots apart. Eight drones with a limit of 4 fill slots 0, 4,
    // 1, 5 in phase A, then 6, 7, 2, 3.
    slot = NextDroneSlot(trucks, count, slot + (phaseA ? 4 : 1));
  }
  if (filled < count)
  {
    debug_Print("Error generating drone list: Couldn't resolve constraints\n");
    bits |= DRONES_UNRESOLVED;
    // The slots left over copy the last human's truck in scheme 0. Without a human, lastHuman is
    // -1 and they stay -1.
    for (int i = 0; i < count; ++i)
      if (trucks[i] == -1)
      {
        trucks[i] = static_cast<int16_t>(lastHuman);
        schemes[i] = 0;
      }
  }
  // A drone's new truck must fit the budget, so only the humans' trucks and the unit set aside can
  // bring this below zero.
  if (remaining < 0.0f)
    bits |= DRONES_OVER_BUDGET;
  return bits;
}

// The template's last character is its highest frame in base 36, and the count is one more: '9'
// gives 10, 'A' 11, 'Z' 36.
int trucks_FlameFrameCount(const char* flameTemplate)
{
  const size_t n = std::strlen(flameTemplate);
  if (n == 0)
    return 0;
  const char c = flameTemplate[n - 1];
  if (c >= '0' && c <= '9')
    return c - '0' + 1;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 11;
  // Any other character would give a count of its own (c - 86): beyond the 36 frame names, or
  // below one.
  if (c >= 'a' && c <= 'z')
    return c - 86;
  return 1;
}

// Returns 0 on success, also for a truck without flame frames, and -1 on failure. The channels are
// handed out before the flames are loaded and outlive a failed load.
int trucks_LoadAssets(int truck, uint32_t racerFlags, Ptr32<TruckAnimChannel>* out)
{
  // Two groups of seven, the layout trucks_GetChannel indexes.
  auto* ch = static_cast<TruckAnimChannel*>(obsys_AllocLow(sizeof(TruckAnimChannel) * 14));
  *out = ch;
  if (ch == nullptr || truck < 0 || truck >= TRUCKS_COUNT)
    return -1;
  for (int i = 0; i < TRUCKS_CHANNELS; ++i)
  {
    TruckAnimChannel& c = ch[i];
    c = TruckAnimChannel{};
    c.index = i, c.loop = 1, c.step = 1.0f;
    // With start equal to end, a looping channel stays on that frame when updated.
    const float at = i < 5 ? 199.0f : i < 7 ? 99.0f : 0.0f;
    c.start = c.end = c.current = at;
  }
  // Channel 5 runs from 0 to 99 instead of standing at 99.
  ch[5].start = ch[5].current = 0.0f;
  ch[6].active = 1;
  const char* flames = trucks_Info[truck].flameFrames;
  const int n = trucks_FlameFrameCount(flames);
  if (n == 0)
    return 0;
  // Taken after the channels are allocated, so that the release on failure drops the frames and
  // flipbooks but not the channels.
  const ObjectMark heap = obsys_GetMark(), meshes = obsys_GetMeshMark();
  const uint32_t packets = pktref_Count();
  static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Mesh* frames[3][36] = {};
  int counts[3] = {0, 0, 0}, found = 0;
  char name[12];
  std::memcpy(name, flames, sizeof(name));
  // Character 9 is the group and character 10 the frame, which runs on across groups: if group 0
  // ends after frame B, group 1 is asked for frame C, not 0. A missing or unloadable frame moves
  // to the next group, and the load succeeds only if all n turn up within three groups.
  for (int group = 0; group < 3 && found < n;)
  {
    name[9] = static_cast<char>('0' + group);
    name[10] = DIGITS[found];
    Mesh* m = obsys_Exists(name) ? static_cast<Mesh*>(obsys_Load(name)) : nullptr;
    if (m == nullptr)
    {
      ++group;
      continue;
    }
    frames[group][counts[group]++] = m;
    ++found;
  }
  // The flipbooks and their frame tables after the frames, so that one release takes all.
  TruckFlipbook* books[3] = {};
  for (int g = 0; g < 3 && found == n; ++g)
  {
    if (counts[g] == 0)
      continue;
    books[g] = static_cast<TruckFlipbook*>(obsys_AllocLow(sizeof(TruckFlipbook)));
    auto* table = static_cast<Ptr32<Mesh>*>(obsys_AllocLow(sizeof(Ptr32<Mesh>) * counts[g]));
    // -1 ends the loop and takes the same release path as a missing frame.
    if (books[g] == nullptr || table == nullptr)
      found = -1;
    else
    {
      for (int k = 0; k < counts[g]; ++k)
        table[k] = frames[g][k];
      *books[g] = TruckFlipbook{
          1, counts[g], (racerFlags & 0x2) ? 1 : 0, 1.0f, g == 2 ? 0.25f : 1.0f, table, nullptr};
    }
  }
  if (found < n)
  {
    obsys_Release(heap);
    obsys_ReleaseMeshMem(meshes);
    pktref_ReleaseTo(packets);
    return -1;
  }
  for (int g = 0; g < 3; ++g)
  {
    if (books[g] == nullptr)
      continue;
    // Groups 0, 1 and 2 play on channels 2, 3 and 4 of the first seven. The end is the last
    // frame's index, so 12 frames run from 0 to 11.
    TruckAnimChannel& c = ch[g + 2];
    c.items = books[g], c.itemCount = 1;
    c.start = c.current = 0.0f;
    c.end = static_cast<float>(counts[g] - 1);
  }
  // With the burning nitro's flipbook.
  if (books[1] != nullptr)
    trucks_AddExhaustFlames(truck, &ch[3]);
  // The exhaust flames are optional: how many were added does not change the result.
  return 0;
}

// Returns how many pipes were added, 0 to 2. The channel must already have a flipbook to hang them
// on; both flames share one mesh.
int trucks_AddExhaustFlames(int truck, TruckAnimChannel* channel)
{
  if (truck < 0 || truck >= TRUCKS_COUNT || channel->items.get() == nullptr)
    return 0;
  char name[12];
  std::memcpy(name, trucks_Info[truck].flameFrames, sizeof(name));
  name[9] = 'E', name[10] = 'X';
  auto* mesh = obsys_Exists(name) ? static_cast<Mesh*>(obsys_Load(name)) : nullptr;
  if (mesh == nullptr)
    return 0;
  // Two pipes either side of the body's tail, behind the flipbook's tongues.
  TruckFlipbook* last = channel->items.get();
  while (last->next.get() != nullptr)
    last = last->next.get();
  int added = 0;
  for (float x : {-EXHAUST_X, EXHAUST_X})
  {
    // Marked for each pipe, so a failure on the second releases only its own memory and the first
    // stays linked.
    const ObjectMark mark = obsys_GetMark();
    auto* item = static_cast<TruckFlipbook*>(obsys_AllocLow(sizeof(TruckFlipbook)));
    FlameRecord* flame = item != nullptr ? flame_Create(mesh, 1.0f, 1.5f, 0.15f, 0.3f) : nullptr;
    if (flame == nullptr)
    {
      obsys_Release(mark);
      break;
    }
    *item = TruckFlipbook{};
    item->kind = 2;
    item->flame = flame;
    item->at[0] = x, item->at[1] = EXHAUST_Y, item->at[2] = EXHAUST_Z;
    last->next = item;
    last = item;
    ++channel->itemCount;
    ++added;
  }
  return added;
}

// Channel 3 of group 1 is index 3 + 7 = 10. Only k is checked; the caller must pass a group that
// exists.
TruckAnimChannel* trucks_GetChannel(TruckAnimChannel* channels, int k, int group)
{
  if (k < 0 || k > 6)
    return nullptr;
  return channels + k + 7 * group;
}

// Advances each active channel by one step. A channel with a flag word is started and stopped by
// its trigger bits, and reports back by setting its start and end bits in the same word.
int trucks_UpdateChannels(TruckAnimChannel* channels)
{
  for (int i = 0; i < TRUCKS_CHANNELS; ++i)
  {
    TruckAnimChannel& c = channels[i];
    if (uint32_t* flags = c.flagWord.get())
    {
      // All bits of the mask must be set; a mask of 0 is always on.
      const bool on = (*flags & c.triggerMask) == c.triggerMask;
      if (c.active && !on)
      {
        // Stopping rewinds the channel without setting the end bits.
        c.active = 0;
        c.current = c.start;
        continue;
      }
      if (!c.active && on)
      {
        // Falls through to the step below, so the first update already leaves the channel one step
        // past its start.
        c.active = 1;
        c.current = c.start;
        *flags |= c.startBits;
      }
    }
    if (!c.active)
      continue;
    const float next = c.current + c.step;
    uint32_t* flags = c.flagWord.get();
    if (!(next > c.end))
    {
      c.current = next;
      // A channel that lands exactly on its end reports it now; the next update goes past it and
      // is handled below.
      if (!c.loop && next == c.end && flags)
        *flags |= c.endBits;
    }
    else if (c.loop)
    {
      // The overshoot is carried over: from 0 to 11 in steps of 1, 11 is followed by 0 + (12 - 11)
      // = 1. If that is still past the end, as when start equals end, it goes back to the start.
      c.current = c.start + (next - c.end);
      if (c.current > c.end)
        c.current = c.start;
      if (flags)
        *flags |= c.endBits;
    }
    else
    {
      // The channel stays active on its last frame, so endCount rises and the end bits are set
      // again at each further update.
      c.current = c.end;
      ++c.endCount;
      if (flags)
        *flags |= c.endBits;
    }
  }
  return 0;
}

// Picks the frame by dropping the fraction and blends alpha evenly over the book: 12 frames from
// 1.0 to 0.25 at 5.5 give frame 5 and alpha 0.625. The book needs at least one frame, which
// trucks_DrawChannels checks first.
int trucks_FlipbookFrame(const TruckFlipbook* b, float current, float* alpha)
{
  const int last = b->frameCount - 1;
  // Written as a negation so that a value that is not a number is caught here and never reaches
  // the cast to int.
  if (!(current >= 0.0f))
  {
    // Before the first frame the first with the start alpha; not a number as past the last.
    *alpha = current < 0.0f ? b->startAlpha : b->endAlpha;
    return current < 0.0f ? 0 : last;
  }
  if (current > static_cast<float>(last))
  {
    *alpha = b->endAlpha;
    return last;
  }
  *alpha = last > 0
               ? b->startAlpha + (b->endAlpha - b->startAlpha) * current / static_cast<float>(last)
               : b->startAlpha;
  return static_cast<int>(current);
}

// Draws the items of each active channel in list order, so exhaust flames come after the flipbook
// they were appended to. Null channels draw nothing.
void trucks_DrawChannels(WorldOb*, TruckAnimChannel* channels)
{
  if (channels == nullptr)
    return;
  for (int c = 0; c < TRUCKS_CHANNELS; ++c)
  {
    const TruckAnimChannel& ch = channels[c];
    if (!ch.active)
      continue;
    for (const TruckFlipbook* b = ch.items.get(); b != nullptr; b = b->next.get())
    {
      if (b->kind == 2)
      {
        Xform at;
        xform_TranslationVec(&at, b->at);
        // The pop must match this push, or the items after it would be drawn with this flame's
        // offset.
        mstack_Push(&at);
        flame_DrawFlames(b->flame.get());
        mstack_Pop();
        continue;
      }
      if (b->kind != 1 || b->frameCount <= 0 || b->frames.get() == nullptr)
        continue;
      float alpha = 0.0f;
      const int frame = trucks_FlipbookFrame(b, ch.current, &alpha);
      Mesh* mesh = b->frames[frame].get();
      if (mesh == nullptr)
        continue;
      // The colour state is shared with other drawing, so each flipbook puts it back. W is read
      // and restored by its own calls.
      uint32_t saved[9];
      mesh3d_SaveColorState(saved);
      const float w = mesh3d_GetColorW();
      mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      mesh3d_SetColorW(0.0f);
      mesh3d_SetAlpha(alpha);
      if (b->culledDraw)
        mesh3d_DrawMeshCulled(mesh, 15, nullptr);
      else
        mesh3d_DrawObjectLODs(mesh, 15, nullptr, 0);
      mesh3d_SetColorW(w);
      mesh3d_RestoreColorState(saved);
    }
  }
}
