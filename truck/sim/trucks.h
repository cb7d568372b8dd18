// trucks.h -- the TRUCKS module: the roster of the 16 trucks (names of their meshes, textures,
// sounds and flame frames, rating, paint schemes), the drone list of a race on it, and the 14
// animation channels a racer's state machine switches through its flag words.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct Mesh;
struct RecordField;

// A sound table entry of a category: the entry its argument selects.
struct TSTableEntry
{
  uint32_t sampleId;
  float argument;
  uint8_t volume, pitch, priority, pan;
};
static_assert(sizeof(TSTableEntry) == 12);

// Slot 0 the engine layers, 1 the nitro, 2 the bump table, 3 the fourth used category.
struct TruckSoundCategory
{
  uint32_t count;
  uint32_t flags;
  Ptr32<TSTableEntry> entries;
};
constexpr int TRUCK_SOUND_SLOTS = 4;

// A game-tag record of a sounds data object, as its records are read into it.
struct TruckGametag
{
  uint16_t what;    // 1 a category header, else an entry
  uint16_t number;  // a header's entry count, an entry's index
  int32_t category; // 0 to 7
  uint32_t flags;
  uint32_t sampleId;
  float argument;
  uint8_t volume, pitch, priority, pan;
  uint32_t spare;
};
static_assert(sizeof(TruckGametag) == 28);

constexpr int TRUCKS_COUNT = 16;
constexpr int TRUCKS_CHANNELS = 14; // two groups of seven

struct TruckInfo
{
  char name[24];
  char bodyMesh[12];
  char secondBody[12];
  char shadowTexture[12]; // empty: no shadow
  char chromeTexture[12];
  char mudTexture[12];
  char tyreTexture[12];
  char soundsFile[12];  // exactly 11 characters
  char flameFrames[12]; // a template: its last character gives the frame count
  uint8_t idLetter;
  uint8_t rating; // 200 and above: unique among the racers
  uint8_t paintSchemes;
  uint32_t available; // set at reset: 1 when the truck can be a drone
  Ptr32<TruckSoundCategory> soundCategories;
};

extern TruckInfo trucks_Info[TRUCKS_COUNT];

// A channel item.
struct WorldOb;

struct FlameRecord;

// Kind 1 a flipbook of frame meshes, kind 2 an exhaust flame (FLAME) at a place on the truck.
struct TruckFlipbook
{
  int32_t kind;
  int32_t frameCount;
  int32_t culledDraw;
  float startAlpha, endAlpha;
  Ptr32<Ptr32<Mesh>> frames;
  Ptr32<TruckFlipbook> next;
  Ptr32<FlameRecord> flame;
  float at[3];
};

struct TruckAnimChannel
{
  int32_t index;
  int32_t itemCount;
  Ptr32<TruckFlipbook> items;
  Ptr32<uint32_t> flagWord; // null: free-running
  uint32_t triggerMask;     // on while all these bits are set in the flag word
  uint32_t startBits, endBits;
  int32_t active;
  int32_t loop;
  float start, end, step;
  int32_t endCount;
  float current;
};
static_assert(sizeof(TruckAnimChannel) == 56);

// The drone list's result bits.
constexpr uint32_t DRONES_BELOW_RANGE = 0x1;  // a truck number below -1, made a drone slot
constexpr uint32_t DRONES_ABOVE_RANGE = 0x2;  // a truck number above 15, made truck 0
constexpr uint32_t DRONES_DUPLICATES = 0x4;   // the humans left too little texture space
constexpr uint32_t DRONES_UNRESOLVED = 0x8;   // slots left over, given the last human's truck
constexpr uint32_t DRONES_OVER_BUDGET = 0x10; // the texture space went below 0

int trucks_ModuleInit();
// The truck's four sound categories from its sounds data object, on first use: 1 when they are
// present, 0 when the sound engine is off, the truck is out of range or its sounds are missing.
int trucks_LoadSounds(int truck);
// The sounds object's keys (into a TruckGametag).
const RecordField* trucks_GametagFields();
// The sounds object's next-record routine: takes the record just read into the buffer (nothing
// on the first call of a load) and hands the same buffer back.
void* trucks_ReadGametags(void* record);
// Every truck's sound categories cleared and its available flag set from its drone data object
// (the body mesh's name with "XVD" for its first three characters); the drone-list settings.
void trucks_ModuleReset();
// Each returns the previous value.
int trucks_SetPhaseLimit(int n);
int trucks_SetTargetRating(int n);
float trucks_SetTextureBudget(float f);
// trucks: count slots, the humans' trucks and -1 for drones; on return every slot holds a
// truck and schemes its paint scheme. Returns DRONES_* bits.
uint32_t trucks_GenerateDroneList(int16_t* trucks, int16_t* schemes, int count);
// The frame count a flame template's last character gives (1 to 36; 0 for an empty one).
int trucks_FlameFrameCount(const char* flameTemplate);
// The racer's 14 channels from the level heap's low end (stored in out at once) with its truck's
// flame flipbooks on channels 2-4; racerFlags bit 1 (the local racer) draws them culled. Until
// the racer record lands the racer is given by its truck and flags. -1 when the channels cannot
// be had or the flame frames are incomplete (the flipbooks' memory given back), else 0.
// Channel 3, the burning nitro's, also takes the truck's exhaust flames when the world holds
// its flame mesh.
int trucks_LoadAssets(int truck, uint32_t racerFlags, Ptr32<TruckAnimChannel>* out);
// The exhaust flame mesh (the flame template with "EX" for its last two characters) as two
// flame items after the channel's flipbook, one a pipe; the items added.
int trucks_AddExhaustFlames(int truck, TruckAnimChannel* channel);
// Where the pipes' flames sit on the truck (x either side).
constexpr float EXHAUST_X = 2.4f, EXHAUST_Y = 4.4f, EXHAUST_Z = -8.0f;
TruckAnimChannel* trucks_GetChannel(TruckAnimChannel* channels, int k, int group);
// Advances all 14 channels one update.
int trucks_UpdateChannels(TruckAnimChannel* channels);
// The frame of a flipbook (of at least one frame) a channel at `current` draws, and its alpha.
int trucks_FlipbookFrame(const TruckFlipbook* book, float current, float* alpha);
// Draws the active channels' flipbooks inside the truck's transform.
void trucks_DrawChannels(WorldOb* ob, TruckAnimChannel* channels);
