// physcoll.h -- a truck's collision sphere against a world polygon: walls (impact sound, sparks,
// scrape, hazards, the push out and the yaw kick into the wall) and floor-like surfaces (the
// body's thump, the launch back onto the wheels of a truck on its roof), the speed clamp and the
// three hooks the car AI and the announcer install. Main thread only.
#pragma once

#include <cstdint>

struct PhysTruck;
struct RacerRecord;
struct RigidBody;
struct SurfaceType;
struct Mesh;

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
