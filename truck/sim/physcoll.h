// physcoll.h -- a truck's collision sphere against a world polygon: walls (impact sound, sparks,
// scrape, hazards, the push out and the yaw kick into the wall) and floor-like surfaces (the
// body's thump, the launch back onto the wheels of a truck on its roof), the speed clamp and the
// three hooks the car AI and the announcer install; against another truck (the knock, its
// sound, the facing and side-hit shares, ramming's knock-over, the push shares) and a general
// object (the push by mass, the kick-up, ploughing through); and the launches of wrecks and
// their bodies toward the road ahead. Main thread only.
#pragma once

#include <cstdint>

struct PhysTruck;
struct RacerRecord;
struct RigidBody;
struct SurfaceType;
struct Mesh;
struct ObjColl;
struct WorldOb;

// The default sound routing, restored after a racer's own.
constexpr uint32_t PHYSCOLL_ROUTING = 0xfff7ffc0;
constexpr float PHYSCOLL_MAX_SPEED = 880.0f; // ft/s
constexpr float PHYSCOLL_MAX_SPIN = 5.0f;    // rad/s
// A hit this far into the wall (normal along the truck's forward axis) drives into it.
constexpr float PHYSCOLL_INTO_WALL = -0.09f;

using PhysWallHook = void (*)(RacerRecord* racer, const float* point, const float* normal,
                              const float* velocity);
using PhysTruckObjectHook = void (*)(RacerRecord* racer, void* object, const float* truckVelocity,
                                     const float* objectVelocity);
using PhysTruckTruckHook = void (*)(RacerRecord* a, RacerRecord* b, const float* va,
                                    const float* vb, int aApproaching, int bApproaching,
                                    float aWeight, float bWeight);

int physcoll_ModuleInit();
void physcoll_ModuleReset();
void physcoll_SetTruckObjectHook(PhysTruckObjectHook hook);
void physcoll_SetWallHitHook(PhysWallHook hook);
void physcoll_SetTruckTruckHook(PhysTruckTruckHook hook);

// The normal points out of the polygon; the separation moves the truck out of it.
int physcoll_TruckHitsPolygon(RacerRecord* racer, const float* point, const float* separation,
                              const float* normal, uint32_t surface);
int Physcoll_HitWall(RacerRecord* racer, const float* point, const float* separation,
                     const float* normal, SurfaceType* surface);
int physcoll_HitGround(RacerRecord* racer, const float* point, const float* separation,
                       const float* normal, SurfaceType* surface);

// The instance or null; the own player's priority goes up to 254, others' at most 250.
void* physcoll_PlayImpactSound(uint32_t id, int volume, int pitch, int priority,
                               const float* position, int ownPlayer);
void physcoll_PlayBodyThump(RacerRecord* racer, const float* point, const float* normal);
void physcoll_HazardReaction(PhysTruck* truck, const SurfaceType* surface);
void physcoll_Deform(Mesh* mesh, void* deformation, const float* point, const float* direction,
                     float amount);
void physcoll_ClampBodySpeeds(RigidBody* rb);
void physcoll_WallTurn(PhysTruck* truck, const float* normal);
// velocity null: the body's at the last wall point.
void physcoll_WallSparks(PhysTruck* truck, const float* velocity);
void physcoll_StopScrapeSound(PhysTruck* truck);
void physcoll_ScrapeSoundDone(void* sound);
// Once a frame: counts the wall timer down, keeps the scrape going and ends the contact.
void physics_UpdateImpactEffect(PhysTruck* truck);

// The hooks, when installed.
void physcoll_CallTruckObjectHook(RacerRecord* racer, void* object, const float* truckVelocity,
                                  const float* objectVelocity);
void physcoll_CallTruckTruckHook(RacerRecord* a, RacerRecord* b, const float* va, const float* vb,
                                 int aApproaching, int bApproaching, float aWeight, float bWeight);

// The pair handlers by collision kind (the normal points from B toward A; the separation moves A
// out of B). Each returns 0: neither object is removed. A drone meeting a player and an object
// meeting a truck swap the pair round, so the player's truck or the truck is always A.
int physcoll_PlayerHitsPlayer(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                              const float* separation);
int physcoll_PlayerHitsDrone(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                             const float* separation);
int physcoll_DroneHitsPlayer(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                             const float* separation);
int physcoll_DroneHitsDrone(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                            const float* separation);
int physcoll_ObjectHitsTruck(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                             const float* separation);
int physcoll_TruckHitsObject(ObjColl* truck, ObjColl* object, const float* point,
                             const float* normal, const float* separation);
int physcoll_TrucksCollide(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                           const float* separation);
// Two drones: silent, each pushed by the full separation.
int physcoll_TrucksCollideSimple(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                                 const float* separation);
// The louder of the two trucks' knock entries for their relative speed; the instance or null.
void* physcoll_PlayTruckTruckSound(RacerRecord* a, const float* pa, RacerRecord* b, const float* pb,
                                   const float* position);
void physcoll_PlayHitterSound(RacerRecord* racer);
void physcoll_PlayCrashSound(RacerRecord* racer, int hitterOwn);
// Keeps a crash sound at its truck (the sound's owner).
void physcoll_FollowOwner(void* sound);
// How much of the knock each truck takes by where the other lies against its way along the
// track: 0.5 with the other straight ahead, 0.9 beside, 0.7 behind; a player's burning nitro
// moves 15 % of its share onto the other.
void physcoll_FacingFactors(const RacerRecord* a, const RacerRecord* b, float* ka, float* kb);
// Rows: side (up x v, or the given side when v is along up), up, along.
void physcoll_BuildHitFrame(float* m, const float* v, const float* up, const float* side);
// The angle (16 bits) from the 2D direction h to the x and z of d.
int32_t physcoll_GetRelativeAngle(const float* h, const float* d);
// The (x, z) way from the truck to the path point its flight at (vy, vh) comes down at.
void physcoll_GetLaunchDirection(PhysTruck* truck, float* out, float vy, float vh);
// The car AI's wreck throw: about 250 mph plus the hitter's speed (880 ft/s at most), tumbling.
void physcoll_LaunchTruck(PhysTruck* truck, PhysTruck* hitter);
// The wreck's body thrown after the truck, taking over its spin and orientation.
void physcoll_ThrowBody(PhysTruck* truck, WorldOb* ob);
