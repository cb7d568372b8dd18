// sound_standin.cpp -- the sound engine's calls that the simulation makes, until the game flow's
// sound engine lands (sound_standin.h).
#include "tests/support/truck/sound_standin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "console/ee/fileio.h"
#include "console/ee/heap.h"
#include "console/ee/sdr.h"
#include "console/ee/sif.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/flow.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer_calls.h"

namespace
{
using truck_support::Racers;
using truck_support::Record;

// Keeps a fixed pool of sound records that the simulation drives through opaque pointers, and
// plays each live one as a sine tone. The spawn and play calls claim a record and journal it; the
// setters and getters work on it directly; and SoundUpdate, called once per game frame, advances
// fades, polls callbacks, ages sounds and then feeds whichever outputs are open. Those outputs are
// a mono WAV file and a looping console buffer, both mixed from the same records. Answers and
// refusals come from the test's Racers() settings, while calls and spawns pile up in two logs
// until a test takes them.
constexpr int POOL = 256;
constexpr int MODIFIERS = 4;
constexpr int RATE = 24000;
// One game frame of WAV audio: 24000 / 30 = 800 samples, so each SoundUpdate call stands for a
// thirtieth of a second.
constexpr int FRAME_SAMPLES = RATE / 30;
constexpr uint32_t STATE_POOL = 0x2, STATE_VOICE = 0x4, STATE_MODIFIER_ENDED = 0x20,
                   STATE_MASTER = 0x80, STATE_STOPPED = 0x100;

// The record behind every sound pointer handed out. A pointer stays meaningful only while live is
// set; after that the slot may be given to another sound at the same address.
struct Sound
{
  bool live = false;
  uint32_t id = 0, flags = 0, state = 0, voiceMask = 0, volumeGroup = 4, categoryMask = 1;
  // Volume and pitch are stored as given and clamped to 0..255 only when mixed, so tests read back
  // the caller's own numbers. A pitch of 127 leaves the tone unchanged, and loops of 0 means the
  // sound has no end of its own.
  int volume = 0, pitch = 127, priority = 0, loops = 0;
  SoundCallback callback = nullptr;
  void* callbackValue = nullptr;
  void* owner = nullptr;
  void (*done)(void*) = nullptr;
  float position[3] = {};
  bool positioned = false;
  Sound* partner = nullptr;
  float linkValue = 0.0f;
  SoundModifier modifiers[MODIFIERS] = {};
  int modifierCount = 0;
  int frames = 0; // played
  // Each output has its own oscillator position, since the WAV and the console buffer advance by
  // different sample counts.
  double phase = 0.0;
  uint32_t outPhase = 0; // the console output's oscillator, a whole turn 2^32
};
Sound s_sounds[POOL];
std::vector<truck_support::SoundSpawnRecord> s_journal;
// Negative while no WAV is open, which is what SoundUpdate tests before mixing.
int s_wav = -1;
uint32_t s_wavBytes = 0;

std::vector<std::string> s_calls;

// The console's output: core 0's sound-data input loops a buffer in I/O-processor memory, chunks
// of 256 left samples then the same 256 right at 48 kHz, refilled each frame up to one chunk
// short of where the input reads. 32 chunks (0.17 s) ride out a frame or two late on the real
// clock; a longer stall replays the buffer.
constexpr int OUT_RATE = 48000;
constexpr int OUT_CHUNK_SAMPLES = 256;
constexpr uint32_t OUT_CHUNK = 4 * OUT_CHUNK_SAMPLES;
constexpr uint32_t OUT_SIZE = 32 * OUT_CHUNK;
constexpr uint32_t CORE0_INPUT_VOLUME_LEFT = 0x0F80, CORE0_INPUT_VOLUME_RIGHT = 0x1080;
constexpr uint32_t BLOCK_LOOP = 0x13, BLOCK_STOP = 2;
uint32_t s_outBase = 0;        // I/O-processor address; 0 while the output is closed
uint32_t s_outWrite = 0;       // bytes into the buffer
uint8_t* s_outStage = nullptr; // the buffer's image in main memory, where SIF copies come from

// Every call goes to the stand-in's own log; those of the racers' continuous sounds (the engine,
// tyre and bump groups 0-2) stay out of the recorded calls, which keep the one-off sounds.
void Note(const std::string& call, uint32_t group)
{
  s_calls.push_back(call);
  if (group > 2)
    Record(call);
}

Sound* S(void* sound)
{
  return static_cast<Sound*>(sound);
}

// Length in frames, with 0 standing for endless. Callers must test for 0 before comparing a
// sound's age with it.
int Length(const Sound& s)
{
  return s.loops == 0 ? 0 : s.loops * truck_support::SOUND_ONESHOT_FRAMES;
}

// Claims the first free slot and wipes what its last user left. Returns null when all 256 are
// live, and the spawn calls pass that null on.
Sound* Take()
{
  for (Sound& s : s_sounds)
    if (!s.live)
    {
      s = Sound{};
      s.live = true;
      s.state = STATE_POOL | STATE_VOICE;
      return &s;
    }
  return nullptr;
}

// The sound's end: finished, its callback and its owner's end call told, the record free.
void End(Sound* s, uint32_t why)
{
  if (!s->live)
    return;
  // The finished bit goes in before the calls below, so a callback that reads the state can tell
  // an ending from an ordinary poll.
  s->state |= SOUND_FINISHED | why;
  if (s->callback)
    s->callback(s);
  if (s->done)
    s->done(s);
  // The partner is unlinked only if it still points back here, because it may have been linked to
  // another sound since. Once unlinked it plays at its full volume again.
  if (s->partner && s->partner->partner == s)
    s->partner->partner = nullptr, s->partner->state &= ~(SOUND_LINKED | STATE_MASTER);
  // Cleared last, so a sound spawned from inside the callbacks above can't be given this slot
  // while it is still ending.
  s->live = false;
}

// Copies the values at the moment of spawning, so later volume or pitch changes don't alter the
// journal.
void Journal(const Sound& s, const float* position)
{
  truck_support::SoundSpawnRecord r{
      s.id, s.volume, s.pitch, s.priority, s.loops, position != nullptr, {}};
  if (position)
    std::memcpy(r.position, position, sizeof(r.position));
  s_journal.push_back(r);
}

// Writes the bytes lowest first whatever the host's byte order, as WAV fields require.
void Put32(uint8_t* at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rewritten after each mixed frame, so the sizes match the data even if the file is never closed.
// After one frame of 1600 bytes the RIFF size is 36 + 1600 = 1636.
void WriteHeader()
{
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put32(h + 4, 36 + s_wavBytes);
  Put32(h + 16, 16);
  h[20] = 1, h[22] = 1; // PCM, mono
  Put32(h + 24, RATE);
  Put32(h + 28, RATE * 2);
  h[32] = 2, h[34] = 16;
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, s_wavBytes);
  console::ee::FioLseek(s_wav, 0, console::ee::FIO_SEEK_SET);
  console::ee::FioWrite(s_wav, h, sizeof(h));
  // Back to the end, because the next frame's samples are written from the current file position.
  console::ee::FioLseek(s_wav, 0, console::ee::FIO_SEEK_END);
}

// The level a sound is heard at: its volume, its share of a linked pair, its distance.
double Level(const Sound& s)
{
  double level = std::clamp(s.volume, 0, 255) / 255.0;
  if (s.partner && (s.state & SOUND_LINKED))
  {
    const Sound& master = (s.state & STATE_MASTER) ? s : *s.partner;
    // The master's link value splits the pair's loudness: at 51 the master gets 51 / 255 = 0.2 of
    // its volume and the slave 0.8. Only the master's value counts, whichever of the two is being
    // levelled.
    const double share = std::clamp(master.linkValue / 255.0f, 0.0f, 1.0f);
    level *= (s.state & STATE_MASTER) ? share : 1.0 - share;
  }
  if (s.positioned || (s.flags & 0x1))
    if (const SoundListener* l = sound_GetListener())
    {
      double d2 = 0;
      for (int i = 0; i < 3; ++i)
        d2 += (s.position[i] - l->position[i]) * (s.position[i] - l->position[i]);
      // Falls off with distance from the listener: half at 100 units, a quarter at 300. With no
      // listener the sound keeps its full level.
      level /= 1.0 + std::sqrt(d2) / 100.0;
    }
  return level;
}

// Adds one frame of every live sound to the WAV, whether or not the console output is open.
void Mix()
{
  double mix[FRAME_SAMPLES] = {};
  for (Sound& s : s_sounds)
  {
    if (!s.live)
      continue;
    // A quarter each, so four sounds at full level can peak together before the clamp below cuts
    // in.
    const double level = 0.25 * Level(s);
    // Pitch 127 gives the id's own tone, 254 an octave above and 0 an octave below.
    const double hz =
        truck_support::SoundToneHz(s.id) * std::exp2((std::clamp(s.pitch, 0, 255) - 127) / 127.0);
    const double step = 2 * 3.14159265358979323846 * hz / RATE;
    for (double& v : mix)
    {
      v += level * std::sin(s.phase);
      s.phase += step;
    }
    // Folded back to one turn, so a long-running sound doesn't lose precision as its phase grows.
    s.phase = std::fmod(s.phase, 2 * 3.14159265358979323846);
  }
  int16_t pcm[FRAME_SAMPLES];
  for (int i = 0; i < FRAME_SAMPLES; ++i)
    pcm[i] = static_cast<int16_t>(std::lround(32767.0 * std::clamp(mix[i], -1.0, 1.0)));
  // The byte count and header move on only after a complete write, so the header never claims
  // samples from a failed one.
  if (console::ee::FioWrite(s_wav, pcm, sizeof(pcm)) == static_cast<int>(sizeof(pcm)))
  {
    s_wavBytes += sizeof(pcm);
    WriteHeader();
  }
}
const float* SineTable()
{
  static float table[1024];
  // Initialising this static runs the lambda on the first call only; later calls just return the
  // filled table.
  static const bool made = []
  {
    for (int i = 0; i < 1024; ++i)
      table[i] = static_cast<float>(std::sin(2 * 3.14159265358979323846 * i / 1024));
    return true;
  }();
  (void)made;
  return table;
}

// One chunk of the live sounds at 48 kHz, as the WAV's mix hears them.
void MixChunk(uint8_t* chunk)
{
  const float* sine = SineTable();
  float mix[OUT_CHUNK_SAMPLES] = {};
  for (Sound& s : s_sounds)
  {
    if (!s.live)
      continue;
    const auto level = static_cast<float>(0.25 * Level(s));
    const double hz =
        truck_support::SoundToneHz(s.id) * std::exp2((std::clamp(s.pitch, 0, 255) - 127) / 127.0);
    // The phase step per sample, as a fraction of 2^32. At 110 Hz it is 110 * 4294967296 / 48000,
    // about 9842633, and unsigned overflow wraps the phase exactly at a whole turn.
    const auto step = static_cast<uint32_t>(std::lround(hz * 4294967296.0 / OUT_RATE));
    if (level <= 0.0f)
    {
      // A silent sound skips the sample loop but still moves on by a whole chunk, so it comes back
      // in phase when it is heard again.
      s.outPhase += step * OUT_CHUNK_SAMPLES;
      continue;
    }
    for (float& v : mix)
    {
      // The top 10 bits of the phase pick one of the table's 1024 entries.
      v += level * sine[s.outPhase >> 22];
      s.outPhase += step;
    }
  }
  for (int i = 0; i < OUT_CHUNK_SAMPLES; ++i)
  {
    const auto v = static_cast<int16_t>(std::lround(32767.0f * std::clamp(mix[i], -1.0f, 1.0f)));
    std::memcpy(chunk + 2 * i, &v, 2);
    // The mix is mono, so the right half of the chunk repeats the left.
    std::memcpy(chunk + 2 * (OUT_CHUNK_SAMPLES + i), &v, 2);
  }
}

// Fills the console output's buffer from where it was last written up to one chunk short of the
// chunk the input takes next.
void FeedConsoleOutput()
{
  namespace sdr = console::ee::sdr;
  const uint32_t at =
      static_cast<uint32_t>(sdr::Remote(sdr::REMOTE_BLOCK_TRANS_STATUS, 0)) & 0xFFFFFF;
  // A reported address outside the buffer counts as its start, which keeps the arithmetic below in
  // range.
  const uint32_t read = at >= s_outBase && at < s_outBase + OUT_SIZE ? at - s_outBase : 0;
  // Whole chunks that may be written; adding twice the buffer size keeps the unsigned sum from
  // going below zero. With read 5000 and write 0, 3976 bytes remain, so 3 chunks are filled, and
  // chunk 3 stays untouched before chunk 4, which is being read. With both at 0, 31 of the 32 are
  // filled.
  const uint32_t room = (read + 2 * OUT_SIZE - s_outWrite - OUT_CHUNK) % OUT_SIZE / OUT_CHUNK;
  // Mixed in main memory first, so the copies are one run or two (where the buffer wraps).
  for (uint32_t k = 0; k < room; ++k)
    MixChunk(s_outStage + (s_outWrite + k * OUT_CHUNK) % OUT_SIZE);
  const uint32_t bytes = room * OUT_CHUNK, first = std::min(bytes, OUT_SIZE - s_outWrite);
  if (first > 0)
    console::ee::IopWrite(s_outBase + s_outWrite, s_outStage + s_outWrite, first);
  if (bytes > first)
    console::ee::IopWrite(s_outBase, s_outStage, bytes - first);
  // Moves by whole chunks from 0, so a chunk never straddles the buffer's end and MixChunk can
  // write each one in a single piece.
  s_outWrite = (s_outWrite + bytes) % OUT_SIZE;
}
} // namespace

namespace truck_support
{
// Hands over the spawns since the last take and leaves the journal empty, so each is seen once.
std::vector<SoundSpawnRecord> TakeSoundJournal()
{
  std::vector<SoundSpawnRecord> out;
  out.swap(s_journal);
  return out;
}

std::vector<std::string> TakeSoundCalls()
{
  std::vector<std::string> out;
  out.swap(s_calls);
  return out;
}

std::vector<SoundView> LiveSounds()
{
  std::vector<SoundView> out;
  for (const Sound& s : s_sounds)
    if (s.live)
      out.push_back({s.id, s.flags, s.state, s.voiceMask, s.volumeGroup, s.volume, s.pitch,
                     s.linkValue, (s.state & STATE_MASTER) != 0});
  return out;
}

double SoundToneHz(uint32_t id)
{
  // A note of five octaves from 110 Hz, spread over the id's bits.
  uint32_t h = id * 2654435761u;
  h ^= h >> 15;
  // The remainder is a semitone count from 0 to 59: 0 gives 110 Hz, 12 gives 220 Hz and 59 about
  // 3322 Hz. The same id always gives the same note, and different ids may share one.
  return 110.0 * std::exp2(static_cast<double>(h % 60) / 12.0);
}

void SoundUpdate()
{
  for (Sound& s : s_sounds)
  {
    // Liveness is tested again after each stage that runs a callback, since a callback may stop
    // its own sound.
    if (!s.live)
      continue;
    bool end = false;
    // The fades (each fetched before it is handled, so a removal keeps the walk whole).
    for (int m = 0; m < s.modifierCount && s.live;)
    {
      SoundModifier& mod = s.modifiers[m];
      // The step is added before the count drops, so the target is reached on the last frame: 100
      // to 40 over 3 frames gives 80, 60, 40.
      mod.value += mod.step;
      s.volume = static_cast<int>(mod.value);
      if (--mod.frames > 0)
      {
        ++m;
        continue;
      }
      // Raised only around this callback, so it can tell a finished fade from the per-frame poll
      // or the sound's end.
      s.state |= STATE_MODIFIER_ENDED;
      if (s.callback)
        s.callback(&s);
      s.state &= ~STATE_MODIFIER_ENDED;
      // Read before the removal below, which shifts later modifiers down into the slot that mod
      // refers to.
      end = end || (mod.flags & 1);
      sound_SetModifier(&s, &mod, 1);
    }
    if (!s.live)
      continue;
    // Flag 0x10 asks for a poll each frame, and an answer of -1 ends the sound. A sound already
    // ended by its fade isn't polled.
    if (!end && (s.flags & 0x10) && s.callback && s.callback(&s) == -1)
      end = true;
    if (!s.live)
      continue;
    ++s.frames;
    if (end || (Length(s) > 0 && s.frames >= Length(s)))
      End(&s, 0);
  }
  // Mixed after the walk, so this frame's fades and endings are already heard.
  if (s_wav >= 0)
    Mix();
  if (s_outBase != 0)
    FeedConsoleOutput();
}

bool SoundOpenConsoleOutput()
{
  namespace sdr = console::ee::sdr;
  // Releases any earlier buffers first, so opening twice doesn't leak them.
  SoundCloseConsoleOutput();
  if (sdr::RemoteInit() != 0 || sdr::Remote(sdr::REMOTE_INIT, 0) != 0)
    return false;
  s_outStage = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, OUT_SIZE));
  void* buffer = s_outStage ? sceSifAllocIopHeap(OUT_SIZE) : nullptr;
  if (buffer == nullptr)
  {
    console::ee::HeapFree(s_outStage);
    s_outStage = nullptr;
    return false;
  }
  // Set before the transfer starts, because SoundCloseConsoleOutput does nothing while this is 0
  // and is what cleans up if the start fails.
  s_outBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
  // The loop starts on silence; the first SoundUpdate then fills it with sound.
  std::memset(s_outStage, 0, OUT_SIZE);
  console::ee::IopWrite(s_outBase, s_outStage, OUT_SIZE);
  s_outWrite = 0;
  sdr::Remote(sdr::REMOTE_SET_PARAM, CORE0_INPUT_VOLUME_LEFT, 0x3FFF);
  sdr::Remote(sdr::REMOTE_SET_PARAM, CORE0_INPUT_VOLUME_RIGHT, 0x3FFF);
  if (sdr::Remote(sdr::REMOTE_BLOCK_TRANS, 0, BLOCK_LOOP, s_outBase, OUT_SIZE, s_outBase) < 0)
  {
    SoundCloseConsoleOutput();
    return false;
  }
  return true;
}

void SoundCloseConsoleOutput()
{
  namespace sdr = console::ee::sdr;
  if (s_outBase == 0)
    return;
  // Volume down, then transfer stopped, and only then is memory freed, so the input isn't left
  // reading a released buffer.
  sdr::Remote(sdr::REMOTE_SET_PARAM, CORE0_INPUT_VOLUME_LEFT, 0);
  sdr::Remote(sdr::REMOTE_SET_PARAM, CORE0_INPUT_VOLUME_RIGHT, 0);
  sdr::Remote(sdr::REMOTE_BLOCK_TRANS, 0, BLOCK_STOP);
  sceSifFreeIopHeap(reinterpret_cast<void*>(static_cast<uintptr_t>(s_outBase)));
  console::ee::HeapFree(s_outStage);
  s_outBase = 0;
  s_outStage = nullptr;
}

bool SoundOpenWav(const char* path)
{
  SoundCloseWav();
  s_wav = console::ee::FioOpen(path, console::ee::FIO_WRONLY | console::ee::FIO_CREAT |
                                         console::ee::FIO_TRUNC);
  if (s_wav < 0)
    return false;
  s_wavBytes = 0;
  WriteHeader();
  return true;
}

void SoundCloseWav()
{
  if (s_wav >= 0)
    console::ee::FioClose(s_wav);
  s_wav = -1;
}

// Drops every sound without running its callback or its owner's end call. Open outputs and the
// Racers() settings are left as they are.
void SoundReset()
{
  for (Sound& s : s_sounds)
    s = Sound{};
  s_journal.clear();
  s_calls.clear();
}
} // namespace truck_support

void* sound_Spawn(uint32_t id, int volume, int pitch, int priority, int loops,
                  const float* position)
{
  // Noted before the refusals below, so a refused spawn still shows in the log; sound_Play notes
  // only after its checks.
  Note("sound_Spawn " + std::to_string(id) + " " + std::to_string(volume) + " " +
           std::to_string(pitch) + " " + std::to_string(priority) + " " + std::to_string(loops),
       sound_GetSpawnDefaults()->volumeGroup);
  // Id 0 names no sample.
  if (Racers().soundRefused || !sound_IsEnabled() || id == 0)
    return nullptr;
  Sound* s = Take();
  if (s == nullptr)
    return nullptr;
  const SoundSpawnDefaults& d = *sound_GetSpawnDefaults();
  // What the arguments don't give comes from the shared spawn defaults as they stand now; changing
  // those later doesn't affect this sound.
  s->id = id, s->volume = volume, s->pitch = pitch, s->priority = priority & 255;
  s->loops = loops;
  s->callback = d.callback, s->callbackValue = d.callbackValue;
  s->voiceMask = d.voiceMask & 0xFFFFF, s->volumeGroup = d.volumeGroup;
  s->categoryMask = d.categoryMask;
  // The flags start clear, whatever the position: the callers set theirs.
  if (position)
    std::memcpy(s->position, position, sizeof(s->position));
  s->positioned = position != nullptr;
  Journal(*s, position);
  return s;
}

void* sound_Play(const SoundDesc* d, int copy)
{
  if (d == nullptr || !sound_IsEnabled() || Racers().soundRefused || !copy || d->id == 0)
    return nullptr;
  Note("sound_Play " + std::to_string(d->id) + " " + std::to_string(d->volume) + " " +
           std::to_string(d->pitch) + " " + std::to_string(d->priority) + " " +
           std::to_string(d->loops),
       d->volumeGroup);
  Sound* s = Take();
  if (s == nullptr)
    return nullptr;
  s->id = d->id, s->flags = d->flags, s->voiceMask = d->voiceMask & 0xFFFFF;
  s->callback = d->callback, s->callbackValue = d->callbackValue;
  s->priority = d->priority & 255, s->pitch = d->pitch, s->volume = d->volume;
  s->volumeGroup = d->volumeGroup, s->categoryMask = d->categoryMask, s->loops = d->loops;
  std::memcpy(s->position, d->position, sizeof(s->position));
  // Here the descriptor's flag bit 0 decides whether distance counts, while sound_Spawn goes by
  // whether a position was passed.
  s->positioned = (d->flags & 1) != 0;
  Journal(*s, s->positioned ? d->position : nullptr);
  return s;
}

void sound_SetRoutingMask(uint32_t mask)
{
  Racers().routingMask = mask;
  // Reaches only later sound_Spawn calls; live sounds keep their mask and sound_Play takes the
  // descriptor's.
  sound_GetSpawnDefaults()->voiceMask = mask;
}

int sound_FadeVolume(void* sound, int volume, int frames)
{
  Sound* s = S(sound);
  Note("sound_FadeVolume " + std::to_string(s->id) + " " + std::to_string(volume) + " " +
           std::to_string(frames),
       s->volumeGroup);
  const int answer = Racers().fadeAnswer;
  // A test's answer of 0 refuses the fade. Otherwise the answer is returned even when no fade is
  // added: for an ended sound, a frame count of 0 or less, or four modifiers already running.
  if (answer == 0 || !s->live || frames <= 0 || s->modifierCount == MODIFIERS)
    return answer;
  SoundModifier& m = s->modifiers[s->modifierCount++];
  // Starts from the current volume with an equal step per frame: 100 to 40 over 3 frames steps by
  // -20.
  m = SoundModifier{0, 0, static_cast<float>(s->volume),
                    static_cast<float>(volume - s->volume) / static_cast<float>(frames), frames};
  return answer;
}

void sound_Stop(void* sound)
{
  Note("sound_Stop " + std::to_string(S(sound)->id), S(sound)->volumeGroup);
  End(S(sound), STATE_STOPPED);
}

void sound_SetVolumePitch(void* sound, int volume, int pitch, const float* position)
{
  // Keeps the last pair set on any sound, for tests to read without holding the sound's pointer.
  Racers().scrapeLevels[0] = volume, Racers().scrapeLevels[1] = pitch;
  S(sound)->volume = volume, S(sound)->pitch = pitch;
  if (position)
    std::memcpy(S(sound)->position, position, sizeof(S(sound)->position));
}

void sound_SetOwner(void* sound, void* owner, void (*done)(void*))
{
  // End calls done with the sound's pointer, not the owner's, while the record is still live, so
  // it can fetch the owner through sound_GetOwner.
  S(sound)->owner = owner, S(sound)->done = done;
}

void* sound_GetOwner(void* sound)
{
  return S(sound)->owner;
}

uint32_t sound_GetFlags(void* sound)
{
  return S(sound)->flags;
}

void sound_SetFlags(void* sound, uint32_t flags)
{
  S(sound)->flags = flags;
  Note("sound_SetFlags " + std::to_string(S(sound)->id) + " " + std::to_string(flags),
       S(sound)->volumeGroup);
}

// Accepted and ignored, like the next two: the falloff in Level is fixed.
void sound_SetReferenceDistance(void*, float) {}

void sound_SetRange(void*, float) {}

void sound_SetPositionCallback(void*, void (*)(void*)) {}

void sound_SetPosition(void* sound, const float* position)
{
  if (position)
    std::memcpy(S(sound)->position, position, sizeof(S(sound)->position));
}

void sound_SetCategory(uint32_t category)
{
  Racers().soundCategory = category;
}

void sound_SetCallback(void* sound, SoundCallback callback, void* value)
{
  S(sound)->callback = callback, S(sound)->callbackValue = value;
}

void* sound_GetCallbackValue(void* sound)
{
  return S(sound)->callbackValue;
}

uint32_t sound_GetState(void* sound)
{
  return S(sound)->state;
}

void sound_SetVolume(void* sound, int volume)
{
  S(sound)->volume = volume;
}

int sound_GetVolume(void* sound)
{
  return S(sound)->volume;
}

void sound_SetPitch(void* sound, int pitch)
{
  S(sound)->pitch = pitch;
}

void sound_Link(void* master, void* slave, float value)
{
  Sound* m = S(master);
  Sound* s = S(slave);
  // The two states must differ in the master bit, since Level uses it to choose between the share
  // and its remainder.
  m->state |= SOUND_LINKED | STATE_MASTER;
  s->state = (s->state | SOUND_LINKED) & ~STATE_MASTER;
  m->partner = s, s->partner = m;
  m->linkValue = value, s->linkValue = 0.0f;
}

void sound_ClearLink(void* sound)
{
  S(sound)->state &= ~SOUND_LINKED;
}

float sound_GetPlayProgress(void* sound, float* timeLeft)
{
  // No sound counts as fully played, and timeLeft isn't written in this case.
  if (sound == nullptr)
    return 1.0f;
  const Sound* s = S(sound);
  // An endless sound never progresses, and returning here also avoids dividing by a zero length.
  if (s->loops == 0)
  {
    if (timeLeft)
      *timeLeft = 0.0f;
    return 0.0f;
  }
  const float total = static_cast<float>(Length(*s)) / 30.0f;
  const float elapsed = static_cast<float>(s->frames) / 30.0f;
  if (timeLeft)
    *timeLeft = total - elapsed;
  return elapsed / total;
}

// Points into the sound's own list, so the result holds only until a removal shifts the entries.
SoundModifier* sound_FindModifier(void* sound, int type)
{
  Sound* s = S(sound);
  for (int i = 0; i < s->modifierCount; ++i)
    if (s->modifiers[i].type == static_cast<uint32_t>(type))
      return &s->modifiers[i];
  return nullptr;
}

// Takes the modifier off the list whether or not its value is applied. The pointer must come from
// this sound's own list, as its position there is worked out by subtraction.
void sound_SetModifier(void* sound, SoundModifier* modifier, int apply)
{
  Sound* s = S(sound);
  const int i = static_cast<int>(modifier - s->modifiers);
  if (i < 0 || i >= s->modifierCount)
    return;
  // Read before the copy below, which overwrites this slot with the next modifier.
  if (apply)
    s->volume = static_cast<int>(modifier->value);
  std::copy(s->modifiers + i + 1, s->modifiers + s->modifierCount, s->modifiers + i);
  --s->modifierCount;
}
