// portinit.cpp -- stand-in for the port glue's start-up: the port layer's start-up with the car
// racer's server module and disk image, the game heap, the GS start-up, the microprogram's upload,
// the renderer's tables and a vertical-blank handler that counts g_vblankCount. Linked by the kesh
// probe only.
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/main.h"
#include "car/core/obj.h"
#include "car/core/services.h"
#include "car/core/tex.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "console/ee/kernel.h"
#include "port/ps2init.h"

namespace
{
int CountBlank(int)
{
  g_vblankCount++;
  return 0;
}
} // namespace

void portinit_Start()
{
  ps2Init(g_argc, g_argv);
  heap_Init(500, 250);
  gs_Init();
  vu1prog_Upload();
  rend_Init();
  tex_ResetTables();
  obj_ResetTables();
  console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, CountBlank, 0);
  console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
}
