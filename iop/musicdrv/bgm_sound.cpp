// bgm_sound.cpp -- voice rows, sample banks, streamed rows and the row thread.
#include "iop/musicdrv/bgm_sound.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/hw/spu2.h"
#include "console/iop/intrman.h"
#include "console/iop/libsd.h"
#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"
#include "iop/musicdrv/bgm_packet.h"
#include "iop/musicdrv/gdf_main.h"

namespace musicdrv
{
namespace iop = console::iop;
namespace sd = console::iop::sd;
namespace spu2 = console::hw::spu2;

namespace
{
constexpr uint16_t DEFAULT_VOLUME = 0x3FFF;
constexpr uint32_t ROW_PERIOD_US = 10000;
constexpr uint32_t PIECE = 8192; // one refill: a mono half, or a stereo half of each channel
constexpr uint32_t LONG_DURATION = 3000001;

// What the row thread keeps per row beside the row record.
struct RowRun
{
  bool keyed = false;
  uint32_t half = 0;    // the ring half the voice is in
  bool endMark[2] = {}; // the half holds only the silence after a stream's end
  uint32_t pausedAt = 0;
};

struct BankBuffer
{
  int slot = -1;           // the sample bank it belongs to
  uint8_t* data = nullptr; // I/O-processor RAM
  uint32_t capacity = 0;
  uint32_t filled = 0; // B: bytes held
  uint32_t cursor = 0;
  uint32_t consumed = 0; // bytes of the first part read so far
  uint32_t part0 = 0;
  uint32_t part1 = 0;
  bool second = false; // the second part is in memory: nothing more is read
};

struct Sound
{
  BgmRow rows[BGM_ROWS]{};
  RowRun run[BGM_ROWS]{};
  SoundRecord records[BGM_RECORDS]{};
  BankSlot banks[BGM_BANKS]{};
  uint8_t* bankData[BGM_BANKS]{}; // buffers a bank owns until it is unloaded
  BankBuffer bank;
  int rowLock = 0;
  int refillLock = 0;
  int thirdLock = 0;
  int rowThread = 0;
  bool running = false; // the row lock was released by the first start
  bool started = false;
  uint16_t masterVolume = DEFAULT_VOLUME;
  bool muted = false;
  uint8_t* streamBuffers = nullptr; // BGM_STREAMS x BGM_STREAM_BUFFER
  uint32_t nextSpu = SPU_SAMPLE_BASE;
  uint32_t streamCount = 0;
  uint32_t streamOffset = 0;
  volatile bool refill = false;
};

Sound& S()
{
  static Sound& s = *new Sound;
  return s;
}

// Commands take the row lock once the system runs.
class RowLock
{
public:
  RowLock() : m_held(S().running && S().rowLock > 0)
  {
    if (m_held)
      iop::WaitSema(S().rowLock);
  }
  ~RowLock()
  {
    if (m_held)
      iop::SignalSema(S().rowLock);
  }
  RowLock(const RowLock&) = delete;
  RowLock& operator=(const RowLock&) = delete;

private:
  bool m_held;
};

uint32_t NowUs()
{
  iop::SysClock c;
  iop::GetSystemTime(&c);
  const uint64_t ticks = static_cast<uint64_t>(c.hi) << 32 | c.lo;
  return static_cast<uint32_t>(ticks * 1000000 / iop::SYSCLOCK_HZ);
}

bool Stereo(const BgmRow& r)
{
  return r.flags & ROW_STEREO;
}

uint32_t RatePitch(uint32_t rate)
{
  return static_cast<uint32_t>(static_cast<uint64_t>(rate) * 4096 / 50000);
}

// Copies a name from a packet into a fixed field, cut to fit and always terminated.
void CopyName(char* dst, const char* src, size_t size)
{
  const size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, size - n);
}

void Voice(int core, uint32_t voice, uint16_t reg, uint32_t value)
{
  sd::SetParam(sd::VoiceEntry(core, static_cast<int>(voice), reg),
               static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF)));
}

void Keys(uint16_t reg, uint32_t row, bool stereo)
{
  sd::SetSwitch(sd::CoreEntry(1, reg), 1u << row);
  if (stereo)
    sd::SetSwitch(sd::CoreEntry(0, reg), 1u << row);
}

void MasterVolume(uint16_t v)
{
  for (int core = 0; core < 2; ++core)
  {
    sd::SetParam(sd::CoreEntry(core, sd::MVOLL), v);
    sd::SetParam(sd::CoreEntry(core, sd::MVOLR), v);
  }
}

void Unmute()
{
  Sound& s = S();
  if (s.muted)
    MasterVolume(s.masterVolume);
  s.muted = false;
}

void Upload(int channel, const uint8_t* data, uint32_t spu, uint32_t size)
{
  sd::VoiceTrans(channel, sd::TRANS_WRITE, data, spu, size);
  while (!sd::VoiceTransStatus(channel, 0))
    iop::DelayThread(100);
}

// Uploads a sample: mono through channel 1, stereo as two halves (core 1 left, core 0 right).
void UploadSample(const uint8_t* data, uint32_t spu, uint32_t size, bool stereo)
{
  if (!stereo)
    return Upload(1, data, spu, size);
  Upload(1, data, spu, size / 2);
  Upload(0, data + size / 2, spu + size / 2, size / 2);
}

uint32_t PlayTime(const BgmRow& r, const SoundRecord& rec)
{
  const uint64_t nominal = RatePitch(rec.rate);
  if (r.pitch == 0)
    return rec.duration;
  if (rec.duration >= LONG_DURATION)
    return static_cast<uint32_t>(rec.duration / 100 * nominal / r.pitch * 100);
  return static_cast<uint32_t>(rec.duration * nominal / r.pitch);
}

// ---- Streams ----

// The stream's ring in sound memory: mono two halves of 8,192 bytes; stereo the left ring
// (two halves of 4,096) then the right ring.
uint32_t HalfBytes(const BgmRow& r)
{
  return Stereo(r) ? PIECE / 2 : PIECE;
}

// Gives the ring its loop: the voice enters at the first block and the last block of the
// ring sends it back there, so it plays the ring for ever while halves are refilled behind it.
// The stream's own block flags are dropped.
void RingFlags(uint8_t* data, uint32_t bytes, uint32_t half)
{
  for (uint32_t at = 0; at < bytes; at += spu2::BLOCK_BYTES)
    data[at + 1] = 0;
  if (half == 0)
    data[1] = spu2::FLAG_LOOP_START;
  else
    data[bytes - spu2::BLOCK_BYTES + 1] = spu2::FLAG_LOOP_END | spu2::FLAG_REPEAT;
}

// Reads the next PIECE bytes of row i's stream into dst, going round to the stream's start
// while plays are left, zero-filling the rest. The bytes of stream data delivered.
uint32_t ReadStream(uint32_t i, uint8_t* dst)
{
  Sound& s = S();
  BgmRow& r = s.rows[i];
  GdfHandle* h = gdfHandle(s.records[r.record].handle);
  const uint32_t size = r.unused;
  uint32_t done = 0;
  while (h && size && done < PIECE)
  {
    if (r.streamed >= size)
    {
      if (r.repeat <= 1)
        break;
      --r.repeat;
      r.streamed = 0;
    }
    const uint32_t want = std::min(PIECE - done, size - r.streamed);
    gdfSeek(h, static_cast<int32_t>(r.offset + r.streamed), GDF_SEEK_SET);
    const uint32_t n = gdfRead(dst + done, 1, want, h);
    done += n;
    r.streamed += n;
    if (n < want)
      break;
  }
  std::memset(dst + done, 0, PIECE - done);
  return done;
}

// Fills ring half `half` of row i: with stream data, or silence.
void FillHalf(uint32_t i, uint32_t half, bool silence)
{
  Sound& s = S();
  BgmRow& r = s.rows[i];
  auto* buf = static_cast<uint8_t*>(iop::Translate(r.iopAddr, BGM_STREAM_BUFFER));
  if (!buf)
    return;
  if (silence)
    std::memset(buf, 0, PIECE);
  else
    s.run[i].endMark[half] = ReadStream(i, buf) == 0;
  const uint32_t hb = HalfBytes(r);
  if (!Stereo(r))
  {
    RingFlags(buf, PIECE, half);
    Upload(1, buf, r.spuAddr + half * hb, PIECE);
    return;
  }
  RingFlags(buf, hb, half);
  RingFlags(buf + hb, hb, half);
  Upload(1, buf, r.spuAddr + half * hb, hb);
  Upload(0, buf + hb, r.spuAddr + 2 * hb + half * hb, hb);
}

void EndRow(uint32_t i)
{
  Sound& s = S();
  BgmRow& r = s.rows[i];
  Keys(sd::KOFF, i, Stereo(r));
  r.flags &= ~ROW_ACTIVE_MASK;
  r.repeat = 0;
  s.run[i].keyed = false;
}

// A streamed row that has left a half of its ring gets that half refilled behind it; a row
// that entered the silence after its stream's end is done.
void StreamPass(uint32_t i)
{
  Sound& s = S();
  BgmRow& r = s.rows[i];
  RowRun& u = s.run[i];
  const uint32_t hb = HalfBytes(r);
  const uint32_t nax = sd::GetAddr(sd::VoiceEntry(1, static_cast<int>(i), sd::NAX));
  if (nax < r.spuAddr || nax >= r.spuAddr + 2 * hb)
    return;
  const uint32_t half = (nax - r.spuAddr) / hb;
  if (half == u.half && !s.refill)
    return;
  s.refill = false;
  if (half == u.half)
    return;
  if (u.endMark[half])
    return EndRow(i);
  FillHalf(i, u.half, false);
  u.half = half;
  sd::SetAddr(sd::CoreEntry(1, sd::IRQA), r.spuAddr + half * hb + hb - 1);
}

int Spu2Interrupt(int, void*)
{
  S().refill = true;
  return 1;
}

// ---- The row thread ----

void ApplyChanges(uint32_t i)
{
  Sound& s = S();
  BgmRow& r = s.rows[i];
  const bool stereo = Stereo(r);
  if (r.flags & ROW_VOLUME_CHANGED)
  {
    const uint32_t left = (r.volume >> 16) & 0x7FFF;
    const uint32_t right = r.volume & 0x7FFF;
    Voice(1, i, sd::VOLL, left);
    Voice(1, i, sd::VOLR, stereo ? 0 : right);
    if (stereo)
    {
      Voice(0, i, sd::VOLL, 0);
      Voice(0, i, sd::VOLR, right);
    }
    r.flags &= ~ROW_VOLUME_CHANGED;
  }
  if (r.flags & ROW_PITCH_CHANGED)
  {
    const uint32_t pitch = std::min<uint32_t>(r.pitch, spu2::PITCH_MAX);
    Voice(1, i, sd::PITCH, pitch);
    if (stereo)
      Voice(0, i, sd::PITCH, pitch);
    r.playTime = PlayTime(r, s.records[r.record]);
    r.flags &= ~ROW_PITCH_CHANGED;
  }
}

void RowPass(uint32_t i)
{
  Sound& s = S();
  BgmRow& r = s.rows[i];
  if (!(r.flags & ROW_ACTIVE_MASK))
    return;
  if (r.flags & ROW_PAUSED)
  {
    // Pitch 0 holds the voice where it is, so resume goes on from there.
    for (int core = 0; core < (Stereo(r) ? 2 : 1); ++core)
    {
      const int c = core == 0 ? 1 : 0;
      Voice(c, i, sd::VOLL, 0);
      Voice(c, i, sd::VOLR, 0);
      Voice(c, i, sd::PITCH, 0);
    }
    return;
  }
  if ((r.flags & ROW_STOPPED) || !(r.flags & ROW_PLAYING))
    return;
  ApplyChanges(i);
  RowRun& u = s.run[i];
  if (!u.keyed)
  {
    Keys(sd::KON, i, Stereo(r));
    r.startTime = NowUs();
    u.keyed = true;
    return;
  }
  if (r.flags & ROW_STREAM)
    return StreamPass(i);
  if (NowUs() - r.startTime < r.playTime)
    return;
  // Played out: again while plays are left (keyed on again without a key-off, which would
  // leave the voice released), else the row ends.
  r.flags |= ROW_RESTART;
  // The count comes from the caller as any word: the lowest has no plays left either and must
  // not wrap round to the highest.
  if (r.repeat != INT32_MIN)
    --r.repeat;
  if (r.repeat > 0)
  {
    Keys(sd::KON, i, Stereo(r));
    r.startTime = NowUs();
    r.flags &= ~ROW_RESTART;
    return;
  }
  EndRow(i);
}

void RowThread(void*)
{
  Sound& s = S();
  for (;;)
  {
    iop::WaitSema(s.rowLock);
    for (uint32_t i = 0; i < BGM_ROWS; ++i)
      RowPass(i);
    iop::SignalSema(s.rowLock);
    iop::DelayThread(ROW_PERIOD_US);
  }
}

int NewSema(int initial)
{
  iop::SemaParam p;
  p.initial = initial;
  p.max = 1;
  return iop::CreateSema(p);
}

bool ValidRow(uint32_t row)
{
  return row < BGM_ROWS;
}

// ---- Banks ----

bool ReadBank(uint32_t handleWord, uint8_t* dst, uint32_t bytes)
{
  GdfHandle* h = gdfHandle(handleWord);
  return h && gdfRead(dst, 1, bytes, h) == bytes;
}

void FreeBankBuffer(int slot)
{
  Sound& s = S();
  if (s.bankData[slot])
    iop::FreeSysMemory(s.bankData[slot]);
  s.bankData[slot] = nullptr;
}

// Takes a new bank buffer for the current sample bank, freeing the bank's previous one.
uint8_t* NewBankBuffer(uint32_t bytes)
{
  Sound& s = S();
  FreeBankBuffer(s.bank.slot);
  s.bank.data = bytes ? static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, bytes, nullptr))
                      : nullptr;
  s.bankData[s.bank.slot] = s.bank.data;
  s.bank.capacity = s.bank.data ? bytes : 0;
  s.bank.filled = 0;
  s.bank.cursor = 0;
  return s.bank.data;
}

// Makes room for a sample of `size` bytes at the bank buffer's cursor (the buffer steps of
// sample creation); false when the bank cannot hold it.
bool BankRoom(uint32_t size, uint32_t flags)
{
  Sound& s = S();
  BankBuffer& b = s.bank;
  const BankSlot& slot = s.banks[b.slot];
  if (b.second)
    return b.filled - b.cursor >= size;
  if (flags & REC_SHARED)
  {
    // Switch to the second part: read from where the bank file stands, then close it.
    if (!b.part1 || b.part1 > BGM_BANK_BUFFER_MAX || !NewBankBuffer(b.part1) ||
        !ReadBank(slot.handle, b.data, b.part1))
      return false;
    b.filled = b.part1;
    b.second = true;
    gdfClose(gdfHandle(slot.handle));
    s.banks[b.slot].handle = 0;
  }
  else if (!b.data)
  {
    const uint32_t first = std::min(b.part0, BGM_BANK_BUFFER_MAX);
    if (!first || !NewBankBuffer(first) || !ReadBank(slot.handle, b.data, first))
      return false;
    b.filled = first;
    b.consumed = first;
  }
  else if (b.filled - b.cursor < size)
  {
    const uint32_t left = b.filled - b.cursor;
    std::memmove(b.data, b.data + b.cursor, left);
    const uint32_t more = std::min(b.capacity - left, b.part0 - b.consumed);
    if (more && !ReadBank(slot.handle, b.data + left, more))
      return false;
    b.consumed += more;
    b.filled = left + more;
    b.cursor = 0;
  }
  return b.filled - b.cursor >= size;
}
} // namespace

void SoundReset()
{
  Sound& s = S();
  s = Sound{};
}

int32_t bgmRowReset(uint32_t row)
{
  if (!ValidRow(row))
    return -1;
  RowLock lock;
  S().rows[row].flags = 0;
  S().rows[row].startTime = 0;
  S().run[row] = RowRun{};
  return 0;
}

int32_t bgmSampleCreate(uint32_t record, uint32_t size, uint32_t flags, uint32_t rate,
                        uint32_t duration, const char* name)
{
  Sound& s = S();
  BankBuffer& b = s.bank;
  const bool stereo = flags & ROW_STEREO;
  if (record >= BGM_RECORDS || size == 0 || size % (stereo ? 32 : 16) || b.slot < 0 ||
      size > BGM_BANK_BUFFER_MAX)
    return -1;
  RowLock lock;
  SoundRecord& rec = s.records[record];
  rec = SoundRecord{};
  rec.number = record;
  CopyName(rec.name, name, sizeof(rec.name));
  rec.rate = rate;
  rec.channels = stereo ? 2 : 1;
  rec.flags = flags | ROW_SAMPLE;
  rec.size = size;
  rec.duration = duration;
  if (!BankRoom(size, flags) || s.nextSpu + size > SPU_SAMPLE_END)
  {
    iop::Printf("***Error*** : sample %u (%u bytes) does not fit the bank\n", record, size);
    rec.flags = 0;
    return -1;
  }
  rec.iopAddr = iop::AddrOf(b.data + b.cursor);
  rec.spuAddr = s.nextSpu;
  if (!(flags & (REC_SHARED | REC_NO_UPLOAD)))
    UploadSample(b.data + b.cursor, rec.spuAddr, size, stereo);
  b.cursor += size;
  s.nextSpu += size;
  if (b.second && b.cursor >= b.filled)
    b = BankBuffer{};
  return 0;
}

int32_t bgmRowSetup(uint32_t record, uint32_t row)
{
  Sound& s = S();
  if (record >= BGM_RECORDS || !ValidRow(row))
    return -1;
  if (s.records[record].flags & ROW_STREAM)
    return bgmStreamSetup(record, row, 0);
  const SoundRecord& rec = s.records[record];
  if (!(rec.flags & ROW_SAMPLE))
    return -1;
  const bool stereo = rec.flags & ROW_STEREO;
  uint32_t spu = rec.spuAddr;
  if (rec.flags & REC_SHARED)
  {
    const void* data = iop::Translate(rec.iopAddr, rec.size);
    if (!data || rec.size > BGM_SHARED_AREA_SIZE)
      return -1;
    UploadSample(static_cast<const uint8_t*>(data), SPU_SHARED_AREA, rec.size, stereo);
    spu = SPU_SHARED_AREA;
  }
  RowLock lock;
  BgmRow& r = s.rows[row];
  r = BgmRow{};
  r.row = row;
  r.record = record;
  r.pitch = RatePitch(rec.rate);
  r.flags = rec.flags;
  r.offset = rec.size;
  r.iopAddr = rec.iopAddr;
  r.spuAddr = spu;
  r.playTime = rec.duration;
  r.volume = DEFAULT_VOLUME << 16 | DEFAULT_VOLUME;
  s.run[row] = RowRun{};
  sd::SetAddr(sd::VoiceEntry(1, static_cast<int>(row), sd::SSA), spu);
  if (stereo)
    sd::SetAddr(sd::VoiceEntry(0, static_cast<int>(row), sd::SSA), spu + rec.size / 2);
  r.flags |= ROW_PITCH_CHANGED | ROW_VOLUME_CHANGED | ROW_STOPPED;
  return 0;
}

void bgmRowStart(uint32_t row, int32_t repeat)
{
  Sound& s = S();
  if (!ValidRow(row))
    return;
  if (s.rows[row].flags & ROW_STREAM)
    return bgmStreamStart(row, repeat);
  {
    RowLock lock;
    BgmRow& r = s.rows[row];
    r.repeat = repeat;
    r.flags = (r.flags & ~ROW_ACTIVE_MASK) | ROW_PLAYING;
    s.run[row].keyed = false;
    Unmute();
  }
  if (!s.running && s.rowLock > 0)
  {
    s.running = true;
    iop::SignalSema(s.rowLock);
  }
}

void bgmRowStop(uint32_t row)
{
  Sound& s = S();
  if (row == BGM_ROW_ALL)
  {
    MasterVolume(0);
    s.muted = true;
    for (uint32_t i = 0; i < BGM_ROWS; ++i)
      bgmRowStop(i);
    return;
  }
  if (!ValidRow(row))
    return;
  if (s.rows[row].flags & ROW_STREAM)
    return bgmStreamStop(row);
  RowLock lock;
  Keys(sd::KOFF, row, Stereo(s.rows[row]));
  s.rows[row].flags = (s.rows[row].flags & ~ROW_ACTIVE_MASK) | ROW_STOPPED;
  s.run[row].keyed = false;
}

void bgmRowData(uint32_t row, uint32_t pointer)
{
  if (!ValidRow(row))
    return;
  RowLock lock;
  S().rows[row].streamed = pointer;
}

int32_t bgmRowActive(uint32_t row)
{
  if (!ValidRow(row))
    return -1;
  return (S().rows[row].flags & ROW_ACTIVE_MASK) ? 1 : 0;
}

void bgmRateVolume(uint32_t row, int32_t rate, int32_t volume)
{
  if (!ValidRow(row))
    return;
  RowLock lock;
  BgmRow& r = S().rows[row];
  if (rate != -1)
  {
    r.pitch = RatePitch(static_cast<uint32_t>(rate));
    r.flags |= ROW_PITCH_CHANGED;
  }
  if (volume != -1)
  {
    r.volume = static_cast<uint32_t>(volume);
    r.flags |= ROW_VOLUME_CHANGED;
  }
}

void bgmRowRelease(uint32_t row)
{
  Sound& s = S();
  if (!ValidRow(row))
    return;
  RowLock lock;
  sd::SetCoreAttr(sd::CoreEntry(1, sd::CORE_IRQ_ENABLE), 0);
  if (Stereo(s.rows[row]))
    sd::SetCoreAttr(sd::CoreEntry(0, sd::CORE_IRQ_ENABLE), 0);
  if (s.streamCount > 0)
    --s.streamCount;
  s.rows[row].flags = 0;
  s.rows[row].startTime = 0;
  s.run[row] = RowRun{};
}

int32_t bgmStreamRegister(uint32_t record, uint32_t size, uint32_t flags, uint32_t rate,
                          uint32_t duration, const char* name)
{
  Sound& s = S();
  if (record >= BGM_RECORDS || s.streamCount >= BGM_STREAMS || !s.streamBuffers || size == 0)
    return -1;
  uint32_t handle = 0;
  for (const BankSlot& b : s.banks)
    if ((b.flags & (BANK_LOADED | BANK_STREAMED)) == (BANK_LOADED | BANK_STREAMED))
    {
      handle = b.handle;
      if (static_cast<uint64_t>(s.streamOffset) + size > b.size)
        return -1;
    }
  if (!handle)
    return -1;
  RowLock lock;
  const uint32_t k = s.streamCount++;
  SoundRecord& rec = s.records[record];
  rec = SoundRecord{};
  rec.handle = handle;
  rec.number = record;
  CopyName(rec.name, name, sizeof(rec.name));
  rec.rate = rate;
  rec.channels = (flags & ROW_STEREO) ? 2 : 1;
  rec.flags = flags | ROW_STREAM;
  rec.duration = duration;
  rec.size = s.streamOffset;
  rec.unused = size; // the stream's length, for going round gap-free
  rec.iopAddr = iop::AddrOf(s.streamBuffers + k * BGM_STREAM_BUFFER);
  rec.spuAddr = SPU_STREAM_AREA + k * BGM_STREAM_BUFFER;
  s.streamOffset += size;
  return 0;
}

int32_t bgmStreamSetup(uint32_t record, uint32_t row, uint32_t delay)
{
  Sound& s = S();
  if (record >= BGM_RECORDS || !ValidRow(row))
    return -1;
  const SoundRecord& rec = s.records[record];
  if (!(rec.flags & ROW_STREAM) || !gdfHandle(rec.handle) ||
      !iop::Translate(rec.iopAddr, BGM_STREAM_BUFFER))
    return -1;
  iop::Printf("**QT**:bdelay = %d\n", static_cast<int>(delay));
  RowLock lock;
  BgmRow& r = s.rows[row];
  r = BgmRow{};
  r.row = row;
  r.record = record;
  r.pitch = RatePitch(rec.rate);
  r.flags = rec.flags;
  r.offset = rec.size;
  r.unused = rec.unused;
  r.iopAddr = rec.iopAddr;
  r.spuAddr = rec.spuAddr;
  r.playTime = rec.duration;
  r.volume = DEFAULT_VOLUME << 16 | DEFAULT_VOLUME;
  r.repeat = 1;
  s.run[row] = RowRun{};
  FillHalf(row, 0, delay != 0);
  FillHalf(row, 1, delay != 0);
  const uint32_t hb = HalfBytes(r);
  sd::SetAddr(sd::VoiceEntry(1, static_cast<int>(row), sd::SSA), r.spuAddr);
  sd::SetAddr(sd::CoreEntry(1, sd::IRQA), r.spuAddr + hb - 1);
  if (Stereo(r))
    sd::SetAddr(sd::VoiceEntry(0, static_cast<int>(row), sd::SSA), r.spuAddr + 2 * hb);
  sd::SetSpu2IntrHandler(Spu2Interrupt, nullptr);
  sd::SetCoreAttr(sd::CoreEntry(1, sd::CORE_IRQ_ENABLE), 1);
  r.flags |= ROW_STOPPED | ROW_PITCH_CHANGED | ROW_VOLUME_CHANGED;
  return 0;
}

void bgmStreamStart(uint32_t row, int32_t repeat)
{
  Sound& s = S();
  if (!ValidRow(row))
    return;
  {
    RowLock lock;
    BgmRow& r = s.rows[row];
    if (!(r.flags & ROW_STREAM) || !(r.flags & ROW_STOPPED))
      return;
    r.repeat = repeat;
    r.flags = (r.flags & ~ROW_ACTIVE_MASK) | ROW_PLAYING;
    s.run[row].keyed = false;
    Unmute();
  }
  if (!s.running && s.rowLock > 0)
  {
    s.running = true;
    iop::SignalSema(s.rowLock);
  }
}

void bgmStreamStop(uint32_t row)
{
  Sound& s = S();
  if (!ValidRow(row) || !(s.rows[row].flags & ROW_STREAM))
    return;
  {
    RowLock lock;
    BgmRow& r = s.rows[row];
    if (auto* buf = static_cast<uint8_t*>(iop::Translate(r.iopAddr, BGM_STREAM_BUFFER)))
    {
      std::memset(buf, 0, PIECE);
      Upload(1, buf, r.spuAddr, PIECE);
      Upload(1, buf, r.spuAddr + PIECE, PIECE);
    }
    Keys(sd::KOFF, row, Stereo(r));
    r.repeat = 0;
  }
  bgmRowRelease(row);
}

int32_t bgmStreamPlaying(uint32_t row)
{
  if (!ValidRow(row))
    return -1;
  return (S().rows[row].flags & ROW_PLAYING) ? 1 : 0;
}

int32_t bgmBankLoad(uint32_t rowWord, uint32_t mode, const char* name)
{
  Sound& s = S();
  int free = -1;
  for (uint32_t i = 0; i < BGM_BANKS; ++i)
  {
    if (!(s.banks[i].flags & BANK_LOADED))
    {
      if (free < 0)
        free = static_cast<int>(i);
    }
    else if (mode == 1 && (s.banks[i].flags & BANK_STREAMED))
    {
      iop::Printf("***Error*** : a streamed bank is already loaded\n");
      return -1;
    }
  }
  if (free < 0 || mode > 1)
  {
    iop::Printf("***Error*** : no bank slot for '%s'\n", name);
    return -1;
  }
  char bounded[64];
  CopyName(bounded, name, sizeof(bounded));
  const std::string path = std::string("cdrom0:PS2AUD\\") + bounded + ".bgs";
  const int32_t word = gdfOpen(path.c_str(), "rb");
  GdfHandle* h = word == -1 ? nullptr : gdfHandle(static_cast<uint32_t>(word));
  if (!h)
  {
    iop::Printf("***Error*** : can't open the bank '%s'\n", path.c_str());
    return -1;
  }
  const int32_t size = gdfSeek(h, 0, GDF_SEEK_END);
  BankSlot& slot = s.banks[free];
  slot = BankSlot{};
  slot.handle = static_cast<uint32_t>(word);
  slot.flags = mode == 1 ? BANK_STREAMED : BANK_SAMPLES;
  slot.row = rowWord;
  slot.size = static_cast<uint32_t>(size);
  CopyName(slot.name, bounded, sizeof(slot.name));
  if (mode == 0)
  {
    // The table that ends the file: N records of 16 bytes ending at byte 120; word 3 of
    // records 0 and 1 are the sizes of the bank's two parts.
    uint8_t table[BGS_TABLE_SIZE];
    uint32_t n = 0, part0 = 0, part1 = 0;
    bool ok = size >= static_cast<int32_t>(BGS_TABLE_SIZE) &&
              gdfSeek(h, -static_cast<int32_t>(BGS_TABLE_SIZE), GDF_SEEK_END) >= 0 &&
              gdfRead(table, 1, BGS_TABLE_SIZE, h) == BGS_TABLE_SIZE;
    if (ok)
    {
      std::memcpy(&n, table + 120, 4);
      n &= 0xFFFF;
      ok = n >= 1 && n * 16 <= 120;
    }
    if (ok)
    {
      const uint32_t first = 120 - 16 * n;
      std::memcpy(&part0, table + first + 12, 4);
      if (n >= 2)
        std::memcpy(&part1, table + first + 16 + 12, 4);
      ok = static_cast<uint64_t>(part0) + part1 <= static_cast<uint32_t>(size) - BGS_TABLE_SIZE;
    }
    if (!ok)
    {
      iop::Printf("***Error*** : the bank '%s' is damaged\n", path.c_str());
      gdfClose(h);
      slot = BankSlot{};
      return -1;
    }
    s.bank = BankBuffer{};
    s.bank.slot = free;
    s.bank.part0 = part0;
    s.bank.part1 = part1;
  }
  else
  {
    s.streamCount = 0;
    s.streamOffset = 0;
  }
  gdfSeek(h, 0, GDF_SEEK_SET);
  slot.flags |= BANK_LOADED;
  return 0;
}

int32_t bgmBankUnload(uint32_t rowWord, const char* name)
{
  Sound& s = S();
  for (uint32_t i = 0; i < BGM_BANKS; ++i)
  {
    BankSlot& b = s.banks[i];
    if (!(b.flags & BANK_LOADED))
      continue;
    const bool match =
        rowWord == BGM_BANK_BY_NAME
            ? (b.flags & BANK_SAMPLES) && std::strncmp(b.name, name, sizeof(b.name) - 1) == 0
            : (b.flags & BANK_STREAMED) != 0;
    if (!match)
      continue;
    if (b.flags & BANK_STREAMED)
      for (uint32_t r = 0; r < BGM_ROWS; ++r)
        if (s.rows[r].flags & ROW_STREAM)
          bgmStreamStop(r);
    if (GdfHandle* h = gdfHandle(b.handle))
      gdfClose(h);
    if (s.bankData[i])
    {
      // Records that still point into the freed buffer cannot be set up any more.
      const uint32_t lo = iop::AddrOf(s.bankData[i]);
      const uint32_t hi = lo + iop::QueryBlockSize(s.bankData[i]);
      for (SoundRecord& rec : s.records)
        if ((rec.flags & ROW_SAMPLE) && rec.iopAddr >= lo && rec.iopAddr < hi)
          rec.iopAddr = 0;
      FreeBankBuffer(static_cast<int>(i));
    }
    if (s.bank.slot == static_cast<int>(i))
      s.bank = BankBuffer{};
    b = BankSlot{};
    return 0;
  }
  return -1;
}

int32_t bgmStartSystem()
{
  Sound& s = S();
  if (!s.rowLock)
    s.rowLock = NewSema(0);
  if (!s.refillLock)
    s.refillLock = NewSema(1);
  if (!s.thirdLock)
    s.thirdLock = NewSema(1);
  int32_t reply = 0;
  if (!s.started)
  {
    iop::ThreadParam p;
    p.entry = RowThread;
    p.priority = 39;
    p.stack_size = 2048;
    p.name = "bgmRow";
    s.rowThread = iop::CreateThread(p);
    if (s.rowThread <= 0 || iop::StartThread(s.rowThread, nullptr) < 0)
      return -1;
    s.started = true;
    reply = s.rowThread;
    s.streamBuffers = static_cast<uint8_t*>(
        iop::AllocSysMemory(iop::ALLOC_FIRST, BGM_STREAMS * BGM_STREAM_BUFFER, nullptr));
  }
  MasterVolume(s.masterVolume);
  s.muted = false;
  sd::EffectAttr fx;
  fx.mode = sd::EFFECT_HALL | sd::EFFECT_CLEAR_WORK;
  fx.delay = 30;
  fx.feedback = 200;
  sd::SetEffectAttr(1, fx);
  sd::SetParam(sd::CoreEntry(1, sd::EVOLL), DEFAULT_VOLUME);
  sd::SetParam(sd::CoreEntry(1, sd::EVOLR), DEFAULT_VOLUME);
  sd::SetSwitch(sd::CoreEntry(1, sd::VMIXEL), spu2::VOICE_MASK);
  sd::SetSwitch(sd::CoreEntry(1, sd::VMIXER), spu2::VOICE_MASK);
  sd::SetCoreAttr(sd::CoreEntry(1, sd::CORE_EFFECT_ENABLE), 1);
  sd::SetCoreAttr(sd::CoreEntry(0, sd::CORE_EFFECT_ENABLE), 0);
  for (int core = 0; core < 2; ++core)
  {
    for (uint32_t v = 0; v < BGM_ROWS; ++v)
    {
      Voice(core, v, sd::VOLL, DEFAULT_VOLUME);
      Voice(core, v, sd::VOLR, DEFAULT_VOLUME);
      Voice(core, v, sd::PITCH, 4096);
      Voice(core, v, sd::ADSR1, 15);
      Voice(core, v, sd::ADSR2, 3);
    }
    sd::SetSwitch(sd::CoreEntry(core, sd::KOFF), spu2::VOICE_MASK);
  }
  s.nextSpu = SPU_SAMPLE_BASE;
  return reply;
}

void bgmSpu2Init()
{
  sd::Init(0);
  iop::EnableIntr(iop::IRQ_SPU2);
}

namespace
{
bool PauseMatch(const BgmRow& r, uint32_t type, bool resume)
{
  switch (type)
  {
  case 1:
    return true;
  case 2:
    return r.flags & ROW_SAMPLE;
  case 3:
    return r.flags & ROW_STREAM;
  case 5:
    return resume ? (r.flags & ROW_PAUSED) && (r.flags & ROW_PLAYING) : (r.flags & ROW_PLAYING);
  default:
    return false;
  }
}
} // namespace

void bgmPause(uint32_t type)
{
  Sound& s = S();
  RowLock lock;
  if (!s.muted)
    MasterVolume(0);
  s.muted = true;
  const uint32_t now = NowUs();
  for (uint32_t i = 0; i < BGM_ROWS; ++i)
  {
    BgmRow& r = s.rows[i];
    if ((r.flags & ROW_ACTIVE_MASK) && !(r.flags & ROW_PAUSED) && PauseMatch(r, type, false))
    {
      r.flags |= ROW_PAUSED;
      s.run[i].pausedAt = now;
    }
  }
}

void bgmResume(uint32_t type)
{
  Sound& s = S();
  {
    RowLock lock;
    const uint32_t now = NowUs();
    for (uint32_t i = 0; i < BGM_ROWS; ++i)
    {
      BgmRow& r = s.rows[i];
      if ((r.flags & ROW_PAUSED) && PauseMatch(r, type, true))
      {
        // The play clock stood still while paused.
        r.flags = (r.flags & ~ROW_PAUSED) | ROW_PITCH_CHANGED | ROW_VOLUME_CHANGED;
        r.startTime += now - s.run[i].pausedAt;
      }
    }
  }
  Unmute();
}

const BgmRow* bgmGetRow(uint32_t row)
{
  return ValidRow(row) ? &S().rows[row] : nullptr;
}
} // namespace musicdrv
