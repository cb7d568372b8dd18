// musicdrv_module.cpp -- the music and archive driver as a loadable module (both builds).
#include "console/iop/module.h"
#include "iop/musicdrv/bgm_main.h"

CONSOLE_IOP_MODULE(musicdrv::bgmStart)
