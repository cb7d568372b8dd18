// dsound.cpp -- the sound-buffer layer: buffers and cookies over the driver's rows and voices.
#include "truck/game/dsound.h"

#include <cmath>
#include <cstdio>

#include "console/ee/kernel.h"
#include "port/bgm_rpc_ee.h"

namespace
{
// Turns calls on sound buffers and cookies into calls on the driver's rows and voices, with the
// records, lock and conversion tables in one shared State. dsound_InitDS has to run first, since
// it creates the semaphore and fills the tables. A buffer is then described, dsound_GetCookie
// binds a cookie to it, and the play, stop and parameter calls address the driver by that cookie's
// number. Once bound, a cookie does not go back to being unbound.
struct State
{
  bool initialised = false;
  int lock = -1;
  DsoundBuffer buffers[DSOUND_BUFFERS];
  DsoundCookie cookies[DSOUND_COOKIES];
  int32_t volume[256];
  float half[256];
  float octave[256];
};

State& S()
{
  static State s;
  return s;
}

// Holds the semaphore for one scope, so an early return also releases it. The count is one and
// does not nest: code holding it must not call a function that takes it again, or it waits on
// itself forever.
class Locked
{
public:
  Locked() { console::ee::WaitSema(S().lock); }
  ~Locked() { console::ee::SignalSema(S().lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Entries 128-254 as powers of 2^(1/steps) in double precision, 0-126 their mirrors'
// reciprocals, 127 one, 255 zero.
void BuildPitch(float* table, double steps)
{
  // With 254 steps entry 254 is 2^(127/254), about 1.414, and entry 0 about 0.707; with 127 steps
  // they are 2 and 0.5.
  const double step = std::pow(2.0, 1.0 / steps);
  double f = 1.0;
  table[127] = 1.0f;
  for (int i = 128; i <= 254; ++i)
  {
    f *= step;
    table[i] = static_cast<float>(f);
  }
  for (int i = 0; i <= 126; ++i)
    table[i] = static_cast<float>(1.0 / static_cast<double>(table[254 - i]));
  table[255] = 0.0f;
}

int Rate(const float* table, int buffer, float pitch)
{
  // The doppler shift can lift a pitch past the table: it plays at the top, not silent.
  const float p = std::fmin(pitch, 255.0f);
  // Scales 0-255 onto 0-254 so that the top input meets the last non-zero entry. Pitch 127 gives
  // about 126.5, which blends entries 126 and 127 into a factor just under 1.
  const float x = p * (254.0f / 255.0f);
  const int i = static_cast<int>(x);
  const float f = x - static_cast<float>(i);
  const float factor = f == 0.0f ? table[i] : table[i] + (table[i + 1] - table[i]) * f;
  return static_cast<int>(factor * static_cast<float>(S().buffers[buffer].rate));
}

int SetParams(const float* table, DsoundCookie* cookie, float volume, float pan, float pitch)
{
  State& s = S();
  if (!s.initialised)
    return -1;
  Locked hold;
  if (dsound_ValidateCookie(cookie) != 0)
    return -1;
  if (pan >= 0)
    cookie->lastPan = static_cast<int>(pan);
  int rate = 0;
  if (pitch >= 0)
  {
    // The fraction is dropped before the lookup, so 127.9 plays at the same rate as 127.
    cookie->lastPitch = static_cast<int>(std::fmin(pitch, 255.0f));
    rate = Rate(table, cookie->buffer, static_cast<float>(cookie->lastPitch));
  }
  // Without a volume both halves carry 0x3FFF, just above the table's top value of 16320; the
  // cookie's last volume is not used.
  uint32_t word = 0x3FFF3FFF;
  if (volume >= 0)
  {
    const int index = static_cast<int>(std::fmin(volume, 255.0f));
    cookie->lastVolume = index;
    // Volume 128 reads 8192, 0x2000, and becomes 0x20002000: the same level in both halves.
    const uint32_t v = static_cast<uint32_t>(s.volume[index]);
    word = v | (v << 16);
  }
  eeBgmRowSetRateVolume(cookie->number, 0, rate, word);
  return 0;
}
} // namespace

int dsound_CreateSemaphore()
{
  console::ee::SemaParam p;
  p.init_count = 1;
  p.max_count = 1;
  return console::ee::CreateSema(p);
}

int dsound_InitDS(int bufferCount, int)
{
  std::printf("dsound_InitDS\n");
  State& s = S();
  if (s.initialised)
    return -1;
  if (bufferCount > DSOUND_BUFFERS)
    return -2;
  // Must come before the Locked below, whose constructor waits on this semaphore.
  if (s.lock < 0)
    s.lock = dsound_CreateSemaphore();
  Locked hold;
  for (int i = 0; i < 256; ++i)
    s.volume[i] = i * 16384 / 256;
  BuildPitch(s.half, 254.0);
  BuildPitch(s.octave, 127.0);
  for (int i = 0; i < bufferCount; ++i)
    s.buffers[i].inUse = 0;
  for (int i = 0; i < DSOUND_COOKIES; ++i)
    s.cookies[i] = DsoundCookie{55, i, -1, 0, 0, 0, 0, -1};
  eeBgmStartSystem();
  // Raised last: the calls that test this flag do so before waiting on the lock, and must not find
  // half-built tables.
  s.initialised = true;
  return 0;
}

int dsound_IsInitialised()
{
  return S().initialised ? 1 : 0;
}

int dsound_AllocateSoundBuffer(const char* name, int size, int rate, int, int flags, int dataSize,
                               int buffer, int streamed)
{
  State& s = S();
  if (!s.initialised)
    return -1;
  if (buffer < 0 || buffer >= DSOUND_BUFFERS)
    return -1;
  Locked hold;
  const int stereo = flags & 1;
  s.buffers[buffer] = DsoundBuffer{1, size, stereo, rate, 1 + stereo};
  // Samples take two bytes per channel: 176400 bytes of stereo shift by 2 to 44100 frames, which
  // at a rate of 44100 last 1000000 microseconds. A rate of zero or less gives a duration of 0 and
  // avoids the division.
  const int frames = size >> (1 + stereo);
  const int duration =
      rate > 0 ? static_cast<int>(1000000.0 * (frames / static_cast<float>(rate))) : 0;
  if (streamed)
    eeBgmStreamRegister(buffer, name, dataSize, flags, rate, duration);
  else
    eeBgmRowCreate(buffer, name, dataSize, flags, rate, duration);
  return 1;
}

int dsound_DeallocateSoundBuffer(int buffer)
{
  std::printf("dsound_DeallocateSoundBuffer %d\n", buffer);
  return 0;
}

// Length in sample frames, 0 for a record not yet filled. It takes no lock, because
// dsound_SetLoopPoint calls it while holding one.
int dsound_GetBufferLength(int buffer)
{
  if (buffer < 0 || buffer >= DSOUND_BUFFERS)
    return 0;
  const DsoundBuffer& b = S().buffers[buffer];
  return b.size >> b.shift;
}

DsoundCookie* dsound_GetCookie(int buffer, int voice)
{
  State& s = S();
  if (!s.initialised || voice > 20 || buffer < 0 || buffer >= DSOUND_BUFFERS)
    return nullptr;
  Locked hold;
  DsoundCookie* c = nullptr;
  // The reserved value is negative too, so it is tested before the general search, which stops at
  // cookie 19 and leaves cookie 20 alone.
  if (voice == DSOUND_RESERVED_VOICE)
    c = &s.cookies[20];
  else if (voice < 0)
  {
    for (int i = 0; i < 20 && !c; ++i)
      if (s.cookies[i].buffer == -1)
        c = &s.cookies[i];
    if (!c)
      return nullptr;
  }
  else
    c = &s.cookies[voice];
  // An explicit voice is rebound here even if it already had a buffer.
  c->buffer = buffer;
  c->lastPan = 127;
  c->lastVolume = 255;
  c->lastPitch = 127;
  eeBgmRowPlay(buffer, c->number);
  return c;
}

int dsound_Play(DsoundCookie* cookie, int plays)
{
  State& s = S();
  if (!s.initialised || dsound_ValidateCookie(cookie) != 0)
    return -1;
  if (cookie->buffer == DSOUND_ONCE_BUFFER)
    plays = 1;
  Locked hold;
  eeBgmRowStart(cookie->number, plays);
  return 0;
}

int dsound_Stop(DsoundCookie* cookie)
{
  State& s = S();
  const DsoundCookie* first = &s.cookies[0];
  // Checks the address only, so a cookie with no buffer still reaches the driver's stop.
  if (cookie < first || cookie > first + 20)
  {
    std::printf("dsound_t: Bad pointer to cookie!");
    return 1;
  }
  Locked hold;
  eeBgmRowStop(cookie->number);
  return 1;
}

int dsound_SetParams(DsoundCookie* cookie, float volume, float pan, float pitch)
{
  return SetParams(S().half, cookie, volume, pan, pitch);
}

int dsound_SetParamsOctave(DsoundCookie* cookie, float volume, float pan, float pitch)
{
  return SetParams(S().octave, cookie, volume, pan, pitch);
}

int dsound_IsPlaying(DsoundCookie* cookie)
{
  State& s = S();
  if (!s.initialised || dsound_ValidateCookie(cookie) != 0)
    return -1;
  Locked hold;
  return eeBgmRowIsActive(cookie->number);
}

int dsound_SetLoopPoint(DsoundCookie* cookie, int position)
{
  State& s = S();
  if (!s.initialised)
    return -1;
  Locked hold;
  if (position < 256)
    return -2;
  if (dsound_ValidateCookie(cookie) != 0)
    return -1;
  // A buffer of 44100 frames accepts 256 to 43844; one shorter than 512 frames accepts nothing.
  if (position > dsound_GetBufferLength(cookie->buffer) - 256)
    return -3;
  cookie->loopPoint = position;
  return 0;
}

// Takes no lock, since SetParams and dsound_SetLoopPoint call it while holding one. The address is
// checked before a field is read, so a pointer outside the table is not dereferenced.
int dsound_ValidateCookie(const DsoundCookie* cookie)
{
  const DsoundCookie* first = &S().cookies[0];
  if (cookie < first || cookie > first + 20)
  {
    std::printf("dsound_t: Bad pointer to cookie!");
    return -1;
  }
  if (cookie->buffer < 0)
  {
    // An unbound cookie has no buffer to index: the operation stops here.
    std::printf("dsound_t: mapIndex is bad!\r\n");
    std::printf("dsound_t: Cookie: %d, Data: 0x%X, LastPan: %d, LastVol: %d, LastRate: %d\r\n",
                cookie->number, static_cast<unsigned>(cookie->data), cookie->lastPan,
                cookie->lastVolume, cookie->lastPitch);
    return -1;
  }
  return 0;
}

int dsound_GetCurrentPosition(DsoundCookie*)
{
  return S().initialised ? 0 : -1;
}

int dsound_GetStatus(DsoundCookie*)
{
  return S().initialised ? 0 : -1;
}

int dsound_SetCurrentPosition(DsoundCookie*, int)
{
  return 0;
}

int dsound_UnlockBuffer(int)
{
  return 0;
}

int dsound_ReleaseCookie(DsoundCookie*)
{
  return 0;
}

int dsound_SetCookieId(DsoundCookie*, uint32_t)
{
  return 0;
}

int dsound_SetExtraLevel(int, int)
{
  return 0;
}

int dsound_SetMasterVolume(float)
{
  return 0;
}

const int32_t* dsound_VolumeTable()
{
  return S().volume;
}

const float* dsound_PitchTable(int octave)
{
  return octave ? S().octave : S().half;
}

const DsoundBuffer* dsound_Buffer(int buffer)
{
  return buffer >= 0 && buffer < DSOUND_BUFFERS ? &S().buffers[buffer] : nullptr;
}
