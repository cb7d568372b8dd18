// mproc.h -- cooperative processes: records with a callback and a frame countdown on the
// master, game and draw lists, which the main loop runs at fixed points of each frame.
#pragma once

#include <cstdint>

using MprocCallback = void (*)();

struct MprocRecord
{
  MprocRecord* next;
  MprocRecord* prev; // the first record's is the list head itself
  MprocCallback first;
  MprocCallback callback;
  uint16_t countdown; // runs of its list before the callback runs again; 1 every run
  int8_t hold;        // a killed record stays on its list
  uint32_t key;       // the owner's bits and the state bits below
};

constexpr uint32_t MPROC_KILLED = 0x1;
constexpr uint32_t MPROC_PROTECTED = 0x2;
constexpr uint32_t MPROC_END_REQUESTED = 0x4;
constexpr int MPROC_RECORDS = 50;

// A list head: its first word plays the part of a record's next field.
struct MprocList
{
  MprocRecord* first;
};
extern MprocList mproc_MasterList;
extern MprocList mproc_GameList;
extern MprocList mproc_DrawList;

// Takes the pool from the level heap and empties the lists; 1 (0 when the heap has no room).
int mproc_ModuleInit();
// A record at the head of the list, or null when the pool is empty.
MprocRecord* mproc_Add(MprocList* list, MprocCallback callback, uint32_t key);
void mproc_Run(MprocList* list);
// Every matching process of the three lists but the caller ends: a protected one is asked to.
void mproc_KillAll(uint32_t key, uint32_t mask);
void mproc_KillSelf();
void mproc_Sleep(MprocCallback callback, int frames);
MprocRecord* mproc_Current();
int mproc_InUse();
