// announce.cpp -- the announcer's channels, queue and weighted picks.
#include "truck/game/announce.h"

#include <cstdio>

#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/game/later.h"
#include "truck/game/sample.h"
#include "truck/game/sound.h"
#include "truck/sim/racer_calls.h"

// Each pair is an index into the entries and a weight. The weights multiply a score in
// announce_PickSample; they are not probabilities and need not add up to 1.
const AnnouncePick ANNOUNCE_CONTACT[3] = {{0, 0.17f}, {2, 0.29f}, {13, 0.37f}};
const AnnouncePick ANNOUNCE_HARD_CONTACT[6] = {{0, 0.17f}, {2, 0.29f},  {13, 0.37f},
                                               {9, 0.47f}, {10, 0.57f}, {12, 0.67f}};
const AnnouncePick ANNOUNCE_OVERTAKE[3] = {{1, 0.05f}, {3, 0.15f}, {4, 1.0f}};

namespace
{
constexpr uint32_t ENTRY_IDS[ANNOUNCE_ENTRIES] = {
    0xB4584F2F, 0xBAC76AF3, 0xC51A41EE, 0xBD5282F6, 0xA343D860, 0xA4F7C8E9, 0x53C26B82,
    0x84347C78, 0x6DB5ADF2, 0xCEE76E40, 0xFA2A4306, 0xD61C1350, 0x61FF8776, 0xAA139279};
constexpr uint32_t VOICE_GROUP = 5;

// A channel sits either in the free list or in the queue, both threaded through the same next
// field, so it must leave one before joining the other.
struct State
{
  AnnounceChannel channels[ANNOUNCE_CHANNELS];
  AnnounceChannel* free = nullptr;
  AnnounceChannel* queue = nullptr;
  AnnounceEntry entries[ANNOUNCE_ENTRIES];
  bool commentary = false;
  int32_t lastRemark = 0;
};

State& S()
{
  static State s;
  return s;
}

int32_t Now()
{
  return static_cast<int32_t>(gameloop_Clock.frameCounter);
}

AnnounceChannel* TakeFree()
{
  State& s = S();
  AnnounceChannel* c = s.free;
  if (c)
    s.free = c->next;
  return c;
}

void Free(AnnounceChannel* c)
{
  State& s = S();
  c->next = s.free;
  s.free = c;
}

// Walks the links rather than the channels, so removing the head needs no special case. A channel
// that is not queued is left alone.
void Unqueue(AnnounceChannel* c)
{
  for (AnnounceChannel** at = &S().queue; *at; at = &(*at)->next)
    if (*at == c)
    {
      *at = c->next;
      c->next = nullptr;
      return;
    }
}

AnnounceChannel* Last()
{
  AnnounceChannel* c = S().queue;
  while (c && c->next)
    c = c->next;
  return c;
}

// A null before, or one that is not in the queue, puts the channel at the end.
void InsertBefore(AnnounceChannel* c, AnnounceChannel* before)
{
  AnnounceChannel** at = &S().queue;
  while (*at && *at != before)
    at = &(*at)->next;
  c->next = *at;
  *at = c;
}

void Silence(AnnounceChannel* c)
{
  if (!c->sound)
    return;
  // The callback is removed before the stop, so announce_OnSampleDone cannot free a channel that
  // the caller is about to reuse or free itself.
  sound_SetCallback(c->sound, nullptr, nullptr);
  sound_Stop(c->sound);
  c->sound = nullptr;
}
} // namespace

void announce_ModuleReset()
{
  State& s = S();
  s.free = nullptr;
  s.queue = nullptr;
  for (int i = ANNOUNCE_CHANNELS - 1; i >= 0; --i)
  {
    s.channels[i] = AnnounceChannel{};
    Free(&s.channels[i]);
  }
  s.commentary = false;
  s.lastRemark = -s.lastRemark;
}

int announce_ModuleInit()
{
  State& s = S();
  // Entries are filled only here, so announce_ModuleReset alone keeps the pick history.
  for (int i = 0; i < ANNOUNCE_ENTRIES; ++i)
    s.entries[i] = AnnounceEntry{ENTRY_IDS[i], 0, 0, 1.0f};
  announce_ModuleReset();
  return 1;
}

// Queues a line by priority and returns 0, -1 for an unknown sample, or -2 when no channel is free
// and nothing queued has a lower priority.
int announce_Announce(int priority, int interrupt, int delay, int timeout, uint32_t sampleId)
{
  State& s = S();
  if (!sample_Find(sampleId))
  {
    std::printf("announce_Announce: sampleID doesn't exist!\n");
    return -1;
  }
  // Both counters fall together, so the timeout must outlast the delay or the line would expire
  // before it may start: 30 and 30 become 30 and 31.
  if (delay >= timeout)
    timeout = delay + 1;
  AnnounceChannel* lower = s.queue;
  // Passing over equal priorities keeps lines of the same priority in order of arrival.
  while (lower && lower->priority >= priority)
    lower = lower->next;
  AnnounceChannel* c = nullptr;
  if (!lower)
  {
    c = TakeFree();
    if (!c)
      return -2;
    InsertBefore(c, nullptr);
  }
  else if (lower != s.queue)
  {
    c = TakeFree();
    if (!c)
    {
      // With no channel free, the last line in the queue gives up its own. That may be the very
      // one found above, and the new line then goes to the end.
      c = Last();
      Silence(c);
      Unqueue(c);
      if (c == lower)
        lower = nullptr;
    }
    InsertBefore(c, lower);
  }
  else if (!interrupt)
  {
    c = TakeFree();
    if (!c)
    {
      c = Last();
      Silence(c);
      Unqueue(c);
    }
    // Without interrupt the head is not cut off, even though its priority is lower; the new line
    // waits right behind it.
    InsertBefore(c, s.queue->next);
  }
  else
  {
    // An interrupt takes over the head's channel in place. The line that was there is lost, not
    // queued again.
    c = s.queue;
    Silence(c);
  }
  c->priority = priority;
  c->sampleId = sampleId;
  c->delay = delay;
  c->timeout = timeout;
  c->sound = nullptr;
  return 0;
}

// The simulation's lines (the arena's calls): queued at once, waiting up to 30 frames.
void announce_Play(uint32_t line, int priority)
{
  announce_Announce(priority, 0, 0, 30, line);
}

int announce_IsBusy()
{
  int n = 0;
  for (const AnnounceChannel* c = S().queue; c; c = c->next)
    ++n;
  return n;
}

// With all at 0 the head survives, playing or not, and only the lines waiting behind it go.
void announce_Stop(int all)
{
  State& s = S();
  AnnounceChannel* head = s.queue;
  if (!head)
    return;
  while (head->next)
  {
    AnnounceChannel* c = head->next;
    Silence(c);
    Unqueue(c);
    Free(c);
  }
  if (all)
  {
    Silence(head);
    Unqueue(head);
    Free(head);
  }
}

int announce_OnSampleDone(void* sound)
{
  auto* c = static_cast<AnnounceChannel*>(sound_GetCallbackValue(sound));
  // The callback can also arrive while the sound is still playing, so only a finished sound
  // releases its channel.
  if (c && (sound_GetState(sound) & SOUND_FINISHED))
  {
    c->sound = nullptr;
    Unqueue(c);
    Free(c);
  }
  return 0;
}

void announce_Update()
{
  State& s = S();
  if (AnnounceChannel* head = s.queue; head && !head->sound && head->delay <= 0)
  {
    // The spawn defaults are shared, so the voice group is set for this one spawn and reset
    // straight after.
    sound_GetSpawnDefaults()->volumeGroup = VOICE_GROUP;
    void* sound = sound_Spawn(head->sampleId, 255, 127, 255, 1, nullptr);
    sound_ResetSpawnDefaults();
    if (sound)
    {
      sound_SetCallback(sound, &announce_OnSampleDone, head);
      sound_SetFlags(sound, (sound_GetFlags(sound) & ~SOUND_DOPPLER) | SOUND_UPDATE_CALLBACK);
      head->sound = sound;
    }
    else
    {
      std::printf("\nUnable to play a sound!");
      Unqueue(head);
      Free(head);
    }
  }
  for (AnnounceChannel* c = s.queue; c;)
  {
    // Saved first, because Free points c->next into the free list.
    AnnounceChannel* next = c->next;
    --c->delay;
    // A line that is playing never expires. One still waiting with a timeout of 30 is dropped at
    // the 30th update.
    if (--c->timeout <= 0 && !c->sound)
    {
      Unqueue(c);
      Free(c);
    }
    c = next;
  }
}

int announce_PickSample(int priority, int interrupt, int delay, int timeout, int gap, int count,
                        const AnnouncePick* list)
{
  State& s = S();
  const int32_t now = Now();
  // A negative gap also asks for silence when every candidate is recent: -6 means a reach of 5
  // frames with that rule, 5 the same reach without it.
  const int32_t reach = gap < 0 ? -(gap + 1) : gap;
  int available = 0;
  int32_t newest = 0;
  for (int i = 0; i < count; ++i)
  {
    const AnnounceEntry& e = s.entries[list[i].entry];
    // A lastPick of 0 means never picked. With a pick at frame 100 and a reach of 50, the entry is
    // recent up to and including frame 150.
    const bool recent = e.lastPick != 0 && e.lastPick + reach >= now;
    available += recent ? 0 : 1;
    newest = e.lastPick > newest ? e.lastPick : newest;
  }
  if (available == 0 && gap < 0)
    return -1;
  int best = -1;
  float bestScore = 0;
  for (int i = 0; i < count; ++i)
  {
    const AnnounceEntry& e = s.entries[list[i].entry];
    const bool recent = e.lastPick != 0 && e.lastPick + reach >= now;
    if (recent && available > 0)
      continue;
    // The longer ago the pick, the higher the score: never picked gives 1 before weighting, while
    // the newest, at frame 999, gives 0.001. The 1 added to newest prevents a division by zero
    // when nothing has been picked.
    const float score = (1.0f - static_cast<float>(e.lastPick) / static_cast<float>(1 + newest)) *
                        list[i].weight * e.factor;
    if (best < 0 || score > bestScore)
    {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0)
    return -1;
  AnnounceEntry& e = s.entries[list[best].entry];
  ++e.picks;
  // Frequent lines fade: the factor is 1/2 after the first pick and 1/3 after the second.
  e.factor = 1.0f / static_cast<float>(e.picks + 1);
  e.lastPick = now;
  // The pick counts whatever this returns, so a result of 0 means a line was chosen, not that it
  // found a channel.
  announce_Announce(priority, interrupt, delay, timeout, e.sampleId);
  return 0;
}

const AnnounceChannel* announce_Queue()
{
  return S().queue;
}

AnnounceEntry* announce_Entries()
{
  return S().entries;
}
