// CrossLaunchBlock.h -- the persistent data's carrier across program switches: a sealed block
// parked with the launcher option records in the hand-off image at the top of graphics memory.
#pragma once

#include <cstdint>

constexpr int CLB_HEADER = 8;
constexpr int CLB_OPTION_BYTES = 252; // 9 launcher option records of 7 words
constexpr int CLB_OPTION_RECORDS = 9;

// Placement of an n-byte image: 256 pixels wide, 8-bit, ending at the top of the 4 MiB.
struct ImageLayout
{
  int width;
  int height;
  uint32_t address; // bytes
};
ImageLayout GetImageLayout(int bytes);

// Shown at start-up when the block that arrived is not valid.
constexpr char SETTINGS_LOST_MESSAGE[] = "Settings and Scores Lost\nPress \x80 To Continue.";

class CrossLaunchBlock
{
public:
  explicit CrossLaunchBlock(int payload_size);
  ~CrossLaunchBlock();
  CrossLaunchBlock(const CrossLaunchBlock&) = delete;
  CrossLaunchBlock& operator=(const CrossLaunchBlock&) = delete;

  void Reset();
  void Seal();
  uint32_t Checksum() const;
  bool IsValid() const;
  uint8_t* GetPayload() const { return buffer + CLB_HEADER; }
  uint8_t* GetBuffer() const { return buffer; }
  uint32_t GetAllocatedSize() const { return allocated_size; }
  uint32_t GetPayloadSize() const { return payload_size; }

  // Stores the autosave flag and the current game's exchanged settings bytes into the option
  // records, seals, and parks the image in graphics memory.
  // The option-record words the hand-off carries back: autosave into word 5 of every record,
  // the game's settings bytes 2, 3, 4 and 16 into words 0-3 of its record (game id + 4).
  static void StoreOptionRecords(uint8_t options[CLB_OPTION_BYTES], int game_id,
                                 const uint8_t* settings, uint32_t autosave);
  void SaveBeforeLaunch(uint8_t options[CLB_OPTION_BYTES], int game_id, const uint8_t* settings,
                        uint32_t autosave);
  // Reads the image back: the option records and the block, unchecked (the caller checks).
  void LoadAfterLaunch(uint8_t options[CLB_OPTION_BYTES]);
  // Start-up check: an invalid block shows the loss message (show waits for the button) and
  // starts over as a zero block. True when the block was valid.
  bool ValidateAtStart(void (*show)(const char* text));

private:
  uint32_t allocated_size;
  uint32_t payload_size;
  uint8_t* buffer;
};
