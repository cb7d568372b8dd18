// PersistentData.cpp -- the persistent data accessor: block initialisation, score boards, labels.
#include "framework/source/PersistentData.h"

#include "framework/source/fwassert.h"
#include "framework/source/layer.h"

#include <cstdio>
#include <cstring>

namespace
{
// Reports through the framework's assertion service with the site's own ignore flag.
void Report(const char* description, const char* expression, int line, int* ignore)
{
  // A non-zero flag silences the site before any text is built. The same pointer goes to FwAssert,
  // so each site keeps its own flag.
  if (*ignore)
    return;
  char text[512];
  std::snprintf(text, sizeof text, "ASSERTION FAILED:\n     Description:%s\n     Expression:%s\n",
                description, expression);
  FwAssert(text, 0, ignore, "PersistentData", line);
}

// The constant part of a game's descriptor; bases and totals are derived from it. A game holds
// boards * positions score words, and that number times initials_length bytes of names.
struct BoardLayout
{
  int16_t boards, positions, initials_length;
};
// Indexed by game. The rows need 16 + 54 + 54 + 120 + 40 = 284 score words and 48 + 162 + 162 +
// 2400 + 800 = 3572 name bytes per board type, within the limits of 336 and 3831. Changing a row
// moves the bases of the games after it, and so the place of their entries in stored blocks.
constexpr BoardLayout LAYOUT[PD_GAMES] = {
    {1, 16, 3}, {1, 54, 3}, {1, 54, 3}, {6, 20, 20}, {4, 10, 20}};

// The built-in default entries, shaped like one board type's tables. Only the player-entry flag
// depends on them: a stored entry equal to a default is not a player's.
const uint32_t DEFAULT_SCORES[MAX_SCORE_ARRAY_SIZE] = {};
const char DEFAULT_INITIALS[MAX_INTIALS_ARRAY_SIZE] = {};

// One flag per report site, shared by all accessors in the process.
int s_ignore_version, s_ignore_initials, s_ignore_scores, s_ignore_score_game, s_ignore_score_board,
    s_ignore_score_position, s_ignore_initials_game, s_ignore_initials_board,
    s_ignore_initials_position, s_ignore_board_type, s_ignore_live;
} // namespace

// With no block attached a word reads as 0, so the getters built on this work before loading. The
// offset is not checked. The memcpy avoids any alignment demand on it.
uint32_t cPersistentDataManager::Word(int offset) const
{
  if (!data)
    return 0;
  uint32_t v;
  std::memcpy(&v, data + offset, 4);
  return v;
}

void cPersistentDataManager::SetWord(int offset, uint32_t v)
{
  if (data)
    std::memcpy(data + offset, &v, 4);
}

// The field is a byte offset inside the 56-byte descriptor, not an index. The 0 for a missing
// block or bad game makes range checks such as board >= boards fail without a separate test.
int16_t cPersistentDataManager::Descriptor(int game, int field) const
{
  if (!data || game < 0 || game >= PD_GAMES)
    return 0;
  int16_t v;
  std::memcpy(&v, data + PD_DESCRIPTORS + PD_DESCRIPTOR_SIZE * game + field, 2);
  return v;
}

// Unlike SetWord this does not test the block or the game; its callers do so first.
void cPersistentDataManager::SetDescriptor(int game, int field, int16_t v)
{
  std::memcpy(data + PD_DESCRIPTORS + PD_DESCRIPTOR_SIZE * game + field, &v, 2);
}

// Board types lie back to back, 336 words each, so type 1 starts at byte 1032 + 1344 = 2376.
// Callers check the type and the block beforehand, and the block must be aligned for 32-bit
// access.
uint32_t* cPersistentDataManager::ScoreTable(int board_type) const
{
  return reinterpret_cast<uint32_t*>(data + PD_SCORES + 4 * MAX_SCORE_ARRAY_SIZE * board_type);
}

char* cPersistentDataManager::InitialsTable(int board_type) const
{
  return reinterpret_cast<char*>(data + PD_INITIALS + MAX_INTIALS_ARRAY_SIZE * board_type);
}

void cPersistentDataManager::LoadGameInfoFromStorage(uint8_t* block)
{
  std::printf("LoadGameInfoFromStorage\n");
  data = block;
  if (!data)
    return;
  // Version 0 marks a block that was never initialised. Just that case gets the marker and has
  // auto-save switched on; a block with a version keeps its stored auto-save setting.
  if (GetVersion() == 0)
  {
    SetVersion(PD_VERSION_CURRENT);
    SetWord(PD_MARKER, PD_MARKER_VALUE);
    SetAutoSave(1);
  }
  else if (GetVersion() != PD_VERSION_CURRENT)
  {
    // A foreign version is reported but left in place, and loading goes on with the data as it is.
    Report("Version Number MisMatch, Possible Corrupt Data Or New Uninitialized Data, hit F9 "
           "(ps2) or F5 (xbox) to continue!\n",
           "0", 54, &s_ignore_version);
  }
  // The descriptors lie beyond PD_SAVED_BYTES, so they do not come from a card and are rebuilt on
  // every load. The layout must be written first, because CalculateBoardSize multiplies its
  // counts.
  SetupScoreBoards();
  CalculateBoardSize();
}

void cPersistentDataManager::SetupScoreBoards()
{
  for (int g = 0; g < PD_GAMES; g++)
  {
    SetDescriptor(g, SB_BOARDS, LAYOUT[g].boards);
    SetDescriptor(g, SB_POSITIONS, LAYOUT[g].positions);
    SetDescriptor(g, SB_INITIALS_LENGTH, LAYOUT[g].initials_length);
  }
}

// Gives each game the running totals of the games before it as its bases. Game 3 gets score base
// 16 + 54 + 54 = 124 and initials base 48 + 162 + 162 = 372, then adds 120 and 2400 for game 4.
void cPersistentDataManager::CalculateBoardSize()
{
  if (!data)
    return;
  int total_scores = 0, total_initials = 0;
  for (int g = 0; g < PD_GAMES; g++)
  {
    SetDescriptor(g, SB_SCORE_BASE, int16_t(total_scores));
    SetDescriptor(g, SB_INITIALS_BASE, int16_t(total_initials));
    const int scores = Descriptor(g, SB_BOARDS) * Descriptor(g, SB_POSITIONS);
    const int initials = Descriptor(g, SB_INITIALS_LENGTH) * scores;
    SetDescriptor(g, SB_SCORE_COUNT, int16_t(scores));
    SetDescriptor(g, SB_INITIALS_COUNT, int16_t(initials));
    total_scores += scores;
    total_initials += initials;
  }
  // Equality already counts as too many, because entries start at index 1 and the last one
  // therefore sits at the total itself. The report does not stop the run; the index look-ups
  // return -1 for entries past the end.
  if (total_initials >= MAX_INTIALS_ARRAY_SIZE)
    Report("cPersistentDataManager::CalculateBoardSize - too many initials",
           "totalInitialSize < MAX_INTIALS_ARRAY_SIZE", 523, &s_ignore_initials);
  if (total_scores >= MAX_SCORE_ARRAY_SIZE)
    Report("cPersistentDataManager::CalculateBoardSize - too many scores",
           "totalScoreSize < MAX_SCORE_ARRAY_SIZE", 524, &s_ignore_scores);
}

uint8_t* cPersistentDataManager::GetGameSettings(int game) const
{
  if (!data || game < 0 || game >= PD_GAMES)
    return nullptr;
  return data + PD_SETTINGS + PD_SETTINGS_SIZE * game;
}

// Returns a pointer into the block after checking the stored rectangle. Each edge must lie between
// the full-screen edge and the safe-screen edge, both included.
int32_t* cPersistentDataManager::GetSafeRect(int game) const
{
  if (!data || game < 0 || game >= PD_GAMES)
    return nullptr;
  int32_t* r = reinterpret_cast<int32_t*>(data + PD_RECTS + 16 * game); // top, bottom, left, right
  const LayerDesc& s = gFullScreenRect;
  const LayerDesc& d = gSafeScreenRect;
  const bool inside = r[0] >= s.top && r[0] <= d.top && r[1] >= d.bottom && r[1] <= s.bottom &&
                      r[2] >= s.left && r[2] <= d.left && r[3] >= d.right && r[3] <= s.right;
  // One bad edge discards the whole rectangle, and the zeros are written to the block itself
  // although the method is const.
  if (!inside)
    r[0] = r[1] = r[2] = r[3] = 0;
  return r;
}

// Without a block, or for game 3, continues are allowed and no setting is read. A current game id
// out of range yields no settings and therefore false.
bool cPersistentDataManager::AreContinuesAllowed() const
{
  if (!data || GetCurrentGameId() == 3)
    return true;
  const uint8_t* settings = GetGameSettings(int(GetCurrentGameId()));
  return settings && int8_t(settings[4]) != 0;
}

int cPersistentDataManager::GetScoreIndex(int game, int board, int position) const
{
  if (game < 0 || game >= PD_GAMES)
  {
    Report("illegal GameID, out of Range", "0", 266, &s_ignore_score_game);
    return -1;
  }
  if (board < 0 || board >= Descriptor(game, SB_BOARDS))
  {
    Report("illegal board_number, out of Range", "0", 271, &s_ignore_score_board);
    return -1;
  }
  const int positions = Descriptor(game, SB_POSITIONS);
  if (position < 0 || position >= positions)
  {
    Report("illegal board_position, out of Range", "0", 276, &s_ignore_score_position);
    return -1;
  }
  // The 1 leaves slot 0 of the table unused. Game 3, board 2, position 5 gives 124 + 1 + 2 * 20 +
  // 5 = 170.
  const int index = Descriptor(game, SB_SCORE_BASE) + 1 + board * positions + position;
  return index < MAX_SCORE_ARRAY_SIZE ? index : -1;
}

int cPersistentDataManager::GetInitialsIndex(int game, int board, int position) const
{
  if (game < 0 || game >= PD_GAMES)
  {
    Report("illegal GameID Entered for ScoreBoard, Illegal GameID entered make sure its between 0 "
           "and 19",
           "0", 293, &s_ignore_initials_game);
    return -1;
  }
  // A game without boards gets index 0 and no report here, whereas GetScoreIndex reports it and
  // returns -1.
  if (Descriptor(game, SB_BOARDS) == 0)
    return 0;
  if (board < 0 || board >= Descriptor(game, SB_BOARDS))
  {
    Report("illegal Scoreboard_number, Your Input is either less than 0 or Greater than the "
           "number of score boards for this game",
           "0", 302, &s_ignore_initials_board);
    return -1;
  }
  const int positions = Descriptor(game, SB_POSITIONS);
  if (position < 0 || position >= positions)
  {
    Report("illegal Scoreboard_position, Your Input is either less than 0 or Greater than the "
           "number of listings for this scoreboard",
           "0", 307, &s_ignore_initials_position);
    return -1;
  }
  const int length = Descriptor(game, SB_INITIALS_LENGTH);
  // The same order as the scores, scaled by the name length: game 3, board 2, position 5 gives 372
  // + 1 + 800 + 100 = 1273.
  const int index =
      Descriptor(game, SB_INITIALS_BASE) + 1 + board * positions * length + position * length;
  // The whole name must fit, not just its first byte.
  return index + length <= MAX_INTIALS_ARRAY_SIZE ? index : -1;
}

void cPersistentDataManager::EntryIndices(int game, int board, int position, int& si, int& ii) const
{
  // A position on one of the game's boards has both worked out at once, as the look-ups would
  // (they check the game, board and position again for each index; a load or save asks for
  // every position of a board); any other goes to the look-ups, which report it.
  const int boards = Descriptor(game, SB_BOARDS);
  const int positions = Descriptor(game, SB_POSITIONS);
  if (data != nullptr && game >= 0 && game < PD_GAMES && board >= 0 && board < boards &&
      position >= 0 && position < positions)
  {
    // These formulas repeat those of GetScoreIndex and GetInitialsIndex, and IsNewScoreEntry has
    // them once more. All three places must change together, or entries would be written and
    // looked up at different slots.
    const int score = Descriptor(game, SB_SCORE_BASE) + 1 + board * positions + position;
    si = score < MAX_SCORE_ARRAY_SIZE ? score : -1;
    const int length = Descriptor(game, SB_INITIALS_LENGTH);
    const int initials =
        Descriptor(game, SB_INITIALS_BASE) + 1 + board * positions * length + position * length;
    ii = initials + length <= MAX_INTIALS_ARRAY_SIZE ? initials : -1;
    return;
  }
  si = GetScoreIndex(game, board, position);
  ii = GetInitialsIndex(game, board, position);
}

// The outputs are optional and stay untouched when the result is false. Score and flags are split
// from one word: 0x800003E8 gives score 1000 and the flag SCORE_PLAYER.
bool cPersistentDataManager::GetScoreEntry(int game, int board, char** name, int position,
                                           uint32_t* score, int board_type, uint32_t* flags) const
{
  if (!data || game < 0 || game >= PD_GAMES || Descriptor(game, SB_POSITIONS) == 0)
    return false;
  if (board_type < 0 || board_type >= PD_BOARD_TYPES)
    return false;
  int si, ii;
  EntryIndices(game, board, position, si, ii);
  if (si < 0 || ii < 0)
    return false;
  const uint32_t word = ScoreTable(board_type)[si];
  if (score)
    *score = word & SCORE_VALUE_MASK;
  if (flags)
    *flags = word & (SCORE_KEPT | SCORE_PLAYER);
  // The name points into the block and is not a copy. A name that fills its field has no
  // terminator, so readers must stop after the game's initials length.
  if (name)
    *name = Descriptor(game, SB_INITIALS_LENGTH) == 0 ? nullptr : InitialsTable(board_type) + ii;
  return true;
}

// Returns false as soon as one position of the board has this score and name among the defaults.
// The position being written does not matter, so a default entry that moved down the board still
// counts as a default.
bool cPersistentDataManager::IsNewScoreEntry(int game, int board, const char* name,
                                             uint32_t score) const
{
  const int length = Descriptor(game, SB_INITIALS_LENGTH);
  const int positions = Descriptor(game, SB_POSITIONS);
  // On a valid board the indices report nothing: both are worked out here as the look-ups
  // would (a save asks this for every position of the board, and with every default score 0 a
  // score of 0 matches every position), and only a position whose default score matches has
  // its initials compared.
  const bool valid =
      game >= 0 && game < PD_GAMES && board >= 0 && board < Descriptor(game, SB_BOARDS);
  const int base = valid ? Descriptor(game, SB_SCORE_BASE) + 1 + board * positions : 0;
  const int initialsBase =
      valid ? Descriptor(game, SB_INITIALS_BASE) + 1 + board * positions * length : 0;
  for (int p = 0; p < positions; p++)
  {
    const int si =
        valid ? (base + p < MAX_SCORE_ARRAY_SIZE ? base + p : -1) : GetScoreIndex(game, board, p);
    if (valid && (si < 0 || DEFAULT_SCORES[si] != score))
      continue;
    const int at = initialsBase + p * length;
    const int ii = valid ? (at + length <= MAX_INTIALS_ARRAY_SIZE ? at : -1)
                         : GetInitialsIndex(game, board, p);
    if (si < 0 || ii < 0)
      continue;
    if (DEFAULT_SCORES[si] != score)
      continue;
    // Where a game stores no names, the score alone decides.
    if (length == 0 || std::strncmp(DEFAULT_INITIALS + ii, name ? name : "", size_t(length)) == 0)
      return false;
  }
  return true;
}

// Stores an entry and works out its flags afresh: SCORE_PLAYER from the defaults, SCORE_KEPT from
// the entry being replaced.
bool cPersistentDataManager::SetScoreEntry(int game, int board, const char* name, int position,
                                           uint32_t score, int board_type)
{
  if (!data || game < 0 || game >= PD_GAMES || Descriptor(game, SB_POSITIONS) == 0)
    return false;
  if (board_type < 0 || board_type >= PD_BOARD_TYPES)
    return false;
  int si, ii;
  EntryIndices(game, board, position, si, ii);
  if (si < 0 || ii < 0)
    return false;
  // Flag bits passed in with the score are dropped, so callers cannot set them here.
  uint32_t value = score & SCORE_VALUE_MASK;
  if (IsNewScoreEntry(game, board, name, value))
    value |= SCORE_PLAYER;
  bool same_name = true;
  const int length = Descriptor(game, SB_INITIALS_LENGTH);
  if (length != 0)
  {
    char* stored = InitialsTable(board_type) + ii;
    const char* text = name ? name : "";
    // The comparison must come before the copy, which overwrites the old name.
    same_name = std::strncmp(stored, text, size_t(length)) == 0;
    // strncpy fills the rest of a short name with zeros, clearing a longer predecessor, and adds
    // no terminator to a full one.
    std::strncpy(stored, text, size_t(length));
  }
  uint32_t& word = ScoreTable(board_type)[si];
  // SCORE_KEPT survives just when the same name and score are stored again. Over 0xC00003E8,
  // saving 1000 under the same name keeps the bit; saving 1001 loses it.
  if (same_name && (word & SCORE_VALUE_MASK) == (value & SCORE_VALUE_MASK))
    value |= word & SCORE_KEPT;
  word = value;
  return true;
}

// Unlike SetScoreEntry this compares nothing: the entry is marked as a player's and SCORE_KEPT is
// cleared, even when the same entry was already there.
bool cPersistentDataManager::SetNewScoreEntry(int game, int board, const char* name, int position,
                                              uint32_t score, int board_type)
{
  if (!data || game < 0 || game >= PD_GAMES || Descriptor(game, SB_POSITIONS) == 0)
    return false;
  if (board_type < 0 || board_type >= PD_BOARD_TYPES)
    return false;
  int si, ii;
  EntryIndices(game, board, position, si, ii);
  if (si < 0 || ii < 0)
    return false;
  ScoreTable(board_type)[si] = (score & SCORE_VALUE_MASK) | SCORE_PLAYER;
  const int length = Descriptor(game, SB_INITIALS_LENGTH);
  if (length != 0)
    std::strncpy(InitialsTable(board_type) + ii, name ? name : "", size_t(length));
  return true;
}

// Scans from position 0 and returns the first entry marked as a player's. The result 0 can mean no
// such entry, bad arguments or a stored score of 0.
uint32_t cPersistentDataManager::GetNewScore(int game, int board, int board_type) const
{
  if (!data || game < 0 || game >= PD_GAMES || board_type < 0 || board_type >= PD_BOARD_TYPES)
    return 0;
  for (int p = 0; p < Descriptor(game, SB_POSITIONS); p++)
  {
    const int si = GetScoreIndex(game, board, p);
    if (si < 0)
      return 0;
    const uint32_t word = ScoreTable(board_type)[si];
    if (word & SCORE_PLAYER)
      return word & SCORE_VALUE_MASK;
  }
  return 0;
}

uint32_t* cPersistentDataManager::FindUnreportedScore(int game, int board, int board_type) const
{
  if (!data || game < 0 || game >= PD_GAMES || board_type < 0 || board_type >= PD_BOARD_TYPES)
    return nullptr;
  // The report does not end the call; type 3 is searched like the others.
  if (board_type == 3)
    Report("Invalid ScoreBoardType for XBOX_LIVE!", "0", 395, &s_ignore_live);
  for (int p = 0; p < Descriptor(game, SB_POSITIONS); p++)
  {
    const int si = GetScoreIndex(game, board, p);
    if (si < 0)
      return nullptr;
    uint32_t* word = &ScoreTable(board_type)[si];
    // The first player entry settles the search. If it already has SCORE_KEPT the answer is null,
    // even when a later player entry lacks it. Otherwise the caller gets the word inside the block
    // and can change its flags in place.
    if (*word & SCORE_PLAYER)
      return (*word & SCORE_KEPT) ? nullptr : word;
  }
  return nullptr;
}

int cPersistentDataManager::GetScoreBoardType(int game) const
{
  const uint8_t* settings = GetGameSettings(game);
  if (!settings)
    return 0;
  // The setting is not the board type itself: 1 and 2 map to themselves, 0 maps to type 3, and
  // other values are reported and also give 3.
  switch (int8_t(settings[2]))
  {
  case 1:
    return 1;
  case 2:
    return 2;
  case 0:
    return 3;
  default:
    Report("Can not Determine Correct Score for Game!", "0", 333, &s_ignore_board_type);
    return 3;
  }
}

char* cPersistentDataManager::GetControlLabel(int config, int index) const
{
  if (!data || config < 0 || config >= PD_LABEL_CONFIGS || index < 0 ||
      index >= PD_LABELS_PER_CONFIG)
    return nullptr;
  // Labels are stored configuration by configuration: config 1, index 2 is label 18, at byte 22028
  // + 576 = 22604.
  return reinterpret_cast<char*>(data + PD_LABELS +
                                 PD_LABEL_SIZE * (config * PD_LABELS_PER_CONFIG + index));
}

void cPersistentDataManager::SetControlLabel(int config, int index, const char* text)
{
  char* label = GetControlLabel(config, index);
  if (!label)
    return;
  // Null text clears the label. The last byte is then forced to zero, so at most 31 characters are
  // kept and, unlike score names, a label set here is terminated.
  std::strncpy(label, text ? text : "", PD_LABEL_SIZE);
  label[PD_LABEL_SIZE - 1] = 0;
}

// Writes no storage itself; it only stamps the current version, so a block reported at load passes
// the version check next time.
void cPersistentDataManager::SaveGameInfoToStorage()
{
  std::printf("SaveGameInfoToStorage\n");
  if (data && GetVersion() != PD_VERSION_CURRENT)
    SetVersion(PD_VERSION_CURRENT);
}

// This also wipes the version and the board descriptors. Score calls then fail until
// LoadGameInfoFromStorage runs again, which treats the block as new.
void cPersistentDataManager::ClearData()
{
  if (data)
    std::memset(data, 0, PD_BLOCK_SIZE);
}

void cPersistentDataManager::ClearScores(int mode, int board_type)
{
  if (!data)
    return;
  if (mode == 1)
  {
    // The score and initials tables are adjacent, so one fill of 5376 + 15324 = 20700 bytes clears
    // all four board types.
    std::memset(data + PD_SCORES, 0, PD_SCORE_BYTES);
    return;
  }
  // Type 0 is refused here; mode 1 does clear it.
  if (board_type <= 0 || board_type >= PD_BOARD_TYPES)
    return;
  std::memset(ScoreTable(board_type), 0, 4 * MAX_SCORE_ARRAY_SIZE);
  std::memset(InitialsTable(board_type), 0, MAX_INTIALS_ARRAY_SIZE);
}

void cPersistentDataManager::ClearGameScores(int game)
{
  ClearGameEntries(game, 1);
}

void cPersistentDataManager::ClearAllGameScores(int game)
{
  ClearGameEntries(game, 0);
}

// Clears the game's slice in each table from first_type up; starting at 1 spares type 0. For game
// 1 that is 54 words from index 17 and 162 name bytes from index 49.
void cPersistentDataManager::ClearGameEntries(int game, int first_type)
{
  if (!data || game < 0 || game >= PD_GAMES)
    return;
  const int scores = Descriptor(game, SB_SCORE_COUNT);
  const int initials = Descriptor(game, SB_INITIALS_COUNT);
  const int score_base = Descriptor(game, SB_SCORE_BASE) + 1;
  const int initials_base = Descriptor(game, SB_INITIALS_BASE) + 1;
  // Bases and counts come from the block, so the range is checked before filling, to keep the
  // writes inside one type's table.
  if (score_base + scores > MAX_SCORE_ARRAY_SIZE ||
      initials_base + initials > MAX_INTIALS_ARRAY_SIZE)
    return;
  for (int t = first_type; t < PD_BOARD_TYPES; t++)
  {
    std::memset(ScoreTable(t) + score_base, 0, 4 * size_t(scores));
    std::memset(InitialsTable(t) + initials_base, 0, size_t(initials));
  }
}
