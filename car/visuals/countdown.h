// countdown.h -- the race-start countdown: per view a picture of the number 3, 2 or 1 hanging in
// the world in front of the view's camera, flying in from 12 ft to 5 ft within each second, with
// a sound as each number appears.
//
// Main thread: countdown_Update from camera_Publish after the frame's cameras are placed, with
// show = 0 from game_ExitRace.
#pragma once

#include <cstdint>

struct Label;

constexpr int COUNTDOWN_VIEWS = 4;

struct CountdownState
{
  Label* labels[COUNTDOWN_VIEWS]; // null: none for that view
  uint16_t shownNumber;           // 4 while the labels are new and hidden
  uint16_t pictureId;
};

extern CountdownState g_countdown;

// show != 0: keeps each view's label in front of its camera and swaps in the next number when
// the count (g_timerSecondsLeft) drops; show == 0: frees the labels and leaves the count at -1.
void countdown_Update(int show);
