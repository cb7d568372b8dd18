// portinit.h -- the car racer's console start-up and the small pieces of console glue the port
// layer and the game's file reader call.
#pragma once

// Brings the console up, once, from the game's initialisation after the arguments are parsed.
void portinit_Start();
// Called by the GS start-up once its draw environments are set; nothing to do here.
void portinit_DisplayHook();
// Asks the I/O processor to hold the whole disk-image file in its file cache.
void diPreloadFile(const char* path);
