// audio_music.cpp -- the menu music's state machine and fade.
#include "port/audio_music.h"

#include <cstdio>
#include <cstdlib>

#include "console/ee/kernel.h"
#include "port/port_program.h"
#include "port/ps2Helper.h"
#include "port/sound_rpc_ee.h"

namespace
{
// Plays one music stream at a time through the sndStream calls, turning requests into opening,
// starting, fading and stopping it. The public calls leave a request in the slot of s_music and
// run musicUpdate, which makes two passes; a pass first advances the current state, then looks at
// the slot. A request that arrives during playback stays in the slot while the old stream is ended
// and is taken once the state is idle. The program built decides file names, volume source and
// whether there is a fade. musicInit has to run before the first update.
constexpr int MUSIC_RATE = 44100;
// Vertical blanks musicStopAndWait waits before it closes the stream itself: a fade takes one
// second, a stream that is slow to become ready a little more.
constexpr int STOP_WAIT_FIELDS = 240;

// Zeroed storage is not a valid start: request.id 0 is a track, not MUSIC_NO_REQUEST, so an update
// before musicInit would open it.
MusicState s_music;
MusicVolumeReader s_volumeReader = nullptr;

// The boat racer's build: tracks by number, volume from the game's driver, no fade.
constexpr bool TRACKS = PORT_PROGRAM == PORT_PROGRAM_ZELVO;
// The car racer's build: its 20 named streams, the volume from the game's music level.
constexpr bool STREAMS = PORT_PROGRAM == PORT_PROGRAM_KESH;
MusicLevelReader s_levelReader = nullptr;

MusicLevelSource ReadLevel()
{
  return s_levelReader ? s_levelReader() : MusicLevelSource{1.0f, 0};
}

MusicVolumeSource ReadVolume()
{
  return s_volumeReader ? s_volumeReader() : MusicVolumeSource{255, 0};
}

[[noreturn]] void AssertFailed(const char* expression, int line)
{
  std::printf("assert failed: %s, %s[%d]\n", expression, "audio_music", line);
  ps2Stop("a check of the menu music failed");
}

// Outside the hub build the condition is not even evaluated, so it must not carry a side effect
// the program needs.
#define MUSIC_CHECK(condition, text)                                                               \
  do                                                                                               \
  {                                                                                                \
    if (PORT_PROGRAM == PORT_PROGRAM_HUB && !(condition))                                          \
      AssertFailed(text, __LINE__);                                                                \
  } while (0)

void musicClearSlot(MusicRequest& r)
{
  r.id = MUSIC_NO_REQUEST;
  r.loop = 0;
}

// A formatted name sits in a static buffer that the next call overwrites. Track 7 gives
// cdda007.mtt. Where r.id indexes the stream table it is not tested again: musicPlay has already
// refused anything outside 0 to 19.
const char* musicFileName(const MusicRequest& r)
{
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  static char s_name[40];
  std::snprintf(s_name, sizeof(s_name), "ps2sound\\%s.mtt", MusicStreamTable[r.id]);
  return s_name;
#else
  if constexpr (TRACKS)
  {
    static char s_name[40];
    std::snprintf(s_name, sizeof(s_name), "ps2data\\music\\cdda%03d.mtt", r.id);
    return s_name;
  }
  (void)r;
  return "loader\\noon.mtt";
#endif
}

int32_t musicOpen(const MusicRequest& r)
{
  if constexpr (STREAMS)
  {
    // The high-score and menu streams are read ahead at their lower rate.
    const bool ahead = r.id >= MUSIC_FIRST_PRELOADED;
    sndStreamOpen(musicFileName(r), ahead ? 36000 : MUSIC_RATE, r.loop, ahead ? 1 : 0);
    return MUSIC_STREAM_ID;
  }
  sndStreamOpen(musicFileName(r), MUSIC_RATE, r.loop, 0);
  return MUSIC_STREAM_ID;
}

int32_t musicStatus(int32_t streamId)
{
  MUSIC_CHECK(streamId == MUSIC_STREAM_ID, "stream_id == 110");
  return sndStreamStatus();
}

void musicStart()
{
  if constexpr (STREAMS)
    sndStreamStart(musicLevelVolume(ReadLevel().level));
  else
    sndStreamStart(TRACKS ? musicTrackVolume(ReadVolume().volume) : musicVolume(1.0f));
}

bool musicIsPlaying(const MusicRequest& current)
{
  return current.loop || !sndStreamAtEnd();
}

void musicFadeStart()
{
  // With no fade the fading mark stays 0, so musicFadeStep reports the end at once and the stream
  // stops in the next pass.
  if (TRACKS || s_music.fading)
    return;
  s_music.fading = 1;
  s_music.fadeStart = ps2GetSeconds();
  s_music.fadeLength = 1.0f;
  s_music.fadeFrom = 1.0f;
  s_music.fadeTo = 0.0f;
}

// True means the fade is over or none was running, and the caller may stop the stream. The level
// falls linearly: a quarter of a second in, t is 0.25, the level 0.75 and the volume sent 7863. A
// negative t is held at 0, so the level cannot rise above fadeFrom.
bool musicFadeStep()
{
  if (!s_music.fading)
    return true;
  const float t = (ps2GetSeconds() - s_music.fadeStart) / s_music.fadeLength;
  if (t >= 1.0f)
  {
    s_music.fading = 0;
    return true;
  }
  const float level = s_music.fadeFrom + (s_music.fadeTo - s_music.fadeFrom) * (t < 0 ? 0 : t);
  sndStreamSetVolume(musicVolume(level));
  return false;
}

void Pass()
{
  MusicState& m = s_music;
  switch (m.state)
  {
  case MUSIC_OPENING:
    if (musicStatus(m.streamId))
    {
      musicStart();
      m.state = MUSIC_PLAYING;
    }
    break;
  case MUSIC_PLAYING:
    if (!musicIsPlaying(m.current))
    {
      sndStreamStop();
      m.streamId = -1;
      m.state = MUSIC_IDLE;
    }
    break;
  case MUSIC_FADING:
    // The request that caused the fade is still in the slot, so once the state is idle the switch
    // below serves it in this same pass.
    if (musicFadeStep())
    {
      sndStreamStop();
      m.state = MUSIC_IDLE;
    }
    break;
  case MUSIC_IDLE:
    break;
  default:
    MUSIC_CHECK(false, "0");
    break;
  }
  if (m.request.id == MUSIC_NO_REQUEST)
    return;
  switch (m.state)
  {
  case MUSIC_IDLE:
    if (m.request.id != MUSIC_STOP)
    {
      m.current = m.request;
      m.streamId = musicOpen(m.current);
      m.state = MUSIC_OPENING;
    }
    musicClearSlot(m.request);
    break;
  case MUSIC_PLAYING:
    musicFadeStart();
    // The id is dropped as the fade begins, though the stream runs on until sndStreamStop. The
    // slot is not cleared here, because the idle state still has to take the request.
    m.streamId = -1;
    m.state = MUSIC_FADING;
    break;
  // While opening or fading, the request waits; a newer one overwrites it.
  default:
    break;
  }
}
} // namespace

int musicVolume(float level)
{
  return static_cast<int>(16383.0f * 0.8f * 0.8f * level);
}

void musicInit()
{
  s_music = MusicState{};
  s_music.state = MUSIC_IDLE;
  s_music.streamId = -1;
  musicClearSlot(s_music.current);
  musicClearSlot(s_music.request);
  s_music.fadeLength = 1.0f;
  s_music.fadeFrom = 1.0f;
}

void musicUpdate()
{
  // Two passes carry a request through two states in one step: without a fade, the first leaves
  // the playing state and the second stops the old stream and opens the new one.
  Pass();
  Pass();
  if constexpr (STREAMS)
  {
    const MusicLevelSource l = ReadLevel();
    // A change seen in another state is not sent, but musicStart reads the level afresh when
    // playback begins.
    if (l.changed && s_music.state == MUSIC_PLAYING)
      sndStreamSetVolume(musicLevelVolume(l.level));
  }
  else if constexpr (TRACKS)
  {
    // Only a changed volume is sent: the server's build reports every volume it is given.
    const MusicVolumeSource v = ReadVolume();
    if (v.changed && s_music.state == MUSIC_PLAYING)
      sndStreamSetVolume(musicTrackVolume(v.volume));
  }
  else if (!s_music.fading)
    sndStreamSetVolume(musicVolume(1.0f));
}

int musicTrackVolume(uint32_t volume)
{
  // Volume 128 gives 8223, rounded down; anything above 255 counts as 255.
  return static_cast<int>(16383u * (volume > 255 ? 255 : volume) / 255u);
}

void musicSetVolumeSource(MusicVolumeReader reader)
{
  s_volumeReader = reader;
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
const char* const MusicStreamTable[MUSIC_STREAMS] = {
    "Bassy",   "Flier", "Garage",  "Hidden",  "High",      "Morning", "Night",
    "Noon",    "Robo",  "Speed",   "Starsky", "Stunted",   "Sunset",  "TheQuarn",
    "Trancey", "Vice",  "Warrior", "Wingey",  "HighScore", "Select"};

void musicSetLevelSource(MusicLevelReader reader)
{
  s_levelReader = reader;
}
#endif

int musicLevelVolume(float level)
{
  return static_cast<int>(16383.0f * level);
}

bool musicIsPlaying(int32_t track)
{
  // The current id outlives its stream, hence the test of the state. A track that is fading out
  // still counts as playing.
  return s_music.request.id == track ||
         (s_music.state != MUSIC_IDLE && s_music.current.id == track);
}

void musicRequestStop()
{
  s_music.request = {MUSIC_STOP, 0};
  musicUpdate();
}

void musicStopAndWait()
{
  musicRequestStop();
  for (int field = 0; s_music.state != MUSIC_IDLE; ++field)
  {
    // A stream still opening must become ready before the stop can act on it, so the wait needs
    // this bound.
    if (field >= STOP_WAIT_FIELDS)
    {
      std::printf("musicStopAndWait: music did not stop (state %d), closing the stream\n",
                  s_music.state);
      sndStreamStop();
      s_music.state = MUSIC_IDLE;
      s_music.streamId = -1;
      s_music.fading = 0;
      musicClearSlot(s_music.request);
      break;
    }
    console::ee::WaitVBlankStart();
    musicUpdate();
  }
}

bool musicIsIdle()
{
  return s_music.state == MUSIC_IDLE;
}

void musicPlay(int32_t track, int loop)
{
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  // Streams off, or no stream of the table: nothing to play.
  if (GSettings.bNoStream || track < 0 || track >= MUSIC_STREAMS)
    return;
#endif
  // Asking for the track already playing starts it again from a fresh open.
  s_music.request = {track, static_cast<uint8_t>(loop ? 1 : 0)};
  musicUpdate();
}

const MusicState& musicGetState()
{
  return s_music;
}
