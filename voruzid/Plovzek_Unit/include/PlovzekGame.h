// PlovzekGame.h -- the tube racer's game object over the classic-game framework: the machine
// load ("plov.sr", the zero-power RAM, reset, sound, ROM patches, settings and scores, 160
// warm-up frames), the frame (four slices with interrupt level 5 between their halves), the pad
// as the cabinet's input channels, the sound-board commands handed to the sound class, the
// display into a 512 x 240 layer and the scores back into the persistent data.
#pragma once

#include <cstdint>

#include "framework/source/MC_Sound.h"
#include "framework/source/controllers.h"
#include "framework/source/fw.h"
#include "framework/source/layer.h"

struct Plovzek_Unit
{
  void* cpu = nullptr; // the 68010's state itself is global
  int32_t height = 0;
  int32_t width = 0;
  int32_t word0 = 0;
  uint32_t lastButtons = 0;
  uint8_t byte0 = 0;
  int16_t lastStickX = 0;
  int16_t lastStickY = 0;
  uint32_t word1 = 0;
  uint32_t word2 = 0;
};

constexpr int PLOVZEK_WARMUP_FRAMES = 160;
constexpr int PLOVZEK_LEVEL_MAX = 85;
constexpr int32_t PLOVZEK_SLICE_A = 12641;
constexpr int32_t PLOVZEK_SLICE_B = 11358;

struct PlovzekRomEntry
{
  const char* name;
  uint32_t bytes;
  uint8_t* (*destination)();
};
constexpr int PLOVZEK_ROM_ENTRIES = 3;
extern const PlovzekRomEntry g_plovzekRoms[PLOVZEK_ROM_ENTRIES];
inline constexpr const char PLOVZEK_ARCHIVE_NAME[] = "plov.sr";

// The opcode table, the level 14 and no players.
void PlovzekCreateMachine(Plovzek_Unit& unit);
// The ROM set from the archive into the board's memory (allocated and connected): null when
// every program image is whole, else the archive's name (PLOVZEK_ARCHIVE_NAME) when it does not
// load or the first image missing or cut. A missing or short zero-power RAM is no fault.
const char* PlovzekLoadRoms();
// Memory, "plov.sr" (a damaged ROM set stops the program), the zero-power RAM's byte order, reset,
// sound, the patches, settings and scores (when `data` has them), the warm-up frames.
void PlovzekLoadMachine(Plovzek_Unit& unit, cPersistentDataManager* data, MC::Sound65& sound);
void PlovzekRunFrame(Plovzek_Unit& unit);
// The pad into the channels (the framework's controller 0; a still pad without a framework).
void PlovzekUpdateInput(Plovzek_Unit& unit);
void PlovzekMapPad(Plovzek_Unit& unit, uint32_t buttons, const StickState& stick);
// One channel changed by its record (switch bits, analog steps within their limits).
void PlovzekStepInput(int channel, int bit, int value);
// The steering curve: 128 + or - (d x d) >> 7 for d = v - 128.
int PlovzekCurve(int v);
void PlovzekForwardSoundCommands(Plovzek_Unit& unit, MC::Sound65& sound);
// The keep-on-screen shift of a layer's placement rectangle.
void PlovzekKeepOnScreen(LayerDesc& rect);

class Plovzek_Game final : public Game
{
public:
  Plovzek_Game();
  void Init() override;
  void RunFrame() override;
  int RunCpuSlice(int owed) override;
  void Render() override;
  void MixSound(int16_t* left, int16_t* right, int count, int stride) override;
  uint32_t GetPlayersInGame() override;
  int IsGameRunning() override;
  void SaveScores() override;

  Plovzek_Unit m_unit;
  Layer* m_layer = nullptr;
  int32_t m_widthCopy = 0;
  LayerDesc m_layerDesc;
};
