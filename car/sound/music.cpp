// music.cpp -- the race music's stream by track and option, and its pause and resume.
#include "car/sound/music.h"

#include "car/core/math.h"
#include "car/core/services.h"
#include "car/frontend/gameopt.h"
#include "car/portglue/sndstream.h"
#include "car/sound/sound.h"

const int32_t TrackMusicTable[TRACK_MUSIC_TRACKS] = {5, 7, 12, 6, 2,  13, 4,  15, 10, 8,
                                                     0, 2, 16, 4, 11, 1,  17, 14, 3};

namespace
{
// Tracks 19-24 are the race tracks 0-5 driven backward: they play their forward track's stream.
int StreamOfTrack(int track)
{
  if (track >= TRACK_MUSIC_TRACKS && track < TRACK_MUSIC_TRACKS + 6)
    track -= TRACK_MUSIC_TRACKS;
  return track >= 0 && track < TRACK_MUSIC_TRACKS ? TrackMusicTable[track] : -1;
}
} // namespace

void music_PlayForTrack()
{
  // Out-of-range options take their defaults, as everywhere they are applied.
  const int volume = gameopt_Applied(OPT_MUSIC_VOLUME);
  if (volume == 0)
    return;
  int candidate = StreamOfTrack(g_trackIndex);
  if (candidate < 0)
    candidate = static_cast<int>(math_RandFloat(static_cast<float>(RACE_STREAMS)));
  sound_SetMusicVolume(static_cast<float>(volume) / 10.0f, RACE_MUSIC_FADE);
  const int choice = gameopt_Applied(OPT_MUSIC_CHOICE);
  if (choice == MUSIC_CHOICE_TRACK)
    sound_PlayMusic(candidate, 1);
  else if (choice < RACE_STREAMS)
    sound_PlayMusic(choice, 1);
}

void music_Pause()
{
  sndStreamPause();
}

void music_Resume()
{
  sndStreamResume();
}
