// sample.cpp -- sample banks: sample files read through the record streams, a sound-buffer per
// sample, hash chains by id.
#include "truck/game/sample.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "port/bgm_rpc_ee.h"
#include "truck/engine/record.h"
#include "truck/game/dsound.h"

namespace
{
// Loads sample files record by record into a reference-counted table and gives each new sample a
// numbered sound buffer. A load or unload first passes the driver its bank request, then streams
// the file through Read, whose callback adds or removes the record just completed. Chains, pool,
// buffer numbers and the record template sit in one shared State, so sample_Init has to succeed
// before loads and lookups work.
constexpr int BANK_ROW = 1000;
constexpr int STREAM_ROW = 2000;
constexpr const char* STREAMED_FILE = "DG_SOUND803";
constexpr const char* FRONT_END_FILE = "DG_SOUND802";
constexpr size_t BUFFER_NAME = 11;

// The free list and the chains both run through Sample_t::link, so a pool sample is in one of them
// at a time. The buffer numbers still free lie in buffers[0] to buffers[top - 1].
struct State
{
  bool initialised = false;
  Sample_t* chains[SAMPLE_CHAINS];
  Sample_t pool[SAMPLE_POOL];
  Sample_t* free = nullptr;
  int buffers[DSOUND_BUFFERS];
  int top = 0; // numbers on the stack
  bool frontEndLoaded = false;
  bool streamed = false;
  bool general = false;
  int records = 0;
  Sample_t current{};
};

State& S()
{
  static State& s = *new State;
  return s;
}

constexpr RecordField Field(const char* name, uint8_t kind, uint16_t width, uint32_t offset)
{
  RecordField f{};
  for (int i = 0; name[i] != '\0' && i < 51; ++i)
    f.name[i] = name[i];
  f.kind = kind;
  f.type = kind == 0 ? 0 : 1;
  f.width = width;
  f.offset = offset;
  return f;
}

// Maps the file's fields onto the template by offset; texts carry their array size, numbers a
// width of 0, and a blank entry closes the list.
const RecordField FIELDS[] = {
    Field("SAMPLE_FULL_PATH", 0, sizeof(Sample_t::path), offsetof(Sample_t, path)),
    Field("SAMPLE_DESCRIPTION", 0, sizeof(Sample_t::description), offsetof(Sample_t, description)),
    Field("SAMPLE_ID", 1, 0, offsetof(Sample_t, id)),
    Field("SAMPLE_SIZE", 1, 0, offsetof(Sample_t, size)),
    Field("SAMPLE_RATE", 1, 0, offsetof(Sample_t, rate)),
    Field("SAMPLE_FLAGS", 1, 0, offsetof(Sample_t, flags)),
    Field("SAMPLE_LOOP_POINT", 1, 0, offsetof(Sample_t, loopPoint)),
    RecordField{},
};

// At every record's start: the template holds the record before (from the second on).
void* AddNext(void* current)
{
  // The first call of a load finds the template empty and only counts. For three records it runs
  // three times and adds records one and two; Read takes the third once the stream has ended.
  State& s = S();
  if (s.records++ > 0)
    sample_Add(&s.current, 1, nullptr);
  return current;
}

void* RemoveNext(void* current)
{
  State& s = S();
  if (s.records++ > 0)
    sample_Remove(sample_Find(s.current.id));
  return current;
}

int Read(const char* name, RecordNextFn next)
{
  State& s = S();
  s.current = Sample_t{};
  s.records = 0;
  const int result = record_Load(name, FIELDS, &s.current, next);
  // A stream cut short leaves its last record unfinished: it is not taken.
  if (result == 1 && s.records > 0 && s.current.id != 0)
  {
    // The callbacks lag one record behind, so the last record is handled here in the same way as
    // the callback in use would.
    if (next == &AddNext)
      sample_Add(&s.current, 1, nullptr);
    else
      sample_Remove(sample_Find(s.current.id));
  }
  return s.records;
}

// The file name of the path before its last '.', at most 11 characters.
void BufferName(const char* path, char* out)
{
  // Example: the path C:\SND\ENGINE_IDLE_01.WAV gives ENGINE_IDLE, cut at eleven characters; out
  // must hold twelve bytes with the closing zero.
  const char* base = std::strrchr(path, '\\');
  base = base ? base + 1 : path;
  const char* dot = std::strrchr(base, '.');
  size_t n = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
  if (n > BUFFER_NAME)
    n = BUFFER_NAME;
  std::memcpy(out, base, n);
  out[n] = 0;
}

// Walks the address of each link, so the head and a middle sample are unhooked the same way. The
// chain is found from the id, which must not change while the sample is listed.
void Unlink(Sample_t* sample)
{
  Sample_t** at = &S().chains[sample->id & (SAMPLE_CHAINS - 1)];
  while (*at && *at != sample)
    at = &(*at)->link;
  if (*at)
    *at = sample->link;
  sample->link = nullptr;
}
} // namespace

int sample_Init()
{
  State& s = S();
  dsound_InitDS(DSOUND_BUFFERS, 48000);
  if (!dsound_IsInitialised())
  {
    std::printf("Sound: Cannot initialize due to dsound failure\n");
    return 1;
  }
  s.records = 0;
  for (Sample_t*& c : s.chains)
    c = nullptr;
  s.free = nullptr;
  for (int i = SAMPLE_POOL - 1; i >= 0; --i)
  {
    s.pool[i].link = s.free;
    s.free = &s.pool[i];
  }
  for (int i = 0; i < DSOUND_BUFFERS; ++i)
    s.buffers[i] = i;
  s.top = DSOUND_BUFFERS;
  s.initialised = true;
  return 1;
}

int sample_IsInitialised()
{
  return S().initialised ? 1 : 0;
}

int sample_LoadFile(const char* name)
{
  State& s = S();
  if (std::strcmp(name, FRONT_END_FILE) == 0)
  {
    if (s.frontEndLoaded)
      return 0;
    s.frontEndLoaded = true;
  }
  // Set before Read, since sample_Add passes it on with each sound buffer it allocates.
  s.streamed = std::strcmp(name, STREAMED_FILE) == 0;
  if (s.streamed)
    eeBgmLoadBank(STREAM_ROW, 1, name);
  else
    eeBgmLoadBank(BANK_ROW, 0, name);
  if (!s.initialised)
  {
    std::printf("Sample: Attempt to load sample file without initializing module\n");
    return -1;
  }
  return Read(name, &AddNext);
}

int sample_LoadFileInArea(const char* name, void*, int areaSize)
{
  if (!S().initialised)
  {
    std::printf("Sample: Attempt to load sample file without initializing module\n");
    return -1;
  }
  Read(name, &AddNext);
  return areaSize;
}

int sample_UnloadFile(const char* name)
{
  State& s = S();
  if (std::strcmp(name, FRONT_END_FILE) == 0)
  {
    if (!s.frontEndLoaded)
      return 0;
    s.frontEndLoaded = false;
  }
  s.streamed = std::strcmp(name, STREAMED_FILE) == 0;
  eeBgmUnloadBank(s.streamed ? STREAM_ROW : BANK_ROW, name);
  if (!s.initialised)
  {
    std::printf("Sample: Attempt to unload sample file without initializing module\n");
    return -1;
  }
  return Read(name, &RemoveNext);
}

// Takes a buffer number and, with copy, a pool sample, then links the sample at the end of its
// chain. The chain is the low nine bits of the id: 0x00010203 lands in chain 3. An id loaded
// already only gains a reference. Without copy the caller's record itself is listed and must stay
// in place until it is removed.
int sample_Add(Sample_t* record, int copy, void* data)
{
  State& s = S();
  if (!s.initialised)
  {
    std::printf("Sample: Attempt to add sample without initializing module\n");
    return -1;
  }
  if (Sample_t* loaded = sample_Find(record->id))
  {
    ++loaded->references;
    return 0;
  }
  if (s.top == 0)
  {
    std::printf("Sample: No sound buffer left for sample 0x%08x\n", record->id);
    return -1;
  }
  char name[BUFFER_NAME + 1];
  // Ends both texts, in the caller's record, before the string functions read them.
  record->path[sizeof(record->path) - 1] = 0;
  record->description[sizeof(record->description) - 1] = 0;
  BufferName(record->path, name);
  Sample_t* sample = record;
  if (copy)
  {
    if (!s.free)
    {
      std::printf("Sample: Insufficient Sample_t resources to load sample\n");
      return -1;
    }
    sample = s.free;
    // The next free sample has to be read before the copy below overwrites link.
    s.free = sample->link;
    *sample = *record;
    sample->state = SAMPLE_POOLED;
  }
  else
    sample->state = 0;
  sample->buffer = s.buffers[--s.top];
  // The world-file reference of the buffer's name is kept for callers; nothing here reads it.
  sample->data = static_cast<int32_t>(reinterpret_cast<uintptr_t>(data));
  sample->plays = 0;
  sample->references = 1;
  sample->general = s.general ? 1 : 0;
  const int result =
      dsound_AllocateSoundBuffer(name, sample->size, sample->rate, sample->flags & 2, sample->flags,
                                 sample->loopPoint, sample->buffer, s.streamed);
  sample->length = dsound_GetBufferLength(sample->buffer);
  if (result == -1)
    std::printf(
        "Sample: Error initializing dsound buffer for %s. Sample will be tagged unavailable.\n",
        name);
  else if (result == -2)
    std::printf("Sample: Error locking dsound buffer for %s.Sample will be tagged unavailable.\n",
                name);
  // A sample without a working buffer stays in the table, so later loads and removals of its id
  // still balance; sample_Remove then skips the release but takes the number back.
  if (result < 0)
    sample->state |= SAMPLE_UNAVAILABLE;
  const int chain = static_cast<int>(sample->id & (SAMPLE_CHAINS - 1));
  sample->link = nullptr;
  Sample_t** at = &s.chains[chain];
  while (*at)
    at = &(*at)->link;
  *at = sample;
  return chain;
}

// Two loads of one id give two references: the first removal returns 1, the second frees the
// buffer and the sample. A null sample answers 0, so the result of sample_Find can be passed
// straight in.
int sample_Remove(Sample_t* sample)
{
  State& s = S();
  if (!s.initialised)
  {
    std::printf("Sample: Attempt to remove sample without initializing module\n");
    return -1;
  }
  if (!sample)
    return 0;
  if (sample->general)
    std::printf("Warning: General bank sound unload\n");
  if (--sample->references > 0)
    return sample->references;
  if (sample->plays != 0)
  {
    std::printf("ASSERT!!!!!!: Attempt to unload sample 0x%08x (%s) while still playing\n",
                sample->id, sample->description);
    sample->plays = 0;
  }
  if (!(sample->state & SAMPLE_UNAVAILABLE) && dsound_DeallocateSoundBuffer(sample->buffer) != 0)
    std::printf("Sample: Error releasing dsound buffer for %s\n", sample->path);
  if (s.top < DSOUND_BUFFERS)
    s.buffers[s.top++] = sample->buffer;
  // Unhooked first, because the free list below reuses the same link.
  Unlink(sample);
  if (sample->state & SAMPLE_POOLED)
  {
    sample->link = s.free;
    s.free = sample;
  }
  return 0;
}

Sample_t* sample_Find(uint32_t id)
{
  State& s = S();
  if (!s.initialised)
    return nullptr;
  for (Sample_t* at = s.chains[id & (SAMPLE_CHAINS - 1)]; at; at = at->link)
    if (at->id == id)
      return at;
  return nullptr;
}

int sample_BeginPlay(Sample_t* sample)
{
  if (!sample)
    return -1;
  if (!S().initialised)
    return -2;
  ++sample->plays;
  return 0;
}

int sample_EndPlay(Sample_t* sample)
{
  if (!sample)
    return -1;
  if (!S().initialised)
    return -2;
  if (sample->plays > 0)
    --sample->plays;
  return 0;
}

float sample_GetDuration(const Sample_t* sample, int pitch)
{
  if (!sample)
    return 0.0f;
  // Two straight lines meet at 127: pitch 0 gives factor 0.5, 127 gives 1.0 and 255 about 2.008.
  // For 48,000 frames at rate 24,000 that is 4 seconds, 2 seconds and about 1 second.
  const int p = pitch & 0xFFFF;
  const float factor = p < 127 ? 0.5f + static_cast<float>(p) * 0.003937008f
                               : 1.0f + static_cast<float>(p - 127) * 0.007874016f;
  const auto length = static_cast<uint32_t>(sample->length);
  const auto rate = static_cast<uint32_t>(sample->rate);
  if (length == 0 || rate == 0)
    return 0.0f;
  return static_cast<float>(length) / (factor * static_cast<float>(rate));
}

// Each sample added while this is on keeps the mark, and sample_Remove warns about it, so it has
// to be switched off again after the load.
void sample_SetGeneral(int on)
{
  S().general = on != 0;
}

int sample_FreeBuffers()
{
  return S().top;
}
