// physcoll.h -- what a boat's contact does: the two callbacks behind the engine's collision pass
// (a boat against the track or a static object, a boat against another moving collider), the
// two contact records they fill, graded walls and the ramp guide, the responses of a human boat,
// the impulse solver, knocked-loose debris, the chase camera's shake request, the collision
// flash's slots, and the launches into a spin with their airtime prediction (physlaunch.cpp).
#pragma once

#include <cstdint>

struct CollHit;
struct GameColl;
struct PhysBoat;
struct RacerRecord;
struct RigidBody;
struct WorldColl;
struct WorldOb;

// One side of a contact; both are refilled at every callback.
struct PhysContact
{
  WorldColl* collider;
  GameColl* gameColl;
  int32_t kind;       // 1 buoy, 2 floating, 4 breakaway, 5 racer boat
  int32_t racerClass; // 1 human, 2 computer, 3 other boats
  PhysBoat* physBoat; // null for objects
  RigidBody* body;
  WorldOb* worldOb;
  float* position;
  float localPoint[3]; // the contact point in the WorldOb's frame, unscaled
  float* push;         // this side's separation
  const float* normal; // from this side into the other
  float speed;         // velocity length x 0.6818182
  float impact;        // 0..1, negative when the hull's left side was hit
  int32_t hitCode;     // handed to phys_NotifyCollision
};

// The module state of the contact under way.
struct PhysCollState
{
  PhysContact* self;
  PhysContact* other;
  PhysContact* attacker;
  PhysContact* victim;
  PhysContact* first;
  float point[3];
  float negPush[3];
  float impact;
};
extern PhysContact physcoll_Contacts[2];
extern PhysCollState physcoll_State;

// ---- the flash's slots --------------------------------------------------------------------------

struct PhysFlash
{
  int32_t active;
  float localPosition[3];
  WorldOb* owner;
  int32_t angle;
  float size;
  uint32_t endFrame; // last full-brightness frame
};
constexpr int PHYSCOLL_FLASHES = 3;
extern PhysFlash physcoll_Flashes[PHYSCOLL_FLASHES];
// The loaded flash mesh ("GBFCOLLFLH0"), null when not loaded.
extern void* physcoll_FlashMesh;

// Start-up entry: slots free, no mesh. Returns 1.
int physcoll_Startup();
// Race start: loads the flash mesh (message on failure; the flash stays off).
void physcoll_Load();
// Race and attract start: frees the slots; the mesh stays while its object is still loaded.
void physcoll_Reset();
// The first free slot sticks a flash to the contact's WorldOb at its local point; nothing without
// the mesh or with all three slots taken.
void physcoll_StartFlash(const PhysContact* contact);

// ---- the collision callbacks ------------------------------------------------------------------

// A boat against the track or a static object; the class is the hit's surface. 1: the caller
// applies its static impulse and push; 0: launched or passing, neither.
int phys_CollideWorldObject(WorldColl* racer, const float* normal, const CollHit* hit);
// A boat (first) against another moving collider. Always 0.
int phys_CollideBoats(WorldColl* first, WorldColl* second, const float* firstNormal,
                      const float* secondNormal, const float* point, const float* push);

void physcoll_SetupContacts(WorldColl* first, WorldColl* second, const float* firstNormal,
                            const float* secondNormal, const float* point, const float* push);
// The two-body impulse with weights; skipped when its denominator is zero or not finite.
void physcoll_ImpulseTwoBodies(RigidBody* a, RigidBody* b, const float* invInertiaA,
                               const float* invInertiaB, const float* point, const float* normal,
                               float invMassA, float invMassB, float restitution, float weightA,
                               float weightB);
void physcoll_HumanHit();
void physcoll_HumanHitsBoat();
void physcoll_HumanHitsFloating();
void physcoll_HumanHitsBuoy();
void physcoll_BreakLoose(PhysContact* object, PhysContact* boat);
void physcoll_UpdateDebris(WorldOb* ob);
// Only for the boat the chase camera follows, and only when no shake is pending for it.
void physcoll_RequestShake(const PhysContact* contact, float strength);

// ---- launches and spins (physlaunch.cpp) --------------------------------------------------------

float physcoll_PredictAirtime(const PhysContact* contact);
void physcoll_SearchLanding(float* time, const PhysContact* contact, const void* sector, float step,
                            float gravity, float upward);
int physcoll_LaunchOffRamp(int collisionClass);
int physcoll_LaunchOffObject();
int physcoll_LaunchDroneOffObject();
void physcoll_KnockOffAmbientBoat();
void physcoll_KnockOffDrone();
void physcoll_KnockOffPlayer();
// Ends a launch spin (motion state 2): the body turns on at the rate of the last spin frame; with
// reorient set the boat re-orients when it next touches water.
void physcoll_EndSpin(PhysBoat* boat, int reorient);

// The ambient craft's reaction to a bump or knock-off (physcraft.cpp).
void physcraft_OnHit(WorldOb* craft, int knockedOff, RacerRecord* by);
