// audio_music.h -- menu music: one streamed track played by the port server, driven by a
// request slot and a small state machine stepped once per frame, with a one-second fade out
// before a stop or a change of track. Main thread only.
#pragma once

#include <cstdint>

#include "port/port_program.h"

struct MusicRequest
{
  int32_t id;   // -1 none, -2 stop, else the track
  uint8_t loop; // the stream loops and never ends by itself
};

constexpr int32_t MUSIC_NO_REQUEST = -1;
constexpr int32_t MUSIC_STOP = -2;
constexpr int32_t MUSIC_STREAM_ID = 110;
enum MusicStateValue : uint8_t
{
  MUSIC_IDLE = 0,
  MUSIC_OPENING = 1,
  MUSIC_PLAYING = 2,
  MUSIC_FADING = 3,
};

struct MusicState
{
  uint8_t state;
  int32_t streamId; // 110 while a stream is open
  MusicRequest current;
  MusicRequest request;
  int32_t fading;
  float fadeStart;
  float fadeLength;
  float fadeFrom;
  float fadeTo;
};

// Idle, no stream, both requests empty. Platform start-up.
void musicInit();
// The per-frame step. The launcher's main loop.
void musicUpdate();
// Replaces the pending request by a stop and steps once.
void musicRequestStop();
// Requests a stop and waits, a vertical blank at a time, until idle (about a second while
// music plays). Gives up after a few seconds (a stream that never became ready, a clock that
// does not move) and closes the stream itself, so the caller never hangs.
void musicStopAndWait();
bool musicIsIdle();
// Leaves a request to play track and steps once (the launcher's build always plays its one
// file; the boat racer's opens "ps2data\\music\\cdda%03d.mtt" for the track).
void musicPlay(int32_t track, int loop);
// 1 when the request is track, or the player is not idle and its current track is track.
bool musicIsPlaying(int32_t track);

// The boat racer's build plays at 16383 x music volume / 255, the volume (0-255) and its
// changed mark read from the game's sound driver through this source each step (set again
// while playing whenever the mark is set); without a source the volume is 255. It never stops
// a stream with a fade: a request while playing stops the stream at once.
struct MusicVolumeSource
{
  uint32_t volume;
  uint32_t changed;
};
using MusicVolumeReader = MusicVolumeSource (*)();
void musicSetVolumeSource(MusicVolumeReader reader);
// The stream volume of a music volume 0-255 in the boat racer's build.
int musicTrackVolume(uint32_t volume);
// The SPU2 volume of a level 0-1: (int)(16383 * 0.8 * 0.8 * level).
int musicVolume(float level);

// The car racer's build plays the streams of its table by index: "ps2sound\\%s.mtt", looping
// or not as asked, 0-17 (the race music) at 44,100 Hz, 18 (high scores) and 19 (the menus) at
// 36,000 Hz read ahead; a request while streams are off (GSettings.bNoStream) or for no index
// of the table is dropped. It starts at 16383 x the game's music level (0-1) and sends that
// again whenever the level's changed mark is set; without a source the level is 1.
constexpr int MUSIC_STREAMS = 20;
constexpr int MUSIC_FIRST_PRELOADED = 18;
struct MusicLevelSource
{
  float level;
  uint32_t changed;
};
using MusicLevelReader = MusicLevelSource (*)();
#if PORT_PROGRAM == PORT_PROGRAM_KESH
extern const char* const MusicStreamTable[MUSIC_STREAMS];
void musicSetLevelSource(MusicLevelReader reader);
#endif
// (int)(16383 * level).
int musicLevelVolume(float level);
const MusicState& musicGetState();
