// GameScorvale.cpp -- the top-down racer program's game object and its CreateGame hook.
#include "voruzid/Scorvale_Unit/include/GameScorvale.h"

#include "framework/source/MC_DFSound.h"
#include "framework/source/layer.h"

GameScorvale::GameScorvale()
{
  m_bSplitCpu = 0;
  m_nPlayers = 2;
  m_uJoinButtons = 0x40000;
}

void GameScorvale::Init()
{
  m_Unit.Init();
  m_nScreenWidth = Scorvale_Unit::kScreenWidth;
  m_nScreenHeight = Scorvale_Unit::kScreenHeight;
  m_nFrameRate = 60;
  // Without a framework the board is still started and the layers stay null.
  if (gFramework == nullptr)
    return;
  const LayerDesc desc = MakeDesc(0, 0, Scorvale_Unit::kScreenWidth, Scorvale_Unit::kScreenHeight);
  m_pPlayfieldLayer = gFramework->CreateLayer(5, desc, 1, 1);
  m_pObjectLayer = gFramework->CreateLayer(5, desc, 2, 1);
}

void GameScorvale::MixSound(int16_t* left, int16_t* right, int count, int stride)
{
  // The sound object is updated even when there is no buffer to fill; only the mix depends on one.
  Scorvale_Unit::Sound().Update();
  if (left != nullptr)
    MC::DFSound_Mix(left, right, count, stride);
}

void CreateGame(const char*)
{
  gGame = new GameScorvale();
}
