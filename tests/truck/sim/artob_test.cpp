// artob_test.cpp -- articulated objects on a type the test registers (the program registers
// none): the channels' looping, play-once and transitions with their overshoot, the key cursors
// forward and back, idle sequences drawn by weight, the instance's behaviours and bones, the
// pose from the bone program, and the conversions of the class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "truck/engine/actsys.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/posestack.h"
#include "truck/engine/worldob.h"
#include "truck/sim/artob.h"

namespace
{
alignas(64) uint8_t s_heap[1 << 16];
ObjectClass s_classes[OBJECT_CLASS_COUNT];

// Two bones under the root; sequences 0 (10 frames, channel 0), 1 (5 frames, channel 2, next
// 0 or alternatively 3), 3 (4 frames) and the idle ones 7 (weight 0x7fff) and 8 (weight 0).
ArtobType s_type;
ArtobLod s_lod;
ArtobBoneOp s_program[] = {{0, 0, 3}, {0, 1, 4}, {1, 0, 0}, {1, 0, 0}, {9, 0, 0}};
Pose s_rest[3], s_working[3];
ArtobSequence s_sequences[5] = {{10, 0, 0, 0, 1.0f, 0},
                                {5, 0, 1, 2, 1.0f, 0},
                                {4, 0, 3, 2, 2.0f, 0},
                                {6, 0x7fff, 7, 5, 1.0f, 0},
                                {6, 0, 8, 5, 1.0f, 0}};
ArtobNext s_next[5] = {{{0}}, {{0, 0, 0, 0, 3, 0}}, {{0}}, {{0}}, {{0}}};
// Sequence 0 turns bone 0 (pose 1) about z: 9 degrees a frame up to 45 at frame 5, back after.
ArtobKey s_keys[2] = {{0, 5, {0, 0, 0}, {0, 0, 9}}, {5, 10, {0, 0, 45}, {0, 0, -9}}};
ArtobTrack s_tracks0[3] = {{0, nullptr, 0}, {2, s_keys, 0}, {0, nullptr, 0}};
ArtobTrack s_none[3] = {};
Ptr32<ArtobTrack> s_trackTable[5];
Ptr32<ArtobSequence> s_idle[2];
R2Instance s_instance;

class TruckArtob : public ::testing::Test
{
protected:
  void SetUp() override
  {
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    ASSERT_EQ(actsys_Init(1, s_classes), 1);
    artob_ModuleReset();
    s_type = ArtobType{};
    std::memcpy(s_type.name, "XKOMARSHLP0", 11);
    s_type.bones = 2, s_type.lods = 1, s_type.behaviour = 2;
    s_lod = ArtobLod{sizeof(s_program) / sizeof(s_program[0]), s_program, nullptr};
    s_type.lodTable = &s_lod;
    for (Pose& p : s_rest)
      pose_Identity(&p);
    s_rest[2].trans[1] = 2.0f;
    s_type.rest = s_rest, s_type.working = s_working;
    pose_Identity(&s_type.base);
    s_type.sequenceCount = 5;
    s_type.sequences = s_sequences;
    s_type.next = s_next;
    s_trackTable[0] = s_tracks0;
    for (int i = 1; i < 5; ++i)
      s_trackTable[i] = s_none;
    s_type.tracks = s_trackTable;
    s_idle[0] = &s_sequences[3], s_idle[1] = &s_sequences[4];
    s_type.candidates[5] = {2, s_idle, 0};
    ASSERT_EQ(artob_RegisterType(&s_type), 1);
    s_instance = R2Instance{};
    s_instance.pos[0] = 10.0f, s_instance.pos[2] = -20.0f;
    s_instance.scale = 4.0f;
    s_instance.classType = 1;
  }
  static ArtobRecord* Make(uint16_t argument)
  {
    s_instance.argument = argument;
    ArtobInstance* a = artob_Create("MARSHL", &s_instance, nullptr);
    return a ? a->record.get() : nullptr;
  }
};

TEST_F(TruckArtob, OnlyARegisteredTypeComesAliveAndTheClassStaysIntermediateOtherwise)
{
  EXPECT_EQ(artob_RegisterType(&s_type), 0) << "a name once";
  EXPECT_EQ(artob_Create("NOSUCH", &s_instance, nullptr), nullptr);
  EXPECT_EQ(artob_Create(nullptr, &s_instance, nullptr), nullptr);
  artob_Init(nullptr, &s_instance);
  EXPECT_EQ(artob_LastCreated(), nullptr) << "the class init names no model";
  // Our loader interns no model names: an intermediate object stays one, kept for later.
  ActsysObject* immd = actsys_AllocImmd();
  ASSERT_NE(immd, nullptr);
  immd->instance = &s_instance;
  EXPECT_EQ(artob_ImmdToDwob(immd), nullptr);
  actsys_FreeImmd(immd);

  // Bits 4-7 the path, 12-14 the group; behaviour 1 starts nothing.
  s_instance.argument = 0x5031;
  ArtobInstance* a = artob_Create("MARSHL", &s_instance, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(artob_LastCreated(), a);
  EXPECT_EQ(a->path, 3);
  EXPECT_EQ(a->group, 5);
  EXPECT_FLOAT_EQ(a->inverseScale, 0.25f);
  EXPECT_EQ(a->behaviour, 1);
  EXPECT_FLOAT_EQ(a->vectors[4][3][1], 1.0f);
  ArtobRecord* r = a->record.get();
  const WorldOb* ob = r->actsys.Ob();
  EXPECT_FLOAT_EQ(ob->orient.pos[0], 10.0f);
  EXPECT_EQ(ob->record.get(), r);
  EXPECT_EQ(s_type.instances.get(), r);
  for (const ArtobChannel& c : r->channels)
    EXPECT_FALSE(c.table);
  // The push entries' skin bones on the nodes of bone + 1; the root the lowest unused from 1.
  const ArtobNode* n = r->nodes[0].get();
  EXPECT_EQ(n->skinBone, 1);
  EXPECT_EQ(n->next->skinBone, 3);
  EXPECT_EQ(n->next->next->skinBone, 4);
  EXPECT_EQ(n->next->next->next.get(), nullptr);

  // Back to an intermediate object: the place written into the instance, the record freed.
  r->actsys.instance = &s_instance;
  r->actsys.Ob()->orient.pos[0] = 77.0f;
  ActsysObject* back = artob_DwobToImmd(&r->actsys);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, ACTSYS_IMMD);
  EXPECT_FLOAT_EQ(s_instance.pos[0], 77.0f);
  EXPECT_EQ(s_type.instances.get(), nullptr);
  actsys_FreeImmd(back);
}

TEST_F(TruckArtob, TheBehavioursStartTheirChannels)
{
  // 0, the track crosser: its walk, sequence 0, looping on channel 0.
  ArtobRecord* r = Make(0x0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->channels[0].id, 0);
  EXPECT_TRUE(r->channels[0].table);
  EXPECT_EQ(r->channels[0].flags, 0);
  EXPECT_FLOAT_EQ(r->channels[0].speed, 1.0f);
  // 4 on a type of kind 2: the idle channels play by themselves.
  r = Make(0x4);
  ASSERT_NE(r, nullptr);
  for (int c = 0; c < ARTOB_CHANNELS; ++c)
    EXPECT_EQ(r->channels[c].autoPlay, (c >= 1 && c <= 9 && c != 5) ? 1 : 0) << c;
  // Channel 5 is not among them; switched on, its idle draw takes the weighty entry only.
  artob_SetAutoPlay(r, 5, 1);
  for (int i = 0; i < 20; ++i)
  {
    artob_PickSequences(r);
    ASSERT_TRUE(r->channels[5].table);
    EXPECT_EQ(r->channels[5].id, 7);
    EXPECT_EQ(r->channels[5].flags, ARTOB_ONCE);
    artob_StopChannel(r, 5);
  }
}

TEST_F(TruckArtob, ChannelsLoopPlayOnceAndPassToTheirNextSequence)
{
  ArtobRecord* r = Make(0x1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(artob_StartSequence(r, 99, 0, 1), -1) << "no such sequence";
  // Looping: ten frames of ten wrap to 0.
  ASSERT_EQ(artob_StartSequence(r, 0, -1, 1), 0);
  for (int f = 0; f < 10; ++f)
    artob_AdvanceChannels(r);
  EXPECT_FLOAT_EQ(r->channels[0].time, 0.0f);
  // Once, at double speed: held on its last frame, then stopped at the next advance.
  ASSERT_EQ(artob_StartSequence(r, 1, -1, 0), 2);
  artob_SetChannelSpeed(r, 2, 2.0f);
  for (int f = 0; f < 3; ++f)
    artob_AdvanceChannels(r);
  EXPECT_EQ(r->channels[2].flags, ARTOB_ONCE | ARTOB_ENDED);
  EXPECT_FLOAT_EQ(r->channels[2].time, 4.0f);
  artob_AdvanceChannels(r);
  EXPECT_FALSE(r->channels[2].table);
  // A pending transition: past frame n - 1 the next sequence starts with the overshoot.
  struct Case
  {
    uint16_t flags;
    int next;
    float time;
  } cases[] = {{ARTOB_PENDING, 0, 0.5f}, {ARTOB_PENDING | ARTOB_ALTERNATIVE, 3, 1.0f}};
  for (const Case& c : cases)
  {
    ASSERT_EQ(artob_StartSequence(r, 1, 2, 0), 2);
    r->channels[2].flags |= c.flags;
    r->channels[2].time = 3.5f;
    artob_AdvanceChannels(r); // 4.5: half a frame past the last
    EXPECT_EQ(r->channels[2].id, c.next) << c.flags;
    EXPECT_FLOAT_EQ(r->channels[2].time, c.time) << c.flags;
    // The alternative once, then the primary pending; the primary taken, none.
    EXPECT_EQ(r->channels[2].flags & (ARTOB_PENDING | ARTOB_ALTERNATIVE),
              (c.flags & ARTOB_ALTERNATIVE) ? ARTOB_PENDING : 0)
        << c.flags;
  }
  artob_StopAllChannels(r);
  for (const ArtobChannel& c : r->channels)
    EXPECT_FALSE(c.table);
}

TEST_F(TruckArtob, TheKeysTurnTheBonesAndTheirCursorsFollowTheTime)
{
  ArtobRecord* r = Make(0x1);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(artob_StartSequence(r, 0, 0, 1), 0);
  struct Case
  {
    float time;
    float degrees;
    int cursor;
  } cases[] = {{2.5f, 22.5f, 0}, {7.0f, 27.0f, 1}, {9.5f, 4.5f, 1}, {1.0f, 9.0f, 0}};
  for (const Case& c : cases)
  {
    r->channels[0].time = c.time;
    artob_EvaluateTracks(r);
    const float a = c.degrees * 3.14159265f / 180.0f;
    EXPECT_NEAR(s_working[1].rot[0], std::cos(a), 2e-3f) << c.time;
    EXPECT_NEAR(std::fabs(s_working[1].rot[1]), std::sin(a), 2e-3f) << c.time;
    EXPECT_EQ(r->channels[0].cursors->key[1], c.cursor) << c.time;
    EXPECT_FLOAT_EQ(s_working[2].rot[0], 1.0f) << "bone 1 has no track: at rest";
  }
  // The pose: the base turned half about y and 7.3 up, bone 1 at its rest 2 ft above bone 0.
  r->channels[0].time = 0.0f;
  EXPECT_EQ(artob_BuildPose(r, 0), 3);
  const ArtobNode* root = r->nodes[0].get();
  EXPECT_FLOAT_EQ(root->world.rot[0], -1.0f);
  EXPECT_FLOAT_EQ(root->world.trans[1], 7.3f);
  EXPECT_NEAR(root->next->next->world.trans[1], 9.3f, 1e-4f);
  EXPECT_EQ(posestack_Depth, 1u) << "the bone program popped back, and once more";
  EXPECT_FLOAT_EQ(r->channels[0].time, 1.0f) << "the channels advanced";
  EXPECT_EQ(artob_BuildPose(r, 1), 0) << "no such level";
}

TEST_F(TruckArtob, ThePoolsRunOutWholeAndComeBack)
{
  int made = 0;
  ArtobInstance* all[40] = {};
  for (ArtobInstance*& a : all)
  {
    s_instance.argument = 1;
    a = artob_Create("MARSHL", &s_instance, nullptr);
    made += a != nullptr;
  }
  EXPECT_EQ(made, 16);
  for (ArtobInstance* a : all)
    if (a)
      artob_Free(a);
  EXPECT_EQ(s_type.instances.get(), nullptr);
  EXPECT_NE(Make(0x1), nullptr) << "back in the pools";
}
} // namespace
