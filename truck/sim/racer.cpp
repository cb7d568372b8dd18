// racer.cpp -- the RACER module: racers from the race set-up's entries, their trucks put into
// the world, headlights, chrome, tags and the module's reset.
#include "truck/sim/racer.h"

#include <cmath>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldlight.h"
#include "truck/sim/carai.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/racecam.h"
#include "truck/sim/deform.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

// Creates racers and brings them into the world, in two stages. racer_Create takes the record, the
// truck object and the physics from the level heap, links them to each other and loads the truck's
// mesh, textures, sounds, lamps and animations. racer_InitWorldObject later adds the truck to its
// sector, puts it on the ground and picks its step and control callbacks. Both read racer_State,
// so the module's reset and the chrome variant must come before the first racer. The tag and
// carried-item textures are loaded separately by game mode and kept in the same state.
RacerModule racer_State;

namespace
{
constexpr uint32_t PT_DRONE = 0x40040;
constexpr uint32_t PT_LOCAL_DEMO = 0x4000000;
constexpr uint32_t PT_LOCAL_RACE = 0x8000000;

Mesh* MeshOf(const WorldOb* ob)
{
  return static_cast<Mesh*>(ob->mesh.get());
}

// Set-up flags to racer flags, in this order.
constexpr struct
{
  // RACER_LINKED has two bits, and a linked entry sets both.
  uint16_t setup;
  uint32_t racer;
} FLAG_MAP[] = {{SETUP_PARKED, RACER_PARKED}, {SETUP_LINKED, RACER_LINKED},
                {SETUP_HUMAN, RACER_HUMAN},   {SETUP_CONVERTED, RACER_CONVERTED},
                {SETUP_MANUAL, RACER_MANUAL}, {SETUP_LOCAL, RACER_LOCAL}};

// The lower level of detail draws the trucks of other racers; it takes the top level's
// collision spheres (the attachment list and the word after it).
void UseLowerDetail(WorldOb* ob, bool local)
{
  Mesh* top = MeshOf(ob);
  if (top == nullptr)
    return;
  // nextLod is cleared on either path, so the object ends up with a single level: the top one for
  // the local racer or when there is no lower one, otherwise the lower.
  Mesh* lower = top->nextLod.get();
  if (local || lower == nullptr)
  {
    top->nextLod = nullptr;
    return;
  }
  top->nextLod = nullptr;
  lower->attachments = top->attachments;
  std::memcpy(lower->padc4, top->padc4, 4);
  ob->mesh = lower;
}

void FnInto(Ptr32<void>& word, RacerCallback f)
{
  // Callbacks are kept as plain 32-bit addresses in the record, so whoever calls one must cast it
  // back to RacerCallback.
  word = reinterpret_cast<void*>(f);
}
} // namespace

void racer_InitPowerups(RacerRecord* racer, bool human)
{
  // Both slots start empty. A human gets capacities of 12 and 20, a drone 15.6 and 26.
  const float scale = human ? 1.0f : 1.3f;
  racer->nitro = PowerupSlot{0, 0, POWERUP_EMPTY, 0.0f, 12.0f * scale};
  racer->second = PowerupSlot{1, 0, POWERUP_EMPTY, 0.0f, 20.0f * scale};
}

void racer_InitRecord(RacerRecord* racer, WorldOb* ob, uint8_t slot, uint8_t colourChar)
{
  // What the record keeps across this: its physics pointer, the car AI's block and the sound
  // block (their modules fill them).
  const Ptr32<PhysTruck> physics = racer->physics;
  // Copied to the stack because the memset below wipes the whole record, these blocks included.
  CarAIState ai;
  std::memcpy(&ai, &racer->ai, sizeof(ai));
  uint32_t sound[RACER_SOUND_WORDS];
  std::memcpy(sound, racer->sound, sizeof(sound));
  // Clears the flags as well, so racer flags may only be set after this call, as racer_Create
  // does.
  std::memset(static_cast<void*>(racer), 0, sizeof(*racer));
  racer->physics = physics;
  std::memcpy(&racer->ai, &ai, sizeof(ai));
  std::memcpy(racer->sound, sound, sizeof(sound));
  racer->truckType = static_cast<uint8_t>(ob->instanceWord & 0xFF);
  // Until the race ranks them, racers stand in the order of their slots.
  racer->slot = slot, racer->place = slot;
  racer->colourChar = colourChar;
  racer->truck = ob;
  // The link back from object to racer; racer_WindgenCallback finds its racer through it.
  ob->owner = racer;
  racer->offPathCountdown = 10;
  racer->stuckCountdown = 60;
  // The sphere's first three floats are its centre and the fourth its radius, kept squared. These
  // are starting values: racer_RefreshPlacement replaces them with the placed truck's bounds.
  std::memcpy(racer->stuckCentre, ob->localSphere, sizeof(racer->stuckCentre));
  racer->stuckRadius2 = ob->localSphere[3] * ob->localSphere[3];
}

// Replaces the name's second character with the current variant: with 'B', "TXCHROME" is looked up
// as "TBCHROME". Names are cut to 15 characters, and one shorter than two gives null. A variant of
// zero would end the name after its first character, so racer_SetChromeVariant has to come first.
TmuTexture* racer_LoadChromeTexture(const char* name)
{
  char copy[16] = {};
  std::strncpy(copy, name, sizeof(copy) - 1);
  if (copy[0] == '\0' || copy[1] == '\0')
    return nullptr;
  copy[1] = racer_State.chromeVariant;
  void* t = obsys_Exists(copy) ? obsys_Load(copy) : nullptr;
  if (t == nullptr)
  {
    debug_Print("Track chrome texture %s not found in R2!\n", copy);
    return nullptr;
  }
  return static_cast<TmuTexture*>(t);
}

// Takes up to RACER_LAMPS head lamps and as many brake lamps from the truck's mesh. Each lamp
// points at the mesh's own light entry and keeps a copy of its starting range and intensity, so
// the entry can be changed and the original values are still known.
void racer_CollectMeshLights(RacerRecord* racer)
{
  for (RacerHeadLamp& l : racer->headLamps)
    l = RacerHeadLamp{};
  for (RacerBrakeLamp& l : racer->brakeLamps)
    l = RacerBrakeLamp{};
  Mesh* mesh = MeshOf(racer->truck.get());
  if (mesh == nullptr)
    return;
  int heads = 0, brakes = 0;
  LightDef* lights = mesh->lights.get();
  for (uint32_t i = 0; lights != nullptr && i < mesh->lightCount; ++i)
  {
    LightDef& d = lights[i];
    // Once the brake lamps are full, further ones fail this test and the next, and stay without
    // LAMP_TAKEN.
    if (d.kind == LAMP_BRAKE && brakes < RACER_LAMPS)
    {
      RacerBrakeLamp& l = racer->brakeLamps[brakes++];
      l.light = &d;
      std::memcpy(l.colour, d.colour, sizeof(l.colour));
      l.range = d.range, l.intensity = d.intensity;
      d.flags |= LAMP_TAKEN;
    }
    else if (d.kind == LAMP_HEAD && heads < RACER_LAMPS)
    {
      RacerHeadLamp& l = racer->headLamps[heads++];
      l.light = &d;
      l.range = d.range, l.intensity = d.intensity;
      d.flags |= LAMP_TAKEN;
    }
  }
  // The lower levels light alike.
  for (Mesh* m = mesh->nextLod.get(); m != nullptr; m = m->nextLod.get())
  {
    // The levels share one light array, so a change made through a lamp shows at whichever level
    // is drawn. This has to happen while the levels are still chained, before UseLowerDetail cuts
    // them apart.
    m->lightCount = mesh->lightCount;
    m->lights = mesh->lights;
  }
}

// Ties the truck's part animations to the power-up slots: seven channels for each slot, each
// watching one state bit.
void racer_BindPartAnims(RacerRecord* racer)
{
  auto* channels = static_cast<TruckAnimChannel*>(racer->partAnims.get());
  if (channels == nullptr)
    return;
  // Indexed by channel number: channel 0 watches POWERUP_FILLED (2), channel 5 POWERUP_LOCKED (64)
  // and channel 6 POWERUP_EMPTY (1).
  static constexpr uint32_t TRIGGERS[7] = {2, 4, 8, 16, 32, 64, 1};
  PowerupSlot* slots[2] = {&racer->nitro, &racer->second};
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 7; ++i)
    {
      TruckAnimChannel* c = trucks_GetChannel(channels, i, s);
      if (c == nullptr)
        continue;
      const uint32_t t = TRIGGERS[i];
      // Points into the racer's record itself, so the record must stay where it is as long as the
      // channels are in use.
      c->flagWord = &slots[s]->state;
      c->triggerMask = t;
      // Channels for POWERUP_READY (4) and POWERUP_EMPTY (1) get no end bits; the other five get
      // POWERUP_PLAYED.
      c->endBits = (t == 64 || t == 2 || t == 32 || t == 16 || t == 8) ? POWERUP_PLAYED : 0;
    }
  trucks_UpdateChannels(channels);
}

RacerRecord* racer_Create(RacerSetupEntry* entry)
{
  if (level_BytesFree() < RACER_CREATE_BYTES)
    return nullptr;
  // All three or none: what a short heap took is given back.
  void* mark = level_GetMark();
  // Each allocation is tried only if the one before it succeeded, so a null physics pointer stands
  // for a failure of any of the three.
  auto* racer = static_cast<RacerRecord*>(level_AllocClear(sizeof(RacerRecord)));
  auto* ob = racer ? static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb))) : nullptr;
  auto* physics = ob ? static_cast<PhysTruck*>(level_AllocClear(sizeof(PhysTruck))) : nullptr;
  if (physics == nullptr)
  {
    level_Release(mark);
    return nullptr;
  }
  racer->physics = physics;
  const int truck = entry->truck;
  const bool local = entry->flags & SETUP_LOCAL;
  const bool human = entry->flags & SETUP_HUMAN;
  truckanim_LoadTruckMesh(truck, entry->colour, ob, local ? 1 : 0);
  // The paint scheme is stored as a digit character: colour 2 becomes '2'. The object must have
  // its mesh data by now, as the record takes its type and its sphere from it.
  racer_InitRecord(racer, ob, entry->slot, static_cast<uint8_t>('0' + entry->colour));
  racer_InitPowerups(racer, human);
  for (const auto& m : FLAG_MAP)
    if (entry->flags & m.setup)
      racer->flags |= m.racer;
  if (!local)
    racer->shadow = truckanim_LoadShadow(ob, truck);
  trucks_LoadSounds(truck);
  // The module's default stands unless the truck names a chrome texture of its own and that
  // texture loads.
  racer->chrome = racer_State.defaultChrome;
  if (truck < TRUCKS_COUNT && trucks_Info[truck].chromeTexture[0] != '\0')
    if (TmuTexture* t = racer_LoadChromeTexture(trucks_Info[truck].chromeTexture))
      racer->chrome = t;
  // Stays all zero when the truck has no animation records, and is passed to the physics like
  // that.
  float layout[WHEEL_LAYOUT_FLOATS] = {};
  truckanim_LoadTextures(truck, &racer->truckTextures, MeshOf(ob));
  if (racer->truckTextures)
  {
    ob->draw = reinterpret_cast<void*>(&racer_DrawTruck);
    TruckWheelGeometry geometry;
    truckanim_MeasureWheels(racer->truckTextures.get(), &geometry, MeshOf(ob));
    truckanim_WheelLayout(geometry, layout);
  }
  physics_InitTruck(physics, ob, layout);
  // After the set-up, which clears the flag word. Every racer's wheels leave trails and throw
  // their surface's effects.
  physics->flags |= PT_EFFECTS | PT_TRAILS;
  if (!(racer->flags & RACER_HUMAN))
    physics->flags |= PT_DRONE;
  if (racer->flags & RACER_MANUAL)
    physics->flags |= PT_MANUAL;
  // Must come before UseLowerDetail, which may replace the object's mesh: lamps are taken from the
  // top level and passed down the chain.
  racer_CollectMeshLights(racer);
  gamecoll_InitRacer(racer);
  UseLowerDetail(ob, local);
  // The physics reads the controls straight from the racer's record, so a controller's writes need
  // no copying.
  physics->controls = &racer->controls;
  // Uses the mesh that UseLowerDetail has settled on, so the deformation belongs to the level that
  // is kept.
  deform_InitTruck(MeshOf(ob), &racer->deformation, 2);
  Ptr32<TruckAnimChannel> channels;
  trucks_LoadAssets(truck, racer->flags, &channels);
  racer->partAnims = channels.get();
  racer_BindPartAnims(racer);
  rsound_InitRacer(racer, truck);
  if (local)
  {
    racer_State.local = racer;
    // A truck number outside the table falls back to the cameras of letter 'A'.
    racecam_LoadDefinitions(2, truck < TRUCKS_COUNT ? static_cast<char>(trucks_Info[truck].idLetter)
                                                    : 'A');
    physics_MarkHuman(physics);
    physics->flags |= race_IsDemo() ? PT_LOCAL_DEMO : PT_LOCAL_RACE;
  }
  return racer;
}

void racer_SetHeadlights(RacerRecord* racer, int on)
{
  // A set-up entry whose creation failed holds no racer.
  if (racer == nullptr)
    return;
  if (on)
    racer->flags |= RACER_LIGHTS;
  else
    racer->flags &= ~RACER_LIGHTS;
  // The record's flag changes even when the truck has no world light. The light's own bit has the
  // opposite sense: set means off.
  if (WorldLight* l = racer->headlight.get())
    l->flags = on ? (l->flags & ~WORLDLIGHT_OFF) : (l->flags | WORLDLIGHT_OFF);
  if (racer == racer_State.local.get())
    racer_State.lightsOn = on ? 1 : 0;
}

// Takes the racer's sector and stuck test from where the truck now stands. Call it after moving a
// truck by hand.
void racer_RefreshPlacement(RacerRecord* racer)
{
  WorldOb* ob = racer->truck.get();
  worldob_UpdateBounds(ob, 0);
  // Without a sector the old ones are kept. Both are set together, so the jump to the new place
  // isn't taken for a drive across tripwires.
  if (Sector* s = ob->membership.sector.get())
    racer->sector = s, racer->tripwireSector = s;
  std::memcpy(racer->stuckCentre, ob->membership.centre, sizeof(racer->stuckCentre));
  racer->stuckRadius2 = ob->membership.radius * ob->membership.radius;
}

// Gives the truck's wind source the direction and strength of its motion. Returns 0 when the
// weather accepts them, and -1 when there is no source or it refuses.
int racer_WindgenCallback(WorldOb* ob)
{
  void* windgen = ob->windgen.get();
  if (windgen == nullptr)
  {
    debug_Print("Racer: NULL windgen cookie\n");
    return -1;
  }
  const auto* racer = static_cast<const RacerRecord*>(ob->owner.get());
  const PhysTruck* t = racer ? racer->physics.get() : nullptr;
  float dir[3] = {0.0f, 0.0f, 0.0f};
  float fraction = 0.0f;
  if (t != nullptr)
  {
    const float* v = t->body.LinearVelocity_WS;
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A truck at rest has no direction: the vector stays zero and the division by zero is avoided.
    if (l > 0.0f)
      dir[0] = v[0] / l, dir[1] = v[1] / l, dir[2] = v[2] / l;
    fraction = t->speedFraction;
  }
  // Strength grows with the speed fraction: 17.5 at 0, 43.75 at a half and 70 at 1.
  return weather_SetWindgen(windgen, dir, 17.5f + 52.5f * fraction, 40.0f) ? 0 : -1;
}

// Second stage of a racer's set-up, for a record made by racer_Create whose sector has been filled
// in. A null racer is passed by, as for an entry whose creation failed.
void racer_InitWorldObject(RacerRecord* racer)
{
  if (racer == nullptr)
    return;
  WorldOb* ob = racer->truck.get();
  PhysTruck* physics = racer->physics.get();
  if (Sector* s = racer->sector.get())
  {
    ob->membership.sector = s;
    worldob_Add(ob, nullptr);
  }
  racer->headlight = worldob_FindLight(ob, LAMP_HEAD);
  if (WorldLight* l = racer->headlight.get())
    l->flags |= WORLDLIGHT_NOT_TERRAIN;
  // Comes after the light is found, so that the light's own off bit is set along with the racer's
  // flag.
  racer_SetHeadlights(racer, 0);
  // Order matters from here: the truck is set on the ground, then its bounds and sector are
  // refreshed from that position, and only then is its path worked out from the sector.
  physics_PlaceOnGround(physics);
  racer_RefreshPlacement(racer);
  racer_UpdatePath(racer);
  carAI_InitRacer(racer);
  carAI_AddRacer(racer);
  physics_ResetWheelHistory(physics);
  ob->windgen = weather_NewWindgen(ob, nullptr, 2, &racer_WindgenCallback, 50.0f, 0.0f);
  if (!ob->windgen)
    debug_Print("Racer: Failed to init windgen object\n");
  FnInto(racer->step, racer_State.stepCallback);
  // In a demo a human racer gets no step callback and no controller here. In a race, both
  // controller words are set to racer_HumanControl.
  if (racer->flags & RACER_HUMAN)
  {
    if (race_IsDemo())
      racer->step = nullptr;
    else
    {
      FnInto(racer->activeController, &racer_HumanControl);
      FnInto(racer->ownController, &racer_HumanControl);
    }
  }
  else
  {
    // A drone's car AI is stored as its own controller, while the active one starts empty.
    FnInto(racer->ownController, &carAI_Update);
    racer->activeController = nullptr;
  }
}

int racer_TagFrameHighest(const char* name)
{
  // An empty name returns -1 as well, before the last character is read.
  const size_t n = std::strlen(name);
  if (n == 0)
    return -1;
  const char c = name[n - 1];
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  return -1;
}

namespace
{
// Loads a carried item's frames from a template name: "GGF_FLAG_HB" ends in B, index 11, so 12
// names ending in 0 to 9, A and B are tried.
void LoadCarriedFrames(const char* base)
{
  // Cleared before anything can fail, so an early return leaves no frames from a previous mode.
  racer_State.carriedFrames = nullptr;
  racer_State.carriedTimer = racer_State.carriedCurrent = racer_State.carriedHighest = 0;
  const int highest = racer_TagFrameHighest(base);
  if (highest < 0)
    return;
  const uint32_t count = static_cast<uint32_t>(highest) + 1;
  if (level_BytesFree() < count * sizeof(Ptr32<void>))
    return;
  auto* frames = static_cast<Ptr32<void>*>(level_AllocClear(count * sizeof(Ptr32<void>)));
  if (frames == nullptr)
    return;
  static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char name[16] = {};
  std::strncpy(name, base, sizeof(name) - 1);
  // Measured on the copy, which holds at most 15 characters, so the index stays inside the buffer.
  const size_t last = std::strlen(name) - 1;
  for (uint32_t k = 0; k < count; ++k)
  {
    name[last] = DIGITS[k];
    // A missing frame leaves a null at its index, and the later ones keep their numbers; users of
    // the list must check for it.
    frames[k] = obsys_Exists(name) ? obsys_Load(name) : nullptr;
  }
  racer_State.carriedFrames = frames;
  racer_State.carriedHighest = highest;
  hud_SetTagTexture(frames, static_cast<int>(count));
}
} // namespace

// Only the tag texture decides the result. Missing carried frames in modes 3 and 4 still return
// true, with carriedFrames null or holding gaps.
bool racer_LoadTags(int mode)
{
  const char* tag = nullptr;
  const char* carried = nullptr;
  switch (mode)
  {
  case 0:
    tag = "TGTAGTEAM20";
    break;
  case 1:
  case 2:
    tag = "TW_RTAG_A20";
    break;
  case 3:
    tag = "TW_RTAG_A20", carried = "GGF_FLAG_HB";
    break;
  case 4:
    tag = "TW_RTAG_A20", carried = "GGTBOMBERH0";
    break;
  default:
    debug_Print("Racer: Invalid altgame\n");
    return false;
  }
  racer_State.tagTexture = static_cast<TmuTexture*>(obsys_Exists(tag) ? obsys_Load(tag) : nullptr);
  if (!racer_State.tagTexture)
    return false;
  if (carried != nullptr)
    LoadCarriedFrames(carried);
  return true;
}

// Drops the default chrome too, so a racer created before a new default is set has null chrome
// unless its truck's own texture loads.
void racer_SetChromeVariant(char variant)
{
  racer_State.chromeVariant = variant;
  racer_State.defaultChrome = nullptr;
}

// Puts the module back to its starting values. It forgets pointers without releasing what they
// point to, and leaves tagTexture and flowDistances alone.
void racer_ModuleReset()
{
  RacerModule& m = racer_State;
  m.local = nullptr;
  m.lightsOn = m.boosting = 0;
  m.stepCallback = &racer_PhysicsStep;
  m.chosenView = m.currentView = 1;
  m.viewButtonsEnabled = m.viewButtonPressed = 0;
  m.viewGlide = 0.0f;
  m.carriedFrames = nullptr;
  m.carriedTimer = m.carriedCurrent = m.carriedHighest = 0;
  for (float& a : m.tagAlpha)
    a = 0.0f;
  m.defaultChrome = nullptr;
  m.chromeVariant = 0;
  m.tagSettings[0] = 3, m.tagSettings[1] = 1;
  m.lampIndex = -1;
}

int racer_ModuleInit()
{
  // Set here because racer_ModuleReset doesn't touch them; they last through later resets.
  racer_State.flowDistances[0] = 80.0f;
  racer_State.flowDistances[1] = 5.0f;
  racer_ModuleReset();
  return 1;
}
