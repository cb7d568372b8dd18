// event.cpp -- the event object table.
#include "truck/game/event.h"

#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"

namespace
{
// Keeps the event objects in a fixed table, with a parallel array marking the slots taken.
// event_Create hands out slot + 1, so 0 and -1 are not valid handles. Setting and resetting go
// through Checked, which stops the program on a bad handle, while event_Record answers null. Slots
// are not given back, so 50 creations use up the table.
bool s_inUse[EVENT_SLOTS] = {};
EventRecord s_events[EVENT_SLOTS] = {};

EventRecord& Checked(int handle)
{
  const int slot = handle - 1;
  if (slot < 0 || slot >= EVENT_SLOTS || !s_inUse[slot])
  {
    // Flushed before the stop so that the message is not left in the output buffer.
    std::printf("error! noexist event!\n");
    std::fflush(stdout);
    console::ee::StopProgram("event handle %d is not in use", handle);
  }
  return s_events[slot];
}
} // namespace

void event_Init() {}

int event_FindFree()
{
  for (int i = 0; i < EVENT_SLOTS; ++i)
    if (!s_inUse[i])
      return i;
  return -1;
}

int event_Create(int reserved, int manualReset, int initialState, const char* name)
{
  const int slot = event_FindFree();
  if (slot < 0)
    return -1;
  s_inUse[slot] = true;
  EventRecord& e = s_events[slot];
  e = EventRecord{};
  e.reserved = reserved;
  e.manualReset = manualReset;
  e.signalled = initialState;
  if (name != nullptr && std::strlen(name) < sizeof(e.name))
    std::memcpy(e.name, name, std::strlen(name) + 1);
  return slot + 1;
}

int event_Set(int handle)
{
  Checked(handle).signalled = 1;
  return 1;
}

int event_Reset(int handle)
{
  Checked(handle).signalled = 0;
  return 1;
}

const EventRecord* event_Record(int handle)
{
  const int slot = handle - 1;
  return slot >= 0 && slot < EVENT_SLOTS && s_inUse[slot] ? &s_events[slot] : nullptr;
}
