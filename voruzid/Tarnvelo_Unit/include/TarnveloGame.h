// TarnveloGame.h -- the polygon driving game's driver: loads the ROM set from "tarn.sr", moves
// settings and scores between the persistent data and the emulated NVRAM, runs the board frame
// by frame, maps the pad, forwards sound commands and turns the graphics processor's display
// into two 8-bit layers.
#pragma once

#include <cstdint>

#include "framework/source/MC_Sound.h"
#include "framework/source/controllers.h"
#include "framework/source/fw.h"
#include "framework/source/layer.h"
#include "voruzid/mc68000/m68k.h"

struct Tarnvelo_Unit
{
  M68kCpu* cpu = nullptr;
  int32_t height = 0;
  int32_t width = 0;
  uint32_t lastButtons = 0;
  int16_t lastStickX = -1;
  int8_t lastStart = 0; // the start value the switch last got
};

// One image of the ROM set.
struct RomLoadEntry
{
  const char* name;
  uint32_t bytes;
  uint8_t* (*destination)();
};
constexpr int TARNVELO_ROM_ENTRIES = 4;
extern const RomLoadEntry g_tarnveloRoms[TARNVELO_ROM_ENTRIES];
inline constexpr const char TARNVELO_ARCHIVE_NAME[] = "tarn.sr";

// NVRAM image offsets (68010 address minus 0xFF4000).
constexpr int NV_SETTINGS = 1078;
constexpr int NV_SETTINGS_CHECK = 1086;
constexpr int NV_BOARDS = 1088;
constexpr int NV_BOARDS_CHECK = 1818;
constexpr int NV_RECORDS = 1820;
constexpr int NV_RECORDS_CHECK = 1902;
constexpr int NV_NAME_BYTES = 20;
constexpr int TARNVELO_GAME_ID = 4;
constexpr int TARNVELO_START_FRAMES = 211;
inline int NvScoreOffset(int board, int k)
{
  return 1096 + 240 * board + 24 * k;
}
inline int NvRecordOffset(int k)
{
  return 1820 + 24 * k;
}

void NvramWriteMasked(int offset, uint8_t value, uint8_t mask, int c1, int c2, int c3);
void NvramSetOption(int offset, uint8_t value, uint8_t mask);
void NvramSetCheckWord(int start, int end);

// The ROM set from the archive into the board's buffers (allocated): null when every program
// image is whole, else the archive's name (TARNVELO_ARCHIVE_NAME) when it does not load or the
// first image missing or cut. A missing or short zero-power RAM is no fault.
const char* TarnveloLoadRoms();
// Board reset, ROM set (a damaged one stops the program), processor reset, sound start, then
// (with data) settings and scores into the NVRAM image, then the start-up frames.
void TarnveloLoadMachine(Tarnvelo_Unit& unit, cPersistentDataManager* data, MC::Sound65& sound);
// The settings record and the score boards into the NVRAM image (the load's middle steps).
void TarnveloInjectPersistentData(const cPersistentDataManager& data);
// One 60 Hz frame: pad, four slices with level 5 between their halves.
void TarnveloRunFrame(Tarnvelo_Unit& unit);
// The pad of the frame into switches, channels and pedal states.
void TarnveloMapPad(Tarnvelo_Unit& unit, uint32_t buttons, const StickState& stick);
void TarnveloMapPadInput(Tarnvelo_Unit& unit);
void TarnveloForwardSoundCommands(Tarnvelo_Unit& unit, MC::Sound65& sound);
// Frame memory of display index 1..4.
const uint8_t* TarnveloDisplaySource(int index, int32_t panelOffset);
void TarnveloRender(Tarnvelo_Unit& unit, uint8_t* upperPixels, int upperPitch,
                    uint8_t* upperPalette, uint8_t* lowerPixels, int lowerPitch,
                    uint8_t* lowerPalette);
void TarnveloSaveScores(Tarnvelo_Unit& unit, cPersistentDataManager& data);

class Tarnvelo_Game final : public Game
{
public:
  Tarnvelo_Game();
  void Init() override;
  void RunFrame() override;
  int RunCpuSlice(int owed) override;
  void Render() override;
  void MixSound(int16_t* left, int16_t* right, int count, int stride) override;
  uint32_t GetPlayersInGame() override;
  int IsGameRunning() override;
  void SaveScores() override;

  M68kCpu m_cpu;
  Tarnvelo_Unit m_unit;
  Layer* m_upperLayer = nullptr;
  Layer* m_lowerLayer = nullptr;
  int32_t m_pitch = 0;
  LayerDesc m_layerDesc;
};
