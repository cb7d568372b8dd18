// MemoryCard.h -- the signed save block, the save file with its word checksum, the compilation's
// file set on the memory card, and the polled command scripts that drive the card library one
// step per frame.
#pragma once

#include "console/ee/mc.h"

#include <cstdint>
#include <string>
#include <vector>

// Result codes of ProcessCardCommand and the start operations.
constexpr int CARD_DONE = 0;
constexpr int CARD_FAILED = 1;
constexpr int CARD_BUSY = 4;

constexpr int CARD_STAGING_SIZE = 24576;
constexpr int CARD_SAVE_FILE_SIZE = CARD_STAGING_SIZE + 4;
constexpr int CARD_LOAD_SIZE = CARD_STAGING_SIZE - 4; // bytes a load delivers
constexpr int ICON_SYS_SIZE = 964;
constexpr int CARD_CLUSTERS_NEEDED = 196;

// Status bits of CheckCard.
constexpr int CARD_VALID_PORT = 1;
constexpr int CARD_PRESENT = 2;
constexpr int CARD_FORMATTED = 4;
constexpr int CARD_FILE_PRESENT = 8;
constexpr int CARD_READ_ONLY = 16;
constexpr int CARD_CAN_DELETE = 32;
constexpr int CARD_NO_SPACE = 64;

// The signature text appended to the signed bytes inside the digest. It is a setting of the
// program (environment variable ZOR2_SAVE_SIGNATURE), never printed; every program of the family
// must use the same value.
const std::string& SaveSignatureText();

// A request naming the live persistent data block and the signed size (21,732).
struct CardRequest
{
  uint8_t* data;
  int size;
};

// Options-menu status of a finished load: succeeded only when the script finished and the
// staged copy passed verification; a rejected copy is a failed load, never a success.
constexpr int CARD_STATUS_FAILED = 0x200;
constexpr int CARD_STATUS_SUCCEEDED = 0x400;
int LoadOutcomeStatus(int engine_result, bool accepted);
// The load column's message of a status (a printf format taking the slot name for failures).
const char* LoadStatusMessage(int status);

// Word checksum of a save file: the sum of words 1..n-1 of a buffer of n words.
uint32_t SaveWordChecksum(const uint8_t* buffer, int words);

class MemoryCardStorage
{
public:
  explicit MemoryCardStorage(console::ee::CardLibrary& library);

  // Signed block.
  static void ComputeSignature(const uint8_t* data, int length, uint8_t digest[20]);
  void SignAndStage(const CardRequest& request);
  // True when the staged copy was taken into the live block.
  bool VerifyAndAccept(const CardRequest& request);
  uint8_t* Staging() { return m_staging; }

  // Storage.
  void StorageInit(bool pal);
  int CheckCard(int port);
  static void PrintCardStatus(int bits);
  int GetCardState(int port);
  int StartSave(int port, const void* data, int size);
  int StartLoad(int port, void* destination, int size);
  int StartFormat(int port);
  int StartUnformat(int port);
  int StartDelete(int port, int entry);
  int ProcessCardCommand();
  void CreateSaveFiles(int port);
  void FreeCardBuffer();
  // Reads a whole disc (or development host) file; the outputs stay as they were when it does
  // not open.
  static void LoadDiscFile(const char* name, std::vector<uint8_t>& data);

  // The 256-byte launcher option area written to "option.sav".
  void SetOptionArea(uint8_t* area) { m_options = area; }
  void SetIcon(std::vector<uint8_t> icon);
  const char* DirectoryName() const { return m_dir.c_str(); }
  bool SaveCreated() const { return m_created; }
  bool SaveWritten() const { return m_written; }
  bool SaveClosed() const { return m_closed; }
  void ClearSaveIndicators() { m_created = m_written = m_closed = false; }

private:
  struct Entry
  {
    std::string name;
    uint8_t* data = nullptr;
    int size = 0;
  };

  int Start(int port, const uint8_t* script);
  int Fail(const char* message);
  int Refused(int rc, const char* message);
  int WaitIdle(int* last_cmd = nullptr, int* last_result = nullptr, bool print = false);
  int WaitStep();
  void BuildIconSys();
  // Writes path as a new file beside the old one and puts it in its place, waiting for each
  // step: true when it is there whole.
  bool WriteWhole(int port, const std::string& path, const void* data, int size);
  // Whether the card has room for the save's files beside the ones they replace.
  bool RoomForSave(int port);
  std::string Path(const std::string& name) const { return "/" + m_dir + "/" + name; }

  console::ee::CardLibrary& m_lib;
  uint8_t m_staging[CARD_STAGING_SIZE] = {};
  uint8_t m_icon_sys[ICON_SYS_SIZE] = {};
  std::vector<uint8_t> m_icon;
  Entry m_entries[3];
  console::hw::McDirEntry m_listing[32] = {};
  int m_listing_count = 0;
  int m_delete_index = 0;
  const uint8_t* m_script = nullptr;
  int m_step = 0;
  int m_loop_mark = 0;
  int m_port = 0;
  int m_retries = 10;
  int m_entry = 0;
  int m_fd = -1;
  int m_last_cmd = 0; // the command the last non-wait step issued
  std::vector<uint8_t> m_buffer;
  void* m_destination = nullptr;
  int m_load_size = 0;
  std::string m_dir = "BASLUS-37580";
  std::string m_save_name = "qtgames.sav";
  uint8_t* m_options = nullptr;
  bool m_created = false, m_written = false, m_closed = false;
  bool m_file_set_made = false;
  int m_check_phase = 0;
  int m_check_type = 0, m_check_free = 0, m_check_format = 0;
  int m_check_port = 0;
};
