// sound_standin.h -- the sound engine until the game flow's lands: sounds from a pool of 256 with
// their spawn defaults, callbacks, state bits, volume fades, linked pairs and play times; every
// spawn journalled (id, volume, pitch, priority, loops, position); and a mix of the live sounds,
// one tone a sound id, written as a WAV through the console's host files and played through the
// console's sound output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace truck_support
{
struct SoundSpawnRecord
{
  uint32_t id;
  int volume, pitch, priority, loops;
  bool positioned;
  float position[3];
};
// Every spawn and copy played since the last take.
std::vector<SoundSpawnRecord> TakeSoundJournal();

// Every call on a sound since the last take, as "name args" (spawns, copies played, fades, stops
// and flags). The recorded calls (truck_log.h) keep those of sounds outside the racers' engine,
// tyre and bump groups (0-2), whose sounds come and go every frame.
std::vector<std::string> TakeSoundCalls();

// A live sound as the stand-in holds it.
struct SoundView
{
  uint32_t id, flags, state, voiceMask, volumeGroup;
  int volume, pitch;
  float linkValue;
  bool master;
};
std::vector<SoundView> LiveSounds();

// One frame of the engine (a thirtieth of a second): the fades and per-update callbacks, the
// one-shots that end, and the frame's mix into the WAV when one is open.
void SoundUpdate();
// Frames a one-shot sound plays (each of its loops).
constexpr int SOUND_ONESHOT_FRAMES = 45;
// The tone a sound id plays at pitch 127, in Hz.
double SoundToneHz(uint32_t id);
// Opens the WAV ("host:...", 24,000 Hz, 16-bit mono), its header kept whole after every frame;
// false when the file cannot be made.
bool SoundOpenWav(const char* path);
void SoundCloseWav();
// Plays the mix through the console's sound output from now on (a program's run is heard in the
// window and recorded in the console's WAV): the remote sound library bound and core 0's
// sound-data input looping a buffer in I/O-processor memory that every SoundUpdate refills.
// False when the library or the memory is missing. The close stops and silences the input.
bool SoundOpenConsoleOutput();
void SoundCloseConsoleOutput();
// Every sound dropped without a call (a test's fresh start).
void SoundReset();
} // namespace truck_support
