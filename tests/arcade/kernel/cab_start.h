// cab_start.h -- the kernel started on the current board as the image's start does up to the
// self-test (for the fixture, the fuzz targets and the benchmarks that make their own boards),
// and a frame wait for boards whose video timing nobody measured.
#pragma once

#include <cstdint>

#include "board/bus/cab_io.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/qio.h"

inline void CabStartKernel()
{
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  CabExcInstall();
  // What an earlier run on another board left installed goes: the video timing's poller and
  // handler, the records' writer.
  for (int v : {CAB_VEC_TICK, CAB_VEC_TICK2, CAB_VEC_VSYNC, CAB_VEC_FRAME_HOOK})
    CabVecSet(v, nullptr);
  CabFrameEeSet(nullptr);
  CabKernelInit();
  qio_init();
  CabClockSet(0);
}

// A sixtieth of a second of Count, for CAB_VEC_FRAME_WAIT.
inline void CabFrameByCount(int)
{
  cab_wait_count(cab_cp0_r(CAB_CP0_COUNT) + 16667 * 50);
}
