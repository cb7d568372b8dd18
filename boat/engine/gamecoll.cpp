// gamecoll.cpp -- collision identifiers, game records, the pair filter and the responses.
#include "boat/engine/gamecoll.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/padio.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sim.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"

// Gives world objects their collision behaviour: an identifier row sets an object's type, its
// weight and whether it also hits the world. The gamecoll_Add calls find a row and pass it to
// gamecoll_Alloc, which ties a game record to a world collision record and activates it. For a
// pair, gamecoll_PairFilter decides whether the two may react, and gamecoll_CollideObjects picks
// the response from their types. A hit on a static object is turned into a world hit and goes on
// in gamecoll_CollideWorld. Game records lie at the high end of the level heap and last until that
// end is set back.
const char* const coll_IdentifierNames[127] = {
    "NONE____", "ANIMBATS", "ANIMBEAR", "ANIMCROC", "ANIMDUCF", "ANIMDUCL", "ANIMDUCR", "ANIMFISH",
    "ANIMMONF", "ANIMMONJ", "ANIMMONS", "ANIMORCA", "ANIMOXE_", "ANIMPARF", "ANIMPARS", "ANIMPELF",
    "ANIMPELS", "ANIMPENG", "ANIMSEAF", "ANIMSEAS", "ANIMSHAR", "ANIMVULF", "ANIMVULS", "ANIMWHAL",
    "BALLOON_", "BOATCANO", "BOATCANR", "BOATCARG", "BOATDNGA", "BOATDNGI", "BOATDNGW", "BOATFISH",
    "BOATGONA", "BOATGOND", "BOATHOUS", "BOATJUNK", "BOATKAYA", "BOATMTRF", "BOATMTRM", "BOATMTRW",
    "BOATPOAF", "BOATPOIF", "BOATSAIL", "BOATSAIM", "BOATSAIS", "BOATTAXI", "BOATTOUR", "BUOYCHEC",
    "BUOYFINI", "BUOYDIRE", "BUOYLARG", "BUOYMEDI", "BUOYSMAL", "CARPOLIC", "CHANDELR", "CRANEMOV",
    "CRANESTI", "DOORREVO", "DRAGON__", "FIRELARG", "FIREMEDI", "FIRESMAL", "FLOATMED", "FLOATSML",
    "GALLEON_", "HANGGLID", "HELIGENF", "HELIGENH", "HELIMILF", "HELIMILH", "HELINEWF", "HELINEWH",
    "HELIPOLF", "HELIPOLH", "HELIRESF", "HELIRESH", "ZELVOHOV", "ZELVOREG", "JETSKI__", "JUNKDUMP",
    "JUNKHOTD", "JUNKMAIL", "JUNKMATT", "JUNKTIRE", "JUNKTRAS", "KITE____", "LAVAFLOW", "LAVAROCK",
    "LITEDAM_", "LITEFLIC", "LITEPOLM", "LITEPOLV", "MANFARMR", "MANWORSH", "NILESARC", "NILESPIN",
    "NILEWALL", "PILINGCO", "PILINGWH", "PILINGWL", "PILINGWM", "SEAPLANE", "SIGNARRO", "SIGNFINI",
    "SPEARS__", "STATNILE", "TRAIN___", "STATICC_", "STATICM_", "STATICW_", "RACERHUM", "RACERAI_",
    "BOATPOAC", "BOATPOIC", "SHATBEAM", "SHATGLAS", "SPARKS__", "BLIMP___", "ZARBODY_", "ZAREYE__",
    "ZARLEG__", "TURBDGEO", "TURBDCOL", "TURBDSEN", "SARCDGEO", "SARCDCOL", "SARCDSEN",
};

namespace
{
// id, type, param2, racerKind, weight, instanceBits, surface, param7, param8, hitsWorld
constexpr CollIdentifier S(uint32_t id, uint32_t surface, uint32_t bits = 0)
{
  return {id, COLL_STATIC, 0, 0, 2, bits, surface, 0, -1, 0};
}
constexpr CollIdentifier T(uint32_t id, uint32_t type, uint32_t weight = 2, uint32_t hits = 0,
                           uint32_t kind = 0, uint32_t surface = 0)
{
  return {id, type, 0, kind, weight, 0, surface, 0, -1, hits};
}
} // namespace

// The row with id 0 ends the search in gamecoll_GetIdentifier, so it must stay last and no real
// row may use id 0.
const CollIdentifier gamecoll_Identifiers[COLL_IDENTIFIERS + 1] = {
    S(122, 10),
    S(125, 10),
    S(3, 11),
    S(64, 12),
    S(94, 13, 3),
    S(96, 13, 3),
    S(107, 14),
    S(108, 23),
    S(109, 12),
    S(103, 14),
    S(119, 11),
    T(47, COLL_BUOY),
    T(48, COLL_BUOY),
    T(50, COLL_BUOY),
    T(51, COLL_BUOY),
    T(52, COLL_BUOY),
    T(25, COLL_FLOATING),
    T(26, COLL_FLOATING),
    T(27, COLL_FLOATING),
    T(28, COLL_FLOATING),
    T(29, COLL_FLOATING),
    T(30, COLL_FLOATING),
    T(31, COLL_FLOATING),
    T(32, COLL_FLOATING),
    T(33, COLL_FLOATING),
    T(34, COLL_FLOATING, 3, 1),
    T(35, COLL_FLOATING, 3, 1),
    T(36, COLL_FLOATING),
    T(37, COLL_FLOATING),
    T(38, COLL_FLOATING),
    T(39, COLL_FLOATING),
    T(40, COLL_FLOATING),
    T(41, COLL_FLOATING),
    T(42, COLL_FLOATING, 2, 1),
    T(43, COLL_FLOATING),
    T(44, COLL_FLOATING),
    T(45, COLL_FLOATING, 2, 1),
    T(46, COLL_FLOATING, 2, 1),
    T(79, COLL_FLOATING),
    T(80, COLL_FLOATING),
    T(81, COLL_FLOATING),
    T(82, COLL_FLOATING),
    T(83, COLL_FLOATING),
    T(84, COLL_FLOATING),
    T(77, COLL_PICKUP, 1, 0, 1, 99),
    T(76, COLL_PICKUP, 1, 0, 2, 99),
    T(72, COLL_BREAKAWAY, 1),
    T(73, COLL_BREAKAWAY, 1),
    T(53, COLL_BREAKAWAY, 1),
    T(106, COLL_BREAKAWAY, 1),
    T(8, COLL_BREAKAWAY, 1),
    T(9, COLL_BREAKAWAY, 1),
    T(10, COLL_BREAKAWAY, 1),
    T(17, COLL_BREAKAWAY, 1),
    T(12, COLL_BREAKAWAY, 1),
    T(16, COLL_BREAKAWAY, 1),
    T(19, COLL_BREAKAWAY, 1),
    T(114, COLL_BREAKAWAY, 1),
    T(115, COLL_BREAKAWAY, 1),
    T(78, COLL_BREAKAWAY),
    T(97, COLL_BREAKAWAY),
    T(98, COLL_BREAKAWAY),
    T(99, COLL_BREAKAWAY),
    T(100, COLL_BREAKAWAY),
    T(110, COLL_RACER, 5, 1, 1),
    T(111, COLL_RACER, 4, 1, 2),
    T(112, COLL_RACER, 4, 1, 3),
    T(113, COLL_RACER, 4, 1, 3),
    T(123, COLL_SENSOR, 1, 0, 0, 99),
    T(126, COLL_SENSOR, 1, 0, 0, 99),
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace
{
const char* NameOf(uint32_t id)
{
  return id < 127 ? coll_IdentifierNames[id] : "?";
}

GameColl* GameOf(WorldColl* rec)
{
  return rec->game.get();
}

// The pad of a racer record: 0 for the first player's, 1 for the second's, -1 for others.
int PadOf(const GameColl* g)
{
  // Without this test a record that has no racer would match a player slot that is itself null.
  if (!g->racerRec)
    return -1;
  if (g->racerRec.get() == racer_Records[0])
    return 0;
  return g->racerRec.get() == racer_Records[1] ? 1 : -1;
}

bool Vibrates(const GameColl* g)
{
  // The racer's sub-record is read as an array of 32-bit words; vibration is allowed while the
  // chosen word is zero.
  return g->racerSub &&
         static_cast<const uint32_t*>(g->racerSub.get())[RACER_SUB_VIBRATION_WORD] == 0;
}

void RacerVibration(const GameColl* g, int event)
{
  const int pad = PadOf(g);
  if (Vibrates(g) && pad >= 0)
    padio_Vibrate(event, pad);
}

// -1: the rule does not decide.
int PickupRule(const GameColl* x, const GameColl* y)
{
  // The rule looks only at x as the pickup, so gamecoll_PairFilter calls it a second time with the
  // arguments swapped.
  if (x->ident.type != COLL_PICKUP)
    return -1;
  if (race_Type != 3 && race_Type != 4)
    return 0;
  if (y->ident.type != COLL_RACER || (y->ident.racerKind != 1 && y->ident.racerKind != 2))
    return 0;
  // Only pickups of kind 2 (id 76) compare heights; for the others -1 leaves the pair to be
  // accepted.
  if (x->ident.racerKind == 2)
    return pickup_HeightTest(x->world->owner->orient.pos[1], y->world->owner->orient.pos[1]);
  return -1;
}

int WorldFromObject(WorldColl* rec, const float* point, const float* push, int surface)
{
  CollHit hit{};
  std::memcpy(hit.point, point, sizeof(hit.point));
  std::memcpy(hit.push, push, sizeof(hit.push));
  // The depth is the push length made negative: a push of (3, 0, 4) gives -5.
  hit.depth = -std::sqrt(push[0] * push[0] + push[1] * push[1] + push[2] * push[2]);
  hit.sphere = -1;
  hit.surface = static_cast<uint8_t>(surface);
  return gamecoll_CollideWorld(rec, &hit, push, surface);
}
} // namespace

const CollIdentifier* gamecoll_GetIdentifier(uint32_t id)
{
  if (!id)
    return nullptr;
  for (const CollIdentifier* c = gamecoll_Identifiers; c->id; ++c)
    if (c->id == id)
      return c;
  return nullptr;
}

int gamecoll_Alloc(const CollIdentifier* ident, WorldOb* ob, void* racerSub, RacerRecord* racerRec,
                   CollSphereList* spheres)
{
  if (!ident)
    return 0;
  if (!spheres)
  {
    std::printf("gamecoll: Object Identifier '%s':\n", NameOf(ident->id));
    std::printf("          No collision sphere list.\n");
    std::printf("          Collisions for this object have been disabled.\n");
    return 0;
  }
  // The mark is taken before either record exists, so setting the high end back to it on a later
  // failure returns whatever was taken there in between.
  void* mark = levelheap_GetEnd(1);
  WorldColl* world = worldcoll_Alloc();
  if (!world)
  {
    std::printf("gamecoll_Alloc(): Out of memory (1).\n");
    return 0;
  }
  // levelheap_Alloc does not check the space left, so it is checked here. The record is 96 bytes,
  // a multiple of the heap's 32-byte granule, so rounding adds nothing to the amount tested.
  if (levelheap_BytesFree() < sizeof(GameColl))
  {
    std::printf("gamecoll_Alloc(): Out of memory (2).\n");
    levelheap_SetEnd(mark, 1);
    return 0;
  }
  auto* gc = static_cast<GameColl*>(levelheap_Alloc(sizeof(GameColl), 1));
  gc->world = world;
  // The row is copied because the type may be overridden below, and the shared table must not
  // change.
  gc->ident = *ident;
  gc->racerSub = racerSub;
  gc->racerRec = racerRec;
  const uint32_t type = gc->ident.type;
  const char* why = nullptr;
  // The racer response needs the sub-record and a body, and buoys and floating objects need a body
  // to be moved. An object lacking them becomes a breakaway, but keeps the weight and hits-world
  // value of its row.
  if (type == COLL_RACER && (!racerSub || !ob->body))
    why = "          RACER set with no intelligence!\n";
  else if ((type == COLL_BUOY || type == COLL_FLOATING) && !ob->body)
    why = "          BUOY or FLOATING set for non-motion-based object!\n";
  if (why)
  {
    std::printf("gamecoll: Object Identifier '%s':\n", NameOf(ident->id));
    std::printf("%s", why);
    std::printf("          Overriding to type BREAKAWAY.\n");
    gc->ident.type = COLL_BREAKAWAY;
  }
  uint32_t flags = 0;
  if (ident->type == COLL_PICKUP)
    flags |= WORLDCOLL_FLAT;
  if (gc->ident.hitsWorld)
    flags |= WORLDCOLL_WORLD;
  if (gc->ident.weight)
    flags |= WORLDCOLL_OBJECTS;
  // An object with weight 0 that does not hit the world has nothing to be tested against, so it is
  // set up switched off.
  if (!(flags & (WORLDCOLL_WORLD | WORLDCOLL_OBJECTS)))
    flags |= WORLDCOLL_OFF;
  worldcoll_Setup(world, ob, spheres, flags, gc);
  worldcoll_Activate(world);
  return 1;
}

int gamecoll_AddForId(uint32_t id, WorldOb* ob, void* racerSub, RacerRecord* racerRec,
                      CollSphereList* spheres)
{
  return gamecoll_Alloc(gamecoll_GetIdentifier(id), ob, racerSub, racerRec, spheres);
}

int gamecoll_AddBoat(RacerRecord* racer, CollSphereList* spheres)
{
  const uint32_t id = (racerview_Flags(racer) & RACER_HUMAN) ? 110 : 111;
  return gamecoll_AddForId(id, racerview_WorldOb(racer), racerview_PhysBoat(racer), racer, spheres);
}

int gamecoll_AddTrackObject(const void* inst, uint32_t id, WorldOb* ob, CollSphereList* spheres)
{
  const CollIdentifier* table = gamecoll_GetIdentifier(id);
  if (!table)
    return 0;
  // Works on a copy, since the instance may override fields of a constant table row.
  CollIdentifier c = *table;
  int32_t words[13];
  std::memcpy(words, inst, sizeof(words));
  // Other values, such as -1, keep the table's setting. The same holds for a weight outside 0 to
  // 5.
  if (words[11] == 0 || words[11] == 1)
    c.hitsWorld = static_cast<uint32_t>(words[11]);
  if (words[12] >= 0 && words[12] <= 5)
    c.weight = static_cast<uint32_t>(words[12]);
  const uint32_t f = static_cast<uint32_t>(words[10]);
  // Moves flag bits 1 to 4 down to bits 0 to 3 and ignores bit 0: flags 10 (2 + 8) give 1 + 4 = 5.
  // The result replaces the table's instance bits even when it is 0.
  c.instanceBits = ((f & 2) ? 1 : 0) | ((f & 4) ? 2 : 0) | ((f & 8) ? 4 : 0) | ((f & 16) ? 8 : 0);
  return gamecoll_Alloc(&c, ob, nullptr, nullptr, spheres);
}

void gamecoll_SetModes(GameColl* gc, int world, int objects)
{
  if (gc)
    worldcoll_SetModes(gc->world.get(), world, objects);
}

void gamecoll_ClearModes(GameColl* gc, int world, int objects)
{
  if (gc)
    worldcoll_ClearModes(gc->world.get(), world, objects);
}

int gamecoll_PairFilter(WorldColl* a, WorldColl* b)
{
  const GameColl* ga = GameOf(a);
  const GameColl* gb = GameOf(b);
  // A pair needs a combined weight of at least 6. With the table's weights a human racer (5)
  // reacts with a pickup (1), while a computer racer (4) does not; a computer racer and a static
  // object (2) just reach 6, and two static objects stay at 4.
  if (ga->ident.weight + gb->ident.weight <= 5)
    return 0;
  int r = PickupRule(ga, gb);
  if (r < 0)
    r = PickupRule(gb, ga);
  // If neither order of the pair decided, the weights alone have already let it through.
  return r < 0 ? 1 : r;
}

int gamecoll_CollideObjects(WorldColl* a, WorldColl* b, const float* point, const float* normal,
                            const float* halfPush)
{
  GameColl* ga = GameOf(a);
  GameColl* gb = GameOf(b);
  const uint32_t ta = ga->ident.type, tb = gb->ident.type;
  // Sensors are handled before every other type, so that touching one reports an entry at most and
  // never pushes anything.
  if (ta == COLL_SENSOR || tb == COLL_SENSOR)
  {
    if (statemgr_GameState == 5)
    {
      GameColl* sensor = ta == COLL_SENSOR ? ga : gb;
      GameColl* other = ta == COLL_SENSOR ? gb : ga;
      sensor_OnEnter(other->racerRec.get(), sensor->world->owner.get());
    }
    return 0;
  }
  // The caller's push is half the separation, meant for two objects that both give way. Against a
  // static object the other one has to move the whole distance, hence the doubling.
  const float twice[3] = {2 * halfPush[0], 2 * halfPush[1], 2 * halfPush[2]};
  if (ta == COLL_STATIC)
  {
    RacerVibration(ga, 2);
    if (tb == COLL_STATIC)
      return 0;
    // The push is directed for A, so B has to move the opposite way.
    const float back[3] = {-twice[0], -twice[1], -twice[2]};
    WorldFromObject(b, point, back, static_cast<int>(ga->ident.surface));
    return 0;
  }
  if (tb == COLL_STATIC)
  {
    RacerVibration(gb, 2);
    WorldFromObject(a, point, twice, static_cast<int>(gb->ident.surface));
    return 0;
  }
  if (ta == COLL_PICKUP)
  {
    powerup_OnCollect(a->owner.get(), b->owner.get());
    return 0;
  }
  if (tb == COLL_PICKUP)
  {
    powerup_OnCollect(b->owner.get(), a->owner.get());
    return 0;
  }
  const float negNormal[3] = {-normal[0], -normal[1], -normal[2]};
  // Racers are tested before breakaways, so a racer meeting a breakaway still gets the boat
  // response.
  if (ta == COLL_RACER)
  {
    RacerVibration(ga, 4);
    return phys_CollideBoats(a, b, negNormal, normal, point, halfPush);
  }
  if (tb == COLL_RACER)
  {
    RacerVibration(gb, 4);
    // The racer has to be the first argument, so the objects, the normals and the sign of the push
    // are all exchanged together. Changing only some of them would push the boats into each other.
    const float negHalf[3] = {-halfPush[0], -halfPush[1], -halfPush[2]};
    const int r = phys_CollideBoats(b, a, normal, negNormal, point, negHalf);
    // The handler's bits name its own arguments (1 the racer, here B).
    return ((r & 1) ? 2 : 0) | ((r & 2) ? 1 : 0);
  }
  // Reached only when no racer is involved: a breakaway does not react to buoys, floating objects
  // or other breakaways.
  if (ta == COLL_BREAKAWAY || tb == COLL_BREAKAWAY)
    return 0;
  RacerVibration(ga, 4);
  RacerVibration(gb, 4);
  WorldOb* obA = a->owner.get();
  WorldOb* obB = b->owner.get();
  // The impulse needs two bodies; if either object has none, neither of them moves.
  if (obA->body && obB->body)
  {
    rbody_CollideTwoWay(obA->body.get(), obB->body.get(), point, normal, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
      // Each object takes half the separation in opposite directions, so together they part by the
      // full push.
      obA->orient.pos[i] += halfPush[i];
      obB->orient.pos[i] -= halfPush[i];
    }
  }
  return 0;
}

int gamecoll_CollideWorld(WorldColl* rec, const CollHit* hit, const float* push, int surface)
{
  (void)surface;
  WorldOb* ob = rec->owner.get();
  RigidBody* body = ob->body.get();
  // An object without a body cannot be moved, so the hit is dropped before any racer handling.
  if (!body)
    return 0;
  const GameColl* g = GameOf(rec);
  int proceed = 1;
  if (g && g->racerSub)
  {
    // The racer handler takes a unit normal pointing against the push: a push of (0, 2, 0) gives
    // (0, -1, 0). A zero push has no direction, so a fixed axis stands in and the division by zero
    // is avoided.
    float n[3] = {-push[0], -push[1], -push[2]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0.0f)
      for (float& v : n)
        v /= len;
    else
    {
      n[0] = 1.0f;
      n[1] = n[2] = 0.0f;
    }
    // The handler's result decides whether the general response below still runs; objects without
    // a racer sub-record go straight to it.
    proceed = phys_CollideWorldObject(rec, n, hit);
    if (Vibrates(g))
      padio_Vibrate(2, g->racerRec.get() == racer_Records[0] ? 0 : 1);
  }
  if (proceed)
  {
    static const float LIN[3] = {0.05f, 0.05f, 0.05f}, ANG[3] = {0.06f, 0.06f, 0.06f};
    // The impulse changes the body's motion, while the loop after it moves the object out of the
    // surface by the whole push.
    rbody_CollideStatic(body, hit->point, push, LIN, ANG);
    for (int i = 0; i < 3; ++i)
      ob->orient.pos[i] += push[i];
  }
  return 0;
}
