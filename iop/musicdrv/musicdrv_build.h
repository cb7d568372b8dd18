// musicdrv_build.h -- what differs between the driver's two builds: MUSICDRV_KLVRN is 1 in the
// truck racer's build (klvrn), 0 in musicdrv.
#pragma once

#ifndef MUSICDRV_KLVRN
#error "MUSICDRV_KLVRN must be defined by the build"
#endif

#if MUSICDRV_KLVRN
#define MUSICDRV_ARCHIVE "\\VXGDF\\KELVRIN.GDF"
#else
#define MUSICDRV_ARCHIVE "\\VXGDF\\VTQUARN.GDF"
#endif
