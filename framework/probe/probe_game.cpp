// probe_game.cpp -- the framework's stand-alone probe game: a picture layer, a text layer and a
// controller monitor, run by the framework until the real games exist. Each of the first
// passes is logged with the frames it ran, so the pacing can be checked from outside.
//
// "-game quitN" leaves through the exit path after N display frames; "-game toneN" mixes a
// steady tone (left 1000 Hz, right 1500 Hz, a quarter of full scale) from its N-th pass on, so
// the sound path can be checked from the WAV; "-game soundN" loads "probesnd.sr" and makes three
// sound calls 90 passes apart from its N-th pass on (a raw entry, a WAV-format entry, a stream),
// mixed by the sound system; any other name runs until START and SELECT are held together.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/source/InGameUI.h"
#include "framework/source/MC_Sound.h"
#include "framework/source/fw.h"
#include "framework/source/layer.h"
#include "framework/source/resfile.h"

namespace
{
constexpr int LOGGED_PASSES = 12;

// The probe's sound calls: one entry of its archive each way it can be played.
class ProbeSound final : public MC::Sound65
{
public:
  void LoadSoundTable() override
  {
    static const MC::SoundCallRecord table[] = {
        {1, reinterpret_cast<uintptr_t>("beep.raw"), MC::SC_PLAY_ONCE_RAW, 0, 0},
        {2, reinterpret_cast<uintptr_t>("tone.wav"), MC::SC_PLAY_ONCE_WAV, 0, 0},
        {3, reinterpret_cast<uintptr_t>("music.wav"), MC::SC_MUSIC_ONCE, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0}};
    SetSoundTable(table);
  }
  const char* GetSoundDirectory() override { return ""; }
};
ProbeSound s_sound;

class ProbeGame final : public Game
{
public:
  explicit ProbeGame(const char* name)
  {
    m_nScreenWidth = 640;
    m_nScreenHeight = 448;
    m_nFrameRate = 60;
    m_nPlayers = 2;
    m_uJoinButtons = 0x40000;
    if (name && std::strncmp(name, "quit", 4) == 0)
      m_quitAfter = std::atoi(name + 4);
    if (name && std::strncmp(name, "tone", 4) == 0)
      m_toneFrom = std::atoi(name + 4);
    if (name && std::strncmp(name, "sound", 5) == 0)
      m_soundFrom = std::atoi(name + 5);
  }

  void Init() override
  {
    std::printf("probe: Init\n");
    m_picture = gFramework->CreateLayer(5, MakeDesc(0, 0, 256, 128), 10, 1);
    uint8_t* pal = m_picture->m_pPalette;
    for (int i = 0; i < 256; i++)
    {
      pal[4 * i + 0] = static_cast<uint8_t>(i);
      pal[4 * i + 1] = static_cast<uint8_t>(255 - i);
      pal[4 * i + 2] = static_cast<uint8_t>((i * 4) & 0xFF);
      pal[4 * i + 3] = 255;
    }
    m_picture->m_destRect = MakeDesc(192, 40, 448, 168);
    m_picture->m_virtualRect = MakeDesc(0, 0, 640, 480);
    m_text = gFramework->CreateLayer(7, MakeDesc(0, 0, 640, 480), 20, 1);
    m_text->SetTextBufferSize(2048);
    if (m_soundFrom > 0)
    {
      std::printf("probe: sound archive %d entries\n", LoadResFile("probesnd.sr"));
      MC::DFSound_ResetEvents();
      MC::DFSound_Init();
      s_sound.LoadSoundTable();
    }
  }

  void RunFrame() override
  {
    // A player is in the game once the framework hands the game its START.
    for (int p = 0; p < m_nPlayers; p++)
      if (gFramework->IsButtonDown(p, 0x10))
        m_inGame |= 1u << p;
    m_frames++;
    m_passFrames++;
    uint8_t* px = m_picture->GetBuffer();
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 256; x++)
        px[y * m_picture->m_nPitch + x] = static_cast<uint8_t>(x + y + m_frames);
  }

  void OnFrameSkip() override { m_passSkips++; }

  void Render() override
  {
    LogPass();
    m_text->ClearText();
    m_text->SetCursor(40, 200);
    m_text->Printf("@\x07"
                   "Framework probe  frame %d\n",
                   m_frames);
    for (int c = 0; c < 4; c++)
    {
      const StickState l = gFramework->GetStick(c, 0), r = gFramework->GetStick(c, 1);
      m_text->Printf("@\x0B"
                     "pad %d %s %08x L %d,%d R %d,%d\n",
                     c, gFramework->IsControllerConnected(c) ? "in " : "out",
                     gFramework->GetButtons(c), l.x, l.y, r.x, r.y);
    }
  }

private:
  // The loop's pacing: the frames each pass ran (every pass of a 60 Hz game renders).
  void LogPass()
  {
    if (m_pass < LOGGED_PASSES)
      std::printf("probe: pass %d frames %d skips %d\n", m_pass, m_passFrames, m_passSkips);
    m_pass++;
    m_passFrames = 0;
    m_passSkips = 0;
    for (int call = 1; m_soundFrom > 0 && call <= 3; call++)
      if (m_pass == m_soundFrom + 90 * (call - 1))
      {
        std::printf("probe: sound call %d\n", call);
        s_sound.SoundCall(call);
      }
    if (m_quitAfter > 0 && m_pass >= m_quitAfter)
    {
      std::printf("probe: leaving after %d passes\n", m_pass);
      m_quitAfter = 0;
      gFramework->ExitGame();
    }
    if (gFramework->IsButtonDown(0, 0x10) && gFramework->IsButtonDown(0, 0x20))
      gFramework->ExitGame();
  }

public:
  // While a menu holds the game paused: a line whenever the top menu or its panel's width
  // changes, so a menu's growth can be followed from outside.
  void IdleUpdate() override
  {
    const InGameMenuManager* m = gInGameMenuManager;
    const ZOR2Menu* top = m ? m->TopMenu() : nullptr;
    int id = -1, width = 0;
    for (int i = 0; top && i < InGameMenuManager::eMenuCount; i++)
      if (m->menu[i] == top)
        id = i;
    if (top && top->m_pPanel)
      width = top->m_pPanel->m_destRect.right - top->m_pPanel->m_destRect.left;
    if (id != m_loggedMenu || width != m_loggedWidth)
      std::printf("probe: menu %d width %d\n", id, width);
    m_loggedMenu = id;
    m_loggedWidth = width;
  }
  void MixSound(int16_t* left, int16_t* right, int count, int stride) override
  {
    if (m_soundFrom > 0)
    {
      s_sound.Update();
      MC::DFSound_Mix(left, right, count, stride);
      return;
    }
    constexpr double RATE = 48000.0, TWO_PI = 6.283185307179586;
    const bool on = m_toneFrom > 0 && m_pass >= m_toneFrom;
    for (int i = 0; i < count; i++)
    {
      const double l = on ? 8192.0 * std::sin(TWO_PI * 1000.0 * m_toneSamples / RATE) : 0.0;
      const double r = on ? 8192.0 * std::sin(TWO_PI * 1500.0 * m_toneSamples / RATE) : 0.0;
      if (left)
        left[i * stride] = static_cast<int16_t>(std::lround(l));
      if (right)
        right[i * stride] = static_cast<int16_t>(std::lround(r));
      if (on)
        m_toneSamples = (m_toneSamples + 1) % 48000;
    }
  }
  uint32_t GetPlayersInGame() override { return m_inGame; }
  int IsGameRunning() override { return 1; }
  void SaveScores() override { std::printf("probe: SaveScores\n"); }

private:
  Layer* m_picture = nullptr;
  Layer* m_text = nullptr;
  int m_frames = 0;
  int m_pass = 0;
  int m_passFrames = 0;
  int m_passSkips = 0;
  int m_quitAfter = 0;
  int m_toneFrom = 0;
  int m_toneSamples = 0;
  int m_soundFrom = 0;
  uint32_t m_inGame = 0;
  int m_loggedMenu = -1;
  int m_loggedWidth = 0;
};

ProbeGame* s_game = nullptr;
} // namespace

void CreateGame(const char* name)
{
  s_game = new ProbeGame(name);
  gGame = s_game;
}
