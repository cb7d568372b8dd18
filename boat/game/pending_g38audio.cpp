// pending_g38audio.cpp -- TEMPORARY, weak: the sound driver's bank reset until the driver's own
// lands (it then replaces this; delete the file and its library with it). Until then the banks
// simply stay loaded.
#include "boat/game/audiodrv.h"

__attribute__((weak)) void audio_driver_ResetBanks() {}
