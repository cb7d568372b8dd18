// MoviePlayer.h -- the movie player interface; the console's player is a set of stubs that
// start-up creates and nothing calls.
#pragma once

class MoviePlayer
{
public:
  virtual ~MoviePlayer() = default;
  virtual int Slot2() = 0;
  virtual void Slot3() = 0;
  virtual void Slot4() = 0;
  virtual int Slot5() { return 4; }
  virtual int Slot6() { return 0; }
  virtual void Slot7() {}
  virtual int Slot8() { return -1; }
  virtual void Slot9() {}
};
