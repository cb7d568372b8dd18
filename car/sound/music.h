// music.h -- the race music: which stream a race plays by the music options and its track, and
// the stream held and let go when the game pauses. Starting and stopping go through the sound
// system's music commands; the hold and continue are the port server's own commands.
#pragma once

#include <cstdint>

constexpr int TRACK_MUSIC_TRACKS = 19;
constexpr int RACE_STREAMS = 18;       // streams 0-17; 18 the high scores', 19 the menus'
constexpr int MUSIC_CHOICE_TRACK = 18; // the music option's "the track's own"
constexpr float RACE_MUSIC_FADE = 0.05f;
// Per track 0-18 its stream; -1 would pick a race stream at random.
extern const int32_t TrackMusicTable[TRACK_MUSIC_TRACKS];

// The track's stream, or the chosen one, at the music option's level; nothing at level 0 or
// with no music chosen. A stream already playing stays: only its level follows.
void music_PlayForTrack();
void music_Pause();
void music_Resume();
