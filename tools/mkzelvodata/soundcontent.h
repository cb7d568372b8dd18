// soundcontent.h -- the boat racer's generated sound content: the sound index "I_SGAME_AA0"
// (entries and 32-byte names), the call table of each bank number the bank table names, the
// banks themselves (the boats' engine notes, the water's and the objects' bursts of noise, the
// menus' struck chimes, the announcer's voiced names, each sound over a pitch of its own, so
// that a recording tells them apart) and
// the music tracks (a bass note of its own for every track, with drums and a chord).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelvosound
{
using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

constexpr uint32_t kIds = 512;
// Every bank's sounds: 0..64 (the front-end bank's also the names, BankSounds), mono at 22,050
// Hz, kToneFrames long (a whole number of ADPCM blocks, and of the pitch's periods). The pitch
// (ToneHz) sounds at kToneAmplitude throughout; the harmonics and noise over it come and go. A
// boat's engine note is mostly its harmonics and rumble, its pitch quieter
// (EngineNotePitchLevel). A name is a voice instead, whose harmonic at the pitch rises and falls
// with its syllables.
constexpr int kBankSounds = 65;
constexpr uint32_t kToneRate = 22050;
constexpr uint32_t kToneFrames = 5544;
constexpr int16_t kToneAmplitude = 12000;
// After its samples (BankSounds) every bank holds a multi-part sound (its sounds 2, then 3) and
// an alias (of its sound 4), which game ids kMultiPartId and kAliasId play from the bank's call
// table (MultiPartSound, AliasSound).
constexpr int kMultiPartFirst = 2, kMultiPartSecond = 3, kAliasTarget = 4;
constexpr uint32_t kMultiPartId = 510, kAliasId = 511;
// Music tracks: stereo at 44,100 Hz, kMusicFrames long: a bass note whose pitch sounds at
// kMusicAmplitude on both sides, drums, a chord over it on the right. The bass sits under the
// drums and the race's engines: at twice this its steady note carried half the energy of a
// race's whole mix.
constexpr uint32_t kMusicRate = 44100;
constexpr uint32_t kMusicFrames = 88200;
constexpr int16_t kMusicAmplitude = 3000;

// The bank numbers that have generated banks (the bank table's).
const std::vector<int>& Banks();
// The tone of sound s of bank b (Hz): every (bank, sound) pair its own.
double ToneHz(int bank, int sound);
// The level (in samples) of the pitch of a boat bank's engine note, sound s of bank b; 0 for a
// sound that is not an engine note.
double EngineNotePitchLevel(int bank, int sound);
// The music tracks (game ids played on the music channel): the zone lists' 251-292, the
// results' 22 and 23, attract's 350 and 351. All loop but the results'.
const std::vector<int>& MusicTracks();
double MusicHz(int track);
// Where game id i sounds: the announcer's names (NameSound) are their own sounds of the front
// end's bank 40; ids 0-29 are sound i of the pause bank 41, 72 (the options screen's) is its
// sound 16, 300-449 are sound 1 + i % 64 of bank 40, kMultiPartId and kAliasId the multi-part
// and alias sounds of the bank whose call table it is; any other id is sound 1 + i % 64 of that
// bank.
uint32_t CallWord(int bankNumber, uint32_t id);
// The front-end bank's sound of an announcer's track or boat name (ids 361-369, 383-391, 490,
// 491, 498-501, 507): 65 on, one each; -1 for any other id.
int NameSound(uint32_t id);
// How many samples bank b holds (the front-end bank also the names).
int BankSounds(int bank);
// The numbers of bank b's multi-part and alias sounds.
int MultiPartSound(int bank);
int AliasSound(int bank);

// The index object's bytes: {0, 264, N}, N entries {bank, sound, seconds}, N names.
std::vector<uint8_t> SoundIndex();
// The 2048-byte call table of a bank number: word i the port sound id game id i plays.
std::vector<uint8_t> CallTable(int bankNumber);
// {"ps2data/sound/track_NN.scall", bytes} for every bank number of the bank table.
Files CallFiles();
// {"ps2data/sound/bnk_NN.sh" | ".sb" | ".ss", bytes} for these bank numbers (all of the bank
// table's by default).
Files BankFiles(const std::vector<int>& banks = Banks());
// {"ps2data/music/cdda%03d.mtt", bytes} for these music tracks (all by default).
Files MusicFiles(const std::vector<int>& tracks = MusicTracks());
} // namespace zelvosound
