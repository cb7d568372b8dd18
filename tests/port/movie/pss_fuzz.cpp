// pss_fuzz.cpp -- PSS input of any content decoded picture by picture, at most 48 pictures an
// input (each costs a field of the console's clock): nothing is written outside the picture,
// the rings or the work area.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "console/hw/gs.h"
#include "port/mov_decode.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/fuzz_target.h"

namespace
{
const uint8_t* s_data = nullptr;
size_t s_size = 0;
size_t s_pos = 0;

// Delivers the input in whole requests, zeros past its end, as the loader does.
int Reader(uint8_t* buffer, int size)
{
  const size_t n = s_pos < s_size ? (s_size - s_pos < size_t(size) ? s_size - s_pos : size) : 0;
  if (n)
    std::memcpy(buffer, s_data + s_pos, n); // an empty input has no data pointer
  std::memset(buffer + n, 0, size_t(size) - n);
  s_pos += n;
  return size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  constexpr int W = 320, H = 224;
  static MovInfo info;
  static uint8_t* picture = nullptr;
  if (!picture)
  {
    fake_server::Start();
    // Nothing looks at the display: no frame is composed at each vertical blank.
    console::ee::GsDevice().SetPresenter(nullptr);
    picture = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, W * H * 4));
    info.workSize = W * H * 9 / 2 + 10240;
    info.workBuff = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, info.workSize));
    info.ipuRingSize = 196608;
    info.ipuRingBuff = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 196608));
    info.audioRingSize = 49152;
    info.audioRingBuff = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 49152));
    info.zeroBuff = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 2048));
    info.zeroBuffSize = 2048;
    info.iopBuffSize = 24576;
    sceSifInitIopHeap();
    info.iopBuff = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(24576)));
    info.iopZeroBuff = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(2048)));
    info.readFunc = Reader;
  }
  s_data = data;
  s_size = size;
  s_pos = 0;
  movDecoderInit(&info);
  movFeedSync();
  for (int pictures = 0; !movIsEnd() && pictures < 48; pictures++)
  {
    movGetPicture(picture);
    movFeed();
  }
  movDecoderDelete();
  return 0;
}
