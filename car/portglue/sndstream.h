// sndstream.h -- the music stream held and let go on the port server (the pause overlay's
// hooks pause the music with it).
#pragma once

// Holds the music stream where it is.
void sndStreamPause();
// Lets it play on.
void sndStreamResume();
