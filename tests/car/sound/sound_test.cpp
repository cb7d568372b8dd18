// sound_test.cpp -- the car racer's sound system against the stand-in port server with the
// game's nine banks in its image and a sound processor the test mixes: what reaches the server
// (volumes, pitch and its ramp, starts cancelled by stops, merged parameters, the start budget,
// the reverb ramp), handles and exclusive modes, the priority pass, the 3D mix, fades,
// sequences, the menu sounds and the sound-off answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "car/core/heap.h"
#include "car/sound/sndint.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/car/sound_banks.h"
#include "tools/mkkeshdata/kesh_sounds.h"

namespace
{
using namespace sndint;
namespace sd = console::iop::sd;
using fake_server::Bytes;

constexpr int CUE_CURSOR = 2;  // bank 0 sample 2, a one-shot
constexpr int CUE_ENGINE = 33; // bank 2 sample 0, looping
// The batch bit is part of these constants, so Sent and Args do not count the same command when it
// was sent outside a batch.
constexpr uint32_t CMD_PLAY = SND_CMD_PLAY | RPC_CMD_BATCH;
constexpr uint32_t CMD_CHANGE = SND_CMD_CHANGE | RPC_CMD_BATCH;
constexpr uint32_t CMD_OFF = SND_CMD_KEY_OFF | RPC_CMD_BATCH;

// Seconds on the sound clock, carried from test to test and never set back. Tests therefore
// measure differences, not absolute times.
float g_now = 100.0f;
int g_reverb = 0;
// Made once and kept for the life of the process; being set also marks the suite as already
// brought up.
console::hw::spu2::Spu2* g_spu = nullptr;

float Now()
{
  return g_now;
}

int Reverb()
{
  return g_reverb;
}

// i counts words, not bytes: index 5 reads bytes 20 to 23. The copy avoids an unaligned read, and
// the caller must know that the command is long enough.
uint32_t Word(const Bytes& b, size_t i)
{
  uint32_t v;
  std::memcpy(&v, b.data() + 4 * i, 4);
  return v;
}

// Reads the log directly and so takes the server's lock itself. The batch bit is stripped before
// the words are compared and then checked against how the command travelled.
size_t Sent(uint32_t word)
{
  fake_server::Server& s = fake_server::Get();
  const std::lock_guard<std::mutex> hold(s.lock);
  size_t n = 0;
  for (const fake_server::Command& c : s.log)
    n += c.word == (word & ~RPC_CMD_BATCH) && c.batched == ((word & RPC_CMD_BATCH) != 0);
  return n;
}

// Copies the arguments, so the result outlives a ClearLog. Tests take back() as the latest
// command.
std::vector<Bytes> Args(uint32_t word)
{
  std::vector<Bytes> out;
  for (const fake_server::Command& c : fake_server::Commands(word & ~RPC_CMD_BATCH))
    if (c.batched == ((word & RPC_CMD_BATCH) != 0))
      out.push_back(c.args);
  return out;
}

// Tests read through the result without a check, so h must be live.
SoundInstance* Inst(SoundHandle h)
{
  return FindInstance(h);
}

// The server, sound processor and banks are brought up once for the suite; each test then gets a
// fresh sound_Init and an empty command log.
class CarSoundTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // A repeated run of the suite in one process calls this again, and the server and sound
    // processor must not be set up twice.
    if (g_spu)
      return;
    fake_server::Start();
    heap_Init(500, 250); // the car racer's stream buffers come from its game heap
    g_spu = new console::hw::spu2::Spu2;
    sd::Attach(g_spu);
    iop_test::RunOnIop([] { sd::Init(0); });
    fake_server::Get().spu = g_spu;
    eeRpcInit(0);
    diInit();
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
    sound_banks::Serve();
    ps2FileInit();
    sndInit();
    // From here on time moves only when a test moves g_now, so fades and ages come out the same on
    // any machine.
    voicerpc_SetSecondsSource(Now);
    sound_SetReverbSource(Reverb);
  }

  void SetUp() override
  {
    // A test that ends early could leave either of these set for the next one.
    g_soundOff = 0;
    g_reverb = 0;
    for (int v = 4; v < SND_VOICES; ++v)
      sndVoiceSetState(v, 0);
    // A configuration byte other than the last one's starts everything afresh.
    static int s_config = 0;
    // The argument runs 2, 1, 2, 1 from test to test.
    sound_Init(64, 1 + (++s_config & 1), 5, 64, 1.0f, 200.0f, 1);
    Update(); // both master volumes up to 1.0
    // What the setup itself sent must not count in the test.
    fake_server::ClearLog();
  }

  // One update, the clock moved on by dt and the sound processor mixed over it.
  static void Update(float dt = 0.0f)
  {
    // With dt at 0 the update runs with no time passed and nothing mixed, which tests use to step
    // the passes alone.
    if (dt > 0.0f)
    {
      g_now += dt;
      // Two values a frame, left and right: 0.5 s is 24000 frames and 48000 values. Mixing is what
      // moves a one-shot towards its end.
      std::vector<int16_t> out(2 * static_cast<size_t>(48000 * dt));
      g_spu->Mix(out.data(), out.size() / 2);
    }
    sound_Update();
  }
};

// ---- voice output: the commands the server receives ---------------------------------------

TEST_F(CarSoundTest, LeftAndRightVolumesFollowPanWithATenthFloor)
{
  struct Case
  {
    float pan;
    uint32_t left, right;
  };
  // Full volume is 16383. The near side gets all of it, the middle half (8191.5, cut to 8191) and
  // the far side a tenth (1638.3, cut to 1638).
  for (const Case& c : {Case{-1.0f, 16383, 1638}, Case{0.0f, 8191, 8191}, Case{1.0f, 1638, 16383}})
  {
    SCOPED_TRACE(c.pan);
    fake_server::ClearLog();
    const SoundHandle h = sound_PlayEx(CUE_ENGINE, 0, 0, 0, 1.0f, c.pan, 0.0f);
    Update();
    std::vector<Bytes> play = Args(CMD_PLAY);
    ASSERT_EQ(play.size(), 1u);
    // A play command has left and right in words 4 and 5, with the pitch in word 3. A change
    // command has each of them one word earlier.
    EXPECT_EQ(Word(play[0], 4), c.left);
    EXPECT_EQ(Word(play[0], 5), c.right);
    EXPECT_EQ(Word(play[0], 6), 1u) << "every voice feeds the reverb";
    EXPECT_EQ(Word(play[0], 0), 1u) << "core 1 first";
    // The same pan through a parameter change, from the other side.
    sound_SetParams(h, SOUND_KEEP, c.pan == 0.0f ? 0.5f : -c.pan, SOUND_KEEP, SOUND_KEEP);
    // The detour is needed because setting the pan it already has would send nothing. For the
    // middle it goes by way of 0.5, as minus 0 equals 0.
    Update();
    sound_SetParams(h, SOUND_KEEP, c.pan, SOUND_KEEP, SOUND_KEEP);
    // Two updates: one brings the change to the voice record, and the next gives it time to go out
    // as a command.
    Update();
    Update();
    std::vector<Bytes> change = Args(CMD_CHANGE);
    ASSERT_FALSE(change.empty());
    EXPECT_EQ(Word(change.back(), 3), c.left);
    EXPECT_EQ(Word(change.back(), 4), c.right);
    // The engine cue loops and would play on into the next case.
    sound_Stop(h);
    Update();
  }
}

// The pan goes from one end to the other, so a change command is still sent, but both ends must
// come out as half of 16383.
TEST_F(CarSoundTest, MonoSendsTheMiddleEverywhere)
{
  sound_SetMonoMode(1);
  Update();
  const SoundHandle h = sound_PlayEx(CUE_ENGINE, 0, 0, 0, 1.0f, -1.0f, 0.0f);
  Update();
  sound_SetParams(h, SOUND_KEEP, 1.0f, SOUND_KEEP, SOUND_KEEP);
  Update();
  Update();
  const std::vector<Bytes> play = Args(CMD_PLAY), change = Args(CMD_CHANGE);
  ASSERT_EQ(play.size(), 1u);
  ASSERT_EQ(change.size(), 1u);
  EXPECT_EQ(Word(play[0], 4), 8191u);
  EXPECT_EQ(Word(play[0], 5), 8191u);
  EXPECT_EQ(Word(change[0], 3), 8191u);
  EXPECT_EQ(Word(change[0], 4), 8191u);
}

TEST_F(CarSoundTest, BasePitchComesFromTheSampleRate)
{
  // A pitch of 4096 plays at 48000 Hz: 22050 x 4096 / 48000 = 1881.6, cut to 1881, and 44100 gives
  // 3763.2, cut to 3763.
  EXPECT_EQ(voicerpc_BasePitch(22050), 1881u);
  EXPECT_EQ(voicerpc_BasePitch(44100), 3763u);
  // Both rates are in the banks; each start carries its sample's pitch.
  std::set<uint32_t> rates;
  // These cues are samples 0 to 3 of bank 0, so the cue also serves as the sample index. The set
  // at the end proves that the loop really met both rates.
  for (int cue : {0, 1, 2, 3})
  {
    fake_server::ClearLog();
    sound_Play(cue, 0, 0, 0);
    Update();
    const std::vector<Bytes> play = Args(CMD_PLAY);
    ASSERT_EQ(play.size(), 1u);
    const uint32_t rate = kesh_sounds::SampleTone(0, cue).rate;
    rates.insert(rate);
    EXPECT_EQ(Word(play[0], 3), voicerpc_BasePitch(rate)) << cue;
  }
  EXPECT_EQ(rates, (std::set<uint32_t>{22050, 44100}));
}

// The pitch moves by a tenth of the base each update, so a target of 0 takes ten: 0.9 of the base
// first, 0 at index 9, then silence on the wire.
TEST_F(CarSoundTest, PitchTargetOfZeroIsReachedInTenSteps)
{
  const SoundHandle h = sound_Play(CUE_ENGINE, 0, 0, 0);
  Update();
  sound_SetPitch(h, 0.0f);
  Update(); // the target reaches the voice record
  std::vector<uint32_t> pitches;
  for (int i = 0; i < 11; ++i)
  {
    fake_server::ClearLog();
    Update();
    const std::vector<Bytes> change = Args(CMD_CHANGE);
    // All ones stands for an update that sent no change, so it can't be mistaken for a pitch of 0.
    pitches.push_back(change.empty() ? 0xFFFFFFFF : Word(change[0], 2));
  }
  EXPECT_GT(pitches[8], 0u);
  EXPECT_EQ(pitches[9], 0u) << "the tenth step lands on 0";
  EXPECT_EQ(pitches[10], 0xFFFFFFFFu) << "nothing more to send";
  // The low eight bits of a voice handle are its record's index; the bits above them are the
  // generation.
  const uint32_t base = g_voice.record[Inst(h)->voice & 0xFF].basePitch;
  EXPECT_EQ(pitches[0], static_cast<uint32_t>(static_cast<float>(base) * 0.9f));
}

// Goes straight to the voice layer. The stop finds the start still queued and takes it back, so
// neither a play nor a key off goes out and the voice is free before any update.
TEST_F(CarSoundTest, StartAndStopInOneUpdateSendNothing)
{
  const uint32_t v = voice_QueueStart(CUE_ENGINE, 1.0f, 0.0f);
  ASSERT_NE(v, 0u);
  voice_QueueStop(v);
  EXPECT_FALSE(g_voice.record[v & 0xFF].inUse) << "free at once";
  Update();
  EXPECT_EQ(Sent(CMD_PLAY) + Sent(CMD_OFF), 0u);
  EXPECT_EQ(g_voice.pending.count, 0);
}

TEST_F(CarSoundTest, ParameterChangesOfOneVoiceMergeIntoOneCommand)
{
  const uint32_t v = voice_QueueStart(CUE_ENGINE, 1.0f, 0.0f);
  Update();
  fake_server::ClearLog();
  // The second volume overwrites the first, and the pan joins the same operation: one entry with
  // 0.25 in arg 0 and -1 in arg 1.
  voice_QueueSetVolume(v, 0.5f);
  voice_QueueSetPan(v, -1.0f);
  voice_QueueSetVolume(v, 0.25f);
  ASSERT_EQ(g_voice.pending.count, 1);
  EXPECT_EQ(g_voice.pending.head->arg[0], 0.25f);
  EXPECT_EQ(g_voice.pending.head->arg[1], -1.0f);
  Update();
  Update();
  const std::vector<Bytes> change = Args(CMD_CHANGE);
  ASSERT_EQ(change.size(), 1u);
  // Panned hard left, the left side gets 16383 x 0.25 = 4095.75, cut to 4095, and the right a
  // tenth of that, 409.
  EXPECT_EQ(Word(change[0], 3), static_cast<uint32_t>(16383.0f * 0.25f));
  EXPECT_EQ(Word(change[0], 4), static_cast<uint32_t>(16383.0f * 0.25f * 0.1f));
}

TEST_F(CarSoundTest, SixtyLoopsGetAtMostFortyEightVoices)
{
  std::vector<SoundHandle> h;
  // Fifteen cues in turn, each start with a tag of its own and the same priority.
  for (int i = 0; i < 60; ++i)
    h.push_back(sound_Play(CUE_ENGINE + i % 15, i, 0, 1));
  Update();
  // The 12 left over are not dropped: a loop without a voice waits, and the check below counts it
  // as playing too.
  EXPECT_EQ(g_snd.voiced.count, 48);
  EXPECT_EQ(g_snd.waiting.count, 12);
  // The server keeps four of core 0's voices for the music: the rest play silently.
  EXPECT_LE(Sent(CMD_PLAY), 48u);
  // 48 voiced sounds less the four voices kept for the music.
  EXPECT_EQ(Sent(CMD_PLAY), 44u);
  for (SoundHandle s : h)
    EXPECT_TRUE(sound_IsPlaying(s));
  sound_StopAll();
  Update();
  EXPECT_EQ(Sent(CMD_OFF), 44u) << "stop all keys every voice off at the next update";
  EXPECT_EQ(g_snd.freeList.count, g_snd.instanceCount);
}

// ---- instances, handles and exclusive modes -----------------------------------------------

TEST_F(CarSoundTest, ExclusiveModesMatchOnlyVoicedSounds)
{
  // Mode 1 twice before a pass: both wait.
  const SoundHandle a = sound_Play(CUE_ENGINE, 7, 1, 0);
  // If mode 1 also matched waiting sounds, this start would replace the first and only one would
  // be left waiting.
  const SoundHandle b = sound_Play(CUE_ENGINE, 7, 1, 0);
  EXPECT_EQ(g_snd.waiting.count, 2);
  EXPECT_TRUE(sound_IsPlaying(a) && sound_IsPlaying(b));
  Update();
  ASSERT_EQ(g_snd.voiced.count, 2);
  // Mode 2 with a voiced match: the new handle is dead at once, the old ones play on.
  const SoundHandle c = sound_Play(CUE_ENGINE, 7, 2, 0);
  // A start refused by mode 2 is not a failed start: it returns a handle that looks valid but is
  // not playing.
  EXPECT_NE(c, SOUND_NONE);
  EXPECT_FALSE(sound_IsPlaying(c));
  EXPECT_EQ(g_snd.voiced.count, 2);
  // Mode 1 with a voiced match replaces one; another tag or kind matches nothing.
  const SoundHandle d = sound_Play(CUE_ENGINE, 7, 1, 0);
  // The replaced sound goes at the call itself. The new one still waits for a pass, so one of the
  // two is left on the voiced list.
  EXPECT_EQ(g_snd.voiced.count, 1);
  EXPECT_NE(sound_IsPlaying(a), sound_IsPlaying(b)) << "the most recently voiced one went";
  EXPECT_TRUE(sound_IsPlaying(d));
  // Tag 8 has no match, so the remaining sound with tag 7 keeps its voice.
  sound_Play(CUE_ENGINE, 8, 1, 0);
  EXPECT_EQ(g_snd.voiced.count, 1);
}

TEST_F(CarSoundTest, GenerationsWrapBeforeTheLimitAndHandlesStayPositive)
{
  // A handle is the generation shifted up by seven bits with the record's index below it. The
  // generation goes from the last value to 1 and skips 0, since generation 0 with record 0 would
  // make a handle of 0.
  g_snd.generation = GENERATION_LIMIT - 1;
  const SoundHandle last = sound_Play(0, 0, 0, 0);
  const SoundHandle wrapped = sound_Play(0, 0, 0, 0);
  EXPECT_EQ(static_cast<uint32_t>(last) >> 7, GENERATION_LIMIT - 1);
  EXPECT_EQ(static_cast<uint32_t>(wrapped) >> 7, 1u);
  EXPECT_GT(last, 0);
  EXPECT_GT(wrapped, 0);
  EXPECT_EQ(g_snd.mask, 0x7Fu);
  // The voice layer wraps the same way; its handles are never 0.
  g_voice.generation = GENERATION_LIMIT - 1;
  // Voice handles keep eight bits for the index, hence the shift by 8 here and by 7 above.
  const uint32_t v1 = voice_QueueStart(0, 1.0f, 0.0f), v2 = voice_QueueStart(0, 1.0f, 0.0f);
  EXPECT_EQ(v1 >> 8, GENERATION_LIMIT - 1);
  EXPECT_EQ(v2 >> 8, 1u);
}

TEST_F(CarSoundTest, StaleHandlesChangeNothing)
{
  const SoundHandle h = sound_Play(CUE_ENGINE, 0, 0, 0);
  Update();
  sound_Stop(h);
  Update();
  // The key off of the first stop must not be counted below.
  fake_server::ClearLog();
  const SoundHandle again = sound_Play(CUE_ENGINE, 0, 0, 0);
  Update();
  ASSERT_EQ(static_cast<uint32_t>(again) & 0x7F, static_cast<uint32_t>(h) & 0x7F)
      << "the record comes back under a new handle";
  // The old handle has the right record but an old generation, and 5 would be record 5 at
  // generation 0, which is not handed out.
  for (SoundHandle stale : {h, SOUND_NONE, 5})
  {
    sound_Stop(stale);
    sound_SetParams(stale, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(sound_IsPlaying(stale));
  }
  // Two updates, so that a change wrongly queued would have had time to reach the server.
  Update();
  Update();
  EXPECT_EQ(Sent(CMD_OFF) + Sent(CMD_CHANGE), 0u);
  EXPECT_TRUE(sound_IsPlaying(again));
  EXPECT_EQ(Inst(again)->volume, 1.0f);
}

TEST_F(CarSoundTest, SetParamsWithNothingChangedPostsNothing)
{
  const SoundHandle h = sound_PlayEx(CUE_ENGINE, 0, 0, 0, 0.5f, 0.25f, 0.0f);
  Update();
  // The counts below prove something only while the sound has a voice to change.
  ASSERT_EQ(Inst(h)->state, INST_VOICED);
  struct Case
  {
    float v, p, e, f;
    int ops;
  };
  // No update runs between the cases, so the operations add up: none for four keeps, none for the
  // values it already has, one when only the pan differs.
  for (const Case& c : {Case{SOUND_KEEP, SOUND_KEEP, SOUND_KEEP, SOUND_KEEP, 0},
                        Case{0.5f, 0.25f, 0.0f, 1.0f, 0}, Case{0.5f, 0.3f, 0.0f, 1.0f, 1}})
  {
    sound_SetParams(h, c.v, c.p, c.e, c.f);
    EXPECT_EQ(g_voice.pending.count, c.ops);
  }
  EXPECT_EQ(g_voice.pending.head->arg[0], SOUND_KEEP) << "unchanged values travel as keep";
}

// Refusals are checked at the edges: the cues just outside the table, a start with all instances
// taken, and a seventh sequence.
TEST_F(CarSoundTest, FaultsAnswerTheNoSoundHandle)
{
  EXPECT_EQ(sound_Play(-1, 0, 0, 0), SOUND_NONE);
  EXPECT_EQ(sound_Play(SOUND_CUES, 0, 0, 0), SOUND_NONE);
  for (int i = 0; i < g_snd.instanceCount; ++i)
    ASSERT_NE(sound_Play(CUE_ENGINE, i, 0, 0), SOUND_NONE);
  EXPECT_EQ(sound_Play(CUE_ENGINE, 0, 0, 0), SOUND_NONE) << "no free instance";
  const float at[3] = {0, 0, 0};
  // The instances are still all taken here, so the start fails, and its emitter must not be lost
  // with it.
  EXPECT_EQ(sound_Play3D(at, at, 100.0f, 0.0f, 1.0f, 0.0f, 0, 0, 0, 0), SOUND_NONE);
  EXPECT_EQ(g_snd3d.freeEmitters.count, 64) << "the emitter goes back";
  sound_StopAll();
  for (int i = 0; i < 6; ++i)
    EXPECT_NE(sound_PlaySequence(0, 1.0f, 0, 0, 1, 0), -1);
  EXPECT_EQ(sound_PlaySequence(0, 1.0f, 0, 0, 1, 0), -1) << "six sequences at most";
}

TEST_F(CarSoundTest, SoundOffAnswersAtOnce)
{
  // With sound off, starts, sequences and listeners answer 1 and even a made-up handle counts as
  // playing, so code that waits on an answer carries on. Nothing may reach the lists or the
  // server.
  g_soundOff = 1;
  EXPECT_EQ(sound_Play(CUE_ENGINE, 0, 0, 0), 1);
  EXPECT_EQ(sound_PlayEx(CUE_ENGINE, 0, 0, 0, 1, 0, 0), 1);
  EXPECT_TRUE(sound_IsPlaying(12345));
  EXPECT_EQ(sound_PlaySequence(0, 1.0f, 0, 0, 1, 0), 1);
  const float at[3] = {0, 0, 0};
  EXPECT_EQ(sound_AddListener(at, at, at, at), 1);
  EXPECT_EQ(sound_Play3D(at, at, 100.0f, 0.0f, 1.0f, 0.0f, 0, 0, 0, 0), 1);
  Update();
  EXPECT_EQ(g_snd.freeList.count, g_snd.instanceCount);
  EXPECT_EQ(Sent(CMD_PLAY), 0u);
  g_soundOff = 0;
}

// ---- the priority pass --------------------------------------------------------------------

TEST_F(CarSoundTest, TheFortyNinthSoundLosesItsVoiceInTheSamePass)
{
  std::vector<SoundHandle> old;
  // Priority 5 for all, so they fill the voices; the newcomer at 0 ranks ahead, as the lower
  // number wins.
  for (int i = 0; i < 48; ++i)
    old.push_back(sound_Play(CUE_ENGINE, i, 0, 5));
  Update();
  ASSERT_EQ(g_snd.voiced.count, 48);
  const SoundHandle important = sound_Play(CUE_ENGINE + 1, 0, 0, 0);
  Update();
  EXPECT_EQ(Inst(important)->state, INST_VOICED);
  EXPECT_EQ(g_snd.voiced.count, 48);
  int waiting = 0;
  // Exactly one loop may give way, and it keeps its handle and its record.
  for (SoundHandle h : old)
    waiting += Inst(h)->state == INST_WAITING;
  EXPECT_EQ(waiting, 1) << "the loop goes back to waiting";
}

TEST_F(CarSoundTest, EqualKeysKeepTheVoicedSound)
{
  for (int i = 0; i < 48; ++i)
    sound_Play(CUE_ENGINE, i, 0, 3);
  Update();
  // Same priority as the 48 that hold the voices. A tie goes to the holder, and the second update
  // shows that the result is settled and does not swap back and forth.
  const SoundHandle late = sound_Play(CUE_ENGINE, 99, 0, 3);
  Update();
  Update();
  EXPECT_EQ(Inst(late)->state, INST_WAITING);
}

// A loop that turns quiet holds its voice until more than 0.2 s have passed, then waits under the
// same handle. It gets a voice back once loud enough: 0.1 is too little, 0.2 will do.
TEST_F(CarSoundTest, AQuietLoopLosesItsVoiceAfterAFifthOfASecond)
{
  const SoundHandle h = sound_Play(CUE_ENGINE, 0, 0, 0);
  Update();
  sound_SetVolume(h, 0.0f);
  // The pass reads the clock as the previous update left it.
  Update(0.1f);
  Update(0.1f);
  EXPECT_EQ(Inst(h)->state, INST_VOICED) << "0.1 s of play";
  Update(0.05f);
  EXPECT_EQ(Inst(h)->state, INST_VOICED) << "0.2 s of play";
  Update();
  EXPECT_EQ(Inst(h)->state, INST_WAITING) << "0.25 s of play";
  sound_SetVolume(h, 0.1f);
  Update();
  EXPECT_EQ(Inst(h)->state, INST_WAITING) << "0.1 is still quiet";
  sound_SetVolume(h, 0.2f);
  Update();
  EXPECT_EQ(Inst(h)->state, INST_VOICED);
}

TEST_F(CarSoundTest, QuietOneShotsWaitTenPassesUnlessPositioned)
{
  // At volume 0.1 the one-shot gets no voice. It waits through nine passes and is dropped in the
  // tenth, after which its handle is dead.
  const SoundHandle plain = sound_PlayEx(CUE_CURSOR, 0, 0, 0, 0.1f, 0.0f, 0.0f);
  for (int pass = 1; pass <= 9; ++pass)
  {
    Update();
    ASSERT_TRUE(sound_IsPlaying(plain)) << pass;
  }
  Update();
  EXPECT_FALSE(sound_IsPlaying(plain)) << "dropped in its tenth pass";

  const float zero[3] = {0, 0, 0}, up[3] = {0, 1, 0}, back[3] = {0, 0, -1};
  const int l = sound_AddListener(zero, zero, up, back);
  // Quieter still, at 0.05, yet voiced in its first pass. It sits on the listener with a maximum
  // distance of 0 and must still come out at its near volume.
  const SoundHandle placed = sound_Play3D(zero, zero, 0.0f, 0.0f, 0.05f, 0.0f, CUE_CURSOR, 0, 0, 0);
  Update();
  EXPECT_FLOAT_EQ(Inst(placed)->volume, 0.05f);
  EXPECT_EQ(Inst(placed)->state, INST_VOICED) << "a positioned one-shot gets its voice";
  sound_FreeListener(l);
}

TEST_F(CarSoundTest, AVoicedOneShotAgesFourPointsASecond)
{
  const SoundHandle h = sound_Play(CUE_CURSOR, 0, 0, 10);
  Update();
  ASSERT_EQ(Inst(h)->state, INST_VOICED);
  EXPECT_EQ(OrderKey(Inst(h)), 10);
  // Moved by hand and not through Update(1.0f), which would also mix a second of sound and could
  // play the one-shot to its end.
  g_now += 1.0f;
  Update(); // the clock moves before the key is read again
  // 10 for the priority and 4 for the one second it has been voiced.
  EXPECT_EQ(OrderKey(Inst(h)), 14);
  // No update runs after this start, so the key is read while the loop is still waiting.
  const SoundHandle loop = sound_PlayEx(CUE_ENGINE, 0, 0, 10, 0.5f, 0.0f, 0.0f);
  EXPECT_EQ(OrderKey(Inst(loop)), 10 + 40 + 8) << "a loop never ages";
}

// ---- positioned sounds --------------------------------------------------------------------

TEST_F(CarSoundTest, TheMixFallsOffLinearlyAndPullsLoudSoundsToTheMiddle)
{
  const float origin[3] = {0, 0, 0}, first[3] = {0, 0, 1}, up[3] = {0, 1, 0}, third[3] = {0, 0, -1};
  const int l = sound_AddListener(origin, first, up, third); // right is +x
  struct Case
  {
    float x, volume, pan;
  };
  // At 200 of 400 the volume is 1 - 200 / 400 = 0.5 and the pan 1 - 0.5 = 0.5 to that side. From
  // 400 on both are 0, and on the listener the pan is 0 as well.
  for (const Case& c : {Case{0, 1.0f, 0.0f}, Case{200, 0.5f, 0.5f}, Case{400, 0.0f, 0.0f},
                        Case{600, 0.0f, 0.0f}, Case{-200, 0.5f, -0.5f}})
  {
    // A local record, not one from the pool: the mix is worked out from this emitter and the
    // active listeners, so no sound has to play.
    SoundEmitter m{};
    m.position[0] = c.x;
    m.maxDistance = 400.0f;
    m.nearVolume = 1.0f;
    m.pitch = 1.0f;
    float v, p, e, f;
    sound_CalcEmitterMix(&m, &v, &p, &e, &f);
    EXPECT_FLOAT_EQ(v, c.volume) << c.x;
    EXPECT_FLOAT_EQ(p, c.pan) << c.x;
    EXPECT_FLOAT_EQ(e, 0.0f);
  }
  // Two listeners at 0.6 each: clamped to 1, the pan their gain-weighted mean.
  const float left[3] = {-160, 0, 0}, front[3] = {0, 0, 160};
  sound_SetListener(l, left, first, up, third);
  const int l2 = sound_AddListener(front, first, up, third);
  SoundEmitter m{};
  m.maxDistance = 400.0f;
  m.nearVolume = 1.0f;
  float v, p, e, f;
  // Each listener is 160 of 400 away, a gain of 0.6, and the sum of 1.2 is clamped to 1. The first
  // hears the sound on its right at 0.4, the other in the middle, so the mean is 0.2.
  sound_CalcEmitterMix(&m, &v, &p, &e, &f);
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_NEAR(p, 0.5f * 0.4f + 0.5f * 0.0f, 1e-6f);
  sound_FreeListener(l);
  sound_FreeListener(l2);
  // No listener: silence in the middle.
  sound_CalcEmitterMix(&m, &v, &p, &e, &f);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(p, 0.0f);
}

TEST_F(CarSoundTest, ListenerPoolRunsOutWithMinusOne)
{
  const float z[3] = {0, 0, 0};
  // The pool has five listeners and gives out 4 first and 0 last.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(sound_AddListener(z, z, z, z), 4 - i) << "the free list gives out from its head";
  EXPECT_EQ(sound_AddListener(z, z, z, z), -1);
  // Released twice on purpose; the next add must still get 2.
  sound_FreeListener(2);
  sound_FreeListener(2);
  EXPECT_EQ(sound_AddListener(z, z, z, z), 2);
}

TEST_F(CarSoundTest, PositionedSoundsStartSilentAndFollowTheirEmitter)
{
  const float origin[3] = {0, 0, 0}, first[3] = {0, 0, 1}, up[3] = {0, 1, 0}, third[3] = {0, 0, -1};
  sound_AddListener(origin, first, up, third);
  const float at[3] = {100, 0, 0};
  const SoundHandle h = sound_Play3D(at, origin, 400.0f, 0.0f, 1.0f, 0.0f, CUE_ENGINE, 0, 1, 0);
  EXPECT_EQ(Inst(h)->volume, 0.0f) << "silent until the emitter pass";
  Update();
  // 100 of 400 away: volume 1 - 0.25 = 0.75, pan 0.25 to the right.
  EXPECT_FLOAT_EQ(Inst(h)->volume, 0.75f);
  EXPECT_FLOAT_EQ(Inst(h)->pan, 0.25f);
  ASSERT_EQ(Inst(h)->state, INST_VOICED);
  // Mode 2 against it: an invalid handle, the emitter stays free.
  const int freeBefore = g_snd3d.freeEmitters.count;
  EXPECT_FALSE(
      sound_IsPlaying(sound_Play3D(at, origin, 400.0f, 0.0f, 1.0f, 0.0f, CUE_ENGINE, 0, 2, 0)));
  // A refused start must not take an emitter with it, or the pool would shrink with each refusal.
  EXPECT_EQ(g_snd3d.freeEmitters.count, freeBefore);
  // Pitch -2 keeps the voice's pitch; 1.5 ramps it to 1.5 x the base.
  sound_SetEmitter(h, at, 1.0f, SOUND_KEEP);
  Update();
  EXPECT_EQ(Inst(h)->pitch, 1.0f);
  sound_SetEmitter(h, at, 1.0f, 1.5f);
  // From 1.0 to 1.5 takes five steps of a tenth; the rest leave time for the change to reach the
  // voice.
  for (int i = 0; i < 8; ++i)
    Update();
  const std::vector<Bytes> change = Args(CMD_CHANGE);
  ASSERT_FALSE(change.empty());
  const uint32_t base = g_voice.record[Inst(h)->voice & 0xFF].basePitch;
  EXPECT_EQ(Word(change.back(), 2), static_cast<uint32_t>(static_cast<float>(base) * 1.5f));
  // No update follows: the instance and its emitter are released within the call.
  sound_Stop3D(h);
  EXPECT_EQ(g_snd3d.freeEmitters.count, 64) << "the release gives the emitter back";
}

// ---- clock, master volumes and sequences --------------------------------------------------

TEST_F(CarSoundTest, FadesAreLinearOnTheSoundClock)
{
  // From 1.0 to 0.5 over one second, so half a second in the level is 0.75.
  sound_SetEffectsVolume(0.5f, 1.0f);
  Update(0.5f);
  EXPECT_FLOAT_EQ(g_seq.effects.level, 0.75f);
  EXPECT_TRUE(g_seq.effects.changed);
  Update(0.5f);
  EXPECT_FLOAT_EQ(g_seq.effects.level, 0.5f);
  Update(0.5f);
  // The flag tells whether the last update moved the level, so it clears one update after the
  // target is reached.
  EXPECT_FALSE(g_seq.effects.changed) << "at its target the level stays";
  // A 0 ms fade lands at the next update; in mono a music fade aims at 0.6 of its level.
  sound_SetMusicVolume(0.2f, 0.0f);
  Update();
  EXPECT_FLOAT_EQ(g_seq.music.level, 0.2f);
  sound_SetMonoMode(1);
  Update();
  sound_SetMusicVolume(1.0f, 0.0f);
  Update();
  EXPECT_FLOAT_EQ(g_seq.music.level, 0.6f);
}

TEST_F(CarSoundTest, SequencesPlayTheirCuesInTurnAndSkipEmptySlots)
{
  const int a = CUE_CURSOR, b = 0;
  // The fifth argument is the number of cues that follow, and -1 marks an empty slot.
  sound_PlaySequence(0, 2.0f, 1, 0, 3, a, -1, b);
  Update();
  ASSERT_EQ(g_snd.voiced.count, 1);
  EXPECT_EQ(g_snd.voiced.head->cue, a);
  // Time has to be mixed for the one-shot to end. The limit of 30 turns, 1.5 s, makes a stuck
  // sequence fail the test and not hang it.
  for (int i = 0; i < 30 && g_snd.voiced.count && g_snd.voiced.head->cue == a; ++i)
    Update(0.05f);
  ASSERT_EQ(g_snd.voiced.count, 1);
  EXPECT_EQ(g_snd.voiced.head->cue, b) << "b after a, the empty slot skipped";
  for (int i = 0; i < 30 && g_seq.activeSeqs.count; ++i)
    Update(0.05f);
  EXPECT_EQ(g_seq.activeSeqs.count, 0);

  sound_PlaySequence(0, 2.0f, 1, 0, 4, -1, -1, -1, -1);
  Update();
  EXPECT_EQ(g_seq.activeSeqs.count, 0) << "nothing to play ends it at once";

  // A loop holds its sequence until stop all, which ends it at the next update.
  sound_PlaySequence(0, 2.0f, 1, 0, 2, CUE_ENGINE, a);
  // A whole second passes and the sequence is still on its first cue, since a loop never ends by
  // itself.
  for (int i = 0; i < 10; ++i)
    Update(0.1f);
  EXPECT_EQ(g_seq.activeSeqs.count, 1);
  sound_StopAll();
  Update();
  EXPECT_EQ(g_seq.activeSeqs.count, 0);
  EXPECT_EQ(g_snd.freeList.count, g_snd.instanceCount);
}

// ---- the reverb and the menu sounds -------------------------------------------------------

TEST_F(CarSoundTest, ReverbRampsATenthAnUpdateAndIsSilentAtItsTarget)
{
  // The update asks after its frame: each request steps the return from the next update on.
  const int requests[] = {2, 1, 1, 1, 1, 0, 2, 0, 0, 0, 0};
  std::vector<float> levels;
  // The four requests of 1 account for the four rising steps, up to 0.4; the way down then ends at
  // 0.
  for (int request : requests)
  {
    g_reverb = request;
    fake_server::ClearLog();
    Update();
    const std::vector<Bytes> r = Args(SND_CMD_EFFECT);
    EXPECT_TRUE(Args(SND_CMD_EFFECT | RPC_CMD_BATCH).empty()) << "sent at once, outside the batch";
    ASSERT_LE(r.size(), 1u);
    // Updates that sent nothing add no level, so the list holds just the steps.
    if (r.empty())
      continue;
    EXPECT_EQ(Word(r[0], 0), 1u);
    EXPECT_EQ(Word(r[0], 1), 0x2000u);
    // Word 2 is the level scaled to 32767.
    levels.push_back(static_cast<float>(Word(r[0], 2)) / 32767.0f);
  }
  // Tenths added and taken in single precision may leave a sliver above 0: one more step.
  const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.2f, 0.1f};
  ASSERT_GE(levels.size(), std::size(expected));
  // Seven levels are listed and the 0 makes eight; the ninth allows for the extra step from a
  // rounding sliver.
  ASSERT_LE(levels.size(), std::size(expected) + 2) << "nothing sent at the target";
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_NEAR(levels[i], expected[i], 1e-4f) << i;
  EXPECT_EQ(levels.back(), 0.0f);
  EXPECT_EQ(sndGetReverbLevel(), 0.0f);
}

TEST_F(CarSoundTest, MenuSoundsChooseTheirCueByMask)
{
  struct Case
  {
    const char* name;
    std::function<void()> call;
    int cue;
  };
  // The masks also cover the fall-through: no side sounds like right, and no button like cancel.
  // With both bits of 0x3 set, start wins over confirm.
  const Case cases[] = {
      {"cursor", [] { uisnd_PlayCursor(); }, 2},
      {"left", [] { uisnd_PlayLeftRight(0x1000); }, 3},
      {"right", [] { uisnd_PlayLeftRight(0x2000); }, 6},
      {"no side", [] { uisnd_PlayLeftRight(0); }, 6},
      {"start and confirm", [] { uisnd_PlayButton(0x3); }, 7},
      {"confirm", [] { uisnd_PlayButton(0x2); }, 0},
      {"cancel", [] { uisnd_PlayButton(0x40); }, 1},
      {"neither", [] { uisnd_PlayButton(0); }, 1},
      {"code start", [] { uisnd_PlayCodeButton(0x1); }, 7},
      {"code confirm", [] { uisnd_PlayCodeButton(0x2); }, 1},
  };
  for (const Case& c : cases)
  {
    c.call();
    // A sound waits until the next pass, so the head of the waiting list is the one just started.
    // The update at the end of each turn moves it on before the next case.
    ASSERT_NE(g_snd.waiting.head, nullptr) << c.name;
    EXPECT_EQ(g_snd.waiting.head->cue, c.cue) << c.name;
    EXPECT_EQ(g_snd.waiting.head->priority, 0) << c.name;
    Update();
  }
  // A repeated press restarts its sound: one voiced cursor sound.
  uisnd_PlayCursor();
  Update();
  uisnd_PlayCursor();
  Update();
  // Both presses fall within the sound's length, as no time is mixed between them, so a count of 2
  // would mean that the first was not replaced.
  int cursors = 0;
  for (SoundInstance* i = g_snd.voiced.head; i; i = i->next)
    cursors += i->cue == 2;
  EXPECT_EQ(cursors, 1);
}

TEST_F(CarSoundTest, EveryBankLoadsAndCuesWithoutASampleFallBack)
{
  const SoundBankSlot* slots = sndGetSlots();
  std::set<int> banks;
  // A negative bank marks an empty slot, which must not enter the set.
  for (int i = 0; i < SND_BANK_SLOTS; ++i)
    if (slots[i].bank >= 0)
      banks.insert(slots[i].bank);
  EXPECT_EQ(banks, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  for (int cue = 0; cue < SOUND_CUES; ++cue)
  {
    // A cue of -1 has no sample of its own and is left to the fallback check below; every other
    // cue must be found in a loaded bank.
    const int32_t id = SoundCueTable[static_cast<size_t>(cue)];
    if (id != -1)
    {
      EXPECT_NE(sndGetSound(static_cast<uint32_t>(id), nullptr), nullptr) << cue;
    }
  }
  // Cue 155 has no sample and loops: bank 0's sample 9; cue 99 is a one-shot: sample 10.
  for (int cue : {155, 99})
  {
    fake_server::ClearLog();
    const SoundHandle h = sound_Play(cue, 0, 0, 0);
    Update();
    const std::vector<Bytes> play = Args(CMD_PLAY);
    ASSERT_EQ(play.size(), 1u) << cue;
    SoundBankSlot* slot = nullptr;
    const SoundEntry* e = sndGetSound(cue == 155 ? 9 : 10, &slot);
    ASSERT_NE(e, nullptr);
    // The start address is where the slot's bank lies in sound memory plus the sample's offset in
    // it, so this proves which sample was chosen.
    EXPECT_EQ(Word(play[0], 2), slot->spuAddress + e->word[6]) << cue;
    // Cue 155 loops and would still be playing when cue 99 is checked.
    sound_Stop(h);
  }
}
} // namespace
