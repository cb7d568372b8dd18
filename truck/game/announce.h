// announce.h -- the announcer: one sample at a time from a queue of four channels ordered by
// priority (the head speaks), and weighted picks from the commentary's 14 lines, each line's
// chance falling with the times it was said and how recently.
#pragma once

#include <cstdint>

constexpr int ANNOUNCE_CHANNELS = 4;
constexpr int ANNOUNCE_ENTRIES = 14;

struct AnnounceChannel
{
  AnnounceChannel* next;
  int32_t priority;
  int32_t delay;   // frames until it may start
  int32_t timeout; // frames it may wait
  uint32_t sampleId;
  void* sound;
};

struct AnnounceEntry
{
  uint32_t sampleId;
  int32_t lastPick; // frame, 0 never
  int32_t picks;
  float factor;
};

struct AnnouncePick
{
  int entry;
  float weight;
};

// 0; -1 no sample with that id; -2 no channel to be had.
int announce_Announce(int priority, int interrupt, int delay, int timeout, uint32_t sampleId);
int announce_IsBusy();
// 0: the queue but the speaking line; else that one too.
void announce_Stop(int all);
void announce_Update();
// gap < 0: strict, reach -(gap + 1) frames; else the reach. 0, or -1 when nothing was chosen.
int announce_PickSample(int priority, int interrupt, int delay, int timeout, int gap, int count,
                        const AnnouncePick* list);
int announce_OnSampleDone(void* sound);
// The queue from the head (then AnnounceChannel::next), and the commentary table.
const AnnounceChannel* announce_Queue();
AnnounceEntry* announce_Entries();
extern const AnnouncePick ANNOUNCE_CONTACT[3];
extern const AnnouncePick ANNOUNCE_HARD_CONTACT[6];
extern const AnnouncePick ANNOUNCE_OVERTAKE[3];
