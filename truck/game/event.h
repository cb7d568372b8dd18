// event.h -- the event objects the stream service waits on: 50 slots, a handle the slot + 1.
#pragma once

constexpr int EVENT_SLOTS = 50;

struct EventRecord
{
  int reserved;
  int manualReset;
  int signalled;
  char name[16];
};

void event_Init();
// The first free slot, or -1.
int event_FindFree();
// A handle, or -1 when every slot is taken; a name of 16 characters or more is not kept.
int event_Create(int reserved, int manualReset, int initialState, const char* name);
// 1; a handle not in use ends the program ("error! noexist event!").
int event_Set(int handle);
int event_Reset(int handle);
const EventRecord* event_Record(int handle);
