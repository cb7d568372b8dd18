// PersistentData.h -- the persistent data block (settings, screen rectangles, score boards and
// run-time fields) and its accessor, shared by every classic program of the family.
#pragma once

#include <cstdint>

#include "console/base/fuzz_mark.h"

// Block layout: offsets are a card file format and part of the hand-off image.
constexpr int PD_BLOCK_SIZE = 23564;
constexpr int PD_DIGEST = 0;
constexpr int PD_VERSION = 20;
constexpr int PD_SAVED_SIZE = 24;
constexpr int PD_SETTINGS = 28;
constexpr int PD_SETTINGS_SIZE = 180;
constexpr int PD_AUTOSAVE = 928;
constexpr int PD_RECTS = 932;
constexpr int PD_SAFE_VALUES = 1012;
constexpr int PD_SCORES = 1032;
constexpr int PD_INITIALS = 6408;
constexpr int PD_MARKER = 21732;
constexpr int PD_RUN_FLAGS = 21736;
constexpr int PD_GAME_ID = 21740;
constexpr int PD_DESCRIPTORS = 21744;
constexpr int PD_DESCRIPTOR_SIZE = 56;
constexpr int PD_LABELS = 22028;
constexpr int PD_SAVED_BYTES = 21732; // what the card stores, signed
constexpr int PD_SCORE_BYTES = 20700;
constexpr int PD_VERSION_CURRENT = 23;
constexpr uint32_t PD_MARKER_VALUE = 0xDEADBEEFu;
constexpr int PD_GAMES = 5;
constexpr int PD_BOARD_TYPES = 4;
constexpr int MAX_SCORE_ARRAY_SIZE = 336;
constexpr int MAX_INTIALS_ARRAY_SIZE = 3831;
constexpr int PD_LABEL_CONFIGS = 3;
constexpr int PD_LABELS_PER_CONFIG = 16;
constexpr int PD_LABEL_SIZE = 32;
static_assert(PD_SCORES + PD_BOARD_TYPES * MAX_SCORE_ARRAY_SIZE * 4 == PD_INITIALS);
static_assert(PD_INITIALS + PD_BOARD_TYPES * MAX_INTIALS_ARRAY_SIZE == PD_SAVED_BYTES);
static_assert(PD_DESCRIPTORS + PD_GAMES * PD_DESCRIPTOR_SIZE + 4 == PD_LABELS);
static_assert(PD_LABELS + PD_LABEL_CONFIGS * PD_LABELS_PER_CONFIG * PD_LABEL_SIZE == PD_BLOCK_SIZE);
static_assert(PD_SAVED_BYTES - PD_SCORES == PD_SCORE_BYTES);

// Score word flags.
constexpr uint32_t SCORE_VALUE_MASK = 0x3FFFFFFFu;
constexpr uint32_t SCORE_KEPT = 0x40000000u;
constexpr uint32_t SCORE_PLAYER = 0x80000000u;

// Score-board descriptor fields (offsets inside a 56-byte descriptor, i16 each).
constexpr int SB_BOARDS = 4;
constexpr int SB_INITIALS_LENGTH = 6;
constexpr int SB_POSITIONS = 8;
constexpr int SB_SCORE_COUNT = 10;
constexpr int SB_INITIALS_COUNT = 12;
constexpr int SB_SCORE_BASE = 14;
constexpr int SB_INITIALS_BASE = 16;

class cPersistentDataManager
{
public:
  virtual ~cPersistentDataManager() = default;

  // Attaches the block (the payload of the cross-launch block) and initialises it.
  void LoadGameInfoFromStorage(uint8_t* block);

  uint8_t* GetData() const { return data; }
  int GetDataSize() const { return data ? PD_SAVED_BYTES : 0; }
  int GetScoreDataSize() const { return data ? PD_SCORE_BYTES : 0; }
  uint32_t GetVersion() const { return Word(PD_VERSION); }
  void SetVersion(uint32_t v) { SetWord(PD_VERSION, v); }
  uint32_t GetCurrentGameId() const { return Word(PD_GAME_ID); }
  void SetCurrentGameId(uint32_t id) { SetWord(PD_GAME_ID, id); }
  void MarkStarted() { SetWord(PD_RUN_FLAGS, 1); }
  bool IsStarted() const { return Word(PD_RUN_FLAGS) != 0; }
  void MarkExiting() { SetWord(PD_RUN_FLAGS, Word(PD_RUN_FLAGS) | 32u); }
  bool IsExiting() const { return (Word(PD_RUN_FLAGS) & 32u) != 0; }
  uint32_t GetAutoSave() const { return Word(PD_AUTOSAVE); }
  void SetAutoSave(uint32_t v) { SetWord(PD_AUTOSAVE, v); }

  uint8_t* GetGameSettings(int game) const;
  int32_t* GetSafeRect(int game) const;
  bool AreContinuesAllowed() const;

  bool GetScoreEntry(int game, int board, char** name, int position, uint32_t* score,
                     int board_type, uint32_t* flags) const;
  bool SetScoreEntry(int game, int board, const char* name, int position, uint32_t score,
                     int board_type);
  bool SetNewScoreEntry(int game, int board, const char* name, int position, uint32_t score,
                        int board_type);
  uint32_t GetNewScore(int game, int board, int board_type) const;
  uint32_t* FindUnreportedScore(int game, int board, int board_type) const;
  int GetScoreBoardType(int game) const;

  char* GetControlLabel(int config, int index) const;
  void SetControlLabel(int config, int index, const char* text);

  void SaveGameInfoToStorage();
  void CalculateBoardSize();
  void ClearData();
  void ClearScores(int mode, int board_type);
  void ClearGameScores(int game);
  // The same and board type 0 as well, where the game drivers keep their scores.
  void ClearAllGameScores(int game);

  // Entry indices into a board type's score and initials tables; -1 after a range report.
  int GetScoreIndex(int game, int board, int position) const;
  int GetInitialsIndex(int game, int board, int position) const;
  // A game's descriptor word (0 for a game out of range); the score paths read it hundreds of
  // times a save.
  FUZZ_NO_HOOKS int16_t Descriptor(int game, int field) const;

protected:
  uint8_t* data = nullptr;

private:
  uint32_t Word(int offset) const;
  void SetWord(int offset, uint32_t v);
  void SetDescriptor(int game, int field, int16_t v);
  void SetupScoreBoards();
  bool IsNewScoreEntry(int game, int board, const char* name, uint32_t score) const;
  // GetScoreIndex and GetInitialsIndex of one entry.
  void EntryIndices(int game, int board, int position, int& si, int& ii) const;
  // Zeroes one game's score words and names in board types first_type to 3.
  void ClearGameEntries(int game, int first_type);
  uint32_t* ScoreTable(int board_type) const;
  char* InitialsTable(int board_type) const;
};
