// mproc_standin.h -- the game flow's process lists until it lands: records with a callback and
// a frame countdown on three lists (master, game, draw) that the main loop runs at fixed points
// of each frame, from a pool of 50. A callback finds its record as the current process and may
// sleep, kill itself, add processes or ask others to end while its list runs.
#pragma once

#include <cstdint>

using MprocCallback = void (*)();

struct MprocRecord
{
  MprocRecord* next;
  MprocRecord** prev; // the previous record's next, or the list head
  MprocCallback first, callback;
  uint16_t countdown; // runs of its list before the callback runs again; 1 every run
  int8_t hold;        // non-zero: a killed record stays on its list
  uint32_t key;       // the owner's bits and MPROC_*
};

constexpr uint32_t MPROC_KILLED = 0x1;
constexpr uint32_t MPROC_PROTECTED = 0x2;
constexpr uint32_t MPROC_END_REQUESTED = 0x4;
constexpr int MPROC_POOL = 50;

extern MprocRecord* mproc_MasterList;
extern MprocRecord* mproc_GameList;
extern MprocRecord* mproc_DrawList;

// Empties the lists and puts every record on the free list; 1.
int mproc_ModuleInit();
// At the head of the list (it first runs on the list's next run); null when the pool is empty.
MprocRecord* mproc_Add(MprocRecord** list, MprocCallback callback, uint32_t key);
void mproc_Run(MprocRecord** list);
// Every process of the three lists whose key matches under the mask, but the caller: protected
// ones are asked to end (MPROC_END_REQUESTED), the others killed (removed by their list's run).
void mproc_KillAll(uint32_t key, uint32_t mask);
void mproc_KillSelf();
void mproc_Sleep(MprocCallback callback, int frames);
MprocRecord* mproc_Current();
int mproc_InUse();
