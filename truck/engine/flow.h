// flow.h -- what the engine calls in the truck racer's game flow and sound system: the
// diagnostic print, the sample memory and sound start-up entries, the stream shut-down and the
// mesh memory. The game flow defines them; until it lands tests/support/truck holds stand-ins.
#pragma once

#include <cstdint>

// The engine's diagnostic print.
void debug_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sample memory on the second block main allocates; 0 on failure.
int sound_InitSampleMemory(void* base, uint32_t size);
// Start-up entries 24-26: sample banks, the sound system, the streams (the program start runs
// stream_Init before the engine's); non-zero on success.
int sound_InitBanks();
int sound_Init();
// The sound engine's master switch (sound_SetEnabled): 0 while it is off.
int sound_IsEnabled();
int stream_Init();
// The engine's start-up entry for the streams: 1 when the service started and is idle.
int stream_CheckIdle();
void stream_Shutdown();

// The sound spawn defaults: the priority word (the object-collision pass sets 2) and their
// reset after a spawn.
extern uint32_t sound_SpawnPriority;
void sound_ResetSpawnDefaults();

// The mesh memory: a second two-ended arena (0 low, 1 high) for the render back end's packets.
void* meshmem_Alloc(uint32_t bytes, int end);
void* meshmem_GetEnd(int end);
void meshmem_SetEnd(int end, void* pointer);

// The loading screen's content for a mode (1 before a loading phase, 8 the boot screen), chosen
// with the loading screen's lock held.
void loadEffectSetScreen(int mode, const void* argument);
