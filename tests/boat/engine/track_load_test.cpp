// track_load_test.cpp -- instancing a set-up track's object records as world objects (flags,
// identifiers, floating objects, bodies and rigs, collision, the handler's results, the level of
// detail switch distances, running out of level heap), its waterfalls and effects, and placing
// boats on the starts, over the loop fixture and the recording simulation stand-ins.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/sim.h"
#include "boat/engine/track.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/steam.h"
#include "boat/engine/tmu.h"
#include "boat/engine/r2.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
namespace ee = console::ee;

// Hands out zeroed level heap memory for n values of T. No constructor runs, so T has to be usable
// as all-zero bytes, and the block is not given back one by one. The pointer goes straight to
// memset, so callers need enough heap left.
template <typename T> T* Make(uint32_t n = 1)
{
  void* p = levelheap_Alloc(static_cast<uint32_t>(sizeof(T) * n), 0);
  std::memset(p, 0, sizeof(T) * n);
  return static_cast<T*>(p);
}

// A mesh object without entries, a unit box for bounds and one collision sphere, set up as the
// loader would; next links it to a coarser level set up before it.
Mesh3dObject* MakeMesh(Mesh3dObject* next = nullptr, float switchDistance = 0.0f)
{
  // The sphere list and its sphere follow the object inside its data.
  constexpr uint32_t kSize = sizeof(Mesh3dObject) + sizeof(CollSphereList) + 16;
  // Object, sphere list and sphere share one block, because mesh3d_SetupLODs is told a single
  // size, kSize, that has to cover everything the object points to.
  auto* data = Make<uint8_t>(kSize);
  auto* m = reinterpret_cast<Mesh3dObject*>(data);
  // The corners below lie sqrt(3), about 1.73, from the centre, so a radius of 1.8 encloses the
  // box.
  m->bounds.radius = 1.8f;
  m->bounds.cornerCount = 8;
  // The three bits of c choose the sign on each axis: c = 5 (binary 101) gives the corner (1, -1,
  // 1), and the eight values of c give eight different corners.
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 3; ++k)
      m->bounds.corners[c][k] = (c >> k) & 1 ? 1.0f : -1.0f;
  auto* spheres = reinterpret_cast<CollSphereList*>(data + sizeof(Mesh3dObject));
  auto* s = reinterpret_cast<float*>(data + sizeof(Mesh3dObject) + sizeof(CollSphereList));
  s[0] = 1.5f;
  spheres->count = 1;
  spheres->spheres = s;
  // Links inside the record are 32-bit addresses, not host pointers, hence AddrOf. They have to be
  // in place before mesh3d_SetupLODs runs below.
  m->pointTable = ee::AddrOf(spheres);
  m->lodDistance2 = switchDistance;
  m->next = next ? ee::AddrOf(next) : 0;
  // GoogleTest allows one stdout capture at a time, so MakeMesh must not be called while a test is
  // capturing. The tests build their meshes before they start their own capture.
  testing::internal::CaptureStdout();
  const int ok = mesh3d_SetupLODs(m, "GTEST______", kSize);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ok, 1);
  return m;
}

// Every record gets the same place, scale and mass, so differences between the resulting objects
// come from the flags, class and identifier. The height of 3 is what an object that does not float
// keeps. The mesh is just a name here; tests overwrite the placed record's mesh word with the
// address of one from MakeMesh.
r2build::TrackObject Record(uint16_t flags, uint16_t obClass, const char* identifier)
{
  r2build::TrackObject o;
  o.position[0] = 600.0f;
  o.position[1] = 3.0f;
  o.position[2] = 20.0f;
  o.flags = flags;
  o.obClass = obClass;
  o.obSubtype = 4;
  o.scale = 2.0f;
  o.mass = 10.0f;
  o.rigParameter = 0.25f;
  o.mesh = "GTEST______";
  o.identifier = identifier;
  return o;
}

// Brings up the engine and an empty object list, places the track in the level heap and makes it
// the sector cache's current track. A failed placement returns null, so callers assert the result
// before using it. Meshes are made afterwards, in the heap this call prepared.
TrackRecord* StartTrack(const r2build::Track& track)
{
  boat_fakes::StartCollisionEngine(4u << 20);
  worldob_InitList();
  TrackRecord* t = boat_fakes::PlaceTrack(r2build::TrackEntry("HLOOP______", track));
  EXPECT_NE(t, nullptr);
  if (!t)
    return nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(sector_LoadCache(t, 0), 1);
  testing::internal::GetCapturedStdout();
  // Dropping what the set-up logged lets tests count or compare lines from their own calls alone.
  boat_fakes::SimLog().clear();
  return t;
}

// These are the placed records in the level heap, the ones track_LoadObjects reads. Changing the
// r2build::TrackObject after StartTrack would have no effect on them.
TrackObjectRecord* Records(TrackRecord* t)
{
  return ee::HostPtr<TrackObjectRecord>(t->objects);
}

// Keeps the list's own order. Tests match the entries by index to the track records, so they also
// rely on objects being listed in record order.
std::vector<WorldOb*> ActiveObjects()
{
  std::vector<WorldOb*> v;
  for (void* n = list_First(&worldob_Active); n; n = list_Next(&worldob_Active, n))
    v.push_back(static_cast<WorldOb*>(n));
  return v;
}

// Matches by owner address. An object that reuses a discarded object's memory has the same
// address, so this cannot tell the two apart.
bool CollisionActive(const WorldOb* ob)
{
  for (void* n = list_First(&worldcoll_Active); n; n = list_Next(&worldcoll_Active, n))
    if (static_cast<WorldColl*>(n)->owner.get() == ob)
      return true;
  return false;
}

// rfind with position 0 can match only at the start of the line, which makes it a starts-with
// test; the bool adds 0 or 1 to the count.
int CountLines(const std::string& prefix)
{
  int n = 0;
  for (const std::string& line : boat_fakes::SimLog())
    n += line.rfind(prefix, 0) == 0;
  return n;
}

// Per-record handler results and the objects handed over.
std::vector<int> s_results;
std::vector<WorldOb*> s_handed;
// The number of objects handed over so far selects the result, so a test must clear s_handed
// before loading. Calls beyond the end of s_results return 0, which keeps the object.
int Handler(WorldOb* ob)
{
  const size_t i = s_handed.size();
  s_handed.push_back(ob);
  return i < s_results.size() ? s_results[i] : 0;
}
} // namespace

// Six records go in and four objects come out: record 4 has no mesh and record 5's mesh word does
// not lead to one. The expected rows show which flags give a body, a rig, a collision record and a
// place on the water.
TEST(BoatTrackLoad, RecordsBecomeWorldObjects)
{
  r2build::Track track = r2build::LoopTrack();
  track.objects.clear();
  track.objects.push_back(Record(0x0001 | 0x2000 | 0x0400, 5, "buoyMedi")); // 0: static
  track.objects.push_back(Record(0x0008 | 0x0080 | 0x0200, 7, "BOATJUNK")); // 1: floats
  track.objects.push_back(Record(0x0010 | 0x0008, TRACK_CLASS_PHYSICS_CRAFT, "JETSKI__")); // 2
  track.objects.push_back(Record(0x0010 | 0x0100, 3, "no such")); // 3: body, id 0
  r2build::TrackObject bare = Record(0, 5, "BUOYMEDI");
  bare.mesh.clear();
  track.objects.push_back(bare);                     // 4: no mesh
  track.objects.push_back(Record(0, 5, "BUOYMEDI")); // 5: a mesh word naming no mesh
  TrackRecord* t = StartTrack(track);
  ASSERT_NE(t, nullptr);
  Mesh3dObject* coarse = MakeMesh(nullptr, 100.0f);
  Mesh3dObject* fine = MakeMesh(coarse, 0.0f);
  Mesh3dObject* single = MakeMesh();
  TrackObjectRecord* r = Records(t);
  r[0].mesh = r[1].mesh = ee::AddrOf(fine); // two records share the two-level mesh
  r[2].mesh = r[3].mesh = ee::AddrOf(single);
  // A non-zero address inside the track itself, so a plain null test would let it through; the
  // loader has to notice that no mesh object lies there.
  r[5].mesh = ee::AddrOf(r); // the record array itself: no mesh object
  // Differs from the records' height of 3, so an object's y tells whether it was put on the water.
  boat_fakes::SetWaterHeight(12.5f);

  testing::internal::CaptureStdout();
  track_LoadObjects(nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> Track object 5: its mesh"), std::string::npos) << out;

  const std::vector<WorldOb*> obs = ActiveObjects();
  // An assertion rather than an expectation, since the loop below indexes four objects.
  ASSERT_EQ(obs.size(), 4u);
  struct Expect
  {
    uint32_t flags, id;
    float y;
    bool body, coll;
  };
  // Rows follow records 0 to 3. Record flag 0x0008 puts the object at the water height and 0x0010
  // gives a body without moving it. Record 2 has both flags, but its physics craft class leaves it
  // without body, rig or collision record, though it still floats at 12.5.
  const Expect want[4] = {
      {0x0002 | 0x0080 | 0x1000, 51, 3.0f, false, true},
      {0x0008, 35, 12.5f, true, true},
      {0x0008, 78, 12.5f, false, false},
      {0, 0, 3.0f, true, false}, // id 0 names no collision identifier
  };
  for (int i = 0; i < 4; ++i)
  {
    SCOPED_TRACE(i);
    const WorldOb* ob = obs[i];
    // Compares the low 16 bits and masks WORLDOB_SORTED_PASS out of both sides, so whether that
    // flag is set goes untested here.
    EXPECT_EQ(ob->flags & 0xFFFF & ~WORLDOB_SORTED_PASS, want[i].flags & ~WORLDOB_SORTED_PASS);
    EXPECT_EQ(ob->collisionId, want[i].id);
    EXPECT_FLOAT_EQ(ob->orient.pos[0], 600.0f);
    EXPECT_FLOAT_EQ(ob->orient.pos[1], want[i].y);
    EXPECT_FLOAT_EQ(ob->orient.pos[2], 20.0f);
    EXPECT_FLOAT_EQ(ob->scale, 2.0f);
    EXPECT_EQ(ob->obSubtype, 4);
    EXPECT_EQ(ob->body.get() != nullptr, want[i].body);
    EXPECT_EQ(ob->rig.get() != nullptr, want[i].body);
    EXPECT_EQ(CollisionActive(ob), want[i].coll);
  }
  EXPECT_EQ(obs[2]->obClass, TRACK_CLASS_PHYSICS_CRAFT);
  EXPECT_FLOAT_EQ(obs[1]->body->Mass, 10.0f);
  EXPECT_FLOAT_EQ(obs[1]->body->Gravity, -200.0f);
  // Rig modes: 0x80 | 0x200 -> 4 | 2, 0x100 -> 1; the physics craft gets none.
  std::vector<std::string> rigs;
  for (const std::string& line : boat_fakes::SimLog())
    if (line.rfind("float_InitRig", 0) == 0)
      rigs.push_back(line);
  // Log order is record order: the first rig belongs to record 1 and the second to record 3.
  // Record 2 sits between them and adds none.
  ASSERT_EQ(rigs.size(), 2u);
  EXPECT_EQ(rigs[0], "float_InitRig mode 6 param 0.25 bounds yes orient yes body yes");
  EXPECT_EQ(rigs[1], "float_InitRig mode 1 param 0.25 bounds yes orient yes body yes");
  EXPECT_EQ(CountLines("audio_AttachObjectSound"), 4);
  // Shared by two records: the coarser level's switch distance went up by 4 twice.
  EXPECT_FLOAT_EQ(coarse->lodDistance2, 1600.0f);
  // The coarse level ends at 100 x 4 x 4 = 1600, the factor 4 being the square of the records'
  // scale of 2. The fine level's 0 stays 0 under the same scaling.
  EXPECT_FLOAT_EQ(fine->lodDistance2, 0.0f);
}

// Result 0 puts the object in the world. Results 1 and 7 leave it out of the active list but keep
// its memory and collision record, while 2 discards it and frees both. Loading goes on after each
// of them.
TEST(BoatTrackLoad, HandlerResultsKeepOrDiscard)
{
  r2build::Track track = r2build::LoopTrack();
  track.objects.clear();
  // Flag 0x0010 adds a body and a rig, so discarding record 1 has more than the object itself to
  // give back.
  for (int i = 0; i < 4; ++i)
    track.objects.push_back(Record(0x0010, 5, "BUOYMEDI"));
  TrackRecord* t = StartTrack(track);
  ASSERT_NE(t, nullptr);
  Mesh3dObject* mesh = MakeMesh();
  for (uint32_t i = 0; i < 4; ++i)
    Records(t)[i].mesh = ee::AddrOf(mesh);
  s_results = {1, 2, 7, 0};
  s_handed.clear();

  // The heap the discarded record leaves: what it was just after record 0.
  testing::internal::CaptureStdout();
  track_LoadObjects(Handler);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(s_handed.size(), 4u);
  const std::vector<WorldOb*> obs = ActiveObjects();
  ASSERT_EQ(obs.size(), 1u);
  EXPECT_EQ(obs[0], s_handed[3]);
  // Only record 3 returned 0, so a sound is attached after the handler has accepted the object and
  // not before.
  EXPECT_EQ(CountLines("audio_AttachObjectSound"), 1);
  // Discarded: record 2's object took the very memory record 1's had, and record 1's collision
  // record left the active list with it.
  EXPECT_EQ(s_handed[2], s_handed[1]);
  EXPECT_TRUE(CollisionActive(s_handed[0]));
  EXPECT_TRUE(CollisionActive(s_handed[2]));
  int active = 0;
  for (void* n = list_First(&worldcoll_Active); n; n = list_Next(&worldcoll_Active, n))
    ++active;
  // Records 0, 2 and 3. A collision record left over from record 1 would name the address record 2
  // now uses, so CollisionActive would not reveal it; the count does.
  EXPECT_EQ(active, 3);
}

// Checks both the heap's end and its free byte count around one discarded record, whose flag
// 0x0008 also brings a body and a rig.
TEST(BoatTrackLoad, DiscardGivesTheHeapBackExactly)
{
  r2build::Track track = r2build::LoopTrack();
  track.objects.clear();
  track.objects.push_back(Record(0x0008, 7, "BOATJUNK"));
  TrackRecord* t = StartTrack(track);
  ASSERT_NE(t, nullptr);
  Records(t)[0].mesh = ee::AddrOf(MakeMesh());
  s_results = {2};
  s_handed.clear();
  // Taken after MakeMesh, so the mesh's own memory lies outside the comparison.
  void* high = levelheap_GetEnd(1);
  const uint32_t free = levelheap_BytesFree();
  testing::internal::CaptureStdout();
  track_LoadObjects(Handler);
  testing::internal::GetCapturedStdout();
  // Without this, a record skipped before any allocation would leave the heap unchanged and pass
  // the checks below as well.
  EXPECT_EQ(s_handed.size(), 1u);
  EXPECT_EQ(levelheap_GetEnd(1), high);
  EXPECT_EQ(levelheap_BytesFree(), free);
  EXPECT_EQ(list_First(&worldcoll_Active), nullptr);
  EXPECT_TRUE(ActiveObjects().empty());
}

// Record 0 has no flags and fits. Record 1 asks for a body and runs out at its rig, so it does not
// enter the world. Record 2 is not loaded either: the first failure ends the loading.
TEST(BoatTrackLoad, RunningOutOfHeapStopsAndKeepsWhatIsIn)
{
  // Free space left for: object + body of record 0 fits, its rig not; record 1 never starts.
  r2build::Track track = r2build::LoopTrack();
  track.objects.clear();
  track.objects.push_back(Record(0, 5, "NONE____"));
  track.objects.push_back(Record(0x0010, 5, "NONE____"));
  track.objects.push_back(Record(0, 5, "NONE____"));
  TrackRecord* t = StartTrack(track);
  ASSERT_NE(t, nullptr);
  Mesh3dObject* mesh = MakeMesh();
  for (uint32_t i = 0; i < 3; ++i)
    Records(t)[i].mesh = ee::AddrOf(mesh);
  // Together 832 bytes: 256 go to record 0, then 256 + 288 to record 1's object and body, which
  // leaves 32 when its rig is asked for.
  const uint32_t keep = 256 + 256 + 288 + 32; // object 0, object 1, body 1, less than a rig
  // Uses up all but those bytes. It has to follow MakeMesh and StartTrack, whose allocations would
  // otherwise eat into the remainder.
  levelheap_Alloc(levelheap_BytesFree() - keep, 0);
  testing::internal::CaptureStdout();
  track_LoadObjects(nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  // An exact match, so the message may appear once and nothing else may be printed.
  EXPECT_EQ(out, "Not enough memory to load all objects.\n");
  EXPECT_EQ(ActiveObjects().size(), 1u);
  EXPECT_EQ(CountLines("float_InitRig"), 0);
}

TEST(BoatTrackLoad, WaterfallsAndEffects)
{
  r2build::Track track = r2build::LoopTrack();
  std::array<uint32_t, 11> fall{};
  // Words 2 to 4 are the first point, 5 and 6 the sizes, and 7 to 9 the second point, as the
  // expected log lines below show.
  const float values[11] = {0, 0, 1, 2, 3, 4.5f, 5.5f, 7, 8, 9, 0};
  std::memcpy(fall.data(), values, sizeof(values));
  // The last word is read as an integer, so it is written after the float copy; a float 3 would
  // leave the bits 0x40400000 instead.
  fall[10] = 3;
  track.waterfalls.push_back(fall);
  fall[0] = 1; // not made
  track.waterfalls.push_back(fall);
  fall[0] = 0;
  fall[10] = 2;
  track.waterfalls.push_back(fall);
  for (uint32_t i = 0; i < 2; ++i)
  {
    std::array<uint32_t, 19> effect{};
    effect[0] = 40 + i;
    track.effects.push_back(effect);
  }
  TrackRecord* t = StartTrack(track);
  ASSERT_NE(t, nullptr);
  // Each effect record becomes a plume of its group (the plume's texture is in the table).
  particle_Reset();
  // With the slots emptied first, the two effect records land in slots 0 and 1, where the checks
  // below look for them.
  steam_Reset();
  tex_NewEntry("T_XSTEA_A01", 0, 0, 3, 0, nullptr, nullptr, 64, 64);
  track_AddWaterfalls();
  track_StartEffects();
  const std::vector<std::string> want = {
      "waterfall_Add (1 2 3) (7 8 9) kind 3 sizes 4.5 5.5",
      "waterfall_Add (1 2 3) (7 8 9) kind 2 sizes 4.5 5.5",
  };
  // Compares the whole log, so the second record, with its first word 1, must have left no line.
  EXPECT_EQ(boat_fakes::SimLog(), want);
  ASSERT_NE(steam_Slots[1].emitter, nullptr);
  EXPECT_EQ(steam_Slots[0].group, 40u);
  EXPECT_EQ(steam_Slots[1].group, 41u);
  EXPECT_EQ(steam_Slots[2].emitter, nullptr);

  // Arrays the entry does not hold are refused whole.
  boat_fakes::SimLog().clear();
  // One record is 11 words, 44 bytes, so the array now starts exactly one record ahead of the
  // track. The later records would lie inside the entry, yet none of the three may be made.
  t->waterfalls = ee::AddrOf(t) - 44;
  // At 19 words, 76 bytes, per record this count needs more than 20 billion bytes, which does not
  // fit in 32 bits.
  t->effectCount = 0x10000000;
  testing::internal::CaptureStdout();
  track_AddWaterfalls();
  track_StartEffects();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(boat_fakes::SimLog().empty());
  EXPECT_NE(out.find(">>> Track waterfalls: 3 records"), std::string::npos) << out;
  EXPECT_NE(out.find(">>> Track effects: 268435456 records"), std::string::npos) << out;
}

// The index taken is number + offset - 1: 2 + 1 - 1 gives start 2. Results outside the three
// starts, such as 3 + 1 - 1 = 3 or 0 - 1 = -1, fall back to start 0 with a message. A failed path
// search still leaves the boat on its chosen start.
TEST(BoatTrackLoad, PlacingBoatsOnTheStarts)
{
  r2build::Track track = r2build::LoopTrack();
  track.starts = {{600, 1, 20, 0x1000}, {610, 2, 30, 0x2000}, {620, 3, 40, 0xFFFF}};
  TrackRecord* t = StartTrack(track);
  ASSERT_NE(t, nullptr);
  struct Case
  {
    uint32_t number;
    int offset;
    int findPath;
    bool pathFound;
    int start; // index taken
    const char* message;
  };
  const Case cases[] = {
      {1, 0, 0, false, 0, ""},
      {2, 0, 0, false, 1, ""},
      {2, 1, 0, false, 2, ""},
      {3, 1, 0, false, 0, "Not enough starts, setting the start to 0'th\n"},
      {0, 0, 0, false, 0, "Not enough starts, setting the start to 0'th\n"},
      {1, -5, 0, false, 0, "Not enough starts, setting the start to 0'th\n"},
      {3, 0, 1, true, 2, ""},
      {2, 0, 1, false, 1, "!! Could not find starting PathSector for boat start position !!\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.number << " + " << c.offset);
    auto* racer = Make<RacerRecord>();
    auto* ob = Make<WorldOb>();
    worldob_Init(ob);
    racer->worldOb = ob;
    racer->gridPosition = c.number;
    auto* bytes = reinterpret_cast<uint8_t*>(racer);
    // Fills bytes 224 to 815 of the racer record with a known pattern, so the checks below can
    // tell bytes the placement wrote from bytes it left.
    std::memset(bytes + 224, 0xAB, 816 - 224);
    boat_fakes::SetPathFound(c.pathFound);
    boat_fakes::SimLog().clear();
    testing::internal::CaptureStdout();
    track_PlaceAtStart(racer, c.offset, c.findPath);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    const TrackStart& s = t->starts[c.start];
    EXPECT_FLOAT_EQ(ob->orient.pos[0], s.position[0]);
    EXPECT_FLOAT_EQ(ob->orient.pos[1], s.position[1]);
    EXPECT_FLOAT_EQ(ob->orient.pos[2], s.position[2]);
    uint32_t heading;
    std::memcpy(&heading, bytes + 4 * 82, 4);
    EXPECT_EQ(heading, s.heading);
    // Placement clears exactly bytes 232 to 287; the neighbours at 231 and 288 must still hold the
    // pattern.
    for (int b = 232; b < 288; ++b)
      ASSERT_EQ(bytes[b], 0) << b;
    EXPECT_EQ(bytes[288], 0xAB);
    EXPECT_EQ(bytes[231], 0xAB);
    uint32_t tracker;
    std::memcpy(&tracker, bytes + 224, 4);
    // The word at 224 is replaced only when a search was asked for and succeeded. The sector found
    // is then both stored there and passed on to the distance reset.
    if (c.findPath && c.pathFound)
    {
      EXPECT_EQ(tracker, 0x7A7Au);
      EXPECT_EQ(CountLines("path_ResetTrackerDistance 7A7A"), 1);
    }
    else
      EXPECT_EQ(tracker, 0xABABABABu); // left as it was
    // findPath is 0 or 1 in the table, so it doubles as the expected number of searches.
    EXPECT_EQ(CountLines("path_FindSector"), c.findPath);
  }

  // No starts: the message, and the boat is not moved.
  t->startCount = 0;
  auto* racer = Make<RacerRecord>();
  auto* ob = Make<WorldOb>();
  worldob_Init(ob);
  ob->orient.pos[0] = 5.0f;
  racer->worldOb = ob;
  racer->gridPosition = 1;
  testing::internal::CaptureStdout();
  // Number 1 would be valid if there were starts, and a path search is asked for. The last case
  // left the search set to fail, which prints its own message, so the exact output below also
  // shows that no such failure was reported.
  track_PlaceAtStart(racer, 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "!!!!!! NO STARTS SET UP IN TRACK !!!!!!\n");
  EXPECT_FLOAT_EQ(ob->orient.pos[0], 5.0f);
}

// Follows one track from file to unload: unloading without marks, saving marks, a missing name, a
// real load, sector set-up, and an unload that brings the heap back to the mark.
TEST(BoatTrackLoad, LoadSetUpAndUnloadToTheMarks)
{
  r2test::Reset();
  boat_fakes::ResetSim();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  tripwire_Init();
  objectid_Init();
  worldlight_InitHook();
  worldob_InitList();
  r2build::Track loop = r2build::LoopTrack();
  loop.objects.clear();
  r2test::WriteR2("tracks.r2", {r2build::TrackEntry("HLOOP______", loop)});
  ASSERT_EQ(r2_Open("tracks.r2"), 1);
  obsys_Init();
  track_InitMarks();

  // Unloading before any marks were saved releases nothing.
  void* high = levelheap_GetEnd(1);
  void* low = levelheap_GetEnd(0);
  testing::internal::CaptureStdout();
  track_UnloadAll();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> Track unload without saved marks; nothing released.\n");
  EXPECT_EQ(levelheap_GetEnd(1), high);
  EXPECT_EQ(levelheap_GetEnd(0), low);

  boat_fakes::SimLog().clear();
  track_SaveMarks();
  EXPECT_EQ(track_MarksSaved, 1);
  const uint32_t freeAtMark = levelheap_BytesFree();

  // Starts as a non-null value so that the null below proves the failed load wrote the pointer,
  // rather than leaving it alone.
  TrackRecord* track = reinterpret_cast<TrackRecord*>(1);
  testing::internal::CaptureStdout();
  track_Load("HNONE______", &track);
  const std::string missing = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(missing.ends_with("\nCould not Load track 'HNONE______'.\n")) << missing;
  EXPECT_EQ(track, nullptr);

  testing::internal::CaptureStdout();
  track_Load("HLOOP______", &track);
  const std::string loaded = testing::internal::GetCapturedStdout();
  ASSERT_NE(track, nullptr);
  // Measured from the mark, across the failed load too. Matching the size printed for the
  // successful load therefore also shows that the missing track kept no heap.
  const int took = static_cast<int>(freeAtMark - levelheap_BytesFree());
  EXPECT_EQ(loaded, "Loaded track 'HLOOP______': " + std::to_string(took) + " bytes.\n");
  EXPECT_GT(took, 0);
  // The deferral is only for the load itself.
  EXPECT_EQ(mesh3d_SetPacketDeferral(0), 0);

  testing::internal::CaptureStdout();
  track_LoadSectors(&track);
  track_LoadSectors(&track); // already set up: nothing
  TrackRecord* none = nullptr;
  // A null track is accepted and must not replace the current one, which the check below confirms.
  track_LoadSectors(&none);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sector_Track, track);

  track_UnloadAllAndGame();
  EXPECT_EQ(sector_Track, nullptr);
  EXPECT_EQ(track_MarksSaved, 0);
  EXPECT_EQ(levelheap_BytesFree(), freeAtMark);
  // The log was cleared just before the marks were saved, so this covers everything from there to
  // the unload. The banks are cleared twice, at the start and at the end.
  const std::vector<std::string> want = {
      "audio_ClearBanks 23",    "hiscore_ResetState",  "water_AllowReflections 0",
      "water_SetReflections 0", "audio_ClearBanks 23",
  };
  std::vector<std::string> calls;
  // Keeps the audio, high score and two reflection calls; other logged lines may come and go
  // without affecting the expected order.
  for (const std::string& line : boat_fakes::SimLog())
    if (line.rfind("audio_", 0) == 0 || line.rfind("hiscore_", 0) == 0 ||
        line.rfind("water_AllowReflections", 0) == 0 || line.rfind("water_SetReflections", 0) == 0)
      calls.push_back(line);
  EXPECT_EQ(calls, want);
}

// Sets the flags to values a reset has to change, so that a reset which did nothing would show.
// The second half then checks what the ambient craft switch does to a real load.
TEST(BoatTrackLoad, RaceFlagsAndTheAmbientCraftSwitch)
{
  track_Init();
  EXPECT_EQ(track_AmbientCraftSwitch, 0);
  EXPECT_EQ(track_RacersEnabled, 0);
  track_RaceViewFlag = 1;
  track_CheckpointFlag = 1;
  track_RacersEnabled = 5;
  track_ResetRaceFlags();
  EXPECT_EQ(track_AmbientCraftSwitch, 1);
  EXPECT_EQ(track_RacersEnabled, 1);
  EXPECT_EQ(track_RaceViewFlag, 0);
  EXPECT_EQ(track_CheckpointFlag, 1) << "the HUD's flag is not a race flag";
  track_CacheTrackParams();
  EXPECT_EQ(track_CheckpointFlag, 0);
  EXPECT_EQ(track_AmbientCraftSwitch, 1);

  // Ambient craft (class 14) come into the world only after a race reset has set the switch.
  r2build::Track track = r2build::LoopTrack();
  track.objects = {Record(0, 14, "BOATPOAF")};
  // Pass 0 runs with the switch at 0 and the object is refused, with a log line. Pass 1 runs with
  // it at 1 and the same record enters the world. The switch is set before StartTrack, so the test
  // also relies on StartTrack leaving it alone.
  for (int pass = 0; pass < 2; ++pass)
  {
    SCOPED_TRACE(pass);
    if (pass == 0)
      track_Init();
    else
      track_ResetRaceFlags();
    TrackRecord* t = StartTrack(track);
    ASSERT_NE(t, nullptr);
    Records(t)[0].mesh = ee::AddrOf(MakeMesh());
    testing::internal::CaptureStdout();
    track_LoadObjects(objectid_Dispatch);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ActiveObjects().size(), pass == 0 ? 0u : 1u);
    // 14/4 is the record's class and the subtype that Record gives every object.
    EXPECT_EQ(CountLines("physcraft_OnObject 14/4 0: ambient craft off"), pass == 0 ? 1 : 0);
  }
  // The switch is global and pass 1 left it on; this puts it back to 0 for whatever test runs
  // next.
  track_Init();
}
