// GameScorvale -- the top-down racer program's game object: the framework's Game over the board.
#pragma once

#include <cstdint>

#include "framework/source/fw.h"
#include "voruzid/Scorvale_Unit/include/Scorvale_Unit.h"

class GameScorvale final : public Game
{
public:
  GameScorvale();

  // The board's start, then the 336 x 240 screen at 60 frames and the two layers.
  void Init() override;
  void RunFrame() override { m_Unit.RunFrame(); }
  void Render() override { m_Unit.Render(m_pPlayfieldLayer, m_pObjectLayer); }
  void MixSound(int16_t* left, int16_t* right, int count, int stride) override;
  uint32_t GetPlayersInGame() override { return m_Unit.GetPlayersInGame(); }
  int IsGameRunning() override { return m_Unit.IsGameRunning() ? 1 : 0; }
  void SaveScores() override { m_Unit.SaveScores(); }

  Scorvale_Unit m_Unit;
  Layer* m_pPlayfieldLayer = nullptr;
  Layer* m_pObjectLayer = nullptr;
};
