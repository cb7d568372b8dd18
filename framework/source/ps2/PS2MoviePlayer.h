// PS2MoviePlayer.h -- the console movie player: stubs over a state word.
#pragma once

#include <cstdint>

#include "framework/source/MoviePlayer.h"

class PS2MoviePlayer final : public MoviePlayer
{
public:
  int Slot2() override { return m_nState ^ 1; }
  void Slot3() override {}
  void Slot4() override {}
  int Slot5() override { return 0; }
  int Slot6() override { return 0; }

  int32_t m_nState = 0;
  int32_t m_nUnused = 0;
};
