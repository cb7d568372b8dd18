// sector_test.cpp -- track sectors over the loop fixture: the checked set-up, point and circle
// queries, heights and normals, light merging, sector-touch membership and its pool, the
// tripwire registry and a printed walk round the loop, world lights and terrain lights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "boat/engine/coll.h"
#include "boat/engine/gfx.h"
#include "boat/engine/objectid.h"
#include "boat/engine/sector.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fixture.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
using r2build::Track;

// Brings the engine to the state before a track is loaded. The argument sizes the level heap,
// which the shortage tests make small. The simulation log is cleared last, so a test sees just the
// calls made after this set-up.
void StartEngine(uint32_t heap = 4u << 20)
{
  boat_fakes::Init(heap);
  boat_fakes::ResetSim();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  tripwire_Init();
  objectid_Init();
  worldlight_InitHook();
  boat_fakes::SimLog().clear();
}

// Sets up a track; the captured output goes to *out when given.
TrackRecord* Load(const Track& t, std::string* out = nullptr, int* result = nullptr)
{
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HLOOP______", t));
  EXPECT_NE(track, nullptr);
  // The output is captured around the set-up alone. A caller that passes result judges the return
  // value itself; otherwise anything but 1 is a failure and the captured text is shown.
  testing::internal::CaptureStdout();
  const int r = sector_LoadCache(track, 0);
  const std::string text = testing::internal::GetCapturedStdout();
  if (out)
    *out = text;
  if (result)
    *result = r;
  else
    EXPECT_EQ(r, 1) << text;
  return track;
}

// A zeroed record in the level heap (records keep 32-bit addresses of each other).
template <typename T> T* Make(uint32_t n = 1)
{
  void* p = levelheap_Alloc(static_cast<uint32_t>(sizeof(T) * n), 0);
  std::memset(p, 0, sizeof(T) * n);
  return static_cast<T*>(p);
}

float Rad(float degrees)
{
  return degrees * static_cast<float>(M_PI) / 180.0f;
}

// Puts the object on a circle round the origin in the x-z plane and leaves its height alone. The
// default 600 is midway between the loop's inner radius 400 and outer radius 800, and each sector
// spans 60 degrees, so 90 degrees is the middle of sector 1.
void At(WorldOb* ob, float degrees, float radius = 600.0f)
{
  ob->orient.pos[0] = radius * std::cos(Rad(degrees));
  ob->orient.pos[2] = radius * std::sin(Rad(degrees));
}

// Gives the indices of the linked sectors in list order, separated by spaces, such as "0 1"; a
// record without links gives an empty string. Tests thus check the order of the links as well as
// their number.
std::string Touched(const TwsRecord* r)
{
  std::string s;
  for (auto* l = static_cast<const TwsLink*>(list_First(&r->links)); l;
       l = static_cast<const TwsLink*>(list_Next(&r->links, l)))
    s += (s.empty() ? "" : " ") + std::to_string(sector_Index(l->sector.get()));
  return s;
}

// -1 stands for an object whose record has no current sector.
int SectorOf(const WorldOb* ob)
{
  return ob->tws.sector ? static_cast<int>(sector_Index(ob->tws.sector.get())) : -1;
}

TEST(BoatSectors, CacheOutlinesHeightsAndMessages)
{
  StartEngine();
  // Set before the load so that the later check for 0 proves the set-up clears it.
  sector_Baked = 1;
  std::string out;
  Load(r2build::LoopTrack(), &out);
  EXPECT_EQ(out, "Allocated 2352 bytes for sector cache.\n"
                 "Allocated 48000 bytes for TWS Intersect pool.\n"
                 "Allocated " +
                     std::to_string(200 * sizeof(WorldLight)) + " bytes for World Light pool.\n");
  // An ASSERT, because the lines below index sectors and caches up to 5.
  ASSERT_EQ(sector_Count, 6u);
  const SectorCache* c = sector_Sectors[0].cache.get();
  EXPECT_EQ(c, &sector_Caches[0]);
  // The corners are stored as x, z pairs, so index 0 is the x of C0 and index 6 the x of C3. The
  // near edge of sector 0 lies along the x axis, from 400 to 800, and its inward normal is
  // therefore (0, 1), towards positive z.
  EXPECT_FLOAT_EQ(c->c[0], 400.0f) << "C0: near edge at the inner radius";
  EXPECT_FLOAT_EQ(c->c[6], 800.0f) << "C3: near edge at the outer radius";
  EXPECT_FLOAT_EQ(c->n[6], 0.0f);
  EXPECT_FLOAT_EQ(c->n[7], 1.0f) << "the near edge's normal points into the sector";
  EXPECT_EQ(c->particles.offset, 28u);
  EXPECT_EQ(sector_Baked, 0);
  // The surface height is base + slope x fraction, with the fraction running from the near edge to
  // the far one. Sector 4 has base 5 and slope -5, so it is 2.5 high halfway and 0 at its far
  // edge.
  const float bases[6] = {0, 0, 10, 5, 5, 0}, slopes[6] = {0, 10, -10, 0, -5, 0};
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_FLOAT_EQ(sector_Caches[i].base, bases[i]) << i;
    EXPECT_FLOAT_EQ(sector_Caches[i].slope, slopes[i]) << i;
    EXPECT_EQ(sector_Caches[i].polyCount, 4u);
  }
  EXPECT_EQ(boat_fakes::SimLog(),
            (std::vector<std::string>{"sector_ComputeBounds", "water_BuildNet 0"}));
  // The cache, the pools and the terrain light come from the high end.
  EXPECT_EQ(worldlight_TerrainCount(), 1u);
}

TEST(BoatSectors, PointQueriesFractionsHeightsAndNormals)
{
  StartEngine();
  Load(r2build::LoopTrack());
  Sector* s = sector_Sectors;
  // A point on the shared edge of sectors 5 and 0 belongs to the first sector reached.
  EXPECT_EQ(sector_Find(nullptr, 600, 0), &s[0]);
  // The hint is tested first, so a point on a shared edge stays with the sector the caller already
  // had, while without a hint sector 0 wins.
  EXPECT_EQ(sector_Find(&s[5], 600, 0), &s[5]);
  EXPECT_EQ(sector_Find(&s[2], 600, 0), &s[5]) << "the search from 2 reaches 5 before 0";
  EXPECT_EQ(sector_Find(&s[2], 600 * std::cos(Rad(30)), 600 * std::sin(Rad(30))), &s[0])
      << "two sectors away from the hint";
  EXPECT_EQ(sector_Find(nullptr, 0, 0), nullptr) << "the island";
  EXPECT_EQ(sector_Find(nullptr, 900, 0), nullptr) << "beyond the outer rim";

  struct Case
  {
    int sector;
    float degrees;
    float fraction;
    float height;
  };
  // The fraction is the distance from the near edge over the sum of the two distances.
  const float f10 = std::sin(Rad(10)) / (std::sin(Rad(10)) + std::sin(Rad(50)));
  // Sector 1 spans 60 to 120 degrees. At 70 degrees the distances to its edges are 600 sin 10 =
  // 104.2 and 600 sin 50 = 459.6, so the fraction is 104.2 / 563.8 = 0.185 and the height 1.85.
  // The radius cancels out, which is why f10 has no 600. Points outside the sector are held at 0
  // or 1, as at 50 and 130 degrees.
  const Case cases[] =
      {
          {1, 60, 0.0f, 0.0f},     {1, 90, 0.5f, 5.0f},
          {1, 120, 1.0f, 10.0f},   {1, 130, 1.0f, 10.0f},
          {1, 50, 0.0f, 0.0f}, // beyond the far edge, before the near
          {1, 70, f10, 10 * f10},  {3, 190, f10, 5.0f},
          {3, 230, 1 - f10, 5.0f}, // flat at the far edge's height
          {4, 270, 0.5f, 2.5f},
      };
  for (const Case& k : cases)
  {
    const float x = 600 * std::cos(Rad(k.degrees)), z = 600 * std::sin(Rad(k.degrees));
    EXPECT_NEAR(sector_GetFraction(&s[k.sector], x, z), k.fraction, 1e-5) << k.degrees;
    EXPECT_NEAR(sector_GetSurfaceHeight(&s[k.sector], x, z), k.height, 1e-4) << k.degrees;
  }

  float n[3];
  // Compared exactly, since a flat sector gives the plain up vector without sampling the water.
  sector_GetSurfaceNormal(n, &s[3], 0, 600);
  EXPECT_EQ(n[0], 0.0f);
  EXPECT_EQ(n[1], 1.0f) << "a flat sector";
  EXPECT_EQ(n[2], 0.0f);
  // On a sloped sector the normal is that of the water through three samples.
  boat_fakes::SetWaterPlane(0.5f, -0.25f, 3.0f);
  sector_GetSurfaceNormal(n, &s[1], 0, 600);
  // The plane rises 0.5 along x and -0.25 along z, so its normal is (-0.5, 1, 0.25) divided by the
  // length 1.146.
  const float len = std::sqrt(0.25f + 1.0f + 0.0625f);
  EXPECT_NEAR(n[0], -0.5f / len, 1e-5);
  EXPECT_NEAR(n[1], 1.0f / len, 1e-5);
  EXPECT_NEAR(n[2], 0.25f / len, 1e-5);
  sector_GetSurfaceNormal(n, nullptr, 0, 600);
  EXPECT_NEAR(n[1], 1.0f / len, 1e-5) << "without a sector, the one holding the point";

  EXPECT_EQ(sector_FindTripwireEdge(6), s[5].farEdge.get());
  EXPECT_EQ(sector_FindTripwireEdge(10), s[0].farEdge.get());
  // An id that no edge carries gives null.
  EXPECT_EQ(sector_FindTripwireEdge(77), nullptr);
}

TEST(BoatSectors, CircleTouchesAndLightMerging)
{
  StartEngine();
  Track t = r2build::LoopTrack();
  t.links.pop_back(); // sector 5 loses its leaving link
  Load(t);
  Sector* s = sector_Sectors;
  // 58 degrees lies in sector 0, two degrees short of the edge at 60. The radii 20.5 and 21.5
  // bracket the distance of 20.9, so the pair of checks pins the circle test to within one unit.
  const float x = 600 * std::cos(Rad(58)), z = 600 * std::sin(Rad(58));
  // 600 sin 2 degrees = 20.9 from the edge between sectors 0 and 1.
  EXPECT_TRUE(sector_SphereTouches(&s[0], x, z, 20));
  EXPECT_FALSE(sector_SphereTouches(&s[1], x, z, 20.5f));
  EXPECT_TRUE(sector_SphereTouches(&s[1], x, z, 21.5f));
  EXPECT_FALSE(sector_SphereTouches(&s[3], x, z, 200)) << "rejected by the bounding circle";
  // colorB points at the colour source of the sector reached by the leaving link, and the same
  // flags tell whether the two ends agree. Without a link the sector is its own partner, so both
  // flags are 1.
  EXPECT_EQ(sector_Caches[0].colorB.get(), &s[1].colorSource);
  EXPECT_EQ(sector_Caches[0].sameColor, 1u);
  EXPECT_EQ(sector_Caches[3].sameColor, 0u) << "sector 4 has another colour";
  EXPECT_EQ(sector_Caches[4].sameLight, 0u) << "sector 5 has another light definition";
  EXPECT_EQ(sector_Caches[5].colorB.get(), &s[5].colorSource) << "no leaving link: itself";
  EXPECT_EQ(sector_Caches[5].sameColor, 1u);
  EXPECT_EQ(sector_Caches[5].sameLight, 1u);
}

TEST(BoatSectors, BrokenTracksAreRefusedBeforeAnythingIsBuilt)
{
  struct Case
  {
    const char* what;
    uint32_t word;  // byte offset inside the entry
    uint32_t value; // added to the word
    const char* message;
  };
  const r2build::Entry good = r2build::TrackEntry("HLOOP______", r2build::LoopTrack());
  // Byte offset of a word in a sector record: 460 + 208 bytes come before the first sector and
  // each sector takes 212. Word 0 of sector 2 is at 668 + 424 = 1092.
  auto sectorAt = [&](int i, int word) { return 460 + 208 + 212 * i + 4 * word; };
  // The edges, 68 bytes each, follow the six sectors, and the links, 36 bytes each, follow the six
  // edges. Edges thus start at 1940 and links at 2348; a fixture with other counts would move
  // them.
  const uint32_t links = 460 + 208 + 212 * 6 + 68 * 6;
  const uint32_t edges = 460 + 208 + 212 * 6;
  // Each row spoils one word of an otherwise good entry. Some additions leave a value in range but
  // between two records, such as 4 on an edge; others, such as 212 x 10 on a link's sector, stay
  // on the record spacing but pass the end of the array.
  const Case cases[] = {
      {"a sector count past the record", 81 * 4, 1000, "do not fit its record"},
      {"a near edge between records", static_cast<uint32_t>(sectorAt(2, 0)), 4,
       "an edge of sector 2"},
      {"a far edge outside the entry", static_cast<uint32_t>(sectorAt(1, 1)), 0x100000,
       "an edge of sector 1"},
      {"a visible-list entry off a record", 0, 0, "a visible-list entry of sector 0"},
      {"a visible list longer than the entry", static_cast<uint32_t>(sectorAt(4, 25)), 0x10000000,
       "the visible list of sector 4"},
      {"a link's sector B", links + 36 * 3 + 4, 212 * 10, "a sector of link 3"},
      {"a fog record past the end", edges + 68 * 2 + 64, 0x200000, "the fog of edge 2"},
      {"a leaving-link list of sector 5", static_cast<uint32_t>(sectorAt(5, 34)), 7,
       "the link list of sector 5"},
  };
  for (const Case& k : cases)
  {
    StartEngine();
    // A fresh copy for each row, so one row's damage does not reach the next.
    r2build::Entry e = good;
    uint32_t at = k.word;
    // A value of 0 marks the row that needs one more step: word 24 of sector 0 holds the offset of
    // its visible list, and the damage goes to the first entry of that list. Adding 8 moves it off
    // the start of a sector record. No ordinary row may therefore use 0 as its value.
    if (k.value == 0) // the first visible-list entry of sector 0
    {
      uint32_t list;
      std::memcpy(&list, &e.data[static_cast<size_t>(sectorAt(0, 24))], 4);
      at = list;
      uint32_t w;
      std::memcpy(&w, &e.data[at], 4);
      w += 8;
      std::memcpy(&e.data[at], &w, 4);
    }
    else
    {
      uint32_t w;
      std::memcpy(&w, &e.data[at], 4);
      w += k.value;
      std::memcpy(&e.data[at], &w, 4);
    }
    TrackRecord* track = boat_fakes::PlaceTrack(e);
    ASSERT_NE(track, nullptr);
    // Measured after the track is placed, so that an equal figure later proves the refused set-up
    // took nothing from the heap.
    const uint32_t before = levelheap_BytesFree();
    testing::internal::CaptureStdout();
    EXPECT_EQ(sector_LoadCache(track, 0), 0) << k.what;
    const std::string out = testing::internal::GetCapturedStdout();
    // A result of 0 means that the output starts with the refusal, so no allocation message came
    // before it.
    EXPECT_EQ(out.rfind(">>> Track refused: ", 0), 0u) << k.what << ": " << out;
    EXPECT_NE(out.find(k.message), std::string::npos) << k.what << ": " << out;
    EXPECT_EQ(levelheap_BytesFree(), before) << k.what;
    EXPECT_EQ(sector_Track, nullptr) << k.what;
    // An empty log shows that neither the bounds nor the water net were computed for a refused
    // track.
    EXPECT_TRUE(boat_fakes::SimLog().empty()) << k.what;
  }
}

TEST(BoatSectors, HeapTooSmallAndBrokenPolygons)
{
  // A level heap that holds the track but not its cache.
  StartEngine(64 * 1024);
  const r2build::Entry e = r2build::TrackEntry("HLOOP______", r2build::LoopTrack());
  TrackRecord* track = boat_fakes::PlaceTrack(e);
  ASSERT_NE(track, nullptr);
  // Leaves at most 2000 bytes, less than the 2352 the cache needs.
  levelheap_Alloc(levelheap_BytesFree() - 2000, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sector_LoadCache(track, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> Track refused: no room in the level heap for its 2352-byte sector cache.\n");

  std::string out;

  // A polygon array off 4-byte alignment: the track keeps its sectors without collision.
  StartEngine();
  r2build::Entry odd = r2build::TrackEntry("HLOOP______", r2build::LoopTrack());
  uint32_t w;
  std::memcpy(&w, &odd.data[101 * 4], 4);
  // Two bytes are enough to break the 4-byte alignment. The set-up still returns 1, but the
  // sectors then have no polygons.
  w += 2;
  std::memcpy(&odd.data[101 * 4], &w, 4);
  track = boat_fakes::PlaceTrack(odd);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sector_LoadCache(track, 0), 1);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("are not 4-byte aligned: no collision with the track.\n"), std::string::npos)
      << out;
  EXPECT_EQ(sector_Caches[0].polyCount, 0u);

  // A polygon naming a vertex past the array.
  StartEngine();
  Track bad = r2build::LoopTrack();
  // Load is called without a result pointer, so it also checks that the track is accepted in spite
  // of the bad index.
  bad.polys[7].vert[1] = 999;
  std::string text;
  Load(bad, &text);
  EXPECT_NE(text.find(">>> Track's collision polygon vertex indices do not fit its record"),
            std::string::npos)
      << text;
}

TEST(BoatSectors, PoolsThatDoNotFitAreNotTaken)
{
  StartEngine(64 * 1024);
  TrackRecord* track =
      boat_fakes::PlaceTrack(r2build::TrackEntry("HLOOP______", r2build::LoopTrack()));
  ASSERT_NE(track, nullptr);
  // Leave room for the cache (2,352 bytes) and little else.
  levelheap_Alloc(levelheap_BytesFree() - 3000, 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(sector_LoadCache(track, 0), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WARNING: no room in the level heap for the 48000-byte TWS Intersect pool."),
            std::string::npos)
      << out;
  // Both pools are missing although the set-up returned 1: no light can be allocated and no links
  // are free.
  EXPECT_NE(out.find("World Light pool."), std::string::npos) << out;
  EXPECT_EQ(worldlight_Alloc(), nullptr);
  EXPECT_EQ(tws_FreeLinks(), 0u);
  EXPECT_TRUE(boat_fakes::GuardsIntact());
  // Without a pool an object gets no links, once warned per frame, and nothing breaks.
  static WorldOb ob;
  worldob_Init(&ob);
  ob.sphere[3] = 20;
  At(&ob, 30);
  ++gameloop_FrameCounter; // the terrain light was warned about in the set-up's frame
  testing::internal::CaptureStdout();
  worldob_Add(&ob);
  worldob_UpdateBounds(&ob, 1);
  // Both the add and the update look for links, yet one warning is printed, since the frame
  // counter does not move between them. The current sector is still found, because it does not
  // depend on a link.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: TWS Intersect pool is empty: a record misses sector 0.\n");
  EXPECT_EQ(SectorOf(&ob), 0);
  EXPECT_EQ(ob.tws.links.count, 0u);
}

TEST(BoatSectors, MembershipRecomputesOnlyOnChangeAndFullPoolStaysPartial)
{
  StartEngine();
  Load(r2build::LoopTrack());
  TwsRecord& r = *Make<TwsRecord>();
  tws_Init(&r, &r, TWS_WORLDOB);
  // 59 degrees is 600 sin 1 = 10.5 from the edge between sectors 0 and 1, so a radius of 30
  // reaches both.
  r.x = 600 * std::cos(Rad(59));
  r.z = 600 * std::sin(Rad(59));
  r.radius = 30;
  EXPECT_EQ(tws_Update(&r), 1);
  EXPECT_EQ(Touched(&r), "0 1");
  EXPECT_EQ(sector_Index(r.sector.get()), 0u);
  EXPECT_EQ(r.last, r.sector);
  // A return of 0 means the stored circle was unchanged and the links were left alone.
  EXPECT_EQ(tws_Update(&r), 0) << "the same circle again";
  EXPECT_EQ(sector_Caches[1].objects.count, 1u);
  // Visible lists carrying the water chain marks read the same.
  for (uint32_t i = 0; i < sector_Count; ++i)
    for (uint32_t k = 0; k < sector_Sectors[i].visibleCount; ++k)
      sector_Sectors[i].visible.get()[k] |= (k & 1) ? 0x20000000 : 0x40000000;
  // An unchanged circle would skip the search, so the radius is changed by 1 to send the update
  // through the marked lists.
  r.radius = 31;
  EXPECT_EQ(tws_Update(&r), 1);
  EXPECT_EQ(Touched(&r), "0 1");
  // Off the track the record keeps its last sector and lists what the circle touches.
  r.x = 600;
  r.z = -420;
  r.radius = 200;
  // The centre is 732 from the origin, beyond the straight outer side of sector 5, which is 800
  // cos 30 = 693 out at its middle. No sector holds the point, but the circle of 200 still reaches
  // sector 5.
  tws_Update(&r);
  EXPECT_FALSE(r.sector);
  EXPECT_EQ(sector_Index(r.last.get()), 0u);
  EXPECT_EQ(Touched(&r), "5");
  tws_Clear(&r);
  EXPECT_EQ(sector_Caches[5].objects.count, 0u);

  // Exhaust the pool: the last record is filed in the sectors links are left for.
  TwsRecord* many = Make<TwsRecord>(TWS_POOL_LINKS / 2);
  for (uint32_t i = 0; i < TWS_POOL_LINKS / 2; ++i)
  {
    // Each record sits at 59 degrees and takes two links, for sectors 0 and 1, so half as many
    // records as there are links empty the pool exactly.
    TwsRecord& m = many[i];
    tws_Init(&m, &m, TWS_LIGHT);
    m.x = r.x = 600 * std::cos(Rad(59));
    m.z = 600 * std::sin(Rad(59));
    m.radius = 30;
    tws_Update(&m);
  }
  EXPECT_EQ(tws_FreeLinks(), 0u);
  TwsRecord& late = *Make<TwsRecord>();
  tws_Init(&late, &late, TWS_WORLDOB);
  late.x = 600;
  late.z = 10;
  late.radius = 30;
  // Moves to a frame in which no warning has been given, so the first failed update prints one.
  // The second has a new radius, hence searches again, and must stay silent.
  ++gameloop_FrameCounter;
  testing::internal::CaptureStdout();
  tws_Update(&late);
  late.radius = 31;
  tws_Update(&late);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "WARNING: TWS Intersect pool is empty: a record misses sector 0.\n")
      << "once a frame";
  EXPECT_EQ(sector_Index(late.sector.get()), 0u);
  EXPECT_EQ(late.links.count, 0u);
  // Gives back two links, just what the late record needs for sectors 0 and 5. Its radius changes
  // once more, as the update would otherwise return without trying again.
  tws_Clear(&many[0]);
  late.radius = 32;
  tws_Update(&late);
  EXPECT_EQ(Touched(&late), "0 5");
  tws_ResetPool();
  // The reset frees the links of all the records at once; none of them is cleared first.
  EXPECT_EQ(tws_FreeLinks(), TWS_POOL_LINKS);
}

TEST(BoatSectors, ConnectionSearchStopsAtItsPathLimit)
{
  // A straight chain of 305 sectors: 0 -> 304 needs 304 links, more than the path holds.
  StartEngine(8u << 20);
  Track t;
  constexpr int N = 305;
  // N sectors in a row need N + 1 edges, placed 10 apart, so sector i covers x from 10i to 10i +
  // 10.
  for (int i = 0; i <= N; ++i)
  {
    r2build::TrackEdge e;
    e.x = 10.0f * static_cast<float>(i);
    e.dx = 0;
    e.dz = 1;
    t.edges.push_back(e);
  }
  for (int i = 0; i < N; ++i)
  {
    r2build::TrackSector s;
    s.nearEdge = i;
    s.farEdge = i + 1;
    // Corner order along x: clockwise with z up means corner 0 at z 10 on the near edge.
    const float outline[4] = {10, 0, 10, 0};
    std::memcpy(s.outline, outline, sizeof(outline));
    std::memcpy(s.outer, outline, sizeof(outline));
    // Each sector sees itself alone, so the visible lists offer no way to a neighbour and the
    // links have to be followed.
    s.visible = {i};
    t.sectors.push_back(s);
    // The first link carries id 2 and the others 0. That id is the one the crossing check at the
    // end must not see fired.
    if (i + 1 < N)
      t.links.push_back({i, i + 1, {static_cast<uint32_t>(i == 0 ? 2 : 0), 0, 0, 0}});
  }
  Load(t);
  Sector* s = sector_Sectors;
  ASSERT_EQ(sector_Find(nullptr, 5, 5), &s[0]);
  ASSERT_EQ(sector_Find(nullptr, 3045, 5), &s[304]);
  // From a hint: the hint itself, a sector its search reaches (either way along the chain), one
  // past the search's reach found by the scan after it, and a point in none.
  const struct
  {
    int hint;
    float x;
    int found; // -1: none
  } finds[] = {{7, 75, 7},   {7, 105, 10},  {7, 25, 2},     {0, 1005, 100},
               {200, 15, 1}, {200, -5, -1}, {304, 3055, -1}};
  // The x value gives the expected sector: 105 is in sector 10, 1005 in sector 100. Both -5 and
  // 3055 lie off the ends of the chain, which runs from 0 to 3050, and give null.
  for (const auto& f : finds)
    EXPECT_EQ(sector_Find(&s[f.hint], f.x, 5), f.found < 0 ? nullptr : &s[f.found])
        << f.hint << " " << f.x;
  EXPECT_TRUE(sector_IsConnected(&s[0], &s[300], 1));
  uint32_t n;
  // Reads the path left by the search just made, so it has to come before the next one. 300 links
  // fit and 301 do not, which fixes the limit from both sides.
  sector_Path(&n);
  EXPECT_EQ(n, 300u);
  EXPECT_FALSE(sector_IsConnected(&s[0], &s[301], 1));
  EXPECT_FALSE(sector_IsConnected(&s[0], &s[304], 1));
  // The last argument 0 searches against the direction of the links, from sector 200 back to 0.
  EXPECT_TRUE(sector_IsConnected(&s[200], &s[0], 0));
  boat_fakes::SimLog().clear();
  sector_CrossLinks(&s[0], &s[304],
                    [](uint32_t id, int forward) { tripwire_Dispatch(nullptr, id, forward); });
  EXPECT_TRUE(boat_fakes::SimLog().empty()) << "too far: nothing fires";
}

// ---- the walk round the loop ------------------------------------------------------------------

TEST(BoatTripwires, WalkRoundTheLoop)
{
  StartEngine();
  Load(r2build::LoopTrack());
  RacerRecord& racer = *Make<RacerRecord>();
  // Both flags are needed by the ids meant for racers; further down the local flag is taken away
  // to show them going quiet.
  racer.flags = RACER_HUMAN | RACER_LOCAL;
  WorldOb& ob = *Make<WorldOb>();
  worldob_Init(&ob);
  ob.collisionId = 1;
  ob.racer = &racer;
  ob.flags = WORLDOB_TRIPWIRES | WORLDOB_KEEP_OFF_TRACK;
  ob.sphere[3] = 30;
  // Placed before it is added, so that the record starts in sector 0 and the first step has a
  // sector to come from.
  At(&ob, 30);
  worldob_Add(&ob);
  racer.worldOb = &ob;
  std::string walk;
  // Moves the object for one frame and returns what fired, joined by "; ". Clearing the log first
  // limits the result to this step. It also adds a line on the position to the walk; when no
  // sector holds the object, height and fraction are shown as 0.
  auto step = [&](float degrees, const char* note = "")
  {
    boat_fakes::SimLog().clear();
    At(&ob, degrees);
    worldob_UpdateBounds(&ob, 0);
    char line[160];
    const Sector* s = ob.tws.sector.get();
    std::snprintf(
        line, sizeof(line), "%6.1f deg: sector %d height %5.2f fraction %.3f touches [%s]",
        static_cast<double>(degrees), SectorOf(&ob),
        s ? static_cast<double>(sector_GetSurfaceHeight(s, ob.orient.pos[0], ob.orient.pos[2]))
          : 0.0,
        s ? static_cast<double>(sector_GetFraction(s, ob.orient.pos[0], ob.orient.pos[2])) : 0.0,
        Touched(&ob.tws).c_str());
    walk += line;
    walk += note;
    walk += "\n";
    std::string fired;
    for (const std::string& l : boat_fakes::SimLog())
    {
      walk += "    " + l + "\n";
      fired += l + "; ";
    }
    return fired;
  };
  // A lap forwards, 20 degrees a frame.
  std::string lap = step(50);
  lap += step(58, "  (near the edge: two sectors)");
  // Runs through 390, which is 30 degrees again, so the last edge at 360 is crossed as well. The
  // edges lie at multiples of 60, and that last one fires both a checkpoint and the finish line.
  for (float a = 70; a <= 390; a += 20)
    lap += step(a);
  EXPECT_EQ(lap, "sky_OnDarken ob 1 arg 0 forwards; "
                 "hud_OnCheckpoint ob 1 arg 1 forwards; "
                 "hud_OnCheckpoint ob 1 arg 2 forwards; "
                 "hud_OnLapLine ob 1 arg 0 forwards; "
                 "hud_OnCheckpoint ob 1 arg 3 forwards; "
                 "hud_OnCheckpoint ob 1 arg 0 forwards; hud_OnFinishLine ob 1 arg 0 forwards; ");
  EXPECT_EQ(step(70, "  (second lap: id 10 is once per reset)"), "");
  EXPECT_EQ(step(50), "") << "backwards over 10 (forwards only)";
  EXPECT_EQ(step(-10, "  (backwards over 1 and 6)"), "") << "checkpoint and finish: forwards only";
  // Crosses the same edge forwards again, at 0 degrees, and both ids fire: unlike id 10 they are
  // not limited to once per reset.
  EXPECT_EQ(step(10),
            "hud_OnCheckpoint ob 1 arg 0 forwards; hud_OnFinishLine ob 1 arg 0 forwards; ");
  EXPECT_EQ(step(90), "");
  // From 90 to 210 degrees the object leaves sector 1 for sector 3, passing the edges at 120 and
  // 180 in one frame. Both links must fire, in the order they are crossed.
  EXPECT_EQ(step(210, "  (two links in one frame)"),
            "hud_OnCheckpoint ob 1 arg 1 forwards; hud_OnCheckpoint ob 1 arg 2 forwards; ");
  EXPECT_EQ(step(170, "  (back over one)"), "") << "checkpoints are forwards only";
  EXPECT_EQ(step(90), "");
  EXPECT_EQ(tripwire_Table[9].count, 1u) << "id 10 fired once";
  tripwire_ResetAll();
  // Goes back into sector 0 without firing, so that the next step crosses the edge at 60 forwards
  // and shows that the reset armed id 10 again.
  EXPECT_EQ(step(30), "");
  EXPECT_EQ(step(70, "  (after a reset)"), "sky_OnDarken ob 1 arg 0 forwards; ");
  tripwire_ClearTriggered();
  std::string disarmed;
  for (float a = 90; a <= 390; a += 20)
    disarmed += step(a, a == 90 ? "  (disarmed)" : "");
  EXPECT_EQ(disarmed, "hud_OnFinishLine ob 1 arg 0 forwards; ") << "only the finish line";
  // Without the racer flag the racer-only ids stay quiet.
  tripwire_ResetAll();
  // The local flag is gone, so the crossing from 50 to 70 that fired after the reset above now
  // fires nothing.
  racer.flags = RACER_HUMAN;
  step(50);
  EXPECT_EQ(step(70), "");
  // Leaving the track the object keeps its last sector.
  step(30, "");
  step(30 + 0.0f, "");
  // x = 2000 is far beyond the outer radius: the current sector becomes null while last still
  // names sector 0.
  ob.orient.pos[0] = 2000;
  worldob_UpdateBounds(&ob, 0);
  EXPECT_EQ(SectorOf(&ob), -1);
  EXPECT_EQ(sector_Index(ob.tws.last.get()), 0u);
  // Printed for a person to read; the checks above do not compare this text.
  std::printf("%s", walk.c_str());
}

TEST(BoatTripwires, RegistryDispatchRules)
{
  StartEngine();
  int ids = 0;
  // The table ends at an entry whose id is 0, so counting up to it checks the size against
  // TRIPWIRE_ENTRIES.
  for (const TripwireEntry* e = tripwire_Table; e->id; ++e)
  {
    ++ids;
    EXPECT_EQ(e->one, 1);
  }
  EXPECT_EQ(ids, TRIPWIRE_ENTRIES);
  boat_fakes::SimLog().clear();
  testing::internal::CaptureStdout();
  tripwire_Dispatch(nullptr, 77, 1);
  tripwire_Dispatch(nullptr, 198, 1);
  tripwire_Dispatch(nullptr, 199, 1);
  // Id 77 is not in the table and prints a message, whereas 198 and 199 are known and merely have
  // no handler, so they pass in silence.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TRIPWIRE: Unknown tripwire id 77\n");
  EXPECT_TRUE(boat_fakes::SimLog().empty()) << "198 and 199 have no handler";
  // Racer-flag entries need a crosser with a racer record; the others do not.
  tripwire_Dispatch(nullptr, 9, 0);
  tripwire_Dispatch(nullptr, 172, 1);
  // The one call comes from id 9, dispatched with forward 0 and therefore "backwards"; -1 stands
  // for the null crosser. Id 172 wants a racer record and adds nothing.
  EXPECT_EQ(boat_fakes::SimLog(),
            (std::vector<std::string>{"hud_OnLapLine ob -1 arg 0 backwards"}));
  boat_fakes::SimLog().clear();
  // The reset also calls the reset functions of other systems, in this order.
  tripwire_ResetAll();
  EXPECT_EQ(boat_fakes::SimLog(),
            (std::vector<std::string>{"objclass5_ResetTrip", "objclass5_ResetTripB",
                                      "objclass11_Reset"}));
}

TEST(BoatWorldLights, PoolTerrainLightsAndAttachedLights)
{
  StartEngine();
  Load(r2build::LoopTrack());
  // The terrain light at 600 in the middle of sector 1, range 320.
  ASSERT_EQ(worldlight_TerrainCount(), 1u);
  WorldLight* t = worldlight_Terrain(0);
  EXPECT_EQ(t->owner.get(), sector_TerrainMesh);
  EXPECT_EQ(t->tws.kind, TWS_LIGHT);
  // The light stands at 90 degrees, 600 sin 30 = 300 from the edges of sector 1 on either side.
  // Its range of 320 passes both, so sectors 0 and 2 list it too.
  EXPECT_EQ(Touched(&t->tws), "0 1 2") << "reaches into three sectors";
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(sector_Caches[i].lights.count, 1u);
  EXPECT_EQ(sector_Caches[3].lights.count, 0u);

  // All WORLDLIGHT_POOL lights can still be taken although a terrain light exists, so terrain
  // lights do not use up the pool. The next request gives null until the pool is reset.
  for (uint32_t i = 0; i < WORLDLIGHT_POOL; ++i)
    ASSERT_NE(worldlight_Alloc(), nullptr) << i;
  EXPECT_EQ(worldlight_Alloc(), nullptr);
  worldlight_ResetPool();
  for (uint32_t i = 0; i < WORLDLIGHT_POOL; ++i)
    ASSERT_NE(worldlight_Alloc(), nullptr) << i;
  EXPECT_EQ(worldlight_Alloc(), nullptr);
}

TEST(BoatWorldLights, TerrainWithoutTemplatesAndTemplatesOutsideTheTrack)
{
  StartEngine();
  Track t = r2build::LoopTrack();
  t.templates.clear();
  std::string out;
  Load(t, &out);
  EXPECT_EQ(out.find("terrain"), std::string::npos);
  EXPECT_EQ(worldlight_TerrainCount(), 0u);

  StartEngine();
  r2build::Entry e = r2build::TrackEntry("HLOOP______", r2build::LoopTrack());
  const uint32_t count = 5000;
  // Overwrites the template count inside the finished entry, since a count of 5000 without the
  // templates cannot come from the builder. The track is still accepted, with no terrain lights.
  std::memcpy(&e.data[460 + 36], &count, 4);
  TrackRecord* track = boat_fakes::PlaceTrack(e);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sector_LoadCache(track, 0), 1);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> Terrain light templates (5000) do not fit the track's record"),
            std::string::npos)
      << out;
  EXPECT_EQ(worldlight_TerrainCount(), 0u);
}
} // namespace

namespace
{
TEST(BoatSectors, TrackThroughTheObjectLoaderAndUnload)
{
  // The builder's entry read from a world data file by the loader, then set up.
  r2test::Reset(4u << 20);
  boat_fakes::ResetSim();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  tripwire_Init();
  Track loop = r2build::LoopTrack();
  for (auto& o : loop.objects)
    o.mesh = "DBUOY______"; // any entry: the reference is what is checked here
  // Eleven values, the last of them 9, which is read back below as word 10 of the waterfall
  // record.
  loop.waterfalls.push_back({0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The mesh named by the objects must be in the same file, so that the loader can turn the
  // reference into an address.
  r2test::WriteR2("track.r2",
                  {r2build::TrackEntry("HLOOP______", loop), r2test::Data("DBUOY______", 64)});
  ASSERT_EQ(r2_Open("track.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  auto* track = static_cast<TrackRecord*>(obsys_Load("HLOOP______"));
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(sector_LoadCache(track, 7), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sector_Count, 6u);
  EXPECT_EQ(sector_Find(nullptr, 0, 600), &sector_Sectors[1]);
  EXPECT_EQ(sector_FindTripwireEdge(6), sector_Sectors[5].farEdge.get());
  EXPECT_EQ(sector_Caches[2].polyCount, 4u);
  EXPECT_EQ(sector_Sectors[2].nearEdge->fog.get() != nullptr, true);
  // The object records where the track loader reads them.
  ASSERT_EQ(track->objectCount, 3u);
  ASSERT_EQ(track->waterfallCount, 1u);
  const auto* objects = console::ee::HostPtr<const uint8_t>(track->objects);
  uint32_t mesh;
  // Object records are 64 bytes apart, so this reads the third one: the mesh at byte 36, the name
  // at 52 and the flags at 18. The mesh word must equal the address of the loaded entry.
  std::memcpy(&mesh, objects + 64 * 2 + 36, 4);
  EXPECT_EQ(mesh, console::ee::AddrOf(obsys_FindLoaded("DBUOY______")));
  EXPECT_STREQ(reinterpret_cast<const char*>(objects + 64 * 2 + 52), "BOATJUNK");
  uint16_t flags;
  std::memcpy(&flags, objects + 64 * 2 + 18, 2);
  EXPECT_EQ(flags, 0x8);
  EXPECT_EQ(console::ee::HostPtr<const uint32_t>(track->waterfalls)[10], 9u);

  static WorldOb a, b;
  for (WorldOb* ob : {&a, &b})
  {
    // Both objects stand in sector 0 and are active, so the unload has objects to remove and links
    // to give back.
    worldob_Init(ob);
    ob->sphere[3] = 10;
    ob->orient.pos[0] = 600;
    ob->orient.pos[2] = 100;
    worldob_Add(ob);
  }
  EXPECT_LT(tws_FreeLinks(), TWS_POOL_LINKS);
  boat_fakes::SimLog().clear();
  // The unload must mark both objects removed, empty the active list and return all links. The
  // log, cleared just before, shows the water, waterfalls and spray shut down in that order.
  sector_UnloadCache();
  EXPECT_TRUE(a.flags & WORLDOB_REMOVED);
  EXPECT_TRUE(b.flags & WORLDOB_REMOVED);
  EXPECT_EQ(worldob_Active.count, 0u);
  EXPECT_EQ(tws_FreeLinks(), TWS_POOL_LINKS);
  EXPECT_EQ(sector_Track, nullptr);
  EXPECT_EQ(boat_fakes::SimLog(),
            (std::vector<std::string>{"water_Unload", "waterfall_UnloadAll", "waterspray_Reset"}));
}

TEST(BoatWorldLights, TerrainLightsStopWhenTheLevelHeapIsShort)
{
  StartEngine(256 * 1024);
  Track t = r2build::LoopTrack();
  // Three copies of one template ask for three lights, of which the heap has room for one.
  t.templates.resize(3, t.templates[0]);
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HLOOP______", t));
  ASSERT_NE(track, nullptr);
  // Room for the cache, both pools, one terrain light and 100 bytes.
  const uint32_t need =
      2368 + 48000 + 200 * sizeof(WorldLight) + ((sizeof(WorldLight) + 31) & ~31u) + 100;
  // Blocks are counted in steps of 32 bytes, so the 2352-byte cache is taken as 2368. The 100
  // bytes left over do not hold a second light; the set-up then stops making lights but still
  // returns 1.
  levelheap_Alloc(levelheap_BytesFree() - need, 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(sector_LoadCache(track, 0), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Not enough memory for terrain light objects.\n"), std::string::npos) << out;
  EXPECT_EQ(worldlight_TerrainCount(), 1u);
  EXPECT_TRUE(boat_fakes::GuardsIntact());
}
} // namespace

namespace
{
TEST(BoatSectors, WaterfallMembershipAndPointInCircle)
{
  StartEngine();
  Load(r2build::LoopTrack());
  TwsRecord& w = *Make<TwsRecord>();
  tws_Init(&w, &w, TWS_WATERFALL);
  w.x = 0;
  w.z = 600;
  w.radius = 320;
  // Returns the number of sectors touched. The record's kind chooses the list it is filed in, so
  // sector 1 counts it among the waterfalls and not among the objects.
  EXPECT_EQ(sector_UpdateWaterMembership(&w), 3);
  EXPECT_EQ(sector_Index(w.sector.get()), 1u);
  EXPECT_EQ(Touched(&w), "0 1 2") << "a full scan in sector order";
  EXPECT_EQ(sector_Caches[1].waterfalls.count, 1u);
  EXPECT_EQ(sector_Caches[1].objects.count, 0u);
  // The middle of sector 2, 300 from either edge, so a radius of 10 touches that sector alone.
  w.x = 600 * std::cos(Rad(150));
  w.z = 600 * std::sin(Rad(150));
  w.radius = 10;
  EXPECT_EQ(sector_UpdateWaterMembership(&w), 1);
  EXPECT_EQ(sector_Index(w.sector.get()), 2u) << "found near the last one";
  // The limit is the record's radius plus the margin, 10 + 5 = 15. A distance of exactly 15 still
  // counts as inside, and 15.5 does not.
  EXPECT_TRUE(tripwire_PointInCircle(w.x + 15, w.z, &w, 5));
  EXPECT_FALSE(tripwire_PointInCircle(w.x + 15.5f, w.z, &w, 5));
}
} // namespace
