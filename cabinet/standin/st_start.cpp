// st_start.cpp -- marked stand-ins for the self-test's start and its no-game entry: what the
// kernel's test image needs of them to run.
//
// STAND-IN: linked only into the programs that lack the real modules (the `cabinet` program
// and the kernel's test image), so a program that links both fails at link time.
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/nvram/ee.h"

void st_defaults()
{
  ee_set(0x17, 0);
  ee_set(0x18, 0);
  ee_set(0x15, 0);
  ee_set(1, 0);
  ee_set(0, 0xA0);
}

void st_nogame()
{
  for (;;)
    CabFrameWait(0);
}

void st_start(uint32_t)
{
  CabSysctlStart();
  qio_init();
  CabFrameModeSet(7);
  CabIntLevelSet(CAB_LEVEL_ON);
  CabVideoTimingInit();
  while (ee_init() < 0)
    CabFrameWait(180);
  CabFrameModeSet(0);
  CabGameInfoGet()->entry.get()();
  CabReboot();
}
