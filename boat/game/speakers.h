// speakers.h -- sounds placed in the world: a pool of 100 speakers (fixed, or following a
// position), of which the three nearest audible ones sound on the speaker channels 11-13 with
// volumes that fall with the distance to the listener; object sounds that attach speakers to
// world objects by their type number; and the boat physics' contacts turned into scrapes and
// impacts on channel 4 and one-shot speakers.
//
// The simulation's own declarations of the entries it calls (boat/sim/game.h: audio_AddSpeaker,
// audio_FreeSpeaker, audio_PlayObjectHit, audio_HullHit, audio_BoatHitBoat, audio_BoatHitObject)
// and the engine's (boat/engine/sim.h, flow.h: audio_AttachObjectSound,
// audio_RemoveObjectSounds) are the same functions.
#pragma once

#include <cstdint>

#include "boat/engine/list.h"

struct WorldOb;
struct GameColl;

constexpr int SPEAKER_COUNT = 100;
constexpr int SPEAKER_SLOTS = 3;
constexpr int SPEAKER_FIRST_CHANNEL = 11;   // slot k sounds on channel 11 + k
constexpr int SPEAKER_FIRST_PRIORITY = 104; // with priority 104 + k
constexpr float SPEAKER_FAR_DISTANCE2 = 838102080.0f;

// Speaker flags.
constexpr uint32_t SPEAKER_FIXED = 0x1;       // position copied at creation
constexpr uint32_t SPEAKER_ONE_SHOT = 0x2;    // freed when its sound ends or it is not heard
constexpr uint32_t SPEAKER_DIRECTIONAL = 0x4; // heard over a shorter range behind the listener
constexpr uint32_t SPEAKER_VERTICAL = 0x8;    // out of range above or below as well

struct Speaker;
using SpeakerRelease = void (*)(Speaker* speaker);

struct Speaker
{
  ListLink link; // on the free list or the used list
  uint32_t inUse;
  uint32_t flags;
  const float* followed; // none for a fixed speaker
  float position[3];     // the copy made at creation
  uint32_t gameId;
  SpeakerRelease release; // run when the speaker update frees the speaker
  void* releaseArg;
  float volume; // 0..255
  uint32_t pan; // 0..255
  float range, invRange, volumePerRange;
  float range2, invRange2, volumePerRange2;
  float distance2; // horizontal, to the listener
  uint32_t looping;
  // The last audibility test's results.
  float facingDot;
  float effectiveRange2;
  float vertical2;
};

// The speaker pool's state, for inspection. The pool lies in the program's image, so that list
// links and handles are 32-bit addresses.
struct SpeakerState
{
  Speaker pool[SPEAKER_COUNT];
  List freeList;
  List usedList;
  Speaker* slots[SPEAKER_SLOTS];
  const float* listenerPosition;
  const float* listenerFacing;
  float facing[2]; // x, z: the facing source normalised in the last update
};
extern SpeakerState audio_Speakers;

// A speaker at position playing gameId (flags above; volume 0.2..1, range >= 1 and pan 0..1 are
// clamped); its handle (the speaker's 32-bit address), or 0 when the position is none, the id
// is not in the sound index or no speaker is free ("AUDIO_SPKR: NO FREE SPEAKERS, INCREASE THE
// AMOUNT AVAILABLE!").
uint32_t audio_AddSpeaker(const float* position, int gameId, int flags, float volume, float range,
                          float pan);
Speaker* audio_SpeakerFromHandle(uint32_t handle);
uint32_t audio_SpeakerHandle(const Speaker* speaker);
// Stops its channel when it holds a slot and frees it; its release callback is not run. Handle
// 0 does nothing.
void audio_FreeSpeaker(uint32_t handle);
void audio_FreeSpeakerRecord(Speaker* speaker);
// Every used speaker released (callback run) and freed; slots and listener cleared.
void audio_FreeAllSpeakers();
// The pool rebuilt empty: 100 free speakers, no slots, no listener.
void audio_InitSpeakers();
int audio_SpeakerModuleInit();
// The listener's position and the source of its facing (x and z taken each update).
void audio_SetListener(const float* position, const float* facing);
// The per-frame speaker update (the race sound update calls it).
void audio_UpdateSpeakers();
// The audibility test (stores the speaker's distance and test results); 1 when audible.
int audio_IsSpeakerAudible(Speaker* speaker);
// The volume (0..255) the update gives an audible speaker from its last test.
int audio_SpeakerVolume(const Speaker* speaker);
// Where the update places an audible speaker's voice: 0.5 straight ahead or behind, 0.9 at the
// listener's right, 0.1 at the left (from the facing of the last update).
float audio_SpeakerPlace(const Speaker* speaker);
// Gives the speaker the first free slot and calls its sound there; a one-shot speaker may take
// the channel of a looping one. 0 when it got no slot.
int audio_StartSpeaker(Speaker* speaker);

// ---- object sounds

constexpr int OBJECT_SOUND_TEMPLATES = 24;
constexpr int OBJECT_SOUND_RECORDS = 100;
constexpr int OBJECT_SOUND_PLACES = 3;

struct ObjectSoundTemplate
{
  uint32_t enabled;
  uint32_t flags; // speaker flags
  uint32_t gameId;
  float volume;
  float pan;
  float range;
};
extern const ObjectSoundTemplate audio_ObjectSoundTemplates[OBJECT_SOUND_TEMPLATES];

struct ObjectSound
{
  ListLink link;
  uint32_t count; // 0..3
  WorldOb* owner;
  int32_t gameIds[OBJECT_SOUND_PLACES]; // -1 none
  Speaker* speakers[OBJECT_SOUND_PLACES];
};

// The template of a world object's type number (its collision identifier), -1 for none.
int audio_ObjectSoundTemplateOf(uint32_t typeNumber);
// Attaches the template of the object's type unless there is none, or includeOneShot is 0 and
// the template is one-shot (track loading passes 0, object behaviours 1).
void audio_AttachObjectSound(WorldOb* ob, int includeOneShot);
// A followed speaker at the object for the template; 1 when one was attached ("AUDIO_MGR: NO
// FREE OB SOUNDS, INCREASE THE AMOUNT AVAILABLE!" when no record is free).
int audio_AddObjectSound(int templateIndex, WorldOb* ob);
// The object-sound record's speakers freed and its release handling run (a world object
// leaving the world).
void audio_RemoveObjectSounds(void* record);
// An object speaker's release handling: the record loses that sound, and at none the object
// loses the record.
void audio_OnObjectSpeakerFreed(Speaker* speaker);
// The hit sound of kind 0..7 at an object (kind 0 turns through three sounds).
void audio_PlayObjectHit(WorldOb* ob, int kind);
// The object-sound pool rebuilt: 100 free records, the hit turn back at its start.
void audio_InitObjectSounds();
// Free object-sound records, for inspection.
uint32_t audio_FreeObjectSoundCount();

// ---- collision sounds

struct CollisionSoundState
{
  uint32_t on;
  int32_t scrapeId;
  uint32_t scrapePlaying;
  float scrapeStrength;
  uint32_t scrapeFrame; // frame number of the last scrape report
};
extern CollisionSoundState audio_CollisionSounds;

// The boat physics' contacts (their game collision records): a boat against the track or a
// static object of a material (scraping 1 for a scrape, 0 for an impact; strength 0..1), a
// hull hit and a boat against a boat or object (strength -1: the knock-off).
void audio_BoatHitObject(const GameColl* contact, int material, int scraping, float strength);
void audio_HullHit(const GameColl* contactA, const GameColl* contactB, float strength);
void audio_BoatHitBoat(const GameColl* contact, const GameColl* hullContact, float strength);
// Collision sounds on (race start) or off (race end, finish announcement).
void audio_SetCollisionSounds(int on);
// A playing scrape stopped.
void audio_StopScrape();
// The race update's scrape step: stopped after more than 4 frames without a report, else its
// volume 255 x the last strength.
void audio_UpdateScrape();

// The race sound state cleared and the object-sound pool rebuilt (start-up row 80 too).
void audio_ResetRace();
int audio_RaceModuleInit();
