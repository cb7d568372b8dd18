// audio_music.h -- menu music: one streamed track played by the port server, driven by a
// request slot and a small state machine stepped once per frame, with a one-second fade out
// before a stop or a change of track. Main thread only.
#pragma once

#include <cstdint>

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
// Leaves a request to play track (the launcher's build always plays its one file).
void musicPlay(int32_t track, int loop);
// The SPU2 volume of a level 0-1: (int)(16383 * 0.8 * 0.8 * level).
int musicVolume(float level);
const MusicState& musicGetState();
