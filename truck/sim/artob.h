// artob.h -- articulated objects (world-object class 1): a boned model on the track whose bones
// turn by keyframed rotation tracks, eleven animation channels at once, idle sequences drawn at
// random, and a behaviour chosen by the instance. The types come from a registry the program
// never fills, so on our tracks every class-1 instance stays an intermediate object.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/actsys.h"
#include "truck/engine/posestack.h"

using console::ee::Ptr32;

struct Mesh;
struct PathSector;

constexpr int ARTOB_CHANNELS = 11;
constexpr int ARTOB_LODS = 4;

// Channel flags.
constexpr uint16_t ARTOB_PENDING = 0x1;     // a transition to the next sequence is pending
constexpr uint16_t ARTOB_ALTERNATIVE = 0x2; // take the alternative next
constexpr uint16_t ARTOB_ONCE = 0x4;        // play once and hold
constexpr uint16_t ARTOB_ENDED = 0x8;

struct ArtobKey
{
  uint16_t start, end; // frames
  float angle[3];      // degrees
  float rate[3];       // degrees a frame
};
static_assert(sizeof(ArtobKey) == 28);

struct ArtobTrack
{
  uint64_t count;
  Ptr32<ArtobKey> keys;
  uint32_t pad;
};

struct ArtobSequence
{
  int16_t frames, weight, id, channel;
  float rate;
  uint32_t spare;
};
static_assert(sizeof(ArtobSequence) == 16);

// Next id in the first word, the alternative in the fifth.
struct ArtobNext
{
  int32_t words[6];
};
static_assert(sizeof(ArtobNext) == 24);

struct ArtobCandidates
{
  uint64_t count;
  Ptr32<Ptr32<ArtobSequence>> entries;
  uint32_t pad;
};

// 0 push the pose of a bone, 1 pop; any other operation does nothing.
struct ArtobBoneOp
{
  int32_t operation, bone, skinBone;
};

struct ArtobLod
{
  uint64_t count;
  Ptr32<ArtobBoneOp> program;
  Ptr32<void> skin; // the skinned draw's data
};

struct ArtobRecord;

struct ArtobType
{
  char name[12];
  uint64_t bones, lods, behaviour;
  Ptr32<ArtobLod> lodTable;
  Ptr32<Pose> rest;    // bones + 1: the root first
  Ptr32<Pose> working; // bones + 1, overwritten by each evaluation
  Pose base;
  Ptr32<Mesh> mesh;
  uint64_t sequenceCount;
  ArtobCandidates candidates[ARTOB_CHANNELS];
  Ptr32<ArtobSequence> sequences;
  Ptr32<ArtobNext> next;           // one a sequence
  Ptr32<Ptr32<ArtobTrack>> tracks; // a sequence's bones + 1 tracks
  Ptr32<ArtobRecord> instances;    // its live records
  Ptr32<ArtobType> link;           // the registry
};

struct ArtobNode
{
  Orient orient;
  int32_t bone;
  int32_t skinBone;
  Pose world; // written by the draw
  Ptr32<ArtobNode> next;
};

// Key cursors in blocks of four.
struct ArtobCursors
{
  int32_t key[4];
  Ptr32<ArtobCursors> next;
};

struct ArtobChannel
{
  Ptr32<ArtobSequence> table; // null while idle
  uint16_t index;
  uint16_t flags;
  int64_t id;
  float time, speed, rate;
  uint16_t nextIndex, autoPlay;
  Ptr32<ArtobCursors> cursors;
};

struct ArtobRecord
{
  Ptr32<ArtobNode> nodes[ARTOB_LODS];
  uint32_t roundRobin;
  Ptr32<ArtobType> type;
  ArtobChannel channels[ARTOB_CHANNELS];
  Ptr32<ArtobRecord> typeLink;
  Ptr32<void> instance; // its ArtobInstance
  ActsysObject actsys;  // its world object is the record's
};

struct ArtobInstance
{
  Ptr32<ArtobRecord> record;
  int32_t path;
  Ptr32<PathSector> pathSector;
  int32_t group, groupCopy; // argument bits 12-14
  float inverseScale;
  int32_t behaviour;
  float lateral, target[3], clock, step, half;
  uint32_t stateWords[4];
  float vectors[5][4][3];
  Ptr32<ArtobInstance> next;
};

void artob_ModuleReset();
// A type for the registry: 1, or 0 when its name is taken. Nothing in the program registers one.
int artob_RegisterType(ArtobType* type);
ArtobType* artob_FindType(const char* name);

ActsysObject* artob_ImmdToDwob(ActsysObject* immd);
ActsysObject* artob_DwobToImmd(ActsysObject* dwob);
void artob_Init(WorldOb* ob, R2Instance* instance);
// model: 6 characters, the loader's model name; null never matches. The new instance or null.
ArtobInstance* artob_Create(const char* model, R2Instance* instance, ActsysObject* immd);
ArtobInstance* artob_LastCreated();
void artob_Free(ArtobInstance* instance);
ArtobRecord* artob_NewSkeleton(const char* typeName, R2Instance* instance, ActsysObject* immd);
void artob_DeleteSkeleton(ArtobRecord* record);

int artob_StartSequence(ArtobRecord* record, int id, int channel, int looping);
void artob_StopChannel(ArtobRecord* record, int channel);
void artob_StopAllChannels(ArtobRecord* record);
void artob_SetChannelSpeed(ArtobRecord* record, int channel, float speed);
void artob_SetAutoPlay(ArtobRecord* record, int channel, int on);

void artob_PickSequences(ArtobRecord* record);
void artob_EvaluateTracks(ArtobRecord* record);
void artob_AdvanceChannels(ArtobRecord* record);
// The nodes' world poses for the level; the node count.
int artob_BuildPose(ArtobRecord* record, int lod);
void artob_Draw(WorldOb* ob);
