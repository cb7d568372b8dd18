// startup.h -- the simulation's entries of the game's start-up table, run once at program start
// in the table's order.
#pragma once

struct SimStartupEntry
{
  const char* name;
  int (*entry)(); // 1 when the module is ready
};

// In the start-up order; ended by an entry without a name.
extern const SimStartupEntry sim_StartupTable[];

// Runs every entry in order; 1 when each answered 1 (a failed entry does not stop the rest).
// The boat types' entries are boattypes_InitAll's (boattypes.h): a program that races the
// boat types runs it too, where the simulation's tests race the boats' stand-in instead.
int sim_RunStartup();
