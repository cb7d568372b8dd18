// GameKelvrin.cpp -- the off-road program's game object and its CreateGame hook.
#include "voruzid/Kelvrin_Unit/include/GameKelvrin.h"

#include <cstring>

#include "framework/source/MC_DFSound.h"
#include "voruzid/Kelvrin_Unit/include/SoundManager.h"

// Offers the program's names to the framework and builds its game object. CreateGame is called
// with null to publish the list, or with a name to set the variant; that must happen before Init,
// which passes the variant to the board's Load.
const char* g_KelvrinGameNames[3] = {"kelvrin", "kelvrint", nullptr};

GameKelvrin::GameKelvrin()
{
  m_uJoinButtons = 0x40000; // CROSS joins as START does
}

GameKelvrin::~GameKelvrin()
{
  m_Unit.Shutdown();
}

void GameKelvrin::Init()
{
  m_nScreenWidth = Kelvrin_Unit::kScreenWidth;
  m_nScreenHeight = Kelvrin_Unit::kScreenHeight;
  m_nFrameRate = 60;
  m_nPlayers = 3;
  m_Unit.Load(g_nKelvrinVariant);
}

void GameKelvrin::MixSound(int16_t* left, int16_t* right, int count, int stride)
{
  // Runs even without output buffers, so the sound calls keep advancing.
  g_KelvrinSound.Update();
  if (left != nullptr || right != nullptr)
    MC::DFSound_Mix(left, right, count, stride);
}

void CreateGame(const char* name)
{
  if (name == nullptr)
  {
    if (gFramework)
      gFramework->SetGameList(g_KelvrinGameNames);
    return;
  }
  // A name other than the second one gives variant 0.
  g_nKelvrinVariant = std::strcmp(name, "kelvrint") == 0 ? 1 : 0;
  gGame = new GameKelvrin();
}
