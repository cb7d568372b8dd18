// mov_decode.cpp -- the movie decoder around the console's MPEG library: staging, IPU ring and
// feed, the audio ring and the SPU2 play buffer.
#include "port/mov_decode.h"

#include <cstdio>
#include <cstring>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/ee/mpeg.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"

namespace
{
namespace ee = console::ee;
namespace sdr = console::ee::sdr;

constexpr uint32_t IPU_CHCR = ee::D4_BASE + ee::DN_CHCR;
constexpr uint32_t IPU_MADR = ee::D4_BASE + ee::DN_MADR;
constexpr uint32_t IPU_QWC = ee::D4_BASE + ee::DN_QWC;
constexpr int IPU_BLOCK = 4096;
constexpr int AUDIO_UNIT = 1024;
// Feeds that take data without adding video before the stream counts as ended (zeros
// delivered past the end of a file would otherwise keep the IPU feed going for ever).
constexpr int FEEDS_WITHOUT_VIDEO = 8;
// Reader calls a waiting feed makes before it gives up on data arriving.
constexpr int WAIT_TRIES = 100000;

bool s_setUp = false;
MovReadFunc s_reader = nullptr;
sceMpeg s_mpeg;
alignas(64) uint8_t s_staging[MOV_STAGING_SIZE];
int s_pending = 0;
uint8_t* s_ipuBase = nullptr;
int s_ipuSize = 0;
uint8_t* s_ipuWrite = nullptr;
uint8_t* s_ipuDmaStart = nullptr;
uint8_t* s_ipuDmaEnd = nullptr;
bool s_audioStarted = false;
bool s_failed = false;
MovAudio s_audio;
uint64_t s_accepted = 0; // payload bytes the rings took, to tell data from zeros past the end

int Mod(long value, int size)
{
  const long m = value % size;
  return static_cast<int>(m < 0 ? m + size : m);
}

uint32_t Word(const uint8_t* p, int index)
{
  uint32_t w;
  std::memcpy(&w, p + index * 4, 4);
  return w;
}

void PrintAudioHeader(const uint8_t* h)
{
  std::printf("-------- audio information --------------------\n");
  std::printf("[%c%c%c%c]\nheader size:                            %d\n"
              "type(0:PCM big, 1:PCM little, 2:ADPCM): %d\n"
              "sampling rate:                          %dHz\n"
              "channels:                               %d\n"
              "interleave size:                        %d\n"
              "interleave start block address:         %d\n"
              "interleave end block address:           %d\n",
              h[0], h[1], h[2], h[3], Word(h, 1), Word(h, 2), Word(h, 3), Word(h, 4), Word(h, 5),
              Word(h, 6), Word(h, 7));
  std::printf("[%c%c%c%c]\ndata size:                              %d\n", h[32], h[33], h[34],
              h[35], Word(h, 9));
}

int VideoHandler(const uint8_t* data, int length, void*)
{
  return movOnVideoPacket(data, length);
}

int AudioHandler(const uint8_t* data, int length, void*)
{
  return movOnAudioPacket(data, length);
}

int NodataCallback(sceMpeg*, const char*, void*)
{
  return movFeedIpu();
}

// A decoding error ends this movie; the player then cleans up as after a skip.
int ErrorCallback(sceMpeg*, const char* message, void*)
{
  std::printf("MPEG decoding error: '%s'\n", message ? message : "");
  s_failed = true;
  return 1;
}

struct Piece
{
  uint8_t* at;
  int size;
};

// Up to two pieces of the audio ring or header that the next packet may fill.
void AudioWriteArea(MovAudio* a, Piece out[2])
{
  if (a->state == 0)
  {
    out[0] = {a->header + a->headerBytes, MOV_AUDIO_HEADER_SIZE - a->headerBytes};
    out[1] = {a->ringBuff, a->ringSize};
    return;
  }
  const int free = a->ringSize - a->ringCount;
  const int first = free < a->ringSize - a->ringWrite ? free : a->ringSize - a->ringWrite;
  out[0] = {a->ringBuff + a->ringWrite, first};
  out[1] = {a->ringBuff, free - first};
}

void AudioCommit(MovAudio* a, int n)
{
  if (a->state == 0)
  {
    const int header =
        n < MOV_AUDIO_HEADER_SIZE - a->headerBytes ? n : MOV_AUDIO_HEADER_SIZE - a->headerBytes;
    a->headerBytes += header;
    n -= header;
    if (a->headerBytes == MOV_AUDIO_HEADER_SIZE)
    {
      a->state = 1;
      PrintAudioHeader(a->header);
    }
  }
  a->ringWrite = (a->ringWrite + n) % a->ringSize;
  a->ringCount += n;
}

// Room in the play buffer behind the SPU2's position, in whole units, at least a unit short.
int IopFreeArea(MovAudio* a, int pos, uint32_t dst[2], int size[2])
{
  const int d = Mod(pos - a->iopWrite, a->iopBuffSize);
  if (d < AUDIO_UNIT)
    return 0;
  const int room = (d - AUDIO_UNIT) / AUDIO_UNIT * AUDIO_UNIT;
  const int first = room < a->iopBuffSize - a->iopWrite ? room : a->iopBuffSize - a->iopWrite;
  dst[0] = a->iopBuff + static_cast<uint32_t>(a->iopWrite);
  size[0] = first;
  dst[1] = a->iopBuff;
  size[1] = room - first;
  return room;
}
} // namespace

int movSifSend(uint32_t iopDst, const void* eeSrc, int size)
{
  if (size < 1)
    return 0;
  FlushCache(0);
  sceSifDmaData transfer;
  transfer.data = ee::AddrOf(eeSrc);
  transfer.addr = iopDst;
  transfer.size = size;
  transfer.mode = 0;
  const unsigned id = sceSifSetDma(&transfer, 1);
  if (id == 0)
    return 0;
  while (sceSifDmaStat(id) >= 0)
  {
  }
  return size;
}

void movAudioSetMasterVolume(int level)
{
  for (uint32_t core = 0; core < 2; core++)
  {
    sdr::Remote(sdr::REMOTE_SET_PARAM, 0x0980 | core, static_cast<uint32_t>(level));
    sdr::Remote(sdr::REMOTE_SET_PARAM, 0x0A80 | core, static_cast<uint32_t>(level));
  }
}

void movAudioSetInputVolume(int volume)
{
  const auto v = static_cast<uint32_t>(static_cast<int>(0.6 * volume));
  sdr::Remote(sdr::REMOTE_SET_PARAM, 0x0F80, v);
  sdr::Remote(sdr::REMOTE_SET_PARAM, 0x1080, v);
}

void movAudioInit(MovAudio* audio, uint8_t* ringBuff, int ringSize, uint32_t iopBuff,
                  int iopBuffSize, uint8_t* zeroBuff, uint32_t iopZeroBuff, int zeroBuffSize)
{
  std::memset(audio, 0, sizeof(*audio));
  audio->ringBuff = ringBuff;
  audio->ringSize = ringSize;
  audio->iopBuff = iopBuff;
  audio->iopBuffSize = iopBuffSize;
  audio->iopZeroBuff = iopZeroBuff;
  audio->zeroBuffSize = zeroBuffSize;
  std::memset(zeroBuff, 0, static_cast<size_t>(zeroBuffSize));
  movSifSend(iopZeroBuff, zeroBuff, zeroBuffSize);
  movAudioSetMasterVolume(16383);
}

void movAudioResume(MovAudio* audio)
{
  movAudioSetInputVolume(32767);
  sdr::Remote(sdr::REMOTE_BLOCK_TRANS, 0, 0x13, audio->iopBuff,
              static_cast<uint32_t>(audio->iopBuffSize / AUDIO_UNIT * AUDIO_UNIT),
              audio->iopBuff + static_cast<uint32_t>(audio->pausePos));
  audio->state = 2;
}

void movAudioPause(MovAudio* audio)
{
  audio->state = 3;
  movAudioSetInputVolume(0);
  const int32_t pos = sdr::Remote(sdr::REMOTE_BLOCK_TRANS, 0, 2);
  if (pos >= 0)
    audio->pausePos = Mod(static_cast<long>(pos & 0xFFFFFF) - audio->iopBuff, audio->iopBuffSize);
  sdr::Remote(sdr::REMOTE_VOICE_TRANS, 0, 0, audio->iopZeroBuff, 0x4000,
              static_cast<uint32_t>(audio->zeroBuffSize));
}

void movAudioReset(MovAudio* audio)
{
  movAudioPause(audio);
  audio->state = 0;
  audio->headerBytes = audio->ringWrite = audio->ringCount = 0;
  audio->sent = audio->iopWrite = audio->pausePos = 0;
}

int movAudioIsPreset(const MovAudio* audio)
{
  return audio->sent >= audio->iopBuffSize;
}

int movAudioFeed(MovAudio* a)
{
  // 1, 2. The room.
  if (a->state == 0 || a->state == 3)
    return 0;
  uint32_t dst[2] = {0, 0};
  int room_size[2] = {0, 0};
  int room;
  if (a->state == 1)
  {
    dst[0] = a->iopBuff + static_cast<uint32_t>(a->sent % a->iopBuffSize);
    room_size[0] = a->iopBuffSize - a->sent;
    if (room_size[0] < 0)
      room_size[0] = 0;
    room = room_size[0];
  }
  else
  {
    const int32_t status = sdr::Remote(sdr::REMOTE_BLOCK_TRANS_STATUS, 0);
    const int pos = static_cast<int>((static_cast<uint32_t>(status) & 0xFFFFFF) - a->iopBuff);
    room = IopFreeArea(a, pos, dst, room_size);
  }
  // 3. The data, in whole units.
  const int amount = a->ringCount / AUDIO_UNIT * AUDIO_UNIT;
  const int start = Mod(a->ringSize + a->ringWrite - a->ringCount, a->ringSize);
  // 4.
  if (room < AUDIO_UNIT || amount < AUDIO_UNIT)
    return 0;
  int copy = amount < room ? amount : room;
  const int total = copy;
  int src = start;
  for (int i = 0; i < 2 && copy > 0; i++)
  {
    int left = room_size[i] < copy ? room_size[i] : copy;
    uint32_t at = dst[i];
    while (left > 0)
    {
      const int run = left < a->ringSize - src ? left : a->ringSize - src;
      movSifSend(at, a->ringBuff + src, run);
      at += static_cast<uint32_t>(run);
      src = (src + run) % a->ringSize;
      left -= run;
      copy -= run;
    }
  }
  // 5.
  a->ringCount -= total;
  a->sent += total;
  a->iopWrite = (a->iopWrite + total) % a->iopBuffSize;
  return total;
}

MovAudio* movGetAudio()
{
  return &s_audio;
}

int movIpuRingFree()
{
  if (s_ipuDmaStart == s_ipuWrite)
    return s_ipuDmaStart == s_ipuDmaEnd ? s_ipuSize : 0;
  return Mod(s_ipuDmaStart - s_ipuWrite, s_ipuSize);
}

int movDecoderInit(const MovInfo* info)
{
  // 1, 2.
  if (s_setUp)
    return 0;
  s_reader = nullptr;
  std::memset(info->workBuff, 0, static_cast<size_t>(info->workSize));
  // 3.
  sceMpegInit();
  if (sceMpegCreate(&s_mpeg, info->workBuff, info->workSize) != 0)
    return 0;
  // 4.
  movAudioInit(&s_audio, info->audioRingBuff, info->audioRingSize, info->iopBuff, info->iopBuffSize,
               info->zeroBuff, info->iopZeroBuff, info->zeroBuffSize);
  s_audioStarted = false;
  s_failed = false;
  // 5.
  sceMpegAddStrCallback(&s_mpeg, sceMpegStrM2V, info->videoChannel, VideoHandler, nullptr);
  sceMpegAddStrCallback(&s_mpeg, sceMpegStrPCM, info->audioChannel, AudioHandler, nullptr);
  sceMpegAddStrCallback(&s_mpeg, sceMpegStrADPCM, info->audioChannel, AudioHandler, nullptr);
  sceMpegAddCallback(&s_mpeg, sceMpegCbNodata, NodataCallback, nullptr);
  sceMpegAddCallback(&s_mpeg, sceMpegCbError, ErrorCallback, nullptr);
  // 6.
  s_pending = 0;
  s_ipuBase = info->ipuRingBuff;
  s_ipuSize = info->ipuRingSize;
  std::memset(s_ipuBase, 0, static_cast<size_t>(s_ipuSize));
  s_ipuWrite = s_ipuBase + MOV_STAGING_SIZE;
  s_ipuDmaStart = s_ipuBase;
  s_ipuDmaEnd = s_ipuBase + MOV_STAGING_SIZE;
  // 7.
  s_reader = info->readFunc;
  s_setUp = true;
  return 1;
}

int movDemuxFeed(int wait)
{
  const uint8_t* offer;
  if (s_pending > 0)
  {
    offer = s_staging + MOV_STAGING_SIZE - s_pending;
  }
  else
  {
    s_pending = s_reader(s_staging, MOV_STAGING_SIZE);
    for (int tries = 0; s_pending == 0 && wait && tries < WAIT_TRIES; tries++)
      s_pending = s_reader(s_staging, MOV_STAGING_SIZE);
    if (s_pending <= 0)
    {
      s_pending = 0;
      return 0;
    }
    offer = s_staging;
  }
  const int taken = sceMpegDemuxPss(&s_mpeg, offer, s_pending);
  s_pending -= taken;
  return taken;
}

int movOnVideoPacket(const uint8_t* data, int length)
{
  // 1, 2.
  if (length > movIpuRingFree())
    return 0;
  // 3. Through the uncached-accelerated alias, so the DMA needs no write-back.
  uint8_t* write = ee::HostPtr<uint8_t>(ee::UncachedAccelAddr(ee::AddrOf(s_ipuWrite)));
  const int offset = static_cast<int>(s_ipuWrite - s_ipuBase);
  const int first = length < s_ipuSize - offset ? length : s_ipuSize - offset;
  std::memcpy(write, data, static_cast<size_t>(first));
  if (first < length)
    std::memcpy(ee::HostPtr<uint8_t>(ee::UncachedAccelAddr(ee::AddrOf(s_ipuBase))), data + first,
                static_cast<size_t>(length - first));
  s_ipuWrite = s_ipuBase + (offset + length) % s_ipuSize;
  s_accepted += static_cast<uint64_t>(length);
  return 1;
}

int movOnAudioPacket(const uint8_t* data, int length)
{
  // 1.
  data += 4;
  length -= 4;
  if (length < 0)
    return 1;
  // 2, 3.
  Piece area[2];
  AudioWriteArea(&s_audio, area);
  if (area[0].size + area[1].size < length)
    return 0;
  // 4.
  const int first = length < area[0].size ? length : area[0].size;
  std::memcpy(area[0].at, data, static_cast<size_t>(first));
  std::memcpy(area[1].at, data + first, static_cast<size_t>(length - first));
  AudioCommit(&s_audio, length);
  s_accepted += static_cast<uint64_t>(length) + 1;
  return 1;
}

int movFeedIpu()
{
  // 1, 2.
  s_ipuDmaStart = s_ipuDmaEnd;
  int available = Mod(s_ipuWrite - s_ipuDmaEnd, s_ipuSize);
  // 3.
  int without_video = 0;
  while (available < IPU_BLOCK)
  {
    const int before = available;
    if (movDemuxFeed(1) == 0 || without_video >= FEEDS_WITHOUT_VIDEO)
    {
      std::printf("End of stream presumed\n");
      available += 15;
      break;
    }
    available = Mod(s_ipuWrite - s_ipuDmaEnd, s_ipuSize);
    without_video = available == before ? without_video + 1 : 0;
  }
  // 4.
  int n = available / 16 * 16;
  if (n > IPU_BLOCK)
    n = IPU_BLOCK;
  const int offset = static_cast<int>(s_ipuDmaStart - s_ipuBase);
  if (offset + n > s_ipuSize)
    n = s_ipuSize - offset;
  // The block rounded up past the ring's data takes zeros, and the ring's write position moves
  // past them: otherwise the next block would start behind the write position and feed the
  // IPU the ring's stale contents.
  const int held = Mod(s_ipuWrite - s_ipuDmaStart, s_ipuSize);
  if (n > held && n - held < 16)
  {
    uint8_t* pad = ee::HostPtr<uint8_t>(ee::UncachedAccelAddr(ee::AddrOf(s_ipuDmaStart)));
    std::memset(pad + held, 0, static_cast<size_t>(n - held));
    s_ipuWrite = s_ipuBase + (offset + n) % s_ipuSize;
  }
  // 5. An empty block is not started.
  if (n > 0)
  {
    ee::WriteHwReg(IPU_QWC, static_cast<uint32_t>(n / 16));
    ee::WriteHwReg(IPU_MADR, ee::AddrOf(s_ipuDmaStart));
    ee::WriteHwReg(IPU_CHCR, 0x101);
  }
  // 6.
  s_ipuDmaEnd = s_ipuBase + (offset + n) % s_ipuSize;
  return 1;
}

int movFeedSync()
{
  if (!s_setUp)
    return 0;
  // Zeros delivered past a short file's end are taken too: stop once feeds bring no packets.
  int without_packets = 0;
  while (without_packets < FEEDS_WITHOUT_VIDEO)
  {
    const uint64_t before = s_accepted;
    if (movDemuxFeed(1) == 0)
      break;
    sceGsSyncV(0);
    without_packets = s_accepted == before ? without_packets + 1 : 0;
  }
  return 1;
}

int movFeed()
{
  if (!s_setUp)
    return 0;
  movDemuxFeed(0);
  return 1;
}

int movGetPicture(void* picture)
{
  // 1.
  if (!s_setUp)
    return 0;
  // 2. A failed picture ends the movie as its end would.
  if (!s_failed && sceMpegGetPicture(&s_mpeg, picture, 1350) < 0)
  {
    std::printf("sceMpegGetPicture failed\n");
    s_failed = true;
  }
  // 3, 4.
  movAudioFeed(&s_audio);
  if (!s_audioStarted && movAudioIsPreset(&s_audio))
  {
    movAudioResume(&s_audio);
    s_audioStarted = true;
  }
  return 1;
}

int movIsEnd()
{
  if (!s_setUp)
    return 1;
  return s_failed || sceMpegIsEnd(&s_mpeg) ? 1 : 0;
}

int movDecoderDelete()
{
  if (!s_setUp)
    return 0;
  movAudioReset(&s_audio);
  sceMpegDelete(&s_mpeg);
  sceMpegEnd();
  s_setUp = false;
  s_reader = nullptr;
  return 1;
}
