// GameKelvrin -- the off-road program's game object: the framework's Game over the board.
#pragma once

#include <cstdint>

#include "framework/source/fw.h"
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"

class GameKelvrin final : public Game
{
public:
  static constexpr int32_t kSoundBlockSize = 0x40000;

  GameKelvrin();
  ~GameKelvrin();

  // Screen 320 x 240 at 60 frames a second, three players, then the board's load.
  void Init() override;
  void RunFrame() override { m_Unit.RunFrame(); }
  int RunCpuSlice(int) override { return 0; }
  void Render() override { m_Unit.Render(); }
  void IdleUpdate() override {}
  void MixSound(int16_t* left, int16_t* right, int count, int stride) override;
  uint32_t GetPlayersInGame() override { return m_Unit.m_nPlayersInGame; }
  int IsGameRunning() override { return m_Unit.m_bGameRunning ? 1 : 0; }
  void SaveScores() override { m_Unit.SaveScores(); }
  uint32_t GetStartAllowedMask() override { return 0; }
  void OnFrameSkip() override {}

  Kelvrin_Unit m_Unit;
};

// The names "-game" takes, ended by a null.
extern const char* g_KelvrinGameNames[3];
