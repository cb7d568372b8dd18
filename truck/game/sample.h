// sample.h -- the table of loaded sound samples: the records of a sample file (a data object of
// the world file) with a sound-buffer each, found by their 32-bit sound id; the sample data lies
// in the driver's bank of the same name.
#pragma once

#include <cstdint>

struct Sample_t
{
  char path[120];
  char description[40];
  uint32_t id;
  int32_t size; // bytes of 16-bit PCM
  int32_t rate;
  int32_t length; // sample frames
  int32_t data;
  int32_t flags;     // bit 0 stereo, bit 1 the buffer's flags
  int32_t loopPoint; // the bytes of the sample's data in the bank
  int32_t general;
  int32_t state; // bit 0 a pool copy, bit 1 unavailable
  int32_t buffer;
  int32_t plays;
  int32_t references;
  Sample_t* link;
};

constexpr int SAMPLE_CHAINS = 512;
constexpr int SAMPLE_POOL = 384;
constexpr int32_t SAMPLE_POOLED = 1;
constexpr int32_t SAMPLE_UNAVAILABLE = 2;

// Start-up (the engine's start-up table): 1, also when the sound-buffer layer failed.
int sample_Init();
int sample_IsInitialised();
// Loads a sample file and asks the driver for its bank ("DG_SOUND803": the streamed one); the
// records seen, 0 when "DG_SOUND802" is loaded already, -1 before start-up.
int sample_LoadFile(const char* name);
// The same without the bank request; areaSize.
int sample_LoadFileInArea(const char* name, void* area, int areaSize);
// Removes a file's samples and unloads its bank; the records seen, 0 when "DG_SOUND802" is not
// loaded, -1 before start-up.
int sample_UnloadFile(const char* name);
// The chain number; 0 when the id was loaded already (one more reference); -1 on failure.
int sample_Add(Sample_t* record, int copy, void* data);
// The references left, 0 when removed, -1 before start-up.
int sample_Remove(Sample_t* sample);
Sample_t* sample_Find(uint32_t id);
int sample_BeginPlay(Sample_t* sample);
int sample_EndPlay(Sample_t* sample);
// Seconds of one play at pitch 0-255 (127 the sample's own rate); 0 for a sample without rate
// or length.
float sample_GetDuration(const Sample_t* sample, int pitch);
// Set while the game loop loads the general files.
void sample_SetGeneral(int on);
// The buffer numbers left.
int sample_FreeBuffers();
