// sound_proc.h -- the board's sound processor: its loader (the three boot lists through the
// board status and boot ports), its host port (reset, write, status, read and the two level-3
// interrupt sources), the command words it answers, and the voices it plays, mixed at 48 kHz
// stereo into the host's audio at every retrace.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/mmio.h"

namespace board
{
enum SoundReg : uint32_t
{
  SND_BOOT_POSTAMBLE = 0x16000000, // the board status on reads
  SND_BOOT_BLOCK = 0x16000008,
  SND_BOOT_PREAMBLE = 0x1600000C,
  SND_PORT_RESET = 0x16000020, // 0 holds the port in reset, 1 releases it
  SND_PORT_WRITE = 0x16000024,
  SND_PORT_STATUS = 0x16000028, // 0x80 can write, 0x40 a word waiting
  SND_PORT_READ = 0x1600002C,
};

constexpr uint32_t SND_CAN_WRITE = 0x80, SND_WORD_WAITING = 0x40;
constexpr uint32_t SND_STATUS_BOOT_READY = 0x0001, SND_STATUS_TAKES_WORD = 0x2000;
constexpr uint32_t SND_STATUS_LOADER_MASK = 0xE001;
// Bit of 0xB600003C the loader holds until it has taken the right lists.
constexpr uint32_t SND_LOADER_BUSY = 0x8000;
constexpr uint16_t SND_HELLO = 0x5555, SND_LOG_END = 0xCA6E;
constexpr size_t SND_PREAMBLE_WORDS = 6, SND_BLOCK_WORDS = 16384, SND_POSTAMBLE_WORDS = 3;
constexpr int SND_VOICES = 24;
constexpr uint32_t SND_RATE = 48000;
constexpr uint32_t SND_FRAMES_PER_RETRACE = SND_RATE / 60;

// The lists the loader accepts (docs/board.md).
const std::array<uint32_t, SND_PREAMBLE_WORDS>& SoundPreamble();
const std::vector<uint32_t>& SoundBlock();
const std::array<uint32_t, SND_POSTAMBLE_WORDS>& SoundPostamble();

class SoundProcessor
{
public:
  // Adds the host port's registers to the bus.
  explicit SoundProcessor(Board& board);

  // Board control bit 1: clear holds the processor in reset; set starts its loader.
  void SetRunning(bool on);
  // The board status word's loader bits over `diag` while the loader runs.
  uint32_t BoardStatus(uint32_t diag);
  // A store to a boot port.
  void BootWord(uint32_t port, uint32_t value);
  // 0xB600003C as the loader shows it.
  uint32_t EnableBits() const { return m_loading || m_failed ? SND_LOADER_BUSY : 0; }
  // At every retrace: a command still short of parameters runs, and a retrace of sound goes
  // to the host.
  void OnRetrace();
  // Mixes `frames` stereo frames of the voices into `out`.
  void Mix(int16_t* out, size_t frames);

  // For tests and the fuzz target.
  bool Booted() const { return m_booted; }
  int BusyVoices() const;
  size_t QueuedWords() const { return m_replies.size(); }
  uint32_t Master() const { return m_master; }
  uint32_t AttractVolume() const { return m_attract; }
  bool AttractInForce() const { return m_attract_on; }
  // Feeds one word as the port would take it, at once.
  void Take(uint16_t word);

  enum class VoiceKind : uint8_t
  {
    Free,
    Tune,
    Effect,
    Engine,
    Channel, // tyres and wind
  };

private:
  struct Voice
  {
    VoiceKind kind = VoiceKind::Free;
    uint16_t command = 0; // what started it
    uint16_t channel = 0;
    bool noise = false;
    double phase = 0, step = 0; // cycles, cycles a sample
    double level = 0;           // 0-1
    double pan = 0.5;           // 0 left, 1 right
    uint32_t left = 0;          // samples until it ends (effects) or the next note (tunes)
    uint32_t note = 0;          // a tune's next note
    uint32_t tune = 0;
    uint64_t started = 0;
    uint32_t noise_state = 1;
  };

  bool Alive() const; // booted on the right lists, running and not muted
  uint32_t Status();
  void UpdateSources();
  void ScheduleReply();
  void Reply(uint16_t word);
  void Run(uint16_t command, const std::vector<uint16_t>& params);
  void Log(uint16_t code, uint16_t detail);
  Voice* Allocate(VoiceKind kind, uint16_t command, uint16_t channel);
  void StartEffect(uint16_t command, double pan, double level);
  void StartTune(uint16_t command, uint32_t tune);
  void StopCommand(uint16_t command);
  void NextNote(Voice& v);
  void PortRelease();
  void Clear();
  double Gain() const;

  Board& m_board;
  RegisterTable m_table;
  std::string m_mode; // BOARD_SOUND
  uint16_t m_version = 0x0107;
  uint16_t m_hello = SND_HELLO;
  int m_checksums = 16;   // words the checksum request replies with
  uint64_t m_word_ns = 0; // how long it takes to take a word

  // Loader.
  bool m_running = false, m_loading = false, m_booted = false, m_failed = false;
  bool m_lists_ok = true;
  uint64_t m_ready_at = 0, m_takes_at = 0;
  size_t m_pre = 0, m_block = 0, m_post = 0;

  // Port.
  bool m_port_held = true;
  uint64_t m_port_free_at = 0;
  uint16_t m_waiting = 0;
  bool m_has_waiting = false;
  std::deque<uint16_t> m_replies;
  uint64_t m_reply_at = 0; // the next reply shows no earlier
  Board::EventId m_reply_event = 0;

  // Commands.
  uint16_t m_command = 0; // 0: no command open
  std::vector<uint16_t> m_params;
  std::vector<uint16_t> m_log;  // pairs
  std::vector<bool> m_untabled; // command words 0x8000 | n already traced as having no entry
  uint32_t m_master = 255, m_attract = 255;
  bool m_attract_on = false;

  std::array<Voice, SND_VOICES> m_voices;
  uint64_t m_started = 0;
  std::vector<int16_t> m_mix;
  std::vector<float> m_acc;
};
} // namespace board
