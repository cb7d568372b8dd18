// sound_proc.cpp -- the sound processor's loader, port, command table and voices.
#include "board/sound/sound_proc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/devices/board_regs.h"
#include "console/base/settings.h"
#include "console/host/backend.h"

namespace board
{
namespace host = console::host;

namespace
{
constexpr uint64_t BOOT_READY_NS = 2 * NS_PER_MS; // the loader's start after the reset's end
constexpr uint64_t BOOT_WORD_NS = 2 * NS_PER_US;
constexpr uint64_t WORD_NS = 20 * NS_PER_US;     // a port word taken, a reply made
constexpr uint64_t SLOW_WORD_NS = 5 * NS_PER_MS; // BOARD_SOUND=slow
constexpr uint64_t HELLO_NS = 1 * NS_PER_MS;
// Reply drops the newest word once this many are queued, so the words already queued keep their
// order.
constexpr size_t MAX_REPLIES = 256;
// A pair is a code and its word, so Log starts discarding the oldest pair at 64 words.
constexpr size_t MAX_LOG_PAIRS = 32;
// Must not be below the largest parameter count in the table, 8 for 0x8031. Take stores no more
// than this, so a command wanting more would wait for the next command or the retrace.
constexpr size_t MAX_PARAMS = 8;

// Error-log codes, each followed by the word concerned.
enum : uint16_t
{
  LOG_DROPPED = 0x0001,  // written while the port could not take it
  LOG_NO_ENTRY = 0x0002, // a command word with no entry in the table
  LOG_CLAMPED = 0x0003,  // a parameter out of range
  LOG_STRAY = 0x0004,    // a parameter with no command before it
  LOG_NO_VOICE = 0x0005, // every voice busy with what an effect may not take
};

// The command table: every word 0x8000-0x80FF has an entry.
enum class Kind : uint8_t
{
  Nothing, // a control the host may send that changes nothing here
  StopAll,
  AttractOn,
  GameOn,
  Version,
  ChecksumStart,
  Master,
  Attract,
  Project,
  ClearLog,
  GetLog,
  Checksums,
  TuneStart,
  TuneStop,
  Effect,
  Positioned,
  ChannelStop,
  Engine,
  Channel,
};
// The defaults matter: a table word that BuildTable does not set stays an effect taking two
// parameters, pan and volume.
struct Entry
{
  Kind kind = Kind::Effect;
  uint8_t params = 2; // parameters it takes; a command runs once it has them
  uint8_t tune = 0;
};

// Starts with 256 default effects and overwrites the words that mean something else. Entries are
// indexed by the low byte alone, so callers must reject words from 0x8100 up before looking one
// up.
std::array<Entry, 256> BuildTable()
{
  std::array<Entry, 256> t{};
  auto set = [&t](uint32_t word, Kind kind, uint8_t params, uint8_t tune = 0) {
    t[word & 0xFF] = {kind, params, tune};
  };
  set(0x8000, Kind::StopAll, 0);
  set(0x8001, Kind::AttractOn, 0);
  set(0x8002, Kind::GameOn, 0);
  set(0x8003, Kind::TuneStart, 0, 0); // the self-test's music
  set(0x8004, Kind::Version, 0);
  set(0x8005, Kind::ChecksumStart, 0);
  set(0x8006, Kind::Master, 1);
  set(0x8007, Kind::Attract, 1);
  set(0x8008, Kind::Version, 0);
  set(0x8009, Kind::Project, 0);
  set(0x800B, Kind::ClearLog, 0);
  set(0x800C, Kind::GetLog, 0);
  set(0x800D, Kind::Checksums, 0);
  for (uint32_t w : {0x800Au, 0x800Eu, 0x8010u, 0x8011u, 0x8012u, 0x8013u})
    set(w, Kind::Nothing, 0);
  set(0x8014, Kind::Nothing, 1);
  for (uint32_t w = 0x8023; w <= 0x8026; w++)
    set(w, Kind::Nothing, 3);
  set(0x8019, Kind::Positioned, 6);
  set(0x801B, Kind::ChannelStop, 1);
  set(0x8031, Kind::Engine, 8);
  for (uint32_t w = 0x8033; w <= 0x8036; w++)
    set(w, Kind::Engine, 2);
  for (uint32_t w = 0x806F; w <= 0x8072; w++)
    set(w, Kind::Channel, 3);
  // Tunes: start on the even word, stop on the odd one.
  uint8_t tune = 1;
  // Numbers tunes 1 to 6 for the pairs 0x8050/0x8051 to 0x805A/0x805B. The counter leaves the loop
  // at 7, which the pair at 0x80D8 then takes; tune 0 is the self-test's.
  for (uint32_t w = 0x8050; w <= 0x805A; w += 2, tune++)
  {
    set(w, Kind::TuneStart, 0, tune);
    set(w + 1, Kind::TuneStop, 0, tune);
  }
  set(0x80D8, Kind::TuneStart, 0, tune);
  set(0x80D9, Kind::TuneStop, 0, tune);
  return t;
}
// Built once, on the first call, and shared read-only by Take and Run.
const std::array<Entry, 256>& Table()
{
  static const std::array<Entry, 256> s_table = BuildTable();
  return s_table;
}

// Two characters a word, the first in the low byte.
std::vector<uint32_t> TextWords(const char* text)
{
  std::vector<uint32_t> words;
  // "So" becomes 0x6F53. A text of odd length ends in a word whose high byte is zero.
  for (size_t i = 0, n = std::strlen(text); i < n; i += 2)
    words.push_back(uint8_t(text[i]) | (i + 1 < n ? uint32_t(uint8_t(text[i + 1])) << 8 : 0));
  return words;
}

// Sets the flag when the value had to change but never clears it, so one flag can gather the
// result of several parameters of a command.
uint16_t Clamp(uint16_t value, uint16_t lo, uint16_t hi, bool& clamped)
{
  const uint16_t v = std::clamp(value, lo, hi);
  clamped = clamped || v != value;
  return v;
}
} // namespace

// Carries the lengths of the block and the postamble among its words. BootWord compares what the
// host sends with this list word by word.
const std::array<uint32_t, SND_PREAMBLE_WORDS>& SoundPreamble()
{
  static const std::array<uint32_t, SND_PREAMBLE_WORDS> s_words = {
      0x534E, 0x0001, SND_BLOCK_WORDS, 0x0000, SND_POSTAMBLE_WORDS, 0xA55A};
  return s_words;
}

// The opening text appears once, then the second repeats until the block holds SND_BLOCK_WORDS.
// BootWord checks against these exact words and the postamble sums them, so changing a text
// changes what the host must send.
const std::vector<uint32_t>& SoundBlock()
{
  static const std::vector<uint32_t> s_block = []
  {
    const std::vector<uint32_t> first =
        TextWords("Sound program of the arcade board stand-in, built from two texts.\n");
    const std::vector<uint32_t> again = TextWords("The rest is silence. ");
    std::vector<uint32_t> block = first;
    // The index counts from the end of the opening text, so the repeated text starts at its first
    // word.
    while (block.size() < SND_BLOCK_WORDS)
      block.push_back(again[(block.size() - first.size()) % again.size()]);
    return block;
  }();
  return s_block;
}

// The middle word is the low 16 bits of the sum of the block's words. Run also gives it as the
// sixth word of the Checksums reply.
const std::array<uint32_t, SND_POSTAMBLE_WORDS>& SoundPostamble()
{
  static const std::array<uint32_t, SND_POSTAMBLE_WORDS> s_words = []
  {
    uint32_t sum = 0;
    for (uint32_t w : SoundBlock())
      sum += w;
    return std::array<uint32_t, SND_POSTAMBLE_WORDS>{0x00AA, sum & 0xFFFF, 0x0055};
  }();
  return s_words;
}

SoundProcessor::SoundProcessor(Board& board) : m_board(board), m_table(board, "sound port")
{
  m_mode = console::GetSetting("BOARD_SOUND");
  m_version = uint16_t(console::GetSettingInt("BOARD_SOUND_VERSION"));
  m_hello = uint16_t(console::GetSettingInt("BOARD_SOUND_HELLO"));
  m_checksums = int(console::GetSettingInt("BOARD_SOUND_CHECKSUMS"));
  // A log that starts with stray-parameter entries, cut short when the count is odd.
  for (int64_t i = 0, n = console::GetSettingInt("BOARD_SOUND_LOG_WORDS"); i < n; i++)
    m_log.push_back(i % 2 ? uint16_t(0x0100 + i / 2) : uint16_t(LOG_STRAY));
  // Wins over BOARD_SOUND_VERSION, which was read above.
  if (m_mode == "old")
    m_version = 0x0106;
  m_word_ns = m_mode == "slow" ? SLOW_WORD_NS : WORD_NS;
  // One flag for each command word, indexed without its high bit, so that Run traces an unknown
  // command only the first time.
  m_untabled.assign(0x8000, false);
  m_mix.resize(size_t(SND_FRAMES_PER_RETRACE) * 2);

  m_table.AddWriteOnly(SND_PORT_RESET, "sound port reset",
                       [this](uint32_t v, uint32_t)
                       {
                         // Bit 0 clear holds the port. Only the change from held to released sends
                         // the greeting; writing the released value again does nothing to the
                         // queue.
                         const bool held = (v & 1) == 0;
                         if (m_port_held && !held)
                           PortRelease();
                         m_port_held = held;
                         if (held)
                           Clear();
                         UpdateSources();
                       });
  m_table.AddWriteOnly(SND_PORT_WRITE, "sound port write",
                       [this](uint32_t v, uint32_t)
                       {
                         const uint16_t word = uint16_t(v);
                         // A refused word changes neither the command being gathered nor the busy
                         // time. It enters the error log only when the program is running, since
                         // otherwise nothing is there to log it.
                         if (!(Status() & SND_CAN_WRITE))
                         {
                           m_board.Trace(TRACE_SOUND, "word 0x%04x dropped: the port is busy",
                                         word);
                           if (Alive())
                             Log(LOG_DROPPED, word);
                           return;
                         }
                         m_port_free_at = m_board.Now() + m_word_ns;
                         // The interrupt sources change only when UpdateSources runs, so an event
                         // is needed at the moment the port frees. Without it the host would not
                         // see the can-write source rise until something else happened.
                         m_board.Schedule(m_port_free_at, [this] { UpdateSources(); });
                         Take(word);
                         UpdateSources();
                       });
  m_table.AddReadOnly(SND_PORT_STATUS, "sound port status", [this] { return Status(); });
  m_table.AddReadOnly(SND_PORT_READ, "sound port read",
                      [this]
                      {
                        // Reading an empty port gives 0. Reading a waiting word frees the single
                        // slot, and that is what lets ScheduleReply line up the next one.
                        const uint16_t word = m_has_waiting ? m_waiting : 0;
                        m_has_waiting = false;
                        ScheduleReply();
                        UpdateSources();
                        return uint32_t(word);
                      });
  board.AddWindow(SND_PORT_RESET, 0x10, &m_table);
}

// True only after a complete, correct load, with the processor out of reset and the mode not
// "mute". Commands, greeting and sound all depend on it.
bool SoundProcessor::Alive() const
{
  return m_booted && m_running && m_mode != "mute";
}

uint32_t SoundProcessor::Status()
{
  const uint64_t now = m_board.Now();
  const bool can = Alive() && !m_port_held && now >= m_port_free_at;
  // Only the passing of time ends this busy state, so the board is given the moment the bit will
  // change. The other reasons for a clear bit have no known end.
  if (Alive() && !m_port_held && now < m_port_free_at)
    m_board.HintChangeAt(m_port_free_at);
  return (can ? SND_CAN_WRITE : 0) | (m_has_waiting ? SND_WORD_WAITING : 0);
}

// Copies both status bits to the board's sources. Call it after any change to the waiting word,
// the hold, the busy time or the load state, or the sources go stale.
void SoundProcessor::UpdateSources()
{
  const uint32_t s = Status();
  m_board.regs().SetBoardSource(SND_WORD_WAITING, s & SND_WORD_WAITING);
  m_board.regs().SetBoardSource(SND_CAN_WRITE, s & SND_CAN_WRITE);
}

// ---- loader ----

void SoundProcessor::SetRunning(bool on)
{
  // Repeating the current state must not restart a load in progress or silence a running program.
  if (on == m_running)
    return;
  m_running = on;
  // Both directions drop the queue, the half-gathered command and every voice. The error log and
  // the volumes are left as they are.
  Clear();
  for (Voice& v : m_voices)
    v = Voice{};
  m_booted = m_failed = false;
  m_loading = on;
  m_pre = m_block = m_post = 0;
  m_lists_ok = true;
  // In mute mode the loader is never ready, so BootWord refuses every word and the program never
  // counts as loaded.
  m_ready_at = m_mode == "mute" ? NEVER : m_board.Now() + BOOT_READY_NS;
  m_takes_at = m_ready_at;
  m_board.Trace(TRACE_SOUND,
                on ? "sound processor released: loader starts" : "sound processor held in reset");
  UpdateSources();
}

uint32_t SoundProcessor::BoardStatus(uint32_t diag)
{
  // Once loading has ended, or while in reset, the caller's value passes through untouched; during
  // it the loader's bits are replaced.
  if (!m_loading)
    return diag;
  const uint64_t now = m_board.Now();
  const bool ready = now >= m_ready_at;
  const bool takes = ready && now >= m_takes_at;
  // Hints at the next change: readiness first, then the end of the current word's time. A mute
  // loader has no such moment.
  if (!takes && m_takes_at != NEVER)
    m_board.HintChangeAt(ready ? m_takes_at : m_ready_at);
  return (diag & ~SND_STATUS_LOADER_MASK) | (ready ? SND_STATUS_BOOT_READY : 0) |
         (takes ? SND_STATUS_TAKES_WORD : 0);
}

void SoundProcessor::BootWord(uint32_t port, uint32_t value)
{
  const uint64_t now = m_board.Now();
  // A word sent before the loader is ready for it is lost, which leaves a hole in the lists, so
  // the whole load is marked bad even if the remaining words match.
  if (!m_loading || now < m_takes_at)
  {
    m_board.Trace(TRACE_SOUND, "boot word 0x%08x at 0x%08x not taken", value, port | 0xA0000000);
    if (m_loading)
      m_lists_ok = false;
    return;
  }
  m_takes_at = now + BOOT_WORD_NS;
  // The lists must come whole and in order: preamble, block, postamble.
  bool right = false;
  // Each list is accepted only when those before it are complete and those after it have not
  // begun. The preamble and block counters move on even when the value is wrong, because the
  // increment is part of the comparison; they stay put when the order or length test fails first.
  if (port == SND_BOOT_PREAMBLE)
    right = m_block == 0 && m_post == 0 && m_pre < SND_PREAMBLE_WORDS &&
            value == SoundPreamble()[m_pre++];
  else if (port == SND_BOOT_BLOCK)
    right = m_pre == SND_PREAMBLE_WORDS && m_post == 0 && m_block < SND_BLOCK_WORDS &&
            value == SoundBlock()[m_block++];
  else if (port == SND_BOOT_POSTAMBLE)
    right = m_block == SND_BLOCK_WORDS && m_post < SND_POSTAMBLE_WORDS &&
            value == SoundPostamble()[m_post];
  // Counted whether right or wrong, so the load always ends after SND_POSTAMBLE_WORDS accepted
  // words on this port. With a block one word short, the postamble still arrives in full and the
  // load is refused rather than left open.
  if (port == SND_BOOT_POSTAMBLE)
    m_post++;
  // Only the first mismatch is traced. The mark stays until SetRunning starts a new load.
  if (!right && m_lists_ok)
  {
    m_board.Trace(TRACE_SOUND, "boot word 0x%08x at 0x%08x is not in the lists: mute", value,
                  port | 0xA0000000);
    m_lists_ok = false;
  }
  if (m_post == SND_POSTAMBLE_WORDS)
  {
    m_loading = false;
    m_booted = m_lists_ok;
    m_failed = !m_lists_ok;
    m_board.Trace(TRACE_SOUND, m_booted ? "sound program loaded" : "boot lists refused");
    UpdateSources();
  }
}

// ---- port ----

void SoundProcessor::PortRelease()
{
  if (!Alive())
    return;
  Clear();
  Reply(m_hello);
  // The earliest time for the greeting. ScheduleReply takes the later of this and one word time: 1
  // ms at normal speed, but 5 ms in slow mode.
  m_reply_at = m_board.Now() + HELLO_NS;
  ScheduleReply();
}

// Forgets replies and the command being gathered, but not the error log. A reply event already
// scheduled stays scheduled and copes with an empty queue.
void SoundProcessor::Clear()
{
  m_replies.clear();
  m_has_waiting = false;
  m_command = 0;
  m_params.clear();
}

// Only queues the word. The caller must see that ScheduleReply runs afterwards, as Take,
// PortRelease and OnRetrace do.
void SoundProcessor::Reply(uint16_t word)
{
  if (m_replies.size() >= MAX_REPLIES)
  {
    m_board.Trace(TRACE_SOUND, "reply 0x%04x dropped: %zu waiting", word, m_replies.size());
    return;
  }
  m_replies.push_back(word);
}

// Moves replies one at a time into the single waiting slot. It does nothing while a word is unread
// or an event is pending, so it can be called freely, and reading the port calls it again for the
// next word.
void SoundProcessor::ScheduleReply()
{
  if (m_has_waiting || m_replies.empty() || m_reply_event)
    return;
  const uint64_t at = std::max(m_reply_at, m_board.Now() + m_word_ns);
  m_reply_event = m_board.Schedule(at,
                                   [this]
                                   {
                                     m_reply_event = 0;
                                     // Checked again because Clear may have emptied the queue
                                     // since the event was scheduled.
                                     if (!m_has_waiting && !m_replies.empty())
                                     {
                                       m_waiting = m_replies.front();
                                       m_replies.pop_front();
                                       m_has_waiting = true;
                                       UpdateSources();
                                     }
                                   });
}

// Gathers a command word, recognised by its high bit, and its parameters, and runs it once the
// table's count is reached. For example 0x8040, 0x0100, 0x00FF runs on the third word as an effect
// near the middle at full volume.
void SoundProcessor::Take(uint16_t word)
{
  m_board.Trace(TRACE_SOUND, "%s 0x%04x", word & 0x8000 ? "command" : "parameter", word);
  if (word & 0x8000)
  {
    // A new command cuts the previous one short; it runs with the parameters it has and Run's
    // fallbacks for the rest.
    if (m_command)
      Run(m_command, m_params);
    m_command = word;
    m_params.clear();
  }
  else if (!m_command)
  {
    m_board.Trace(TRACE_SOUND, "parameter 0x%04x with no command ignored", word);
    Log(LOG_STRAY, word);
    return;
  }
  else if (m_params.size() < MAX_PARAMS)
    m_params.push_back(word);
  const uint16_t command = m_command;
  // Words from 0x8100 up run at once to be logged. Testing them first keeps 0x8119 from borrowing
  // the entry of 0x8019.
  if (command >= 0x8100 || m_params.size() >= Table()[command & 0xFF].params)
  {
    // Zero means no command is open, so a further parameter counts as stray. The parameter list
    // itself stays intact for Run and is cleared by the next command.
    m_command = 0;
    Run(command, m_params);
  }
  ScheduleReply();
}

// Removes the oldest pair when full, so the log keeps the latest errors.
void SoundProcessor::Log(uint16_t code, uint16_t detail)
{
  if (m_log.size() >= 2 * MAX_LOG_PAIRS)
    m_log.erase(m_log.begin(), m_log.begin() + 2);
  m_log.push_back(code);
  m_log.push_back(detail);
}

// ---- commands ----

void SoundProcessor::Run(uint16_t command, const std::vector<uint16_t>& params)
{
  if (command >= 0x8100)
  {
    // The trace is given once for each word, but the log gets an entry every time.
    if (!m_untabled[command & 0x7FFF])
    {
      m_untabled[command & 0x7FFF] = true;
      m_board.Trace(TRACE_SOUND, "command 0x%04x has no entry: nothing plays", command);
    }
    Log(LOG_NO_ENTRY, command);
    return;
  }
  const Entry& e = Table()[command & 0xFF];
  // A command cut short by another or by the retrace may lack parameters, so every read supplies a
  // fallback.
  auto param = [&params](size_t i, uint16_t fallback)
  { return i < params.size() ? params[i] : fallback; };
  bool clamped = false;
  switch (e.kind)
  {
  case Kind::Nothing:
    break;
  case Kind::StopAll:
    for (Voice& v : m_voices)
      v = Voice{};
    break;
  case Kind::AttractOn:
    m_attract_on = true;
    break;
  case Kind::GameOn:
    m_attract_on = false;
    break;
  case Kind::Version:
    Reply(m_version);
    break;
  case Kind::ChecksumStart:
    Reply(0x0001); // done
    break;
  case Kind::Master:
    m_master = Clamp(param(0, 255), 0, 255, clamped);
    break;
  case Kind::Attract:
    m_attract = Clamp(param(0, 255), 0, 255, clamped);
    break;
  case Kind::Project:
    Reply(0x0001);
    break;
  case Kind::ClearLog:
    m_log.clear();
    break;
  case Kind::GetLog:
    // Reading the log does not empty it; that takes ClearLog. The end word follows even when there
    // are no entries.
    for (uint16_t w : m_log)
      Reply(w);
    Reply(SND_LOG_END);
    break;
  case Kind::Checksums:
    // The five sound ROMs check out (0); the sixth word is the loaded program's sum.
    for (int i = 0; i < m_checksums; i++)
      Reply(i == 5 ? uint16_t(SoundPostamble()[1]) : 0);
    break;
  case Kind::TuneStart:
    StartTune(command, e.tune);
    break;
  case Kind::TuneStop:
    // A stop for a tune other than the one playing changes nothing.
    for (Voice& v : m_voices)
      if (v.kind == VoiceKind::Tune && v.tune == e.tune)
        v = Voice{};
    break;
  case Kind::Effect:
  {
    const uint16_t pan = Clamp(param(0, 0x100), 0, 0x1FF, clamped);
    const uint16_t volume = Clamp(param(1, 0xFF), 0, 0xFF, clamped);
    StartEffect(command, pan / 511.0, volume / 255.0);
    break;
  }
  case Kind::Positioned:
  {
    // x in the first word (15 bits, signed): left of the listener pans left.
    const int x = int16_t(uint16_t(param(0, 0) << 1)) / 2;
    const uint16_t volume = Clamp(param(3, 0xFF), 0, 0x1FF, clamped);
    // The low byte of the fifth word picks the sound, and StartEffect plays it directly, so it
    // sounds as an effect whatever its table entry says.
    const uint16_t sound = uint16_t(0x8000 | (param(4, 0x19) & 0xFF));
    // The pan reaches its ends at x = -64 and 64. The word 0x7FE0 is x = -32, which gives 0.25.
    StartEffect(sound, std::clamp(0.5 + x / 128.0, 0.0, 1.0), volume / 511.0);
    break;
  }
  case Kind::ChannelStop:
    for (Voice& v : m_voices)
      if (v.kind == VoiceKind::Channel && v.channel == (param(0, 0) >> 7))
        v = Voice{};
    break;
  case Kind::Engine:
  case Kind::Channel:
  {
    const bool engine = e.kind == Kind::Engine;
    uint16_t channel = 0, pitch = 0, volume = 0;
    if (engine)
    {
      // A missing volume falls back to 0, so an engine command cut short before its second word
      // stops that engine.
      pitch = Clamp(param(0, 0), 0, 0x7FFF, clamped);
      volume = Clamp(param(1, 0), 0, 0xFF, clamped);
      // The channel is the word's bits from 7 up: 0x0180 is channel 3. The engine words other than
      // 0x8031 carry no channel and use 0.
      channel = command == 0x8031 ? uint16_t(param(2, 0) >> 7) : 0;
    }
    else
    {
      channel = uint16_t(param(0, 0) >> 7);
      pitch = Clamp(param(1, 0x100), 0x100, 0x3FF, clamped);
      volume = Clamp(param(2, 0), 0, 0xFF, clamped);
    }
    const VoiceKind kind = engine ? VoiceKind::Engine : VoiceKind::Channel;
    Voice* v = nullptr;
    // A voice is known by kind, command and channel together. Repeating the command updates that
    // voice in place and keeps its phase, so the sound bends instead of restarting.
    for (Voice& each : m_voices)
      if (each.kind == kind && each.command == command && each.channel == channel)
        v = &each;
    // Volume 0 is the stop, and must not claim a voice for a sound that is not playing.
    if (volume == 0)
    {
      if (v)
        *v = Voice{};
      break;
    }
    if (!v && !(v = Allocate(kind, command, channel)))
      break;
    // An engine's pitch follows its rpm word; tyres and wind are noise at their pitch.
    v->noise = !engine;
    // Cycles per sample. An engine word of 1600 gives 120 Hz; noise runs from 1024 Hz at 0x100 to
    // 4092 Hz at 0x3FF.
    v->step = (engine ? 20.0 + pitch / 16.0 : pitch * 4.0) / SND_RATE;
    v->level = volume / 255.0;
    break;
  }
  }
  // One log entry for each command, however many of its parameters were clamped.
  if (clamped)
  {
    m_board.Trace(TRACE_SOUND, "command 0x%04x: a parameter out of range clamped", command);
    Log(LOG_CLAMPED, command);
  }
}

// Returns a reset voice, or null when none is free and no effect is playing; callers must check.
// Tunes, engines and channels are never displaced. The caller still has to set pitch, level and,
// for effects and tunes, the length.
SoundProcessor::Voice* SoundProcessor::Allocate(VoiceKind kind, uint16_t command, uint16_t channel)
{
  Voice* pick = nullptr;
  for (Voice& v : m_voices)
    if (v.kind == VoiceKind::Free)
    {
      pick = &v;
      break;
    }
  // All busy: the oldest effect gives way.
  if (!pick)
    for (Voice& v : m_voices)
      if (v.kind == VoiceKind::Effect && (!pick || v.started < pick->started))
        pick = &v;
  if (!pick)
  {
    m_board.Trace(TRACE_SOUND, "command 0x%04x: every voice busy", command);
    Log(LOG_NO_VOICE, command);
    return nullptr;
  }
  *pick = Voice{};
  pick->kind = kind;
  pick->command = command;
  pick->channel = channel;
  // A rising count that gives the order of starting, by which the oldest effect is found.
  pick->started = ++m_started;
  return pick;
}

void SoundProcessor::StartEffect(uint16_t command, double pan, double level)
{
  Voice* v = Allocate(VoiceKind::Effect, command, 0);
  if (!v)
    return;
  const uint32_t n = command & 0xFF;
  // Each number its own pitch and length; every fourth is noise.
  v->noise = n % 4 == 3;
  // Number 0x40 is a 726 Hz square wave, number 7 is noise at 852 Hz. The highest, 0xFF, is noise
  // at 9780 Hz, which keeps the step below the one cycle a sample that Mix relies on.
  v->step = (150.0 + n * 9.0) * (v->noise ? 4 : 1) / SND_RATE;
  // Lengths run from 120 to 360 ms in steps of 40, by the remainder of the number by 7.
  v->left = (120 + n % 7 * 40) * SND_RATE / 1000;
  v->pan = pan;
  v->level = level;
}

void SoundProcessor::StartTune(uint16_t command, uint32_t tune)
{
  // One tune at a time.
  for (Voice& v : m_voices)
    if (v.kind == VoiceKind::Tune)
      v = Voice{};
  Voice* v = Allocate(VoiceKind::Tune, command, 0);
  if (!v)
    return;
  v->tune = tune;
  v->level = 0.6;
  // Sets the first pitch and length. With no length Mix would free the voice before it sounded.
  NextNote(*v);
}

void SoundProcessor::NextNote(Voice& v)
{
  // A 16-note loop on a major scale, its root and stride by the tune's number.
  static constexpr int SCALE[7] = {0, 2, 4, 5, 7, 9, 11};
  const uint32_t i = v.note++ % 16;
  // Spans two octaves of seven degrees. For tune 1 the stride is 3: note 0 is degree 1, four
  // semitones above 220 Hz (about 277 Hz), and note 4 is degree 13, 25 semitones above (about 932
  // Hz).
  const uint32_t degree = (i * (v.tune % 3 + 2) + v.tune) % 14;
  const double semitones = int(v.tune) * 2 + SCALE[degree % 7] + 12 * int(degree / 7);
  v.step = 220.0 * std::pow(2.0, semitones / 12) / SND_RATE;
  v.left = SND_RATE * 3 / 20; // 150 ms a note
}

int SoundProcessor::BusyVoices() const
{
  return int(std::count_if(m_voices.begin(), m_voices.end(),
                           [](const Voice& v) { return v.kind != VoiceKind::Free; }));
}

double SoundProcessor::Gain() const
{
  // The attract volume replaces the master volume while attract is on; they are not multiplied.
  return (m_attract_on ? m_attract : m_master) / 255.0;
}

// ---- mixing ----

void SoundProcessor::Mix(int16_t* out, size_t frames)
{
  // The buffer is cleared first, so a processor that is not alive yields silence. Its voices do
  // not advance.
  std::fill(out, out + frames * 2, int16_t(0));
  if (!Alive())
    return;
  m_acc.assign(frames * 2, 0.0f);
  // Each voice gets at most a quarter of full scale, so four at full level fit before the final
  // clamp cuts.
  const float gain = float(Gain() * 0.25 * 32767);
  for (Voice& v : m_voices)
  {
    const bool timed = v.kind == VoiceKind::Effect || v.kind == VoiceKind::Tune;
    if (timed && v.left == 0)
      v = Voice{};
    for (size_t i = 0; i < frames && v.kind != VoiceKind::Free;)
    {
      // Runs to the end of the buffer or of the note, whichever is first. With 100 samples left, a
      // tune plays those, takes its next note and fills the rest of the same buffer with it.
      const size_t n = timed ? std::min<size_t>(frames - i, v.left) : frames - i;
      // Steps stay below one cycle a sample (under 10 kHz), so one wrap a sample is enough.
      const float l = std::min(float(v.level * (1 - v.pan) * 2), 1.0f) * gain;
      // In the middle both sides have the voice's level; away from it one side falls while the
      // other rises no higher than 1. At level 1, pan 0.25 gives left 1 and right 0.5.
      const float r = std::min(float(v.level * v.pan * 2), 1.0f) * gain;
      float* acc = m_acc.data() + 2 * i;
      double phase = v.phase;
      if (v.noise)
      {
        // Sample and hold at the voice's rate.
        uint32_t state = v.noise_state;
        for (size_t k = 0; k < n; k++)
        {
          phase += v.step;
          if (phase >= 1)
          {
            phase -= 1;
            // A new random value once a cycle, held between; unsigned overflow is the intended
            // wrap.
            state = state * 1664525u + 1013904223u;
          }
          const float s = float(int32_t(state)) * (1.0f / 2147483648.0f);
          acc[2 * k] += s * l;
          acc[2 * k + 1] += s * r;
        }
        v.noise_state = state;
      }
      else
        for (size_t k = 0; k < n; k++)
        {
          phase += v.step;
          if (phase >= 1)
            phase -= 1;
          const float s = phase < 0.5 ? 1.0f : -1.0f;
          acc[2 * k] += s * l;
          acc[2 * k + 1] += s * r;
        }
      v.phase = phase;
      i += n;
      // The run is never longer than what is left, so the subtraction cannot pass below zero.
      // Freeing an effect also ends the loop, which tests the kind.
      if (timed && (v.left -= uint32_t(n)) == 0)
      {
        if (v.kind == VoiceKind::Effect)
          v = Voice{};
        else
          NextNote(v);
      }
    }
  }
  for (size_t i = 0; i < frames * 2; i++)
    out[i] = int16_t(std::clamp(m_acc[i], -32768.0f, 32767.0f));
}

void SoundProcessor::OnRetrace()
{
  // A command still waiting for parameters plays with what it has.
  if (m_command)
  {
    // Closed before mixing, so its sound or volume change is heard in this retrace's audio.
    const uint16_t command = m_command;
    m_command = 0;
    Run(command, m_params);
    m_params.clear();
    ScheduleReply();
  }
  Mix(m_mix.data(), SND_FRAMES_PER_RETRACE);
  // The same number of frames is queued on every call, silence included.
  host::QueueAudio(m_mix.data(), SND_FRAMES_PER_RETRACE);
}
} // namespace board
