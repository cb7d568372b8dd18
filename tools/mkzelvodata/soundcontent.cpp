// soundcontent.cpp -- the generated sound index, call tables, banks and music. Deterministic:
// every sample is a function of its bank, sound or track number.
#include "tools/mkzelvodata/soundcontent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/mkmtt/mtt_builder.h"
#include "tools/mksndbank/sndbank_builder.h"

namespace zelvosound
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// The manager's bank table, by bank index.
constexpr int32_t kBankTable[28] = {1,  4,  3,  6,  5,  8,  0,  2,  7,  20, 25, 24, 28, 23,
                                    22, 26, 21, 27, 29, 30, 31, 32, 40, -1, 41, -1, 10, 11};
constexpr int kFrontEndBank = 40, kPauseBank = 41;
// The boats' banks hold their engine notes as sounds 0-5, which loop.
constexpr int kFirstBoatBank = 20, kLastBoatBank = 32, kEngineSounds = 6;
constexpr int kResultsWon = 22, kResultsLost = 23;
// The announcer's track and boat names (the selection screens' name calls): sounds 65 on of the
// front-end bank, one each, in every call table, so that a recording tells each name apart.
constexpr uint32_t kNameIds[] = {361, 362, 363, 364, 365, 366, 367, 368, 369, 383, 384, 385, 386,
                                 387, 388, 389, 390, 391, 490, 491, 498, 499, 500, 501, 507};
constexpr int kNameCount = static_cast<int>(sizeof(kNameIds) / sizeof(kNameIds[0]));
// The music's chord over its bass: the octave, its major third and its fifth (whole multiples
// of the bass's half hertz: 2, 2.5, 3 times the note).
constexpr double kChord[3] = {2.0, 2.5, 3.0};
constexpr double kChordAmplitude = 3000;
// The bass's second to fourth harmonics (of the note's level), and the drums' levels.
constexpr double kBassHarmonics[3] = {0.45, 0.3, 0.2};
constexpr double kKickAmplitude = 6000, kHatAmplitude = 2500;
// Music blocks per side of a stream record.
constexpr uint32_t kMusicBlock = 2048;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
  std::memcpy(b.data() + at, &v, 4);
}

// The bank's place in Banks(): the tones of two banks never meet.
int BankOrder(int bank)
{
  const std::vector<int>& banks = Banks();
  for (size_t k = 0; k < banks.size(); ++k)
    if (banks[k] == bank)
      return static_cast<int>(k);
  return 0;
}

// A whole number of periods in `frames` at `rate` nearest to hz.
double WholePeriods(double hz, uint32_t frames, uint32_t rate)
{
  return std::round(hz * frames / rate) * rate / frames;
}

// A deterministic noise source: white noise from a hash of the sound and the sample.
double Noise(uint32_t seed, uint32_t i)
{
  uint32_t x = seed * 0x9E3779B9u ^ (i + 0x7F4A7C15u) * 0x85EBCA6Bu;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return static_cast<double>(x) / 2147483648.0 - 1.0;
}

// Noise with its lows taken away: the difference of neighbouring samples.
double Hiss(uint32_t seed, uint32_t i)
{
  return 0.5 * (Noise(seed, i) - Noise(seed, i - 1));
}

// A boat's engine note: the firing's harmonics, louder together than the note's own pitch, over
// a rumble of low noise, both throbbing four times a loop; whole periods, so the loop has no seam.
// A strong fundamental sounded as a pure tone and, at a steady speed, carried most of a race's
// mix. Scaled to the peak the earlier note had, so that it keeps its place in the mix; the
// pitch's level after that scale is `*pitch`.
constexpr double kEnginePitch = 0.55, kEnginePeak = 2.3;
std::vector<double> EngineNote(double hz, uint32_t seed, double* pitch = nullptr)
{
  std::vector<double> out(kToneFrames);
  double rumble = 0, peak = 0;
  for (uint32_t i = 0; i < kToneFrames; ++i)
  {
    const double t = static_cast<double>(i) / kToneRate;
    const double throb = 0.7 + 0.3 * std::sin(2 * kPi * 4.0 * i / kToneFrames);
    double buzz = 0;
    for (int k = 2; k <= 10 && k * hz < 9000; ++k)
      buzz += 0.5 / std::pow(k, 0.35) * std::sin(2 * kPi * k * hz * t + 0.7 * k);
    rumble += 0.2 * (Noise(seed, i) - rumble);
    out[i] = kEnginePitch * std::sin(2 * kPi * hz * t) + throb * (buzz + 2.5 * rumble);
    peak = std::max(peak, std::fabs(out[i]));
  }
  for (double& v : out)
    v *= kEnginePeak / peak;
  if (pitch)
    *pitch = kEnginePitch * kEnginePeak / peak;
  return out;
}

// A one-shot of the water and the course's objects: a burst of hissing, splashing noise that
// dies away over `decay` seconds, over the sound's own pitch with a few of its harmonics (the
// pitch keeps each sound apart in a recording).
std::vector<double> Burst(double hz, uint32_t seed, double decay)
{
  std::vector<double> out(kToneFrames);
  double low = 0, band = 0;
  for (uint32_t i = 0; i < kToneFrames; ++i)
  {
    const double t = static_cast<double>(i) / kToneRate;
    double body = std::sin(2 * kPi * hz * t);
    for (int k = 2; k <= 4 && k * hz < 9000; ++k)
      body += 0.3 / (k - 1) * std::exp(-t / decay) * std::sin(2 * kPi * k * hz * t + k);
    // Noise through a band of a few kilohertz: the low pass's output less its slower shadow.
    low += 0.45 * (Noise(seed, i) - low);
    band += 0.08 * (low - band);
    const double envelope = std::min(1.0, t / 0.008) * std::exp(-t / decay);
    out[i] = body + 1.6 * envelope * (low - band);
  }
  return out;
}

// A menu chime: the pitch struck like a small bell, its inharmonic partials (louder than the
// pitch at the strike, together) ringing out over the first fifth of a second.
std::vector<double> Chime(double hz)
{
  // Ratio, level at the strike and decay (s) of each partial.
  static constexpr double kPartials[4][3] = {
      {2.0, 0.35, 0.25}, {2.76, 0.55, 0.15}, {5.4, 0.3, 0.08}, {8.93, 0.15, 0.04}};
  std::vector<double> out(kToneFrames);
  for (uint32_t i = 0; i < kToneFrames; ++i)
  {
    const double t = static_cast<double>(i) / kToneRate;
    double v = std::sin(2 * kPi * hz * t);
    for (const auto& p : kPartials)
      if (p[0] * hz < 0.45 * kToneRate)
        v += p[1] * std::exp(-t / p[2]) * std::sin(2 * kPi * p[0] * hz * t);
    out[i] = v;
  }
  return out;
}

// An announcer's name: a voice at about 125 Hz saying three syllables, each a vowel between
// short bursts of breath. The voice's pitch is the name's tone divided by a whole number, and
// its third formant sits on that tone, so the harmonic there names the call in a recording.
std::vector<double> Name(double hz, uint32_t seed)
{
  const int n = std::max(1, static_cast<int>(std::lround(hz / 125.0)));
  const double f0 = hz / n;
  // Vowels' first two formants (Hz): "ah", "ee", "oo", "eh", "oh".
  static constexpr double kVowels[5][2] = {
      {730, 1090}, {270, 2290}, {300, 870}, {530, 1840}, {570, 840}};
  constexpr int SYLLABLES = 3;
  const double syllable = static_cast<double>(kToneFrames) / kToneRate / SYLLABLES;
  std::vector<double> out(kToneFrames);
  double breath = 0;
  for (uint32_t i = 0; i < kToneFrames; ++i)
  {
    const double t = static_cast<double>(i) / kToneRate;
    const int k = std::min(SYLLABLES - 1, static_cast<int>(t / syllable));
    const double u = t / syllable - k; // 0..1 through the syllable
    const double* vowel = kVowels[(seed / (k + 1) + 2 * k) % 5];
    // Voiced from a fifth of the syllable in, swelling and dying before its end; the last
    // syllable falls away.
    const double open =
        std::clamp((u - 0.2) / 0.15, 0.0, 1.0) * std::clamp((0.95 - u) / 0.2, 0.0, 1.0);
    const double voiced = open * (k == SYLLABLES - 1 ? 0.7 : 1.0);
    double v = 0;
    for (int h = 1; h * f0 < 5000; ++h)
    {
      const double f = h * f0;
      double gain = 0;
      for (const double formant : {vowel[0], vowel[1], hz})
      {
        const double d = (f - formant) / 90.0;
        gain += 1.0 / (1.0 + d * d);
      }
      v += gain / std::sqrt(h) * std::sin(2 * kPi * f * t);
    }
    out[i] = voiced * v;
  }
  // Full scale at the loudest vowel; before each vowel its consonant, a breath of high noise.
  double peak = 0;
  for (const double v : out)
    peak = std::max(peak, std::fabs(v));
  for (uint32_t i = 0; i < kToneFrames; ++i)
  {
    const double u = std::fmod(static_cast<double>(i) / kToneRate / syllable, 1.0);
    breath += 0.5 * (Noise(seed, i) - breath);
    const double consonant = u < 0.2 ? std::sin(kPi * u / 0.2) : 0.0;
    out[i] = out[i] / peak + 0.35 * consonant * (Noise(seed, i) - breath);
  }
  return out;
}

bool IsEngineNote(int bank, int sound)
{
  return bank >= kFirstBoatBank && bank <= kLastBoatBank && sound >= 0 && sound < kEngineSounds;
}

uint32_t Seed(int bank, int sound)
{
  return static_cast<uint32_t>(bank * 131 + sound);
}

mksndbank::Pcm Tone(int bank, int sound)
{
  mksndbank::Pcm p;
  p.rate = kToneRate;
  p.channels = 1;
  const double hz = ToneHz(bank, sound);
  const bool loops = IsEngineNote(bank, sound);
  const auto seed = Seed(bank, sound);
  std::vector<double> wave;
  if (loops)
    wave = EngineNote(hz, seed);
  else if (bank == kFrontEndBank && sound >= kBankSounds)
    wave = Name(hz, seed);
  else if (bank == kFrontEndBank || bank == kPauseBank)
    wave = Chime(hz);
  else
    wave = Burst(hz, seed, 0.04 + 0.02 * (sound % 6));
  for (uint32_t i = 0; i < kToneFrames; ++i)
  {
    // A one-shot fades in and out over 5 ms so that its ends do not click; a loop is whole.
    const uint32_t edge = std::min(i, kToneFrames - 1 - i);
    const double ramp = loops ? 1.0 : std::min(1.0, edge / (0.005 * kToneRate));
    const double v = std::clamp(kToneAmplitude * ramp * wave[i], -32767.0, 32767.0);
    p.samples.push_back(static_cast<int16_t>(std::lround(v)));
  }
  return p;
}
} // namespace

const std::vector<int>& Banks()
{
  static const std::vector<int> banks = []
  {
    std::vector<int> b;
    for (int32_t n : kBankTable)
      if (n >= 0)
        b.push_back(n);
    return b;
  }();
  return banks;
}

double ToneHz(int bank, int sound)
{
  // 23 x order + 41 x sound never repeats for fewer than 41 banks.
  return WholePeriods(150.0 + 23.0 * BankOrder(bank) + 41.0 * sound, kToneFrames, kToneRate);
}

double EngineNotePitchLevel(int bank, int sound)
{
  if (!IsEngineNote(bank, sound))
    return 0;
  double pitch = 0;
  EngineNote(ToneHz(bank, sound), Seed(bank, sound), &pitch);
  return kToneAmplitude * pitch;
}

const std::vector<int>& MusicTracks()
{
  static const std::vector<int> tracks = []
  {
    std::vector<int> t = {kResultsWon, kResultsLost};
    for (int n = 251; n <= 292; ++n)
      t.push_back(n);
    t.push_back(350);
    t.push_back(351);
    return t;
  }();
  return tracks;
}

double MusicHz(int track)
{
  // A bass note between 110 and 345 Hz, 5 Hz apart from its neighbours' (the zone lists step
  // through consecutive tracks); whole hertz, so a two-second track holds whole periods and
  // loops without a seam.
  return 110.0 + 5.0 * (track % 48);
}

int NameSound(uint32_t id)
{
  for (int k = 0; k < kNameCount; ++k)
    if (kNameIds[k] == id)
      return kBankSounds + k;
  return -1;
}

int BankSounds(int bank)
{
  return bank == kFrontEndBank ? kBankSounds + kNameCount : kBankSounds;
}

int MultiPartSound(int bank)
{
  return BankSounds(bank);
}

int AliasSound(int bank)
{
  return BankSounds(bank) + 1;
}

uint32_t CallWord(int bankNumber, uint32_t id)
{
  auto word = [](int bank, uint32_t sound) { return (static_cast<uint32_t>(bank) << 16) | sound; };
  if (const int name = NameSound(id); name >= 0)
    return word(kFrontEndBank, static_cast<uint32_t>(name));
  if (id < 30)
    return word(kPauseBank, id);
  if (id == 72)
    return word(kPauseBank, 16);
  if (id >= 300 && id < 450)
    return word(kFrontEndBank, 1 + id % 64);
  if (id == kMultiPartId)
    return word(bankNumber, static_cast<uint32_t>(MultiPartSound(bankNumber)));
  if (id == kAliasId)
    return word(bankNumber, static_cast<uint32_t>(AliasSound(bankNumber)));
  return word(bankNumber, 1 + id % 64);
}

std::vector<uint8_t> SoundIndex()
{
  std::vector<uint8_t> b(12 + 40 * kIds, 0);
  Put32(b, 4, 264);
  Put32(b, 8, kIds);
  const std::vector<int>& music = MusicTracks();
  for (uint32_t id = 0; id < kIds; ++id)
  {
    // The index names the id's home bank (tracks' own sounds under bank 1's); a music id's
    // entry gives the music channel its length: the loop, or the results' two seconds.
    const uint32_t word = CallWord(1, id);
    const auto bank = static_cast<uint16_t>(word >> 16);
    const auto sound = static_cast<uint16_t>(word & 0xFFFF);
    // (A search rather than a loop keeping the last match: GCC 12's -O3 vectorises that loop
    // wrongly and loses the zone tracks' loop marks.)
    float seconds = static_cast<float>(kToneFrames) / kToneRate;
    if (id == kMultiPartId)
      seconds *= 2;
    if (std::find(music.begin(), music.end(), static_cast<int>(id)) != music.end())
      seconds = (id == kResultsWon || id == kResultsLost)
                    ? static_cast<float>(kMusicFrames) / kMusicRate
                    : -1.0f;
    std::memcpy(b.data() + 12 + 8 * id, &bank, 2);
    std::memcpy(b.data() + 14 + 8 * id, &sound, 2);
    std::memcpy(b.data() + 16 + 8 * id, &seconds, 4);
    char name[32] = {};
    std::snprintf(name, sizeof(name), "SGAME_%03u", id);
    std::memcpy(b.data() + 12 + 8 * kIds + 32 * id, name, 32);
  }
  return b;
}

std::vector<uint8_t> CallTable(int bankNumber)
{
  std::vector<uint8_t> b(2048, 0);
  for (uint32_t id = 0; id < 512; ++id)
    Put32(b, 4 * id, CallWord(bankNumber, id));
  return b;
}

Files CallFiles()
{
  Files files;
  for (int bank : Banks())
  {
    char name[48];
    std::snprintf(name, sizeof(name), "ps2data/sound/track_%02d.scall", bank);
    files.emplace_back(name, CallTable(bank));
  }
  return files;
}

Files BankFiles(const std::vector<int>& banks)
{
  Files files;
  for (int bank : banks)
  {
    std::vector<mksndbank::SoundInput> sounds;
    for (int s = 0; s < BankSounds(bank); ++s)
    {
      const bool loops = bank >= kFirstBoatBank && bank <= kLastBoatBank && s < kEngineSounds;
      sounds.push_back({Tone(bank, s), loops ? mksndbank::kLoops : 0u});
    }
    const uint32_t id = static_cast<uint32_t>(bank) << 16;
    sounds.push_back(
        mksndbank::MultiPart({id | kMultiPartFirst, mksndbank::kNoPart, id | kMultiPartSecond,
                              mksndbank::kNoPart, mksndbank::kNoPart}));
    sounds.push_back(mksndbank::Alias(id | kAliasTarget));
    const mksndbank::Bank built = mksndbank::BuildBank(bank, sounds, {});
    char base[40];
    std::snprintf(base, sizeof(base), "ps2data/sound/bnk_%02d", bank);
    files.emplace_back(std::string(base) + ".sh", built.sh);
    files.emplace_back(std::string(base) + ".sb", built.sb);
    files.emplace_back(std::string(base) + ".ss", built.ss);
  }
  return files;
}

Files MusicFiles(const std::vector<int>& tracks)
{
  Files files;
  std::vector<int16_t> pcm(2 * size_t{kMusicFrames});
  for (int track : tracks)
  {
    // A bar of four beats a loop: the bass note on both sides, its harmonics plucked on each
    // beat; a kick drum on the beats and a hi-hat between them, the hat's noise its own on each
    // side; on the right, over it, a major chord on the note's octave whose notes swell in turn
    // four times a loop, so the two sides differ.
    const double hz = MusicHz(track);
    constexpr double kBeat = 0.5;
    for (uint32_t i = 0; i < kMusicFrames; ++i)
    {
      const double t = static_cast<double>(i) / kMusicRate;
      const double beat = std::fmod(t, kBeat), offBeat = std::fmod(t + kBeat / 2, kBeat);
      const double pluck = std::exp(-beat / 0.15);
      double bass = std::sin(2 * kPi * hz * t);
      for (int k = 2; k <= 4; ++k)
        bass += kBassHarmonics[k - 2] * pluck * std::sin(2 * kPi * k * hz * t);
      // The kick: a low sine falling from 100 to 45 Hz as it dies away.
      const double kick =
          kKickAmplitude * std::exp(-beat / 0.12) *
          std::sin(2 * kPi * (45 * beat + 55 * 0.04 * (1 - std::exp(-beat / 0.04))));
      const double hat = kHatAmplitude * std::exp(-offBeat / 0.03);
      double chord = 0;
      for (int k = 0; k < 3; ++k)
      {
        const double swell = 0.5 - 0.5 * std::cos(2 * kPi * (2.0 * t - k / 3.0));
        chord += kChordAmplitude * swell * std::sin(2 * kPi * hz * kChord[k] * t);
      }
      const double both = kMusicAmplitude * bass + kick;
      const auto seed = static_cast<uint32_t>(track);
      const double left = both + hat * Hiss(2 * seed, i);
      const double right = both + hat * Hiss(2 * seed + 1, i) + chord;
      pcm[2 * i] = static_cast<int16_t>(std::lround(std::clamp(left, -32767.0, 32767.0)));
      pcm[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(right, -32767.0, 32767.0)));
    }
    char name[48];
    std::snprintf(name, sizeof(name), "ps2data/music/cdda%03d.mtt", track);
    files.emplace_back(name, mkmtt::BuildMttFromPcm(pcm.data(), kMusicFrames, kMusicBlock));
  }
  return files;
}
} // namespace zelvosound
