// obsys_test.cpp -- the object system through klvrn: texture runs in world-file order and
// their units, loads once and fresh, reference chains, patching (relocations, textures, codes,
// card names, the level-of-detail word), the deferred 'F' object, marks (also after a load
// interrupt), refused loads that leave nothing behind, record streams and replay from a liner.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "console/base/settings.h"
#include "port/bgm_rpc_ee.h"
#include "port/ps2File.h"
#include "port/texture.h"
#include "tests/support/truck/truck_track.h"
#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/figure.h"
#include "truck/engine/flow.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/record.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/worldob.h"

namespace
{
using namespace truck_test;
using truckworld::DataEntry;

// Copies the word out, so `place` needs no alignment and the object's type does not matter.
uint32_t Word(const void* object, uint32_t place)
{
  uint32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(object) + place, 4);
  return w;
}

// Patched pointer words are 32 bits wide. Cutting the host pointer to that width makes the two
// comparable, which holds for memory whose addresses fit in 32 bits.
uint32_t Addr(const void* p)
{
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// A snapshot of what a load can use up: both ends of the level heap and the number of textures.
// Tests take one before and one after, and equality means that the load left nothing behind. Mesh
// memory is compared apart from it, in the marks test.
struct Ends
{
  void* low;
  void* high;
  uint32_t textures;
  void* meshLow;
  bool operator==(const Ends&) const = default;
};

Ends Now()
{
  return {levelheap_GetEnd(0), levelheap_GetEnd(1), tex_Count(), nullptr};
}

TEST(TruckObsys, TextureRunsInWorldFileOrderAndTheirUnits)
{
  OpenWorld("runs", Demo());
  // Asked for in lower case; the stored name, read back at the end of the test, is in capitals.
  void* body = obsys_Load("gtruck_body");
  ASSERT_NE(body, nullptr) << truck_support::TakeDebugLog();
  // In load order, each in its unit, its image read into the port table from its ".tps".
  const struct
  {
    const char* name;
    int unit;
    uint32_t width, height;
    int32_t format;
    bool palette;
  } loaded[] = {{"TROAD_DIRAA", 0, 64, 64, 0, false},
                {"TROAD_MUDBA", 0, 32, 32, 0, false},
                {"TSKY_CLOUKA", 1, 64, 32, 0, false},
                {"TFLAG_PALCA", 0, 16, 16, 19, true},
                {"MCHROME___K", 0, 8, 8, 0, false}};
  // Table addresses must rise from one texture to the next, which shows that the textures were
  // entered in the order of the list above.
  const TmuTexture* before = nullptr;
  for (const auto& want : loaded)
  {
    const TmuTexture* t = tex_Find(want.name);
    ASSERT_NE(t, nullptr) << want.name;
    EXPECT_GT(t, before) << want.name << " follows the one before it";
    before = t;
    EXPECT_EQ(t->unit, want.unit) << want.name;
    EXPECT_EQ(t->width, want.width) << want.name;
    EXPECT_EQ(t->height, want.height) << want.name;
    EXPECT_EQ(t->info.format, want.format) << want.name;
    EXPECT_EQ(t->palette != 0, want.palette) << want.name;
    // An assertion, since the index is used on the table in the next line.
    ASSERT_GE(t->info.portIndex, 0) << want.name;
    EXPECT_NE(texGetEntry(t->info.portIndex)->image, nullptr) << want.name << "'s picture";
  }
  EXPECT_EQ(Word(body, 16), Addr(tex_Find("TROAD_DIRAA")));
  EXPECT_EQ(Word(body, 20), Addr(tex_Find("TSKY_CLOUKA")));
  // The word at 8 refers to its own place: it held 8 in the file, and the load adds the address of
  // the data.
  EXPECT_EQ(Word(body, 8), Addr(body) + 8) << "a relocation adds the data's address";
  EXPECT_EQ(Word(body, 216), Addr(obsys_FindLoaded("GTRUCK_LOD1")));
  EXPECT_EQ(obsys_HeaderOf(body)->kind, 'G');
  // Names have 11 characters, so the buffer has room for the terminator.
  char name[12];
  EXPECT_EQ(obsys_GetName(body, name), 1);
  EXPECT_STREQ(name, "GTRUCK_BODY");
}

TEST(TruckObsys, LoadOnceLoadFreshAndChains)
{
  std::vector<Entry> w = Demo();
  w.push_back(DataEntry("GCHAIN_A___", 40, {{"GCHAIN_B___", 4}}));
  w.push_back(DataEntry("GCHAIN_B___", 48, {{"GCHAIN_C___", 8}}));
  w.push_back(DataEntry("GCHAIN_C___", 64, {}));
  OpenWorld("chain", w);
  // C goes in first, so that loading A must find it again through B instead of reading a second
  // copy.
  void* c = obsys_Load("GCHAIN_C___");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(obsys_Load("gchain_c___"), c);
  auto* low = static_cast<uint8_t*>(levelheap_GetEnd(0));
  void* a = obsys_Load("GCHAIN_A___");
  ASSERT_NE(a, nullptr);
  // Each block costs a 4-byte header besides its data: 44 bytes for A and 52 for B. A second copy
  // of C would add 68.
  EXPECT_EQ(static_cast<uint8_t*>(levelheap_GetEnd(0)) - low, (4 + 40) + (4 + 48))
      << "only A and B are added";
  void* b = obsys_FindLoaded("GCHAIN_B___");
  EXPECT_EQ(Word(a, 4), Addr(b));
  EXPECT_EQ(Word(b, 8), Addr(c)) << "C's existing address patched into B";
  // Makes a new block although C is loaded. C has no references to patch, so the two blocks must
  // agree in all 64 bytes.
  void* fresh = obsys_LoadFresh("GCHAIN_C___");
  EXPECT_NE(fresh, c);
  EXPECT_EQ(std::memcmp(fresh, c, 64), 0);
  EXPECT_EQ(obsys_Load("GCHAIN_C___"), c) << "the first block of a name wins";
  EXPECT_EQ(obsys_Load("GNOTHERE___"), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find(">>> Object GNOTHERE___ doesn't exist in R2."),
            std::string::npos);
}

// An entry whose references are all loaded is read once, whole, its references taken from its
// own tail; one with a reference still to load goes the long way. Both must come out the same.
TEST(TruckObsys, AnEntryWithItsReferencesLoadedComesOutAsOneLoadedTheLongWay)
{
  std::vector<Entry> w = Demo();
  // One reference of each kind: a relocation, a texture, an object loaded beforehand and an object
  // not loaded yet. The last decides which way the load goes.
  const std::vector<r2build::Reference> refs = {
      {"", 8}, {"TROAD_DIRAA", 12}, {"GTRUCK_LOD1", 16}, {"GWHOLE_REF_", 20}};
  w.push_back(DataEntry("GWHOLE_A___", 96, refs, 0, 11));
  w.push_back(DataEntry("GWHOLE_B___", 96, refs, 0, 11));
  w.push_back(DataEntry("GWHOLE_REF_", 32, {}));
  // The bytes of GWHOLE_A___, third from the end, kept for comparison. GWHOLE_B___ is built from
  // the same arguments, so they serve for both.
  const std::vector<uint8_t> bytes = w[w.size() - 3].data;
  OpenWorld("whole", w);
  ASSERT_TRUE(obsys_Load("GTRUCK_LOD1") && obsys_Load("TROAD_DIRAA"));
  // B first: its last reference is not loaded, so it takes the long way and loads it.
  auto* low = static_cast<uint8_t*>(levelheap_GetEnd(0));
  // The heap grows by 36 bytes for GWHOLE_REF_ and 100 for B. From here on all of A's references
  // are loaded, so A takes the short way.
  void* b = obsys_Load("GWHOLE_B___");
  ASSERT_NE(b, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(static_cast<uint8_t*>(levelheap_GetEnd(0)) - low, (4 + 32) + (4 + 96));
  low = static_cast<uint8_t*>(levelheap_GetEnd(0));
  void* a = obsys_Load("GWHOLE_A___");
  ASSERT_NE(a, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(a, low + 4) << "its block starts where its file was read";
  // The references read in with the entry must be given back: only the header and the 96 bytes of
  // data stay.
  EXPECT_EQ(static_cast<uint8_t*>(levelheap_GetEnd(0)) - low, 4 + 96) << "no tail kept";
  for (void* o : {a, b})
  {
    // The relocation is the one patched word that differs between the two objects, since it
    // depends on where each lies. The next three must hold the same addresses in both.
    EXPECT_EQ(Word(o, 8), Addr(o) + Word(bytes.data(), 8));
    EXPECT_EQ(Word(o, 12), Addr(tex_Find("TROAD_DIRAA")));
    EXPECT_EQ(Word(o, 16), Addr(obsys_FindLoaded("GTRUCK_LOD1")));
    EXPECT_EQ(Word(o, 20), Addr(obsys_FindLoaded("GWHOLE_REF_")));
    // Nothing is patched from 24 on, so the rest must match the file byte for byte.
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(o) + 24, bytes.data() + 24, 96 - 24), 0);
  }
  EXPECT_EQ(truck_support::TakeDebugLog().find(">>> Object"), std::string::npos);
}

TEST(TruckObsys, CodesCardNamesSkipsAndTheDeferredObject)
{
  OpenWorld("codes", Demo());
  void* body = obsys_Load("GTRUCK_BODY");
  void* arm = obsys_Load("ABANNER_ARM");
  ASSERT_TRUE(body && arm);
  // Both objects use the same code. The second load must find the record made by the first, so the
  // two words hold one address and the count stays at 1.
  EXPECT_EQ(Word(body, 32), Word(arm, 12)) << "one code record for one six-letter code";
  ASSERT_EQ(obsys_CodeCount(), 1);
  // Compared over six characters, so the check does not depend on a terminator after the code.
  EXPECT_EQ(std::string(obsys_Code(0), 6), "WHEEL0");
  ASSERT_EQ(obsys_CardNameCount(), 1);
  EXPECT_EQ(std::string(obsys_CardName(0), 11), "GFAFLAGWAVE");
  // The demo's stand-in meshes are not in the mesh layout: the renderer checks each 'G' and
  // 'A' mesh and refuses it rather than read past it.
  const std::string log = truck_support::TakeDebugLog();
  // Counts the refusals in the log. The search resumes one character after each find, so no
  // message is counted twice.
  size_t refused = 0;
  for (size_t at = log.find(">>> Mesh refused"); at != std::string::npos;
       at = log.find(">>> Mesh refused", at + 1))
    ++refused;
  EXPECT_EQ(refused, 5u) << log;
  // An 'H' object: the deferred 'F' object built into 504; its mesh at 556 still holds the
  // track's offsets, so it is left to the track set-up rather than refused.
  const Ends before = Now();
  void* h = obsys_Load("HMTTUNNELH1");
  ASSERT_NE(h, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(truck_support::TakeDebugLog().find(">>> Mesh refused"), std::string::npos);
  EXPECT_NE(Word(h, 504), 0u);
  // The object holds a 32-bit address, which is turned back into a host pointer before it is
  // compared with the current figure.
  EXPECT_EQ(console::ee::HostPtr<void>(Word(h, 504)), figure_Current()) << "the figure model";
  EXPECT_EQ(obsys_FindLoaded("FDEMOTREES0"), nullptr) << "an 'F' object gets no block";
  // The low end may move by 648 bytes in all. Anything of the 'F' object still held there would
  // move it further.
  EXPECT_EQ(levelheap_GetEnd(0), static_cast<uint8_t*>(before.low) + 4 + 608 + 36)
      << "the deferred object's block is released again";
  EXPECT_EQ(obsys_Load("FDEMOTREES0"), nullptr) << "a request for an 'F' entry itself";
  // With the lower-detail skip, a 'G' mesh's word at 216 keeps what the file holds.
  obsys_SetSkipFlags(0, 1);
  void* fresh = obsys_LoadFresh("GTRUCK_BODY");
  obsys_SetSkipFlags(0, 0);
  EXPECT_EQ(Word(fresh, 216), 0u);
  obsys_ModuleReset();
  EXPECT_EQ(obsys_CodeCount(), 0);
}

int s_calls, s_fireAt;
ObsysJumpContext s_jump;
// Asks for the interrupt on call number s_fireAt. The count is raised before the comparison, so
// with s_fireAt at 0 it does not fire.
int FireAtN(const char*)
{
  return ++s_calls == s_fireAt;
}

TEST(TruckObsys, MarksRestoreBothEndsAndTexturesAlsoAfterAnInterrupt)
{
  OpenWorld("marks", Demo());
  const char* names[] = {"GTRUCK_LOD1", "ABANNER_ARM", "GTRUCK_BODY", "HMTTUNNELH1"};
  // Round 0 runs without an interrupt and loads all four. Round n is cut off during the n-th load,
  // so n - 1 are complete: at n = 3 the first two are loaded and GTRUCK_BODY is abandoned.
  for (int n = 0; n <= 4; ++n)
  {
    // Both marks and the snapshot must be taken before the interrupt is set and anything is
    // loaded, since they describe the state to return to.
    const ObjectMark mark = obsys_GetMark(), meshMark = obsys_GetMeshMark();
    const Ends before = Now();
    void* meshLow = meshmem_GetEnd(0);
    s_calls = 0;
    s_fireAt = n;
    // Setting the interrupt returns 0. When it fires, control comes back through the exception
    // below, which carries this context and the value 1.
    ASSERT_EQ(obsys_SetLoadInterrupt(FireAtN, &s_jump), 0);
    int loaded = 0;
    try
    {
      for (const char* name : names)
        if (obsys_Load(name))
          ++loaded;
    }
    catch (const ObsysUnwind& u)
    {
      EXPECT_EQ(u.context, &s_jump);
      EXPECT_EQ(u.value, 1);
    }
    // Reached with or without the exception. Left in place, the interrupt would also be asked
    // during loads of later tests.
    obsys_ClearLoadInterrupt();
    EXPECT_EQ(loaded, n == 0 ? 4 : n - 1) << n;
    // Releases what the finished loads and the abandoned one took from the heap, and the textures
    // with it. Mesh memory has a mark of its own.
    obsys_Release(mark);
    obsys_ReleaseMeshMem(meshMark);
    // The track object's figure model stays at the high end with the track's data until the
    // track goes; then it is forgotten with it.
    levelheap_SetEnd(before.high, LEVELHEAP_HIGH);
    EXPECT_EQ(figure_Current(), nullptr);
    EXPECT_EQ(Now(), before) << "interrupt at " << n;
    EXPECT_EQ(meshmem_GetEnd(0), meshLow);
  }
  EXPECT_EQ(obsys_SetLoadInterrupt(nullptr, nullptr), -1);
}

// The demo world with one entry's data or references replaced.
std::vector<Entry> WithEntry(Entry changed)
{
  // Works on a copy and matches by name; a name the demo world does not have leaves the world
  // unchanged.
  std::vector<Entry> w = Demo();
  for (Entry& e : w)
    if (e.name == changed.name)
      e = changed;
  return w;
}

TEST(TruckObsys, RefusedLoadsLeaveNothingBehind)
{
  struct Case
  {
    const char* what;
    std::vector<Entry> world;
    const char* request;
    const char* dropFile; // a piece file left out of the archive
    const char* message;
  };
  // A palette entry with 64 bytes of palette, where the loader takes only 1024.
  Entry badPalette = truckworld::TextureEntry("TFLAG_PALCA", 16, 16, 16, 4, nullptr);
  std::vector<Entry> many = Demo();
  std::vector<r2build::Reference> cards;
  for (int i = 0; i < 21; ++i)
  {
    // Eight letters and three digits make the 11 characters of a name, and the terminator fills
    // the buffer.
    char name[12];
    std::snprintf(name, sizeof(name), "GCA_CARD%03d", i);
    many.push_back(DataEntry(name, 8, {}));
    // One reference per word, at 0, 4 and so on up to 80, all inside the 96 bytes of GCARDS_____.
    // The number of names is thus the only thing out of bounds.
    cards.push_back({name, static_cast<uint32_t>(4 * i)});
  }
  many.push_back(DataEntry("GCARDS_____", 96, cards));
  // Place 256 is the first one past an object of 256 bytes, and 6 lies inside but is not aligned.
  // The two missing files belong to other objects than the one requested, so a failure further
  // down the chain must undo the whole load.
  const Case cases[] = {
      {"a place outside the data", WithEntry(DataEntry("GTRUCK_LOD1", 256, {{"", 256}})),
       "GTRUCK_LOD1", nullptr, "outside its data"},
      {"a place not a multiple of 4", WithEntry(DataEntry("GTRUCK_LOD1", 256, {{"", 6}})),
       "GTRUCK_LOD1", nullptr, "outside its data"},
      {"a piece file missing", Demo(), "GTRUCK_BODY", "r2piece\\GFAFLAGWAVE", "cannot open"},
      {"a texture file missing", Demo(), "GTRUCK_BODY", "r2tex\\TSKY_CLOUKA", "cannot open"},
      {"a palette of 64 bytes", WithEntry(badPalette), "GFAFLAGWAVE", nullptr, "only 1024"},
      {"a 21st card name", many, "GCARDS_____", nullptr, "card-animation table full"},
  };
  for (const Case& c : cases)
  {
    std::vector<mkgdf::Input> files;
    std::string error;
    ASSERT_TRUE(truckworld::Files(c.world, &files, &error)) << error;
    // The file is dropped after the world has been built, so the world still names it and the
    // failure comes when it is opened.
    if (c.dropFile)
      std::erase_if(files, [&](const mkgdf::Input& f) { return f.name == c.dropFile; });
    ASSERT_TRUE(truck_support::BootArchive("refused", files)) << c.what;
    // The engine is started anew for every case, so nothing a case leaves behind can reach the
    // next one.
    sys_Shutdown();
    ASSERT_EQ(truck_support::StartEngine(), 1);
    ASSERT_EQ(r2_Open("gd3.r2"), 0);
    // Empties the log, so that the message found below comes from this load and not from the
    // start.
    truck_support::TakeDebugLog();
    const Ends before = Now();
    void* got = obsys_Load(c.request);
    const std::string log = truck_support::TakeDebugLog();
    EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    // The one case in which the load succeeds. Its object stays loaded, so the two checks at the
    // end of the loop do not apply.
    if (std::string(c.what) == "a 21st card name")
    {
      EXPECT_NE(got, nullptr) << "the load goes on without the name";
      EXPECT_EQ(obsys_CardNameCount(), OBSYS_NAME_RECORDS);
      continue;
    }
    EXPECT_EQ(got, nullptr) << c.what;
    EXPECT_EQ(Now(), before) << c.what;
  }
}

struct Sky
{
  char name[32];
  float speed;
  float sun[3];
};
Sky s_skies[2];
// Tells the parser where the next record goes: the second sky after the first, then null, as there
// is no room for a third.
void* NextSky(void* d)
{
  return d == &s_skies[0] ? &s_skies[1] : nullptr;
}

TEST(TruckObsys, RecordLoadReadsAndReleasesTheObject)
{
  OpenWorld("records", Demo());
  // Maps field names to places in Sky. The text field also gives the size of its buffer, and the
  // empty entry at the end closes the table.
  const RecordField fields[] = {{"SKY_NAME", 0, 0, sizeof(Sky::name), offsetof(Sky, name)},
                                {"SKY_HEIGHT", 1, 0, {}, offsetof(Sky, speed)},
                                {"AMBIENT", 4, 0, {}, offsetof(Sky, sun)},
                                {}};
  const Ends before = Now();
  EXPECT_EQ(record_Load("D_SKYDEFS01", fields, s_skies, NextSky), 1);
  EXPECT_STREQ(s_skies[0].name, "Dusk over the quarry");
  EXPECT_EQ(s_skies[0].speed, 600.0f);
  EXPECT_STREQ(s_skies[1].name, "Clear day");
  EXPECT_EQ(s_skies[0].sun[1], 0.5f);
  EXPECT_EQ(Now(), before) << "the object is gone again";
  // One character short of the 11 of an object name, so it is refused as a name. The next one is
  // well formed but not in the world, and gives a different code.
  EXPECT_EQ(record_Load("D_SKYDEFS0", fields, s_skies, NextSky), RECORD_BAD_NAME);
  EXPECT_EQ(record_Load("D_NOSUCHREC", fields, s_skies, NextSky), RECORD_NO_OBJECT);
  EXPECT_EQ(record_Load("D_SKYDEFS01", fields, s_skies, nullptr), RECORD_NO_DESTINATION)
      << "the parse's own code is passed on";
  // The release after reading must apply only to an object that record_Load brought in itself.
  void* kept = obsys_Load("D_SKYDEFS01");
  EXPECT_EQ(record_Load("D_SKYDEFS01", fields, s_skies, NextSky), 1);
  EXPECT_EQ(obsys_FindLoaded("D_SKYDEFS01"), kept) << "loaded before, still loaded after";
}

// What a load of GTRUCK_LOD1 reads, in order: the header, the directory, the mesh's
// references in gd3.r2, its texture's file and picture, its own file; the archive's files and
// the world beside it.
struct LodLoad
{
  std::vector<mkgdf::Input> files;
  std::vector<Entry> world;
  mkgdf::Bytes liner;
  size_t lod = 0;
};

// Puts together by hand the byte stream one load must read, taking each piece from the built
// files. The replay test feeds it to the loader, and the recording test expects it back from the
// recorder.
LodLoad LodLoadReads()
{
  LodLoad out;
  std::vector<mkgdf::Input>& files = out.files;
  files = DemoPictures();
  std::string error;
  out.world = Demo();
  const std::vector<Entry>& world = out.world;
  EXPECT_TRUE(truckworld::Files(world, &files, &error)) << error;
  // Hands out references into `files`, so the vector must not grow while they are in use. A
  // missing name fails the test and returns the first file, to have something valid to refer to.
  auto file = [&](const std::string& name) -> const mkgdf::Bytes&
  {
    for (const mkgdf::Input& f : files)
      if (f.name == name)
        return f.bytes;
    ADD_FAILURE() << name;
    return files[0].bytes;
  };
  const mkgdf::Bytes& r2 = file("gd3.r2");
  mkgdf::Bytes& liner = out.liner;
  // The first 136 bytes are the header. The directory starts at 0x200000 with 76 bytes for each
  // entry of the world.
  liner.assign(r2.begin(), r2.begin() + 136);
  liner.insert(liner.end(), r2.begin() + 0x200000, r2.begin() + 0x200000 + 76 * world.size());
  // Offsets are worked out on a copy whose entries are shortened by their patched bytes; `world`
  // keeps the full data for the comparisons in the tests.
  const std::vector<uint32_t> offsets = r2build::RecordOffsets(
      [&]
      {
        std::vector<Entry> inFile = world;
        for (Entry& e : inFile)
          e.data.resize(e.data.size() - truckworld::PatchedBytes(e.name));
        return inFile;
      }(),
      {});
  size_t& lod = out.lod;
  while (world[lod].name != "GTRUCK_LOD1")
    ++lod;
  // Within a record the references come after 8 bytes and the data, so they are reached without
  // reading the data.
  const size_t refs = offsets[lod] + 8 + world[lod].data.size();
  liner.insert(liner.end(), r2.begin() + refs, r2.begin() + refs + 32);
  const mkgdf::Bytes& mud = file("r2tex\\TROAD_MUDBA");
  liner.insert(liner.end(), mud.begin(), mud.end());
  const mkgdf::Bytes& picture = file("ps2data\\textures\\TROAD_MUDBA.tps");
  liner.insert(liner.end(), picture.begin(), picture.end());
  // The mesh's own file comes last, because what it refers to is loaded before it.
  const mkgdf::Bytes& mesh = file("r2piece\\GTRUCK_LOD1");
  liner.insert(liner.end(), mesh.begin(), mesh.end());
  return out;
}

TEST(TruckObsys, ReplayReadsTheLinerInOrderWithoutSeeking)
{
  LodLoad load = LodLoadReads();
  std::vector<mkgdf::Input>& files = load.files;
  const std::vector<Entry>& world = load.world;
  const size_t lod = load.lod;
  // Added only now, when the stream is complete. It is stored under cddata but opened by its bare
  // name.
  files.push_back({"cddata\\replay.lin", load.liner});
  ASSERT_TRUE(truck_support::BootArchive("replay", files));
  sys_Shutdown();
  ASSERT_EQ(truck_support::StartEngine(), 1);
  // Must come before r2_Open, since the stream begins with the header and directory which that
  // call reads.
  ASSERT_TRUE(truck_support::StartReplay("replay.lin"));
  EXPECT_EQ(r2_Open("gd3.r2"), 0) << truck_support::TakeDebugLog();
  EXPECT_EQ(r2_GetCheckValue(), truckworld::CheckValue(world));
  void* got = obsys_Load("GTRUCK_LOD1");
  // Stopped before the assertion, so that a failed load does not leave the replay running for
  // later tests.
  truck_support::StopReplay();
  ASSERT_NE(got, nullptr) << truck_support::TakeDebugLog();
  // Starts at 28 to pass over the patched words at 20 and 24, which are checked below.
  EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(got) + 28, world[lod].data.data() + 28, 200), 0);
  EXPECT_EQ(Word(got, 20), Addr(tex_Find("TROAD_MUDBA")));
  EXPECT_EQ(Word(got, 24), Addr(got) + 24);
}

// The recording side: the same load read from the files while recording writes exactly those
// reads, in that order (a window of the world file or a whole-file read would add bytes the
// replay never asks for), and the load itself comes out as the replay's.
TEST(TruckObsys, RecordingALoadWritesTheReadsItsReplayMakes)
{
  const LodLoad load = LodLoadReads();
  ASSERT_TRUE(truck_support::BootArchive("record", load.files));
  sys_Shutdown();
  ASSERT_EQ(truck_support::StartEngine(), 1);
  // The process number keeps test runs going on at the same time out of each other's directory.
  const std::filesystem::path host =
      std::filesystem::temp_directory_path() / ("truck_record_" + std::to_string(getpid()));
  std::filesystem::create_directories(host);
  console::SetSetting("CONSOLE_HOST_ROOT", host.string());
  // Opened before the world file, so that the header and directory are recorded as well.
  ASSERT_TRUE(ps2LinerRecordOpen("record.lin"));
  EXPECT_EQ(r2_Open("gd3.r2"), 0) << truck_support::TakeDebugLog();
  void* got = obsys_Load("GTRUCK_LOD1");
  // A direct-access phase inside the recording is not recorded.
  sysfile_BeginDirect();
  // A fresh load, because a plain one would return the object already there and read nothing. Were
  // its reads recorded, the sizes compared below would differ.
  EXPECT_NE(obsys_LoadFresh("GTRUCK_LOD1"), nullptr);
  sysfile_EndDirect();
  const int32_t bytes = ps2LinerRecordClose();
  ASSERT_NE(got, nullptr) << truck_support::TakeDebugLog();
  std::ifstream in(host / "record.lin", std::ios::binary);
  const mkgdf::Bytes recorded{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove_all(host);
  EXPECT_EQ(bytes, static_cast<int32_t>(recorded.size()));
  // The size is compared on its own first, which shows whether reads were added or lost or only
  // differ in content.
  EXPECT_EQ(recorded.size(), load.liner.size());
  EXPECT_TRUE(recorded == load.liner);
  EXPECT_EQ(Word(got, 20), Addr(tex_Find("TROAD_MUDBA")));
  EXPECT_EQ(Word(got, 24), Addr(got) + 24);
}
} // namespace

namespace
{
TEST(TruckTrackLoad, TheLoopTrackComesFromTheWorldFile)
{
  truck_test::OpenWorld("trackload", truck_test::Demo());
  // Drops the calls logged so far, so that the list below holds those of the track load.
  truck_support::TakeCalls();
  void* track = truck_support::LoadTrackObject("HLOOPTRACK0");
  ASSERT_NE(track, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(sector_Count, 24u);
  EXPECT_EQ(worldob_Active.count, 3u) << "each instance a world object";
  // Three instances but two class calls: a class is initialised once, however many instances it
  // has.
  const std::vector<std::string> inits = truck_test::Calls("class init");
  EXPECT_EQ(inits, (std::vector<std::string>{"class init 1", "class init 2"}));
  auto* first = static_cast<WorldOb*>(list_First(&worldob_Active));
  // The place lies on the edge where the loop closes, between the last of the 24 sectors and the
  // first. It must count as sector 0.
  EXPECT_EQ(first->membership.sector.get(), &sector_Array[0]) << "(110, 5) on the wrap edge";
  // Unloading the sectors must take the world objects of the track with them.
  sector_UnloadCache();
  EXPECT_EQ(worldob_Active.count, 0u);
}
} // namespace
