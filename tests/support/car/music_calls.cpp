// music_calls.cpp -- the race music's three calls as lines in the stand-ins' call log, for the
// flow's tests that check when the music is paused, resumed and asked for. Linked as a source
// of the test, so the archive's real music is never taken.
#include "car/probe/standins/standins.h"
#include "car/sound/music.h"

void music_Pause()
{
  standins::Calls().push_back("music_Pause");
}

void music_Resume()
{
  standins::Calls().push_back("music_Resume");
}

void music_PlayForTrack()
{
  standins::Calls().push_back("music_PlayForTrack");
}
