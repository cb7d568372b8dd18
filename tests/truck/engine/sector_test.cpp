// sector_test.cpp -- the track's sectors and membership on the loop fixture (24 sectors, a
// fork into two lanes, the wrap edge): set-up and its refusals, point and circle tests, the
// searches, and a sector walk of a moving object with the tripwires it fires.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"

namespace
{
// In the static image: records point at one another by 32-bit addresses.
uint8_t s_heap[1 << 20];

using mktrucktrack::LoopFixture;

// Gives each test a newly set-up level heap in static memory and no track, and unloads the track
// afterwards. Load builds a track with the track builder and passes it through the loader; Centre
// and Ring give points on the loop to test with.
class TruckSector : public ::testing::Test
{
protected:
  void SetUp() override { Reset(sizeof(s_heap)); }
  void TearDown() override { sector_UnloadCache(); }

  static void Reset(uint32_t bytes)
  {
    // The old track goes first, while the heap it was built in is still as it was. The three Take
    // calls throw away whatever log lines, calls and tripwires earlier work has left, so a test
    // sees just its own.
    sector_UnloadCache();
    levelheap_Init(s_heap, bytes, 0);
    truck_support::TakeDebugLog();
    truck_support::TakeCalls();
    truck_support::TakeTripwires();
  }

  static Sector* Load(const mktrucktrack::Track& t = LoopFixture())
  {
    void* track = truck_support::LoadTrack(mktrucktrack::Build(t));
    // Returns the first sector, or null when the loader refuses the track; the tests stop on null
    // before indexing sectors.
    return track != nullptr ? sector_Array : nullptr;
  }

  static std::array<float, 2> Centre(int s) { return mktrucktrack::SectorCentre(LoopFixture(), s); }

  // A point on the ring at the given place (fractions allowed) and distance along the edges.
  static std::array<float, 2> Ring(float place, float across)
  {
    // The ring is divided into 22 places, though there are 24 sectors, because the fork has two
    // lanes side by side over two places. Place 5.5 is a quarter of the way round, at (0, 100) for
    // an across of 0; a positive across moves outwards.
    const float a = 2.0f * 3.14159265358979f * place / 22.0f;
    return {(100.0f + across) * std::cos(a), (100.0f + across) * std::sin(a)};
  }
};

TEST_F(TruckSector, SetsTheFixtureUpWithItsReportLines)
{
  ASSERT_NE(Load(), nullptr);
  EXPECT_EQ(sector_Count, 24u);
  const std::string log = truck_support::TakeDebugLog();
  // 24 sectors at 548 bytes of cache each. The link pool's 48000 bytes are 2000 links of 24 bytes.
  EXPECT_NE(log.find("Allocated 13152 bytes for sector cache.\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" bytes remaining after Sector Data build\n"), std::string::npos);
  EXPECT_NE(log.find("Allocated 48000 bytes for TWS Intersect pool.\n"), std::string::npos);
  EXPECT_EQ(sector_ParticleTypeCount, 2u);
  EXPECT_NE(log.find("Allocated 55200 bytes for World Light pool.\n"), std::string::npos);
  EXPECT_EQ(sector_Array[0].cache->lists[SECTOR_LIST_LIGHTS].count, 1u)
      << "the terrain light at (110, 0) reaches sectors 0 and 21's neighbours";

  struct Lengths
  {
    int sector;
    float length;
  };
  // Distances count down towards the track end: far - near is negative.
  const Lengths lengths[] = {{0, 0.0f}, {1, -30.0f}, {23, -30.0f}, {12, -30.0f}};
  for (const Lengths& l : lengths)
    EXPECT_EQ(sector_Array[l.sector].cache->length, l.length) << "sector " << l.sector;
  EXPECT_EQ(sector_Array[0].cache->nearDistance, sector_Array[0].cache->farDistance)
      << "a near edge of kind 1 gives the sector a length of 0";

  // Places 0-3 share a colour; place 4 starts another; lights change at places 6 and 12.
  EXPECT_EQ(sector_Array[2].cache->coloursEqual, 1u);
  EXPECT_EQ(sector_Array[3].cache->coloursEqual, 0u);
  EXPECT_EQ(sector_Array[4].cache->lightsEqual, 1u);
  EXPECT_EQ(sector_Array[5].cache->lightsEqual, 0u);
  EXPECT_EQ(sector_Array[20].cache->lightsEqual, 1u) << "neither has a light";

  sector_UnloadCache();
  EXPECT_EQ(sector_Array, nullptr);
  sector_UnloadCache(); // twice is harmless
}

TEST_F(TruckSector, FindsPointsWithAndWithoutAHint)
{
  ASSERT_NE(Load(), nullptr);
  Sector* s = sector_Array;
  // P0 of sector 1 is also P1 of sector 0: on both outlines, with cross products of 0.
  const mktrucktrack::Edge e1 = LoopFixture().edges[1];
  struct Case
  {
    const char* what;
    float x, z;
    Sector* hint;
    Sector* found;
  };
  const auto c5 = Centre(5), c12 = Centre(12), c13 = Centre(13), c20 = Centre(20);
  // With a hint the search first looks round the hinted sector through its connections, and falls
  // back to scanning the whole array. From sector 5 to sector 20 the shorter way is backwards over
  // the wrap, 9 connections, so the scan has to find it. On a shared corner both sectors qualify,
  // and the one looked at first wins: the hint if there is one, else the lowest index.
  const Case cases[] = {
      {"a centre, no hint", c5[0], c5[1], nullptr, &s[5]},
      {"a centre, hint beside it", c5[0], c5[1], &s[4], &s[5]},
      {"beyond depth 6 of the hint: the scan", c20[0], c20[1], &s[5], &s[20]},
      {"inner lane of the fork", c12[0], c12[1], &s[9], &s[12]},
      {"outer lane of the fork", c13[0], c13[1], &s[9], &s[13]},
      {"on a shared corner, no hint: the first in the array", e1.x, e1.z, nullptr, &s[0]},
      {"on a shared corner, hinted", e1.x, e1.z, &s[1], &s[1]},
      {"inside the ring: nowhere", 0, 0, &s[3], nullptr},
      {"outside the ring: nowhere", 300, 0, nullptr, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sector_Find(c.hint, c.x, c.z), c.found) << c.what;
  // A point exactly on the outline counts as inside, so neighbouring sectors both contain a corner
  // they share and no gap opens between them.
  EXPECT_EQ(sector_ContainsPoint(&s[1], e1.x, e1.z), 1);
  EXPECT_EQ(sector_ContainsPoint(&s[2], e1.x, e1.z), 0);
}

TEST_F(TruckSector, CirclesAndConnections)
{
  ASSERT_NE(Load(), nullptr);
  Sector* s = sector_Array;
  const auto c5 = Centre(5);
  EXPECT_EQ(sector_SphereTouches(&s[5], c5[0], c5[1], 1.0f), 1);
  EXPECT_EQ(sector_SphereTouches(&s[6], c5[0], c5[1], 1.0f), 0);
  // One place is about 2 x 3.14 x 100 / 22 = 28.6 long at radius 100. A circle of 20 round the
  // middle of sector 5 therefore passes its ends and enters sector 6, but stays clear of sector 8,
  // which has two more sectors in between.
  EXPECT_EQ(sector_SphereTouches(&s[6], c5[0], c5[1], 20.0f), 1);
  EXPECT_EQ(sector_SphereTouches(&s[8], c5[0], c5[1], 20.0f), 0);

  // The searches mark the sectors they visit with the current stamp. Each search needs a new one,
  // or the sectors marked by the search before would count as already visited.
  sector_NewVisitStamp();
  // Sectors 5 and 9 are four connections apart, so a depth of 4 finds the link and a depth of 3
  // falls one short. Sectors 1 and 22 are three apart by way of 0 and 23.
  EXPECT_EQ(sector_IsConnected(&s[9], &s[5], 4), 1);
  sector_NewVisitStamp();
  EXPECT_EQ(sector_IsConnected(&s[9], &s[5], 3), 0);
  sector_NewVisitStamp();
  EXPECT_EQ(sector_IsConnected(&s[22], &s[1], 3), 1) << "round the wrap, backwards";

  sector_ResetPath();
  sector_NewVisitStamp();
  // The third argument is the direction, 1 along the track and 0 against it. Both lanes lead from
  // 9 to 14; the path goes 9, 10, 12, 14, and its three entries are connections, not sectors, so
  // the starting sector does not appear as a target.
  ASSERT_EQ(sector_FindPath(&s[9], &s[14], 1, 10), 1);
  ASSERT_EQ(sector_PathLength, 3);
  EXPECT_EQ(sector_Path[0]->to.get(), &s[10]) << "the first lane found";
  EXPECT_EQ(sector_Path[2]->to.get(), &s[14]);
  sector_ResetPath();
  sector_NewVisitStamp();
  ASSERT_EQ(sector_FindPath(&s[14], &s[9], 0, 10), 1);
  EXPECT_EQ(sector_PathLength, 3) << "against the track, previous connections are recorded";
}

TEST_F(TruckSector, RefusesTracksThatNameBytesOutsideThemselves)
{
  struct Case
  {
    const char* what;
    uint32_t at;    // offset in the built object, or
    uint32_t value; // the word written there
  };
  mktrucktrack::Track fixture = LoopFixture();
  // Adds a light sprite to sector 0, so that the cases on sprite counts and offsets have real data
  // to damage.
  fixture.sectors[0].sprites.push_back({{110, 5, 0}, {1, 1, 1}, 4});
  const std::vector<uint8_t> good = mktrucktrack::Build(fixture);
  // Before loading, references inside a built track are byte offsets from its start. A word read
  // here can therefore serve directly as the place of another record.
  auto word = [&](uint32_t at)
  {
    uint32_t w;
    std::memcpy(&w, &good[at], 4);
    return w;
  };
  const uint32_t sectors = word(TRACK_SECTORS), edges = word(TRACK_EDGES);
  const uint32_t connections = word(TRACK_CONNECTIONS);
  const uint32_t size = static_cast<uint32_t>(good.size());
  const uint32_t visible = word(sectors + 0x60);
  const uint32_t spheres = word(sectors + 0xdc);
  // Each case overwrites one word. Some values would slip past a careless check: edges + 4 is
  // inside the edge table but not at the start of a record, and 0x40000000 entries of 4 bytes come
  // to 2^32, which is 0 in 32 bits.
  const Case cases[] = {
      {"sector count past the end", TRACK_SECTOR_COUNT, 100000},
      {"edge table past the end", TRACK_EDGES, size - 8},
      {"near edge between records", sectors + 0x00, edges + 4},
      {"far edge outside", sectors + 0x04, size + 64},
      {"connection to an edge", connections + 0x04, edges},
      {"visible entry misaligned", visible, sectors + 2},
      {"visible count past the end", sectors + 0x64, 0x40000000},
      {"next connection list outside", sectors + 0x8c, 0xfffffff0},
      {"tripwires outside", connections + 0x18, size},
      {"tripwire count past the end", word(connections + 0x18), 1000000},
      {"sector light outside", sectors + 0xc4, size - 4},
      {"sphere index past the table", spheres, 0x00090009},
      {"light sprites past the end", sectors + 0x100, 100000},
      {"light sprites outside", sectors + 0x104, size - 32},
      {"terrain lights past the end", TRACK_WORLD + WORLD_TERRAIN_LIGHT_COUNT, 50000},
      {"instances outside", TRACK_INSTANCES, size},
      {"an instance's wave record past the end", word(TRACK_INSTANCES) + 0x2c, size - 16},
      {"no sectors", TRACK_SECTOR_COUNT, 0},
  };
  for (const Case& c : cases)
  {
    // A new copy for every case, so the damage does not add up.
    std::vector<uint8_t> bad = good;
    std::memcpy(&bad[c.at], &c.value, 4);
    void* mark = level_GetMark();
    const uint32_t free = level_BytesFree();
    EXPECT_EQ(truck_support::LoadTrack(bad), nullptr) << c.what;
    // A refused track must give back what it took from the level heap: both the mark and the
    // number of free bytes have to be as they were before the load.
    EXPECT_EQ(level_GetMark(), mark) << c.what;
    EXPECT_EQ(level_BytesFree(), free) << c.what;
    EXPECT_EQ(sector_Array, nullptr) << c.what;
    const std::string log = truck_support::TakeDebugLog();
    // rfind with a start of 0 matches at the very beginning, so the refusal must be the first
    // thing logged.
    EXPECT_EQ(log.rfind(">>> ", 0), 0u) << c.what << ": " << log;
  }
  // One instance laid over the sectors: its wave word is the first sector's near edge, a
  // good offset on its own, but it would be turned twice.
  std::vector<uint8_t> laid = good;
  // The wave word is at 0x2c in an instance. Putting the instance table 0x2c bytes before the
  // sectors makes that word coincide with the first word of sector 0. Loading turns offsets into
  // addresses in place, and doing so twice to one word would ruin it.
  const uint32_t over = sectors - 0x2c, one = 1;
  std::memcpy(&laid[TRACK_INSTANCES], &over, 4);
  std::memcpy(&laid[TRACK_INSTANCE_COUNT], &one, 4);
  EXPECT_EQ(truck_support::LoadTrack(laid), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find(">>> Track refused: a word that two records share"),
            std::string::npos);
  // An instance's sound emitters whose count runs their records past the object's end, and one
  // whose count lies past it.
  for (const uint32_t at : {size - 8, size + 4})
  {
    std::vector<uint8_t> loud = good;
    const uint16_t count = 2;
    if (at < size)
      std::memcpy(&loud[at], &count, 2);
    std::memcpy(&loud[word(TRACK_INSTANCES) + 0x28], &at, 4);
    EXPECT_EQ(truck_support::LoadTrack(loud), nullptr) << at;
    EXPECT_NE(
        truck_support::TakeDebugLog().find(
            ">>> Track refused: an instance's sound emitters at offset " + std::to_string(at)),
        std::string::npos)
        << at;
  }
  std::vector<uint8_t> cut(good.begin(), good.begin() + 0x200);
  EXPECT_EQ(truck_support::LoadTrack(cut), nullptr) << "shorter than the header";
}

TEST_F(TruckSector, RefusesATrackTheHeapCannotHoldAndClampsLongLists)
{
  const std::vector<uint8_t> bytes = mktrucktrack::Build(LoopFixture());
  // Room for the object and the cache, not for the link pool.
  Reset(static_cast<uint32_t>(bytes.size()) + 24 * 548 + 1000);
  void* mark = level_GetMark();
  EXPECT_EQ(truck_support::LoadTrack(bytes), nullptr);
  EXPECT_EQ(level_GetMark(), mark);
  EXPECT_NE(truck_support::TakeDebugLog().find(">>> "), std::string::npos);
  // The object fits here with 100 bytes to spare, so the load fails one step earlier, at the
  // cache.
  Reset(static_cast<uint32_t>(bytes.size()) + 100);
  EXPECT_EQ(truck_support::LoadTrack(bytes), nullptr) << "no room for the cache";
  EXPECT_NE(truck_support::TakeDebugLog().find(">>> Track refused"), std::string::npos);

  Reset(sizeof(s_heap));
  mktrucktrack::Track t = LoopFixture();
  // 300 entries against a limit of 256. Unlike a bad offset, a list that is too long does not
  // refuse the track: it is cut short and a line is logged.
  t.sectors[7].forwardList.assign(300, 7);
  ASSERT_NE(Load(t), nullptr);
  EXPECT_EQ(sector_Array[7].forwardCount, 256u);
  EXPECT_NE(truck_support::TakeDebugLog().find("clamped to 256"), std::string::npos);
}

// An object driven round the loop: each frame its sector, the sectors its circle touches and
// the tripwires fired when its sector changed.
std::vector<std::string> Drive(TwsRecord* rec, float from, float to, float step, float across)
{
  std::vector<std::string> lines;
  // The sign lets one loop drive both ways. The end place itself is not driven to.
  const float dir = to > from ? 1.0f : -1.0f;
  for (float place = from; dir * (to - place) > 0; place += dir * step)
  {
    const float a = 2.0f * 3.14159265358979f * place / 22.0f;
    rec->centre[0] = (100.0f + across) * std::cos(a);
    rec->centre[2] = (100.0f + across) * std::sin(a);
    // The sector has to be read before the update, which replaces it; the tripwires need both the
    // old and the new one.
    Sector* before = rec->sector.get();
    tws_Update(rec);
    Sector* now = rec->sector.get();
    // Frames that stay within one sector add no lines, so the result lists sector changes and not
    // every step.
    if (now == before)
      continue;
    std::string line = "sector " + std::to_string(sector_IndexOf(now)) + " touches";
    for (void* n = list_First(&rec->links); n != nullptr; n = list_Next(&rec->links, n))
      line += " " + std::to_string(sector_IndexOf(static_cast<TwsLink*>(n)->sector.get()));
    lines.push_back(line);
    world_CheckTripwires(before, now, truck_support::tripwire_Dispatch);
    // Taking the tripwires right after the check places them below the sector change that fired
    // them.
    for (const std::string& w : truck_support::TakeTripwires())
      lines.push_back(w);
  }
  return lines;
}

TEST_F(TruckSector, ASectorWalkRoundTheLoop)
{
  ASSERT_NE(Load(), nullptr);
  // Static, since sectors and links refer to the record by a 32-bit address.
  static TwsRecord rec;
  static int owner;
  tws_Init(&rec, &owner, TWS_OBJECT);
  rec.radius = 2.0f;
  // The first line has no tripwire after it: the record starts without a sector, and a change from
  // none fires nothing. A tripwire's number is 100 plus the index of its connection, and the digit
  // after it is 1 along the track and 0 against it. The inner lane at 5 across leads through
  // sectors 10 and 12.
  const std::vector<std::string> forward = Drive(&rec, 2.5f, 13.5f, 0.25f, 5.0f);
  // The circle of radius 2 still touches the sector it has just left; 3 -> 4 has no tripwires.
  const std::vector<std::string> expected = {
      "sector 2 touches 2",   "sector 3 touches 2 3", "tripwire 102 1",
      "sector 4 touches 4",   "sector 5 touches 5",   "tripwire 104 1",
      "sector 6 touches 5 6", "tripwire 105 1",       "sector 7 touches 7",
      "tripwire 106 1",       "sector 8 touches 7 8", "tripwire 107 1",
      "sector 9 touches 9",   "tripwire 108 1",       "sector 10 touches 9 10",
      "tripwire 109 1",       "sector 12 touches 12", "tripwire 111 1",
      "sector 14 touches 14", "tripwire 113 1",       "sector 15 touches 15",
      "tripwire 115 1",
  };
  EXPECT_EQ(forward, expected);
  for (const std::string& l : forward)
    std::printf("%s\n", l.c_str());

  // At 15 across the object is in the outer lane, so going back from 14 it enters 13 and not 12.
  // Sector 15 gives no line, as the object was already in it when the forward drive ended.
  const std::vector<std::string> back = Drive(&rec, 13.5f, 11.6f, 0.25f, 15.0f);
  const std::vector<std::string> expectedBack = {"sector 14 touches 14 15", "tripwire 115 0",
                                                 "sector 13 touches 13", "tripwire 114 0"};
  EXPECT_EQ(back, expectedBack) << "the outer lane, against the track";

  // Near an edge the circle touches both sectors.
  rec.centre[0] = Ring(5.02f, 5)[0];
  rec.centre[2] = Ring(5.02f, 5)[1];
  tws_Update(&rec);
  EXPECT_EQ(rec.links.count, 2u);
}

TEST_F(TruckSector, JumpsFireThePathAndLongGapsFireNothing)
{
  ASSERT_NE(Load(), nullptr);
  Sector* s = sector_Array;
  // An object can cross several sectors in one frame. The path between them is searched and the
  // tripwires of all its connections fire, so that none is lost at high speed. Going back fires
  // the same ones in reverse order.
  world_CheckTripwires(&s[5], &s[9], truck_support::tripwire_Dispatch);
  EXPECT_EQ(truck_support::TakeTripwires(),
            (std::vector<std::string>{"tripwire 105 1", "tripwire 106 1", "tripwire 107 1",
                                      "tripwire 108 1"}))
      << "a jump over three sectors, in path order";
  world_CheckTripwires(&s[9], &s[5], truck_support::tripwire_Dispatch);
  EXPECT_EQ(truck_support::TakeTripwires(),
            (std::vector<std::string>{"tripwire 108 0", "tripwire 107 0", "tripwire 106 0",
                                      "tripwire 105 0"}));
  truck_support::TakeDebugLog();
  // From sector 0 to 12 there are eleven connections, more than the search for a path will follow.
  // Nothing fires and the skip is logged, rather than some of the tripwires being guessed.
  world_CheckTripwires(&s[0], &s[12], truck_support::tripwire_Dispatch);
  EXPECT_TRUE(truck_support::TakeTripwires().empty()) << "a gap of eleven";
  EXPECT_EQ(truck_support::TakeDebugLog(), "World: Sector skip occurred, tripwires missed!\n");
  world_CheckTripwires(&s[23], &s[0], truck_support::tripwire_Dispatch);
  EXPECT_EQ(truck_support::TakeTripwires(), (std::vector<std::string>{"tripwire 124 1"}))
      << "across the wrap";
  world_CheckTripwires(&s[3], &s[4], truck_support::tripwire_Dispatch);
  EXPECT_TRUE(truck_support::TakeTripwires().empty()) << "a crossing without tripwires";
  // No change of sector, and no sector to come from, are both quiet.
  world_CheckTripwires(&s[3], &s[3], truck_support::tripwire_Dispatch);
  world_CheckTripwires(nullptr, &s[3], truck_support::tripwire_Dispatch);
  EXPECT_TRUE(truck_support::TakeTripwires().empty());
}

TEST_F(TruckSector, MembershipEdgeCasesAndAnEmptyPool)
{
  ASSERT_NE(Load(), nullptr);
  static TwsRecord rec;
  static int owner;
  tws_Init(&rec, &owner, TWS_LIGHT);
  const auto c5 = Centre(5);
  rec.centre[0] = c5[0];
  rec.centre[2] = c5[1];
  rec.radius = 1.0f;
  EXPECT_EQ(tws_Update(&rec), 1) << "the first update always runs";
  EXPECT_EQ(rec.sector.get(), &sector_Array[5]);
  // A record made as a light is entered in the sector's list of lights, so its kind decides which
  // list it joins.
  EXPECT_EQ(sector_Array[5].cache->lists[SECTOR_LIST_LIGHTS].count, 1u);
  void* link = list_First(&rec.links);
  // An unchanged position and radius return 0 and leave the links alone: the first link is the
  // same object, not a new one in its place.
  EXPECT_EQ(tws_Update(&rec), 0) << "unchanged: untouched";
  EXPECT_EQ(list_First(&rec.links), link);

  // Lost: outside every sector, current sector 0 and the full test's links.
  rec.centre[0] = 0;
  rec.centre[2] = 0;
  rec.radius = 5;
  tws_Update(&rec);
  EXPECT_EQ(rec.sector.get(), nullptr);
  EXPECT_EQ(rec.links.count, 0u);
  EXPECT_EQ(rec.lastSector.get(), &sector_Array[5]);
  // 125 from the origin reaches over the whole ring, so the record touches all 24 sectors although
  // its centre is in none. Touching and being in a sector are separate.
  rec.radius = 125;
  tws_Update(&rec);
  EXPECT_EQ(rec.sector.get(), nullptr);
  EXPECT_EQ(rec.links.count, 24u) << "a lost thing reaching every sector";
  // Gives its 24 links back to the pool, so that the count of links in use below is the terrain
  // lights' alone.
  tws_Clear(&rec);

  // 84 things touching all 24 sectors want 2016 links of the 2000.
  static TwsRecord big[84];
  const uint32_t terrain = tws_InUse; // the terrain lights' links
  EXPECT_GT(terrain, 0u);
  // The warning about an empty pool is limited to one a frame, so a new frame is begun before the
  // pool is filled.
  tws_BeginFrame();
  for (TwsRecord& r : big)
  {
    tws_Init(&r, &owner, TWS_OBJECT);
    r.radius = 125;
    tws_Update(&r);
  }
  EXPECT_EQ(tws_InUse, TWS_POOL_LINKS);
  // The first 83 records take 83 x 24 = 1992 links. That leaves 8 less the terrain lights' links
  // for the last, which keeps what it got instead of losing everything.
  EXPECT_EQ(big[83].links.count, TWS_POOL_LINKS - terrain - 83 * 24)
      << "the last lacks the links it found no room for";
  const std::string log = truck_support::TakeDebugLog();
  // The first and the last place of the text are equal when it occurs at most once; the next check
  // makes sure that it occurs at all.
  EXPECT_EQ(log.find("exhausted"), log.rfind("exhausted")) << "one warning a frame";
  EXPECT_NE(log.find("exhausted"), std::string::npos);
  for (TwsRecord& r : big)
    tws_Clear(&r);
  // Clearing returns every link, those of the record that was cut short included, so the pool is
  // back at the terrain lights' share.
  EXPECT_EQ(tws_InUse, terrain);
}
} // namespace
