// msgscreen_probe.cpp -- a probe program that starts the platform as the launcher does, on a
// test disc with the port server and the launcher's data image, and shows the
// controller-removed notice for a number of frames.
#include <cstdio>

#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/font.h"
#include "port/msgScreen.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2init.h"
#include "port/texture.h"

namespace
{
constexpr int FRAMES = 30;
} // namespace

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  ps2Init(argc, argv);
  fontLoadDefault();
  d2dInitBuffers16();
  const int box = texLoad("pausemenu");
  msgScreenSetBoxTexture(box);
  std::printf("probe: textures pausemenu %d, defaultfont loaded\n", box);
  std::fflush(stdout);

  // The launcher's frame in its controller-removed state.
  for (int frame = 0; frame < FRAMES; frame++)
  {
    gsPktBeginFrame(0);
    msgScreenRun(MSG_CONTROLLER_REMOVED);
    dmaPktEnd();
    dmaPktKick();
    dmaPktBegin();
    dmaPktClearFlag();
    sceGsSyncV(0);
    loadEffectPresent(0);
  }
  std::printf("probe: notice %d shown for %d frames\n", MSG_CONTROLLER_REMOVED, FRAMES);
  std::fflush(stdout);
  return 0;
}
