// snd.h -- the sound processor's link: its boot, the 16-bit host port with a transmit and a
// receive ring on the sound interrupt, the command table chosen by the sound software's
// version, the reset with its hello, the master and attract volume and the volume buttons.
//
// Serves the kernel start (snd_boot, snd_interrupt), the self-test's start and sound screens
// and the game: snd_reset, snd_cmd, snd_query, snd_send, snd_send_block, snd_queue_level,
// snd_receive, snd_set_volume, snd_volume_buttons.
#pragma once

#include <cstdint>

constexpr int SND_RING = 64; // entries a ring has; it holds at most 63 words
constexpr int SND_COMMANDS = 20;
constexpr uint16_t SND_HELLO = 0x5555;
constexpr uint16_t SND_LOG_END = 0xCA6E; // ends the error log's reply

// The command table's indexes this image uses by name.
enum : int
{
  SND_CMD_STOP = 0,
  SND_CMD_ATTRACT_ON = 1,
  SND_CMD_GAME_ON = 2,
  SND_CMD_VERSION = 4,
  SND_CMD_CHECKSUM_START = 5,
  SND_CMD_MASTER = 6,
  SND_CMD_ATTRACT = 7,
  SND_CMD_VERSION_Q = 8,
  SND_CMD_PROJECT = 9,
  SND_CMD_LOG_CLEAR = 11,
  SND_CMD_LOG = 12,
  SND_CMD_CHECKSUMS = 13,
  SND_CMD_SPEAKER = 15,
};

// Loads the sound processor's program through the boot ports: 0, or the stage that failed
// (1 not ready or no final acknowledgement, 2 the block, 3 the postamble). The kernel start
// calls it once and goes on whatever it returns.
int snd_boot();

// mode < 0: queues the stop-all word, 0x10000. mode 0: the port's hardware reset, 0x10000.
// mode > 0: the hardware reset, then the hello and the version: version << 16, 0 when REVERSE
// was pressed while it waited, -1 when no hello came.
int32_t snd_reset(int mode);

// The word the sound software takes for command `index`, 0 when it has none. The first call
// chooses the table by the software's version and keeps it (unless no version came).
uint16_t snd_cmd(int index);
// Sends `word` and gives the first word that comes back, or -1 (a frame to settle, up to 43
// frames to queue it and 43 for the reply).
int32_t snd_query(uint16_t word);

// 1 queued, 0 the ring was full.
int snd_send(uint16_t word);
// n when all went in (the first with bit 15 set, the others with it clear), 0 when fewer than
// n places were free (nothing queued), -1 when the first word lacks bit 15.
int snd_send_block(const uint16_t* words, int n);
// Words waiting to go out, times 1024: a full ring reads 0xFC00.
uint32_t snd_queue_level();
// The next received word, -1 when none waits.
int32_t snd_receive();
// The port's hardware reset (snd_reset's first step): the port held for 16 frames, both rings
// emptied, the receive interrupt alone enabled and the transmit hold set.
void snd_hw_reset();
// The handler of vector 32: at most one word in and one out.
void snd_interrupt();

// level >= 0: that volume; -1: the game volume in force; <= -2: the attract volume in force.
// The volume sent, or -1 when a send failed.
int32_t snd_set_volume(int32_t level);
// Once a frame from the game (attract 1 in attract, 0 in play): VOL UP and VOL DOWN change
// the attract fraction or the game volume, with the display on rows 43-46.
void snd_volume_buttons(int attract);

// The link's state, for the sound screens and tests.
struct SndState
{
  uint16_t tx[SND_RING], rx[SND_RING];
  uint8_t tx_read, tx_write, rx_read, rx_write;
  bool hold;        // set by every hardware reset until the first word comes in
  int table;        // the chosen table (0 or 1), -1 before the choice
  uint32_t dropped; // words received while the receive ring was full
};
const SndState* snd_state();
