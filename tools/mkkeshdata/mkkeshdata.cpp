// mkkeshdata -- writes the car racer's data image: every file of the game file table under
// "ps2all", unpacked, each checked against its row's reserved size and the linker's checks,
// each set's texture pair beside it, the UI pictures under "PS2TEX/pm", the intro movie's cuts
// under "ps2movie" (coded beforehand by make_kesh_movies.sh from what the movie commands here
// write), and the port font's "defaultfont" (the launcher's, as given) that the port's own
// screens draw with.
//   mkkeshdata DEFAULTFONT.TPS MOVIE_DIR OUT.IMG OUT_LOGO.X16
//   mkkeshdata movies | movie-pictures NAME | movie-sound NAME
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "car/core/obj.h"
#include "car/core/res.h"
#include "port/audio_music.h"
#include "tools/mkimg/img_builder.h"
#include "tools/mkloadpics/loading_pictures.h"
#include "tools/mkkeshdata/kesh_content.h"
#include "tools/mkkeshdata/kesh_movie.h"
#include "tools/mkkeshdata/kesh_sounds.h"
#include "tools/mkmtt/mtt_builder.h"

namespace
{
bool WriteOut(const std::vector<uint8_t>& bytes)
{
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}

// The movie commands: the cuts' list ("NAME W H RATE"), a cut's pictures as raw RGB and its
// sound as a WAV file, all on standard output.
int MovieCommand(int argc, char** argv)
{
  const std::string command = argv[1];
  if (command == "movies" && argc == 2)
  {
    for (const kesh_movie::Cut& c : kesh_movie::Cuts())
      std::printf("%s %d %d %d/%d\n", c.name, c.width, c.height, c.fpsNum, c.fpsDen);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const kesh_movie::Cut* cut = argc == 3 ? kesh_movie::FindCut(argv[2]) : nullptr;
  if (!cut)
  {
    std::fprintf(stderr, "mkkeshdata: %s: no such movie\n", argc == 3 ? argv[2] : "");
    return 2;
  }
  if (command == "movie-sound")
    return WriteOut(kesh_movie::SoundWav(*cut)) ? 0 : 1;
  for (int n = 0; n < cut->pictures; ++n)
    if (!WriteOut(kesh_movie::Picture(*cut, n)))
      return 1;
  return 0;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc >= 2 &&
      (std::strcmp(argv[1], "movies") == 0 || std::strcmp(argv[1], "movie-pictures") == 0 ||
       std::strcmp(argv[1], "movie-sound") == 0))
    return MovieCommand(argc, argv);
  if (argc != 5)
  {
    std::fprintf(stderr, "usage: mkkeshdata DEFAULTFONT.TPS MOVIE_DIR OUT.IMG OUT_LOGO.X16\n");
    return 2;
  }
  const std::string movieDir = argv[2];
  const char* const outPath = argv[3];
  // The logo again as a plain file of the disc, for the in-game loading page without the image.
  {
    const std::vector<uint8_t> logo = loadpics::LoadingPicture("vxlogo00").bytes;
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(logo.data()), std::streamsize(logo.size())))
    {
      std::fprintf(stderr, "mkkeshdata: %s: cannot write\n", argv[4]);
      return 1;
    }
  }
  std::vector<mkimg::Input> inputs;
  for (int i = 0; i < RES_FILE_COUNT; ++i)
  {
    kesh_content::Bytes bytes = kesh_content::FileBytes(i);
    const char* name = g_gameFileTable.name[i];
    if (bytes.size() > g_gameFileTable.reservedSize[i])
    {
      std::fprintf(stderr, "mkkeshdata: %s is %zu bytes, its row reserves %u\n", name, bytes.size(),
                   g_gameFileTable.reservedSize[i]);
      return 1;
    }
    if (g_gameFileTable.hasDisplayData[i])
    {
      const bool track = i >= RES_FIRST_TRACK && i < RES_FIRST_TRACK + RES_TRACK_COUNT;
      if (const char* why = res_CheckSet(bytes.data(), uint32_t(bytes.size()), track))
      {
        std::fprintf(stderr, "mkkeshdata: %s would be refused: %s\n", name, why);
        return 1;
      }
    }
    inputs.push_back({std::string("ps2all/") + name, false, "", std::move(bytes)});
    const std::string base =
        std::string("ps2all/") + std::string(name).substr(0, std::strcspn(name, "."));
    const carset::ObjectSet objects = kesh_content::SetObjects(i);
    if (!objects.objects.empty())
    {
      carset::ObjectPair pair = carset::BuildObjects(objects);
      if (const char* why = obj_CheckFiles(pair.odi.data(), uint32_t(pair.odi.size()),
                                           pair.odd.data(), uint32_t(pair.odd.size()), i))
      {
        std::fprintf(stderr, "mkkeshdata: the objects of %s would be refused: %s\n", name, why);
        return 1;
      }
      inputs.push_back({base + ".odd", false, "", std::move(pair.odd)});
      inputs.push_back({base + ".odi", false, "", std::move(pair.odi)});
    }
    const std::vector<carset::Texture> textures = kesh_content::SetTextures(i);
    if (textures.empty())
      continue;
    carset::TexturePair pair = carset::BuildTextures(textures);
    if (pair.tdd.empty())
    {
      std::fprintf(stderr, "mkkeshdata: the textures of %s cannot be written\n", name);
      return 1;
    }
    inputs.push_back({base + ".tdd", false, "", std::move(pair.tdd)});
    inputs.push_back({base + ".tdi", false, "", std::move(pair.tdi)});
  }
  for (const carset::Texture& picture : kesh_content::UiPictures())
  {
    kesh_content::Bytes bytes = carset::BuildPicture(picture);
    if (bytes.empty())
    {
      std::fprintf(stderr, "mkkeshdata: the picture %s cannot be written\n", picture.name.c_str());
      return 1;
    }
    std::string path = "PS2TEX/pm/" + picture.name + ".tps";
    std::replace(path.begin(), path.end(), '\\', '/'); // the image's folders
    inputs.push_back({path, false, "", std::move(bytes)});
  }
  // The loading pages' pictures: the launch picture behind the start-up page, the studio logo
  // and the start picture (the start-up page is not shown without it).
  {
    std::vector<uint16_t> launch(640 * 448);
    for (int y = 0; y < 448; ++y)
      for (int x = 0; x < 640; ++x)
      {
        const bool band = ((x + 2 * y) / 48) % 2 == 0;
        launch[size_t(y) * 640 + size_t(x)] = loadpics::Pixel(
            band ? 40 + x / 8 : 20, band ? 30 : 10 + y / 8, band ? 90 : 140 - y / 4);
      }
    inputs.push_back({"ps2data/kesh_launch.x16", false, "", loadpics::X16(640, 448, 0, launch)});
    for (const char* name : {"vxlogo00", "pressstart"})
      inputs.push_back({std::string("ps2data/") + name + ".x16", false, "",
                        loadpics::LoadingPicture(name).bytes});
  }
  // The music streams, a tone each at its stream's rate, two seconds long.
  for (int stream = 0; stream < MUSIC_STREAMS; ++stream)
  {
    const int rate = stream >= MUSIC_FIRST_PRELOADED ? 36000 : 44100;
    const size_t frames = size_t(2 * rate);
    const double hz = 220.0 * std::pow(2.0, stream / 12.0);
    std::vector<int16_t> pcm(2 * frames);
    for (size_t i = 0; i < frames; ++i)
    {
      const double t = double(i) / rate;
      const auto v =
          static_cast<int16_t>(std::lround(6000.0 * std::sin(2 * 3.141592653589793 * hz * t)));
      pcm[2 * i] = pcm[2 * i + 1] = v;
    }
    inputs.push_back({std::string("ps2sound/") + MusicStreamTable[stream] + ".mtt", false, "",
                      mkmtt::BuildMttFromPcm(pcm.data(), frames, 2048)});
  }
  for (const kesh_movie::Cut& cut : kesh_movie::Cuts())
  {
    const std::string path = movieDir + "/" + cut.name;
    std::ifstream in(path, std::ios::binary);
    kesh_content::Bytes bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
      std::fprintf(stderr, "mkkeshdata: cannot read %s\n", path.c_str());
      return 1;
    }
    inputs.push_back({std::string("ps2movie/") + cut.name, false, "", std::move(bytes)});
  }
  std::ifstream font(argv[1], std::ios::binary);
  kesh_content::Bytes fontBytes((std::istreambuf_iterator<char>(font)),
                                std::istreambuf_iterator<char>());
  if (!font || fontBytes.empty())
  {
    std::fprintf(stderr, "mkkeshdata: cannot read %s\n", argv[1]);
    return 1;
  }
  inputs.push_back({"ps2data/textures/defaultfont.tps", false, "", std::move(fontBytes)});
  // The nine sound banks, after everything else in the image.
  for (int bank = 0; bank < 9; ++bank)
  {
    mksndbank::Bank files = kesh_sounds::BuildBank(bank);
    inputs.push_back({kesh_sounds::BankPath(bank, "sh"), false, "", std::move(files.sh)});
    inputs.push_back({kesh_sounds::BankPath(bank, "sb"), false, "", std::move(files.sb)});
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  std::string error;
  if (!out || !mkimg::BuildImage(inputs, {}, out, &error))
  {
    std::fprintf(stderr, "mkkeshdata: %s: %s\n", outPath,
                 error.empty() ? "cannot write" : error.c_str());
    return 1;
  }
  return 0;
}
