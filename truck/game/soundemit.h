// soundemit.h -- world-placed sound sources: area emitters start a sound when the listener comes
// within reach, periodic ones at a fixed or random interval. The records are the world data's
// (a sector's array, an instance's), 212 bytes each; the engine keeps its run-time words in them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SOUND_EMITTER_ENTRIES = 11;

// Flags.
constexpr uint32_t EMIT_ACTIVE = 0x2;
constexpr uint32_t EMIT_RANDOM_LOOPS = 0x8;
constexpr uint32_t EMIT_RANDOM_ENTRY = 0x10;
constexpr uint32_t EMIT_RANDOM_VOLUME = 0x20;
constexpr uint32_t EMIT_RANDOM_PITCH = 0x40;
constexpr uint32_t EMIT_RANDOM_INTERVAL = 0x80;
constexpr uint32_t EMIT_LIMITED = 0x400;
constexpr uint32_t EMIT_AREA = 0x1800;

// State bits.
constexpr uint32_t EMIT_POOL = 0x1;
constexpr uint32_t EMIT_ENTERED_VIEW = 0x4; // set by the sector drawing
constexpr uint32_t EMIT_IN_REACH = 0x8;

// Voices an emitter's sounds never take: 0-5 and 19.
constexpr uint32_t EMIT_RESERVED_VOICES = 0x8003F;

struct SoundEmitterEntry
{
  uint32_t id;
  uint32_t flags;
  uint8_t volume, pitch, loops, dopplerScale;
};
static_assert(sizeof(SoundEmitterEntry) == 12);

struct SoundEmitter
{
  uint32_t flags;
  uint32_t voiceMask;
  uint16_t entries;
  int16_t interval;
  uint8_t priority;
  uint8_t volumeGroup;
  uint16_t playLimit;
  float radius;
  SoundEmitterEntry entry[SOUND_EMITTER_ENTRIES];
  uint32_t partId;   // an instance's: the mesh part it sits on
  float local[3];    // an instance's: its place in the object's space
  float position[3]; // in the world
  uint32_t state;
  uint16_t nextEntry;
  int16_t countdown;
  uint16_t playCount;
  uint16_t sound;  // the engine's record number + 1 of the sound it plays, 0 for none
  float values[2]; // copied into each sound's two spare constants
  uint8_t link[12];
};
static_assert(sizeof(SoundEmitter) == 212 && offsetof(SoundEmitter, state) == 0xb4 &&
              offsetof(SoundEmitter, position) == 0xa8 && offsetof(SoundEmitter, partId) == 0x98);

// One update of each emitter of the array; 0.
int sound_UpdateEmitters(void* emitters, uint32_t count);
// Silences the array: every sound faded out (or stopped) and forgotten.
void sound_StopEmitters(void* emitters, uint32_t count);
// Stops the emitter's sound when it has a voice; the record stays where its owner keeps it.
void sound_RemoveEmitter(SoundEmitter* emitter);
// The sound an emitter plays, or null.
struct Sound* sound_EmitterSound(const SoundEmitter* emitter);
