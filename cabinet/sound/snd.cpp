// snd.cpp -- the sound processor's boot lists and boot, the host port's two rings and the
// sound interrupt, the senders, the query and the command tables.
#include "cabinet/sound/snd.h"

#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"

namespace
{
// The loader's ports and the host port.
constexpr uint32_t BOOT_STATUS = 0xB6000000;
constexpr uint32_t BOOT_PREAMBLE = 0xB600000C, BOOT_BLOCK = 0xB6000008;
constexpr uint32_t BOOT_POSTAMBLE = 0xB6000000;
constexpr uint32_t PORT_RESET = 0xB6000020;
constexpr uint32_t PORT_WRITE = 0xB6000024, PORT_STATUS = 0xB6000028, PORT_READ = 0xB600002C;
constexpr uint32_t INT_ENABLE = 0xB600003C;
constexpr uint32_t CAN_WRITE = 0x80, WORD_WAITING = 0x40;
constexpr uint32_t SOUND_RUN = 0x2; // board control: 0 holds the processor in reset
constexpr uint32_t BOOT_READY = 0x1, TAKES_WORD_MASK = 0xE000, TAKES_WORD = 0x2000;
constexpr int QUERY_FRAMES = 43;

// ---- boot lists ----

constexpr int PREAMBLE_WORDS = 6, BLOCK_WORDS = 16384, POSTAMBLE_WORDS = 3;

// A text stored two characters a word, the first in the low byte, ended by a 0 word.
template <int N> struct BootText
{
  uint16_t words[(N - 1 + 1) / 2 + 1] = {};
  constexpr BootText(const char (&text)[N])
  {
    for (int i = 0; i < N - 1; i++)
      words[i / 2] |= uint16_t(uint8_t(text[i]) << ((i & 1) * 8));
  }
};
constexpr BootText TEXT1("Sound program of the arcade board stand-in, built from two texts.\n");
constexpr BootText TEXT2("The rest is silence. ");

// The block: the first text once, then the second over and over, each up to its 0 word.
template <typename F> constexpr void ForBlock(F put)
{
  int n = 0;
  for (const uint16_t* p = TEXT1.words; *p && n < BLOCK_WORDS; p++, n++)
    put(*p);
  for (const uint16_t* p = TEXT2.words; n < BLOCK_WORDS; n++)
  {
    put(*p++);
    if (!*p)
      p = TEXT2.words;
  }
}
constexpr uint16_t BlockSum()
{
  uint16_t sum = 0;
  ForBlock([&sum](uint16_t w) { sum = uint16_t(sum + w); });
  return sum;
}
constexpr uint32_t PREAMBLE[PREAMBLE_WORDS] = {0x534E, 0x0001,          BLOCK_WORDS,
                                               0x0000, POSTAMBLE_WORDS, 0xA55A};
constexpr uint32_t POSTAMBLE[POSTAMBLE_WORDS] = {0x00AA, BlockSum(), 0x0055};

// One boot word, once the status says the loader takes one (100 reads at most).
bool BootWord(uint32_t port, uint32_t word)
{
  for (int i = 0; i < 100; i++)
    if ((cab_io_r16(BOOT_STATUS) & TAKES_WORD_MASK) == TAKES_WORD)
    {
      cab_io_w32(port, word);
      return true;
    }
  return false;
}

// ---- command tables ----

struct CmdTable
{
  uint16_t min_version; // the lowest version it serves
  uint16_t words[SND_COMMANDS];
};
constexpr CmdTable TABLES[2] = {
    {0x0000, {0x8000, 0, 0, 0x8003, 0x8004, 0, 0x8006, 0,      0x8008, 0x8009,
              0x800A, 0, 0, 0,      0,      0, 0x800B, 0x800C, 0x800D, 0x800E}},
    {0x0107, {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008, 0x8009,
              0x800A, 0x800B, 0x800C, 0x800D, 0x800E, 0x800F, 0x8010, 0x8011, 0x8012, 0x8013}},
};

SndState s_snd = {{}, {}, 0, 0, 0, 0, false, -1, 0};

// A busy loop the compiler keeps: the board's hardware wants a few cycles, not a timed wait.
void Spin(int loops)
{
  for (int i = 0; i < loops; i++)
    asm volatile("");
}

int Count(uint8_t read, uint8_t write)
{
  return (write - read) & (SND_RING - 1);
}

// Queues all `n` words or none; a block's first word keeps bit 15, the others lose it. Both
// sound interrupts go on either way (unless the hold keeps the port shut), so the interrupt
// drains what waits.
bool Queue(const uint16_t* words, int n, bool block)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const bool fits = n <= SND_RING - 1 - Count(s_snd.tx_read, s_snd.tx_write);
  for (int i = 0; fits && i < n; i++)
  {
    uint16_t w = words[i];
    if (block)
      w = i == 0 ? uint16_t(w | 0x8000) : uint16_t(w & 0x7FFF);
    s_snd.tx[s_snd.tx_write] = w;
    s_snd.tx_write = (s_snd.tx_write + 1) & (SND_RING - 1);
  }
  if (!s_snd.hold)
    CabRegSet(INT_ENABLE, CAN_WRITE | WORD_WAITING);
  CabIntLevelSet(level);
  return fits;
}
} // namespace

// ---- boot ----

int snd_boot()
{
  // 1.
  CabRegClear(CAB_BOARD_RESET, SOUND_RUN);
  Spin(20000);
  CabRegSet(CAB_BOARD_RESET, SOUND_RUN);
  // 2. A loader that never gets ready would outlast the watchdog: this wait feeds it, so
  // the kernel start goes on as it should.
  for (int i = 0; !(cab_io_r16(BOOT_STATUS) & BOOT_READY); i++)
  {
    if (i == 5000000)
      return 1;
    if (i % 100 == 99)
      cab_io_w32(CAB_WATCHDOG, 0);
  }
  // 3.
  for (uint32_t w : PREAMBLE)
    if (!BootWord(BOOT_PREAMBLE, w))
      return 1;
  bool block_ok = true;
  ForBlock([&block_ok](uint16_t w) { block_ok = block_ok && BootWord(BOOT_BLOCK, w); });
  if (!block_ok)
    return 2;
  for (uint32_t w : POSTAMBLE)
    if (!BootWord(BOOT_POSTAMBLE, w))
      return 3;
  // 4. The loader clears the enable word once it has taken the lists.
  for (int i = 0; i < 20000; i++)
    if (cab_io_r16(INT_ENABLE) == 0)
    {
      cab_io_w16(INT_ENABLE, 0);
      return 0;
    }
  return 1;
}

// ---- port ----

void snd_hw_reset()
{
  cab_io_w32(PORT_RESET, 0);
  CabFrameWait(15);
  uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  cab_io_r32(PORT_READ);
  s_snd.rx_read = s_snd.rx_write;
  CabIntLevelSet(level);
  Spin(20);
  level = CabIntLevelSet(CAB_LEVEL_OFF);
  cab_io_w32(PORT_RESET, 1);
  cab_io_w32(INT_ENABLE, (cab_io_r32(INT_ENABLE) & ~CAN_WRITE) | WORD_WAITING);
  s_snd.hold = true;
  s_snd.tx_read = s_snd.tx_write;
  CabIntLevelSet(level);
}

void snd_interrupt()
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  // 1.
  if (cab_io_r32(PORT_STATUS) & WORD_WAITING)
  {
    const uint16_t word = uint16_t(cab_io_r32(PORT_READ));
    // Words queued while the port was held would otherwise wait for the next sender.
    if (s_snd.hold && Count(s_snd.tx_read, s_snd.tx_write))
      CabRegSet(INT_ENABLE, CAN_WRITE);
    s_snd.hold = false;
    if (Count(s_snd.rx_read, s_snd.rx_write) < SND_RING - 1)
    {
      s_snd.rx[s_snd.rx_write] = word;
      s_snd.rx_write = (s_snd.rx_write + 1) & (SND_RING - 1);
    }
    else
      s_snd.dropped++;
  }
  // 2.
  if (!Count(s_snd.tx_read, s_snd.tx_write))
    CabRegClear(INT_ENABLE, CAN_WRITE);
  else if (!s_snd.hold && (cab_io_r32(PORT_STATUS) & CAN_WRITE))
  {
    cab_io_w32(PORT_WRITE, s_snd.tx[s_snd.tx_read]);
    s_snd.tx_read = (s_snd.tx_read + 1) & (SND_RING - 1);
    if (!Count(s_snd.tx_read, s_snd.tx_write))
      CabRegClear(INT_ENABLE, CAN_WRITE);
  }
  CabIntLevelSet(level);
}

int snd_send(uint16_t word)
{
  return Queue(&word, 1, false) ? 1 : 0;
}

int snd_send_block(const uint16_t* words, int n)
{
  if (n < 1 || !(words[0] & 0x8000))
    return -1;
  return Queue(words, n, true) ? n : 0;
}

uint32_t snd_queue_level()
{
  return uint32_t(Count(s_snd.tx_read, s_snd.tx_write)) << 10;
}

int32_t snd_receive()
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  int32_t word = -1;
  if (Count(s_snd.rx_read, s_snd.rx_write))
  {
    word = s_snd.rx[s_snd.rx_read];
    s_snd.rx_read = (s_snd.rx_read + 1) & (SND_RING - 1);
  }
  CabIntLevelSet(level);
  return word;
}

int32_t snd_query(uint16_t word)
{
  CabFrameWait(0);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_snd.rx_read = s_snd.rx_write;
  CabIntLevelSet(level);
  for (int tries = 1; !snd_send(word); tries++)
  {
    if (tries == QUERY_FRAMES)
      return -1;
    CabFrameWait(0);
  }
  for (int f = 0; f < QUERY_FRAMES; f++)
  {
    CabFrameWait(0);
    const int32_t reply = snd_receive();
    if (reply >= 0)
      return reply;
  }
  return -1;
}

uint16_t snd_cmd(int index)
{
  if (s_snd.table < 0)
  {
    const int32_t reply = snd_query(TABLES[0].words[SND_CMD_VERSION_Q]);
    if (reply < 0)
      // No version yet: the first table for now, the choice again next time.
      return index >= 0 && index < SND_COMMANDS ? TABLES[0].words[index] : 0;
    s_snd.table = 0;
    for (int t = 0; t < 2; t++)
      if (TABLES[t].min_version <= uint32_t(reply))
        s_snd.table = t;
  }
  return index >= 0 && index < SND_COMMANDS ? TABLES[s_snd.table].words[index] : 0;
}

const SndState* snd_state()
{
  return &s_snd;
}
