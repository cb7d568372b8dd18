// UiSound.h -- the user-interface sound channel: one short UI sound mixed straight into the PCM
// output while the game itself makes no sound (front end, pause menus, exit).
#pragma once

#include <cstdint>

class UiSoundChannel
{
public:
  // id -1 is idle; ids of 0 or less never play.
  void Reset() { m_nId = -1; }
  // Replaces whatever plays with sound id from its first sample.
  void Start(int id)
  {
    m_nId = id;
    m_nPosition = 0;
  }
  // Adds the sound's next count samples (nearest-neighbour to 48 kHz) into both buffers,
  // saturating; the channel goes idle at the sound's end. A null buffer is skipped.
  void Mix(int16_t* left, int16_t* right, int count, int stride);

  int32_t m_nId = -1;
  int32_t m_nPosition = 0; // byte offset into the sound's samples
};
