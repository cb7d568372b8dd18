// cab_graphics.h -- the graphics chip opened at the image's 512 x 384, and a fresh board with the
// kernel started that far (exceptions and the kernel's tables, no I/O queue or clock: that is
// cab_start.h's), for the engine's and the text layer's tests, fuzz targets and benchmarks.
#pragma once

#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "cabinet/kernel/cab_exc.h"
#include "tests/support/board_fresh.h"

inline void CabOpenChip()
{
  GrHwConfiguration hw;
  grSstQueryHardware(&hw);
  grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT,
            GR_SMOOTHING_ENABLE, 2);
}

// `clock` as boardfresh::Make takes it ("real", "virtual").
inline void CabOpenGraphics(const char* clock)
{
  boardfresh::Make(clock, [] {});
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  CabExcInstall();
  CabKernelInit();
  CabOpenChip();
}
