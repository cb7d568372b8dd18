// services.h -- what the core calls in its neighbours that are not built into car_core: the
// car racer's port glue.
#pragma once

// Asks the I/O processor to load a whole file of the disk image into its read cache.
void diPreloadFile(const char* path);
