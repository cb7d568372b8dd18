// obsys_test.cpp -- the object loader over host files: references, textures and palettes,
// filters, lists, marks and aborts, the scene and raw picture loaders, and broken files.
#include <gtest/gtest.h>

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "console/ee/heap.h"
#include "boat/engine/tmu.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/support/boat/sim_fakes.h"

namespace
{
using namespace r2test;
using console::ee::AddrOf;

// Copies four bytes out of a loaded object at a byte offset. Going through memcpy keeps the read
// free of alignment and aliasing trouble; nothing checks the offset, so it must leave four bytes
// inside the block.
uint32_t Word(const void* object, uint32_t place)
{
  uint32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(object) + place, 4);
  return w;
}

// Patches an entry before it is written to a file. The vector is not grown, so the four bytes at
// the given place must already exist, which the size passed to Data settles.
void SetWord(Entry& e, uint32_t place, uint32_t value)
{
  std::memcpy(&e.data[place], &value, 4);
}

// A fresh loader over a file of these entries.
void Open(const std::string& file, const std::vector<Entry>& entries, uint32_t heap = 8u << 20,
          r2build::Options options = {})
{
  // The reset comes first because it sizes the level heap the file is then opened against. The
  // fatal assertion below ends just this helper, which has to return void for that.
  Reset(heap);
  // The loader's fixtures are objects of the right kinds, not meshes: set-up only records them.
  standins_Log().recordOnly = true;
  WriteR2(file, entries, options);
  ASSERT_EQ(r2_Open(file.c_str()), 1);
  obsys_Init();
}

// Builds the object graph most tests share. The hull refers to a texture, the mast, the settings
// and one name with no entry; the mast refers to the sail and the sail back to the mast. The
// number beside each name is the byte place of the word to be filled.
std::vector<Entry> Boat()
{
  Entry hull = Data("GBOAT_HULL1", 256,
                    {{"", 8},
                     {"TWOOD_PLANK", 16},
                     {"GBOAT_MAST1", 200},
                     {"_SETTINGS__", 24},
                     {"GNOTTHERE__", 28}});
  // Place 8 is the internal reference: its word holds an offset, here 100, which loading turns
  // into the hull's own address plus 100.
  SetWord(hull, 8, 100);
  Entry mast = Data("GBOAT_MAST1", 64, {{"GBOAT_SAIL1", 4}});
  Entry sail = Data("GBOAT_SAIL1", 32, {{"GBOAT_MAST1", 0}}); // a cycle
  return {hull, mast, sail, TextureEntry("TWOOD_PLANK", 8, 8), Data("_SETTINGS__", 16)};
}

TEST(BoatObsys, ReferencesFilledAndObjectsLoadedOnce)
{
  Open("boat.r2", Boat());
  // Remembers the low end so that its growth can be compared with the block sizes below. A block
  // is a 32-byte header plus the data, rounded up: the mast takes 32 + 64 = 96, while the
  // settings' 32 + 16 = 48 come to 64.
  uint8_t* base = static_cast<uint8_t*>(levelheap_GetEnd(0));
  testing::internal::CaptureStdout();
  // Asked for in lower case although the entry is upper case; the same request in capitals further
  // down must return this very pointer.
  void* hull = obsys_Load("gboat_hull1");
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(hull, nullptr);
  EXPECT_EQ(out, ">>> Object GBOAT_HULL1 references non-existant object GNOTTHERE__.\n"
                 ">>> Object GBOAT_HULL1 references non-existant object GNOTTHERE__.\n")
      << "once while resolving, once while filling";
  EXPECT_EQ(Word(hull, 8), AddrOf(hull) + 100) << "an internal pointer";
  const TmuTexture* plank = tex_Find("TWOOD_PLANK");
  ASSERT_NE(plank, nullptr);
  EXPECT_EQ(Word(hull, 16), AddrOf(plank)) << "a texture reference points at its record";
  void* mast = obsys_FindLoaded("GBOAT_MAST1");
  void* sail = obsys_FindLoaded("GBOAT_SAIL1");
  void* settings = obsys_FindLoaded("_SETTINGS__");
  ASSERT_TRUE(mast && sail && settings);
  EXPECT_EQ(Word(hull, 200), AddrOf(mast));
  EXPECT_EQ(Word(hull, 24), AddrOf(settings));
  EXPECT_EQ(Word(hull, 28), 0u);
  EXPECT_EQ(Word(mast, 4), AddrOf(sail));
  EXPECT_EQ(Word(sail, 0), AddrOf(mast)) << "the cycle points both ways";
  // Each object once: hull, mast, sail and settings blocks, nothing else.
  EXPECT_EQ(static_cast<uint8_t*>(levelheap_GetEnd(0)) - base, (256 + 32) + 96 + 64 + 64);
  EXPECT_EQ(tex_Count(), 1u);
  // The header sits directly before the data, so stepping back one header from the object pointer
  // reaches it. Its kindSize packs the kind letter over the size: 'G' is 0x47 and the hull has
  // 0x100 bytes, giving 0x47000100.
  const auto* h = static_cast<const LoadedObjectHeader*>(hull) - 1;
  EXPECT_EQ(h->kind, 'G');
  EXPECT_EQ(h->index, 0);
  EXPECT_EQ(h->kindSize, (uint32_t{'G'} << 24) | 256);
  // Eleven characters of name and the closing zero.
  char name[12];
  EXPECT_EQ(obsys_GetName(mast, name), 1);
  EXPECT_STREQ(name, "GBOAT_MAST1");
  // Counts log lines that start with the set-up call; rfind with position 0 can match at the front
  // alone. The hull, mast and sail give three, though the mast is reached from both the hull and
  // the sail, and the settings object adds none.
  int setups = 0;
  for (const std::string& c : standins_Log().calls)
    setups += c.rfind("mesh3d_SetupLODs", 0) == 0;
  EXPECT_EQ(setups, 3) << "every mesh prepared once";

  // An unchanged file position is the evidence that the repeated loads are answered from memory.
  const uint32_t position = r2_GetFile()->position;
  EXPECT_EQ(obsys_Load("GBOAT_HULL1"), hull);
  EXPECT_EQ(obsys_Load("GBOAT_MAST1"), mast);
  EXPECT_EQ(r2_GetFile()->position, position) << "a loaded object comes back without a read";
  // Unlike the plain load, this one makes a second block for a name already in memory, while its
  // own references still resolve to the objects that are there.
  void* again = obsys_LoadFresh("GBOAT_MAST1");
  EXPECT_NE(again, mast);
  EXPECT_EQ(Word(again, 4), AddrOf(sail)) << "a fresh copy links to what is loaded";
  EXPECT_EQ(obsys_FindLoaded("GBOAT_MAST1"), mast) << "the first block of a name wins";
  // Released below the mast: the look-up forgets it, and a reload finds the new block.
  const ObjectMark afterHull = obsys_GetMark();
  obsys_Release(afterHull);
  // Cuts the low end at the start of the mast's block, 32 bytes before its data so that the header
  // goes too. The hull lies below the cut and survives; the sail lies above it and is lost with
  // the mast.
  levelheap_SetEnd(static_cast<uint8_t*>(mast) - 32, 0);
  EXPECT_EQ(obsys_FindLoaded("GBOAT_MAST1"), nullptr);
  EXPECT_EQ(obsys_FindLoaded("GBOAT_SAIL1"), nullptr);
  EXPECT_EQ(obsys_FindLoaded("GBOAT_HULL1"), hull);
  void* reloaded = obsys_Load("GBOAT_MAST1");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(obsys_FindLoaded("GBOAT_MAST1"), reloaded);

  testing::internal::CaptureStdout();
  EXPECT_EQ(obsys_Load("GNOTTHERE__"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> Object GNOTTHERE__ doesn't exist in R2.\n");
  EXPECT_TRUE(obsys_Exists("_settings__"));
}

TEST(BoatObsys, FiltersPalettesAndFullTextureMemory)
{
  // The entries are kept here because the unfiltered bytes of the hull serve as the expected value
  // for the link that stays unfilled.
  std::vector<Entry> e = Boat();
  Open("filter.r2", e);
  obsys_SetLoadFilter(0, 1);
  void* hull = obsys_Load("GBOAT_HULL1");
  ASSERT_NE(hull, nullptr);
  EXPECT_EQ(Word(hull, 200), Word(e[0].data.data(), 200)) << "the level-of-detail link is left";
  EXPECT_EQ(obsys_FindLoaded("GBOAT_MAST1"), nullptr) << "and not followed";
  // The mast was held back as a link from the hull; requested by its own name under the other
  // filter setting, it loads.
  obsys_SetLoadFilter(1, 0);
  void* mast = obsys_Load("GBOAT_MAST1");
  ASSERT_NE(mast, nullptr);

  // Palettes: equal and prefix palettes share one block; entries lie back to back.
  std::vector<uint32_t> pal(16);
  for (uint32_t i = 0; i < 16; ++i)
    pal[i] = 0xFF000000u + i * 1111;
  // Eight of the sixteen colours, equal to the start of the long palette, so a block that is
  // already loaded can serve it.
  std::vector<uint32_t> prefix(pal.begin(), pal.begin() + 8);
  std::vector<uint32_t> other = prefix;
  // Flips one bit in the eighth and last colour. A comparison that stopped short of the full
  // length would wrongly share the long palette's block.
  other[7] ^= 1;
  Entry user =
      Data("GPAINTED___", 32,
           {{"TPAL_LONG__", 0}, {"TPAL_SAME__", 4}, {"TPAL_PREFIX", 8}, {"TPAL_OTHER_", 12}});
  Open("palette.r2",
       {TextureEntry("TPAL_LONG__", 8, 8, pal), TextureEntry("TPAL_SAME__", 8, 8, pal),
        TextureEntry("TPAL_PREFIX", 8, 8, prefix), TextureEntry("TPAL_OTHER_", 8, 8, other), user});
  // Taken before the load so that the expected addresses can be worked out: the object's block
  // fills 64 bytes, the palette's header the next 32, and its colours therefore start at 96.
  uint8_t* low = static_cast<uint8_t*>(levelheap_GetEnd(0));
  ASSERT_NE(obsys_Load("GPAINTED___"), nullptr);
  const TmuTexture* t = tex_At(0);
  EXPECT_EQ(tex_Count(), 4u);
  // The object's block comes first (32 + 32 bytes), then the first palette block.
  EXPECT_EQ(t[0].palette, AddrOf(low + 64 + 32));
  EXPECT_EQ(t[1].palette, t[0].palette);
  EXPECT_EQ(t[2].palette, t[0].palette) << "a prefix shares the longer block";
  EXPECT_NE(t[3].palette, t[0].palette);
  // A palette block carries the same header as an object, with kind 0 and the number of colours in
  // index; the 16 colours of 4 bytes each follow it, hence the 64 bytes compared.
  const auto* block = reinterpret_cast<const LoadedObjectHeader*>(low + 64);
  EXPECT_EQ(block->kind, 0);
  EXPECT_EQ(block->index, 16);
  EXPECT_EQ(std::memcmp(block + 1, pal.data(), 64), 0);
  // The search goes by content: these eight colours differ from the long palette in the last one,
  // so the fourth texture's own block has to be found.
  EXPECT_EQ(obsys_FindPalette(other.data(), 8), console::ee::HostPtr<void>(t[3].palette));

  // A texture that does not fit texture memory: a warning, references 0, the object loads.
  Open("full.r2", Boat());
  // Leaves neither unit room for even an 8 x 8 texture. It has to follow Open and precede the
  // load, as the range is consulted while the texture is being loaded.
  for (int unit = 0; unit < 2; ++unit)
    tmu_SetUnitRange(unit, 8, 0);
  testing::internal::CaptureStdout();
  void* h2 = obsys_Load("GBOAT_HULL1");
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "WARNING: Not enough texture memory to load 'TWOOD_PLANK'.\n"),
            std::string::npos);
  ASSERT_NE(h2, nullptr);
  EXPECT_EQ(Word(h2, 16), 0u);
  standins_Reset();
}

TEST(BoatObsys, LoadListStopsAtTheMissingPair)
{
  Open("list.r2", Boat());
  void* a = nullptr;
  // The value 1 is a marker that no load produces, so a slot that was never written can be told
  // from one that was set to null or to an object.
  void* b = reinterpret_cast<void*>(1);
  void* c = reinterpret_cast<void*>(1);
  // Each pair joins the variable that receives the object to the name to load; the pair of nulls
  // ends the list.
  const ObsysLoadPair pairs[] = {
      {&a, "GBOAT_MAST1"}, {&b, "GMISSING___"}, {&c, "_SETTINGS__"}, {nullptr, nullptr}};
  testing::internal::CaptureStdout();
  // The result is the zero-based index of the pair that failed: the missing name is at index 1.
  // The third pair is not reached, so its marker stays.
  EXPECT_EQ(obsys_LoadList(pairs), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(a, nullptr) << "earlier results stay stored";
  EXPECT_EQ(c, reinterpret_cast<void*>(1));
  // With 1 as the second argument a missing name no longer stops the list: its slot becomes null,
  // the pair after it is still loaded, and -1 takes the place of an index.
  EXPECT_EQ(obsys_LoadList(pairs, 1), -1);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(c, obsys_FindLoaded("_SETTINGS__"));
}

TEST(BoatObsys, MarksRestoreBothEndsAndTexturesAlsoAfterAnAbort)
{
  std::vector<Entry> e = Boat();
  e.push_back(TextureEntry("TSECOND____", 16, 8));
  e.push_back(Data("GBIG_______", 4096, {{"TSECOND____", 0}, {"GBOAT_HULL1", 4}}));
  Open("marks.r2", e);
  // Loaded before the mark is taken, so this object lies below it and is part of the state each
  // release must return to.
  ASSERT_NE(obsys_Load("_SETTINGS__"), nullptr);
  const ObjectMark mark = obsys_GetMark();
  void* low = levelheap_GetEnd(0);
  void* high = levelheap_GetEnd(1);
  const uint32_t textures = tex_Count();
  // A separate mark for the high end, where the raw picture will go. The two are given back in
  // reverse order, the raw picture first and then the objects.
  void* highMark = level_GetMark();
  ASSERT_NE(obsys_Load("GBIG_______"), nullptr);
  void* raw = obsys_LoadRaw("tsecond____", nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw, levelheap_GetEnd(1)) << "raw pixels at the high end";
  level_Release(highMark);
  obsys_Release(mark);
  EXPECT_EQ(levelheap_GetEnd(0), low);
  EXPECT_EQ(levelheap_GetEnd(1), high);
  EXPECT_EQ(tex_Count(), textures);

  // Abort at the n-th preparation (texture or mesh): everything goes back to where it was.
  // The last preparation is the last object's mesh set-up; no check follows it.
  static int s_count;
  // Both counters are static so that the lambda below can use them without a capture.
  static int s_at;
  standins_Log().onPrepare = []
  {
    if (++s_count == s_at)
    {
      // The credit is inserted and the attract check run from inside a preparation, so the abort
      // request arrives in the middle of the load and not before it.
      boat_fakes::SetCredits(1, 1);
      attract_CheckAbortLoad();
    }
  };
  s_count = 0;
  // The count runs upwards from 1 and can never equal -1, so this first load goes through
  // untouched and merely tells how many preparations there are.
  s_at = -1;
  ASSERT_NE(obsys_Load("GBIG_______"), nullptr);
  const int preparations = s_count;
  EXPECT_EQ(preparations, 6) << "two textures and four meshes";
  // Back to the mark, so that each round of the loop has the whole set to load again; objects
  // still in memory would be found without any preparation.
  obsys_Release(mark);
  // Rounds 1 to 5 raise the request while work remains, and a later check acts on it. In round 6
  // it comes at the last preparation, so the load completes.
  for (int n = 1; n <= preparations; ++n)
  {
    SCOPED_TRACE(n);
    obsys_SetAbortable(1);
    s_count = 0;
    s_at = n;
    void* got = obsys_Load("GBIG_______");
    if (n < preparations)
    {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(obsys_LoadAborted(), 1);
      EXPECT_EQ(levelheap_GetEnd(0), low);
      EXPECT_EQ(levelheap_GetEnd(1), high);
      EXPECT_EQ(tex_Count(), textures);
    }
    else
    {
      EXPECT_NE(got, nullptr);
      // An aborted load has already returned its memory; the completed one is still in place and
      // has to be released here.
      obsys_Release(mark);
    }
    obsys_SetAbortable(0);
    EXPECT_EQ(obsys_LoadAborted(), 0) << "switching aborts off clears the flag";
    // Takes the credit out again, or the next round would start with the abort condition already
    // present.
    boat_fakes::SetCredits(0, 1);
  }
  standins_Log().onPrepare = nullptr;
  obsys_RequestAbort();
  EXPECT_NE(obsys_Load("GBIG_______"), nullptr) << "requests are ignored while not abortable";

  // A mark past 22 bits of words is refused, never cut.
  Open("marks.r2", e, 20u << 20);
  // The limit is 2^22 words of 4 bytes, or 16 MiB. Moving the low end up by 17 MiB passes it,
  // which is also why this file is opened with a 20 MiB heap and not the default 8.
  obsys_AllocLow(17u << 20);
  testing::internal::CaptureStdout();
  EXPECT_EQ(obsys_GetMark(), OBSYS_BAD_MARK);
  // The capture spans both calls, so the message looked for may come from taking the mark or from
  // releasing the refused value.
  obsys_Release(OBSYS_BAD_MARK);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR:"), std::string::npos);

  // Mesh memory marks.
  obsys_Init();
  const ObjectMark meshMark = obsys_GetMeshMark();
  void* meshLow = meshmem_GetEnd(0);
  obsys_AllocMeshMemLow(1000);
  level_AllocMeshMem(64);
  // Read immediately before the release, so that waits caused by the allocations do not count
  // towards the one expected.
  const uint32_t waits = boat_fakes::WaitDrawingCalls();
  obsys_ReleaseMeshMem(meshMark);
  EXPECT_EQ(meshmem_GetEnd(0), meshLow);
  EXPECT_EQ(boat_fakes::WaitDrawingCalls(), waits + 1) << "drawing finished first";
}

TEST(BoatObsys, BrokenReferencePlacesAndCapacities)
{
  // Three different ways to be invalid in a 64-byte object: 2 is not a multiple of 4, 64 is the
  // first byte past the end, and 0xFFFFFFFC is aligned but wraps to 0 when 4 is added, which would
  // slip through a check written as place + 4 <= size.
  for (uint32_t place : {2u, 64u, 0xFFFFFFFCu})
  {
    SCOPED_TRACE(place);
    Entry bad = Data("GBAD_______", 64, {{"", place}});
    Open("bad.r2", {bad, TextureEntry("TWOOD_PLANK", 8, 8)});
    void* low = levelheap_GetEnd(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(obsys_Load("GBAD_______"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(">>> Object GBAD_______ has a reference"),
              std::string::npos);
    EXPECT_EQ(levelheap_GetEnd(0), low) << "released to the mark";
  }

  // Not enough heap for a block: refused, released.
  Open("big.r2", {Data("GHUGE______", 1u << 20)}, 512u << 10);
  void* low = levelheap_GetEnd(0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(obsys_Load("GHUGE______"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(">>> Not enough level heap"),
            std::string::npos);
  EXPECT_EQ(levelheap_GetEnd(0), low);

  // More objects than the load list holds.
  std::vector<Entry> many;
  std::vector<Reference> refs;
  // As many parts as the list has places; the root that refers to them is one object more and
  // makes it overflow.
  for (uint32_t i = 0; i < OBSYS_LOAD_LIST_MAX; ++i)
  {
    // Exactly full: six characters of prefix, five digits and the closing zero.
    char name[12];
    std::snprintf(name, sizeof(name), "_PART_%05u", i);
    many.push_back(Data(name, 4));
    refs.push_back({name, 4 * i});
  }
  // Four bytes per part, so the last reference ends precisely at the end of the root and no place
  // is out of range; the full list is the one reason left to fail.
  many.push_back(Data("GROOT______", 4 * OBSYS_LOAD_LIST_MAX, refs));
  Open("many.r2", many);
  testing::internal::CaptureStdout();
  EXPECT_EQ(obsys_Load("GROOT______"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(">>> Load list full"), std::string::npos);
  EXPECT_EQ(levelheap_GetEnd(0), low == nullptr ? nullptr : levelheap_GetEnd(0));
}

TEST(BoatObsys, SceneFilesLoadEveryEntry)
{
  Entry mesh = Data("GSCENE_MESH", 64,
                    {{"", 0}, {"TSCENE_SKY_", 4}, {"_SCENE_DATA", 8}, {"_NOPE______", 12}});
  // Word 0 is an internal offset to be turned into an address. Word 12 belongs to the name the
  // scene lacks, and 77 shows that it is left alone, where the main loader writes 0 for a missing
  // object.
  SetWord(mesh, 0, 16);
  SetWord(mesh, 12, 77);
  // Refers back to the mesh that refers to it, so whichever of the two is placed first, one link
  // can be filled only once both addresses are known.
  Entry data = Data("_SCENE_DATA", 16, {{"GSCENE_MESH", 0}});
  r2build::Options scene;
  scene.scene = true;
  Open("main.r2", Boat());
  WriteR2("scene.r2", {mesh, TextureEntry("TSCENE_SKY_", 8, 8), data}, scene);
  // Taken before the scene is loaded, so that one release drops all of it before the main file is
  // opened again.
  const ObjectMark mark = obsys_GetMark();
  ASSERT_EQ(obsys_LoadScene("scene.r2"), 1);
  void* m = obsys_FindLoaded("GSCENE_MESH");
  void* d = obsys_FindLoaded("_SCENE_DATA");
  ASSERT_TRUE(m && d);
  EXPECT_EQ(Word(m, 0), AddrOf(m) + 16);
  EXPECT_EQ(Word(m, 4), AddrOf(tex_Find("TSCENE_SKY_")));
  EXPECT_EQ(Word(m, 8), AddrOf(d));
  EXPECT_EQ(Word(m, 12), 77u) << "a name not in the scene leaves the word";
  EXPECT_EQ(Word(d, 0), AddrOf(m));
  EXPECT_STREQ((static_cast<LoadedObjectHeader*>(m) - 1)->name, "GSCENE_MESH");
  bool checked = false;
  for (const std::string& c : standins_Log().calls)
    checked |= c == "mesh3d_CheckSceneMaterials GSCENE_MESH";
  EXPECT_TRUE(checked);
  // The page goes back to the main file: released, closed and reopened with its kept index.
  obsys_Release(mark);
  r2_Close();
  EXPECT_EQ(r2_Open("main.r2"), 1);
  // Five is the number of entries in the main file; the scene has three, so the count shows which
  // index is in use.
  EXPECT_EQ(r2_EntryCount(), 5u);
  EXPECT_NE(obsys_Load("GBOAT_MAST1"), nullptr);
}
} // namespace

namespace
{
// Covers the unit argument of the texture loader first, then the raw loader, which hands out
// header, palette and pixels separately.
TEST(BoatObsys, TexturesPerUnitAndRawPictures)
{
  std::vector<uint32_t> pal = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  Open("units.r2", {TextureEntry("TUNIT______", 8, 8), TextureEntry("MMIPMAP____", 8, 8),
                    TextureEntry("TPALETTED__", 8, 8, pal)});
  auto* t = static_cast<TmuTexture*>(obsys_LoadTexture("tunit______", 1));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(tex_UnitMode(t), 1);
  // The same name and unit again must give the same record, not a second copy.
  EXPECT_EQ(obsys_LoadTexture("TUNIT______", 1), t) << "found on the unit asked for";
  auto* both = static_cast<TmuTexture*>(obsys_LoadTexture("TUNIT______", 2));
  ASSERT_NE(both, nullptr);
  EXPECT_NE(both, t) << "another unit loads a second texture of that name";
  EXPECT_EQ(tex_UnitMode(both), 2);
  // The look-up sees the first record of a name only (unit 1): unit 0 loads a third.
  auto* zero = static_cast<TmuTexture*>(obsys_LoadTexture("TUNIT______", 0));
  ASSERT_NE(zero, nullptr);
  EXPECT_NE(zero, both);
  EXPECT_EQ(tex_UnitMode(zero), 0);
  // Asked for on unit 0 yet given mode 3, and a later request on unit 1 returns the same record
  // instead of loading another.
  auto* m = static_cast<TmuTexture*>(obsys_LoadTexture("MMIPMAP____", 0));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(tex_UnitMode(m), 3);
  EXPECT_EQ(obsys_LoadTexture("MMIPMAP____", 1), m);

  uint8_t header[40];
  uint32_t palette[4] = {};
  // Raw pixels are taken from the high end, which grows downwards, so the old end minus the
  // returned pointer is the number of bytes used.
  void* high = level_GetMark();
  void* pixels = obsys_LoadRaw("TPALETTED__", header, palette);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(high) - static_cast<uint8_t*>(pixels), 64) << "8 x 8 bytes";
  EXPECT_EQ(std::memcmp(palette, pal.data(), sizeof(palette)), 0);
  uint32_t w;
  std::memcpy(&w, header + 20, 4);
  EXPECT_EQ(w, 8u);
  // Builds the entry again with the same arguments to get the expected bytes. The pixels start at
  // 36 + 16 = 52, the 16 being the four palette colours of 4 bytes each.
  const std::vector<Entry> e = {TextureEntry("TPALETTED__", 8, 8, pal)};
  EXPECT_EQ(std::memcmp(pixels, e[0].data.data() + 36 + 16, 64), 0);
  level_Release(high);
  testing::internal::CaptureStdout();
  EXPECT_EQ(obsys_LoadRaw("TNONE______", nullptr, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> Object TNONE______ doesn't exist in R2.\n");
}

// The texture-memory manager's water set: 32 frames, four wave textures and the spray texture,
// loaded through the loader; a missing frame hands the water no frames at all.
std::string WaterName(int k)
{
  // Fills the blanks of an eleven-character name: the two track letters, then the frame number as
  // two digits. Frame 17 becomes TATWAT117B0. The letters must agree with those in the track info
  // passed to the loader.
  std::string n = "T.TWAT1...0";
  n[1] = 'A';
  n[7] = static_cast<char>('0' + k / 10);
  n[8] = static_cast<char>('0' + k % 10);
  n[9] = 'B';
  return n;
}

TEST(BoatTmuWater, FramesWavesAndAFailedFrame)
{
  std::vector<Entry> e;
  for (int k = 0; k < 32; ++k)
    e.push_back(TextureEntry(WaterName(k), 8, 8));
  for (int j = 0; j < 4; ++j)
  {
    // The four wave names end in 20, 21, 22 and 03: the first of the two digits comes from the
    // string and the second is the loop index.
    std::string n = "T.TWATR_W..";
    n[1] = 'A';
    n[9] = "2220"[j];
    n[10] = static_cast<char>('0' + j);
    e.push_back(TextureEntry(n, 8, 8));
  }
  e.push_back(TextureEntry("T_FSPLA_A20", 8, 8));
  Open("water.r2", e);
  const WaterTrackInfo info{'A', 'B', 0.05f};
  // The fake keeps adding to its record of calls, so the test compares with the count from before
  // and reads the newest entry.
  const size_t calls = boat_fakes::WaterCalls().size();
  void* spray = track_LoadWaterTextures(3, info);
  EXPECT_NE(spray, nullptr);
  ASSERT_EQ(boat_fakes::WaterCalls().size(), calls + 1);
  const std::vector<void*>& got = boat_fakes::WaterCalls().back();
  // The recorded list is 32 frames, a null that ends them, and the four waves, 37 in all. The null
  // is therefore at index 32 and the waves at 33 to 36.
  ASSERT_EQ(got.size(), 32u + 1 + 4);
  EXPECT_EQ(got[0], tex_Find(WaterName(0).c_str()));
  EXPECT_EQ(got[32], nullptr);
  EXPECT_EQ(got[33], tex_Find("TATWATR_W20"));
  EXPECT_EQ(got[36], tex_Find("TATWATR_W03"));
  EXPECT_EQ(boat_fakes::WaterFrameTime(), 0.05f);

  // Frame 3 missing: the loads so far are given back and the water gets no frames.
  e.erase(e.begin() + 3);
  Open("water2.r2", e);
  const uint32_t textures = tex_Count();
  void* high = levelheap_GetEnd(1);
  testing::internal::CaptureStdout();
  track_LoadWaterTextures(3, info);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WARNING: Water textures could not be loaded.\n"), std::string::npos);
  const std::vector<void*>& failed = boat_fakes::WaterCalls().back();
  EXPECT_EQ(failed[0], nullptr) << "no frames";
  // With no frames the list shrinks to the ending null and the four waves.
  EXPECT_EQ(failed.size(), 1u + 4);
  EXPECT_EQ(levelheap_GetEnd(1), high);
  EXPECT_EQ(tex_Count(), textures + 5) << "only the waves and the spray stay";
}

// Counts matches by searching again one character after each hit, so overlapping matches count
// separately. It lets the test demand a warning exactly once, where a plain find would accept
// repeats.
size_t Occurrences(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// A track whose water set the file lacks, and a level heap with no room for the frame list:
// either way the water gets no frames (drawn in its colour alone), the loader says so once,
// both ends of the level heap stay where they were and nothing faults.
TEST(BoatTmuWater, NoSetOrNoRoomForTheFrameListLeavesTheWaterUntextured)
{
  // Holds the frames and, last, the spray texture. The case without a set takes just that last
  // entry, so the order matters.
  std::vector<Entry> all;
  for (int k = 0; k < 32; ++k)
    all.push_back(TextureEntry(WaterName(k), 8, 8));
  all.push_back(TextureEntry("T_FSPLA_A20", 8, 8));
  const struct
  {
    const char* name;
    bool withSet;
    uint32_t leaveFree; // bytes left free in the level heap, 0: all of it
  } cases[] = {
      {"no set", false, 0},
      {"no room for the list", true, 32},
      {"no room at all", true, 1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Open("water3.r2", c.withSet ? all : std::vector<Entry>{all.back()});
    boat_fakes::RefuseOverruns(true);
    if (c.leaveFree)
    {
      // Fills the heap down to the wanted remainder before the two ends are recorded below, so the
      // filler belongs to the state that must be found again.
      ASSERT_NE(levelheap_Alloc(levelheap_BytesFree() - c.leaveFree, 1), nullptr);
    }
    void* low = levelheap_GetEnd(0);
    void* high = levelheap_GetEnd(1);
    const size_t calls = boat_fakes::WaterCalls().size();
    testing::internal::CaptureStdout();
    track_LoadWaterTextures(3, {'A', 'B', 1.8f});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Occurrences(out, "WARNING: Water textures could not be loaded.\n"), 1u) << out;
    ASSERT_EQ(boat_fakes::WaterCalls().size(), calls + 1);
    EXPECT_EQ(boat_fakes::WaterCalls().back().front(), nullptr) << "no frames";
    EXPECT_EQ(levelheap_GetEnd(1), high);
    if (!c.leaveFree)
    {
      EXPECT_EQ(levelheap_GetEnd(0), low);
    }
    // No record of the first frame may remain, whether the frames were absent or there was no room
    // for their list.
    EXPECT_EQ(tex_Find(WaterName(0).c_str()), nullptr);
  }
}

// A world-layout mesh object from the R2 builder: loaded, its pointers filled, and converted
// into prepared packets by the mesh pipeline.
TEST(BoatMeshObjects, BuilderMeshLoadsAndBecomesPackets)
{
  // A square of four points at z 5, cut into two textured triangles and one plain triangle. That
  // gives two material groups in one part and nine corners in total.
  r2build::Mesh m;
  m.positions = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}};
  m.pairs = {{0, 0}, {0.25f, 0}, {0, 0.25f}, {0.25f, 0.25f}};
  m.normals = {{0, 0, -1}};
  m.colorNormals = {0, 0, 0, 0};
  m.colorWeights = {{{1, 0, 0, 0}}, {{1, 0, 0, 0}}, {{0, 1, 0, 0}}, {{0, 1, 0, 0}}};
  r2build::MeshGroup textured;
  textured.texture = "TMESH_SKIN_";
  // Each triangle is nine numbers, an index triple for each of its three corners. The indexes
  // within a triple are equal here because the point, pair and colour lists run in step.
  textured.triangles = {{0, 0, 0, 1, 1, 1, 2, 2, 2}, {1, 1, 1, 3, 3, 3, 2, 2, 2}};
  r2build::MeshGroup plain;
  plain.triangles = {{0, 0, 0, 2, 2, 2, 3, 3, 3}};
  m.parts = {r2build::MeshPart{{textured, plain}, {0.5f, 0.5f, 5, 1}}};
  m.next = "GMESH_LOD__";
  r2build::Mesh coarse = m;
  // The copy was made after the link was set, so it has to be cleared; otherwise the coarse mesh
  // would name itself as its own next level.
  coarse.next.clear();
  Open("mesh.r2", {r2build::MeshEntry("GMESH_TEST_", m), r2build::MeshEntry("GMESH_LOD__", coarse),
                   TextureEntry("TMESH_SKIN_", 64, 64)});
  // Open switches set-up to recording only. This object is a real mesh, so the real set-up must
  // run before its data can be turned into packets.
  standins_Log().recordOnly = false;
  auto* obj = static_cast<uint8_t*>(obsys_Load("GMESH_TEST_"));
  ASSERT_NE(obj, nullptr);
  const uint32_t base = AddrOf(obj);
  EXPECT_EQ(Word(obj, 40), base + r2build::MESH_HEADER_BYTES);
  EXPECT_EQ(Word(obj, 200), AddrOf(obsys_FindLoaded("GMESH_LOD__"))) << "the coarser level";
  // Follows the filled pointers: word 40 of the object leads to the mesh, whose word 4 is the
  // number of materials and word 8 their table.
  auto* mesh = console::ee::HostPtr<uint8_t>(Word(obj, 40));
  auto* entries = console::ee::HostPtr<MeshMaterialEntry>(Word(mesh, 8));
  ASSERT_EQ(Word(mesh, 4), 2u);
  const uint8_t* material = console::ee::HostPtr<uint8_t>(entries[0].material);
  EXPECT_EQ(Word(material, 20), AddrOf(tex_Find("TMESH_SKIN_")));
  const Ps2MeshGeometry g{
      console::ee::HostPtr<uint8_t>(Word(obj, 56)), console::ee::HostPtr<float>(Word(obj, 60)),
      console::ee::HostPtr<uint8_t>(Word(obj, 64)), console::ee::HostPtr<float>(Word(obj, 68))};
  float average[4];
  ps2mesh_BuildPackets(g, entries, 2, average);
  ASSERT_NE(entries[0].packet, 0u);
  ASSERT_NE(entries[1].packet, 0u);
  const auto* p = console::ee::HostPtr<float>(entries[0].packet);
  // The first corner starts at float 20 and corners are 16 floats apart, so float 36 opens the
  // second one. It uses point 1, whose x is 1.
  EXPECT_EQ(p[20 + 4 + 4 + 4 + 4], 1.0f) << "the second corner's x";
  // Eight floats into the same corner: the pair's 0.25 became 64 at set-up, and 64 / 256 is 0.25
  // again.
  EXPECT_EQ(p[20 + 16 + 8], 0.25f) << "set-up scaled u to texels, the packet divides by 256";
  // Points 0 and 1 carry the first weight. The triangles 0-1-2, 1-3-2 and 0-2-3 use them at 2, 1
  // and 1 corners, so 4 of the 9.
  EXPECT_FLOAT_EQ(average[0], 4.0f / 9.0f) << "weights averaged over the nine corners";
  // The packets come from the console heap, outside the level heap, and the caller has to free
  // each one.
  console::ee::HeapFree(console::ee::HostPtr<void>(entries[0].packet));
  console::ee::HeapFree(console::ee::HostPtr<void>(entries[1].packet));
}
} // namespace
