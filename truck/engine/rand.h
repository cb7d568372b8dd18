// rand.h -- the four generators: the fast one (effects, particles, sound), the table one
// (truck collisions, racer behaviour; three 15-bit steps), the drones' and the game's (a
// product generator with multiply-with-carry). Call order is behaviour: each draw moves its
// generator's state.
#pragma once

#include <cstdint>

uint32_t rand_Next();
float rand_Float();
float rand_SignedFloat();
uint32_t rand_Below(uint32_t n);
int32_t rand_Range(int32_t low, int32_t high);

uint32_t rand_LcgNext();
uint32_t rand_LcgInt(uint32_t n);
float rand_LcgFloat();
float rand_LcgSignedFloat();
// Returns the previous state.
uint32_t rand_LcgSetSeed(uint32_t s);

uint32_t rand_AINext();
float rand_AIFloat();
void rand_AISeed(uint32_t s);

uint32_t rand_GameNext();
float rand_GameFloat();
void rand_GameSeed(uint32_t s);
int32_t rand_GameIntRange(int32_t low, int32_t high);

// Seeds all four; returns 1. The engine's start-up entry.
int rand_Seed();

// The fast generator's state, for tests that set it.
extern uint32_t rand_FastState;
