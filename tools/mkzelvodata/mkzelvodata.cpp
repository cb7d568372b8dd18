// mkzelvodata.cpp -- writes the boat racer's data image ZELVO.IMG: the world file "zq.r2" with
// the text fonts 0 and 1, the HUD's art and font 4 (tools/mkhudart), the craft and every track
// of the track table with its timing lines (race_content.h) and the front end's
// "twwopti_z20" texture, each texture's ".tps" under "ps2data\textures\", the title stage's and
// pause overlay's pictures ("pgtex", "padzelvo1", "pressstart", "opbar", "padzelvo2"), the
// platform font's "defaultfont" (the launcher's, as given) and, when a folder of recorded
// streams is given, every stream its "recorded.txt" names as "lins\NAME.lin"; the main
// menu's and the volume screen's scenes "optisel.r2" and "volsel.r2" (menu_content.h); the
// selection screens' sprites and boat scene track in "zq.r2" (select_content.h), the
// high-score scene's (hiscore_content.h); the options menu's and bonus viewer's pictures
// (options_content.h). Everything
// is computed (the lettering from the given TrueType fonts), so the same fonts give the same
// bytes on every run.
//
//   mkzelvodata REGULAR.ttf BOLD.ttf DEFAULTFONT.tps OUT.IMG [LINS]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/mkboatassets/env_assets.h"
#include "tools/mkboatdata/boat_content.h"
#include "tools/mkhudart/hud_art.h"
#include "tools/mkloadpics/loading_pictures.h"
#include "tools/mkskyart/sky_art.h"
#include "tools/mkimg/img_builder.h"
#include "tools/mkloaderdata/canvas.h"
#include "tools/mkr2/r2_builder.h"
#include "tools/mktps/picture_writer.h"
#include "tools/mkzelvodata/menu_content.h"
#include "tools/mkzelvodata/options_content.h"
#include "tools/mkzelvodata/race_content.h"
#include "tools/mkzelvodata/racesound_content.h"
#include "tools/mkzelvodata/radar_content.h"
#include "tools/mkzelvodata/attract_content.h"
#include "tools/mkzelvodata/hiscore_content.h"
#include "tools/mkzelvodata/select_content.h"
#include "tools/mkzelvodata/soundcontent.h"

namespace
{
namespace fs = std::filesystem;
using loaderdata::Canvas;
using loaderdata::Fonts;
using loaderdata::Rgba;

const Rgba WHITE{1, 1, 1, 1};
const Rgba NAVY{0.05f, 0.10f, 0.30f, 0.85f};
const Rgba SEA{0.10f, 0.45f, 0.75f, 1.0f};

// Appends the entries whose names the world file does not hold yet (the scenes' water textures
// may also come with the race content).
void AddNew(std::vector<r2build::Entry>* entries, const std::vector<r2build::Entry>& more)
{
  for (const r2build::Entry& e : more)
    if (std::none_of(entries->begin(), entries->end(),
                     [&](const r2build::Entry& have) { return have.name == e.name; }))
      entries->push_back(e);
}

// The front end's backdrop texture of the world file: a sea-blue gradient with a light band.
r2build::Entry FrontEndTexture()
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = 64;
  t.height = 64;
  t.pixels.resize(64 * 64 * 4);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x)
    {
      uint8_t* p = &t.pixels[(y * 64 + x) * 4];
      const float band =
          std::exp(-((static_cast<float>(y) - 40.0f) * (static_cast<float>(y) - 40.0f)) / 60.0f);
      p[0] = static_cast<uint8_t>(30 + 60 * band);
      p[1] = static_cast<uint8_t>(70 + 3 * y / 2 + 80 * band);
      p[2] = static_cast<uint8_t>(140 + y + 60 * band);
      p[3] = 255;
    }
  r2build::Entry e;
  e.name = "TWWOPTI_Z20";
  e.data = r2build::TextureData(t);
  return e;
}

// The panel behind the title prompt, the pause overlay and the controller-removed screen.
Canvas Panel()
{
  Canvas c(256, 256);
  c.RoundBox(2, 2, 254, 254, 18, NAVY);
  c.RoundBox(8, 8, 248, 248, 14, Rgba{0.10f, 0.20f, 0.45f, 0.6f});
  return c;
}

// A controller drawn in outline, with the button a layout puts the booster on highlighted.
Canvas PadPicture(Fonts& fonts, int layout)
{
  Canvas c(256, 128);
  const Rgba body{0.75f, 0.78f, 0.85f, 1.0f};
  c.RoundBox(40, 30, 216, 100, 30, body);
  c.Disc(70, 64, 16, Rgba{0.35f, 0.37f, 0.45f, 1});
  c.Disc(186, 64, 16, Rgba{0.35f, 0.37f, 0.45f, 1});
  c.Disc(186, 50, 5, layout == 1 ? SEA : WHITE);
  c.Disc(172, 64, 5, layout == 2 ? SEA : WHITE);
  fonts.Text(c, layout == 1 ? "LAYOUT 1" : "LAYOUT 2", true, 14, 96, 122, WHITE);
  return c;
}

Canvas PressStart(Fonts& fonts)
{
  Canvas c(256, 32);
  const int w = fonts.Measure("PRESS START", true, 22);
  fonts.Text(c, "PRESS START", true, 22, static_cast<float>((256 - w) / 2), 25, WHITE);
  return c;
}

Canvas Bar()
{
  Canvas c(256, 32);
  c.VerticalGradient(0, 4, 256, 28, Rgba{0.3f, 0.7f, 1.0f, 0.9f}, Rgba{0.05f, 0.3f, 0.7f, 0.9f});
  return c;
}

bool Tps(const Canvas& canvas, std::vector<uint8_t>* out, std::string* error)
{
  pictools::Picture pic;
  pic.width = static_cast<uint32_t>(canvas.Width());
  pic.height = static_cast<uint32_t>(canvas.Height());
  pic.pixels = canvas.Pixels(false);
  return pictools::MakeTps(pic, false, false, true, out, error);
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

int Fail(const std::string& what)
{
  std::fprintf(stderr, "mkzelvodata: %s\n", what.c_str());
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 5 && argc != 6)
  {
    std::fprintf(stderr,
                 "usage: mkzelvodata REGULAR.ttf BOLD.ttf DEFAULTFONT.tps OUT.IMG [LINS]\n");
    return 2;
  }
  std::string error;
  std::vector<r2build::Entry> entries;
  for (r2build::Entry& e : boatdemo::FontTextures(argv[1], argv[2], &error))
    if (e.name == "T_TFONTLG90" || e.name == "T_TFONTSM10") // fonts 0 and 1
      entries.push_back(std::move(e));
  if (!error.empty())
    return Fail(error);
  entries.push_back(FrontEndTexture());
  // The HUD's sprites, digits, backdrops and flash glow, and its font 4 (tools/mkhudart).
  const std::vector<r2build::Entry> hud = hudart::HudEntries();
  entries.insert(entries.end(), hud.begin(), hud.end());
  for (r2build::Entry& e : hudart::Font4(argv[1], argv[2], &error))
    entries.push_back(std::move(e));
  if (!error.empty())
    return Fail(error);
  // The craft and every track of the track table (race_content.h), refused at a broken limit.
  if (const std::string limit = zelvodata::CheckRaceContent(); !limit.empty())
    return Fail(limit);
  for (r2build::Entry& e : zelvodata::RaceEntries())
    entries.push_back(std::move(e));
  r2build::Entry soundIndex; // the sound index (soundcontent.cpp)
  soundIndex.name = "I_SGAME_AA0";
  soundIndex.data = zelvosound::SoundIndex();
  entries.push_back(std::move(soundIndex));
  // Every track's sky tiles (tools/mkskyart).
  for (r2build::Entry& e : skyart::AllEntries())
    entries.push_back(std::move(e));
  // The radar's maps, mask, static and sprites (radar_content.h).
  for (r2build::Entry& e : zelvoradar::Entries())
    entries.push_back(std::move(e));
  // The track and boat selection screens' sprites, flames and scene track (select_content.h).
  Fonts selectFonts;
  if (!selectFonts.Open(argv[1], argv[2], &error))
    return Fail(error);
  const std::vector<r2build::Entry> select = zelvoselect::Entries(selectFonts);
  AddNew(&entries, select);
  // The high-score scene's sprites, plates, boat models, letters and lake (hiscore_content.h).
  const std::vector<r2build::Entry> hiscore =
      zelvohiscore::Entries(selectFonts, zelvodata::RaceEntries());
  AddNew(&entries, hiscore);
  // Attract mode's scripts, still pictures, overlay glyphs and tracks (attract_content.h); a
  // glyph another screen already has (the high-score headings) is left out with its texture.
  std::vector<std::string> present;
  for (const r2build::Entry& e : entries)
    present.push_back(e.name);
  const std::vector<r2build::Entry> attract = zelvoattract::ContentEntries(selectFonts, present);
  AddNew(&entries, attract);

  std::vector<mkimg::Input> inputs;
  r2build::Bytes world;
  if (!r2build::Build(entries, {}, &world, &error))
    return Fail(error);
  inputs.push_back({"zq.r2", false, "", world});
  std::map<std::string, r2build::Bytes> tps = r2build::TpsFiles(entries, &error);
  if (!error.empty())
    return Fail(error);
  for (auto& [name, bytes] : boatdemo::TranslucentTps(entries, &error))
    tps[name] = bytes; // the fonts are drawn through their alpha
  if (!error.empty())
    return Fail(error);
  for (int k = 0; k < 4; ++k)
  {
    std::vector<uint8_t> bytes;
    if (!boatassets::FlareTps(k, &bytes))
      return Fail(std::string("cannot make ") + boatassets::kFlareTextures[k]);
    tps[std::string(boatassets::kFlareTextures[k]) + ".tps"] = bytes; // so are the flare's sprites
  }
  for (auto& [name, bytes] : hudart::Tps(hud, &error))
    tps[name] = bytes; // so are the HUD's sprites
  if (!error.empty())
    return Fail(error);
  for (auto& [name, bytes] : hudart::Tps(attract, &error))
    tps[name] = bytes; // and the attract overlays' glyphs
  if (!error.empty())
    return Fail(error);
  for (auto& [name, bytes] : zelvoradar::Tps(&error))
    tps[name] = bytes; // and the radar's
  if (!error.empty())
    return Fail(error);
  for (auto& [name, bytes] : zelvoselect::Tps(selectFonts, select, &error))
    tps[name] = bytes; // and the selection screens', with their lock and plate pictures
  if (!error.empty())
    return Fail(error);
  for (auto& [name, bytes] : zelvoselect::TextureTps(hiscore, &error))
    tps[name] = bytes; // and the high-score scene's sprites and letters
  if (!error.empty())
    return Fail(error);

  Fonts fonts;
  if (!fonts.Open(argv[1], argv[2], &error))
    return Fail(error);
  const std::pair<const char*, Canvas> pictures[] = {
      {"pgtex", Panel()}, {"padzelvo1", PadPicture(fonts, 1)}, {"pressstart", PressStart(fonts)},
      {"opbar", Bar()},   {"padzelvo2", PadPicture(fonts, 2)},
  };
  for (const auto& [name, canvas] : pictures)
  {
    std::vector<uint8_t> bytes;
    if (!Tps(canvas, &bytes, &error))
      return Fail(std::string(name) + ": " + error);
    tps[std::string(name) + ".tps"] = bytes;
  }
  // The options menu's and the bonus viewer's pictures (options_content.h).
  for (auto& [name, canvas] : zelvooptions::Pictures(fonts))
  {
    std::vector<uint8_t> bytes;
    if (!Tps(canvas, &bytes, &error))
      return Fail(name + ": " + error);
    std::string file = name;
    std::replace(file.begin(), file.end(), '\\', '/');
    tps[file + ".tps"] = bytes;
  }
  // The main menu's and the volume screen's scenes (menu_content.h).
  for (const auto& [file, names] : {std::pair{"optisel.r2", &zelvomenu::MainMenuNames()},
                                    std::pair{"volsel.r2", &zelvomenu::VolumeNames()}})
  {
    std::vector<r2build::Entry> scene = zelvomenu::SceneEntries(fonts, *names);
    if (std::string(file) == "optisel.r2") // the main menu loads font 4 from its own scene
      for (r2build::Entry& e : hudart::Font4(argv[1], argv[2], &error))
        scene.push_back(std::move(e));
    const r2build::Bytes bytes = zelvomenu::SceneFile(scene, &error);
    if (bytes.empty())
      return Fail(std::string(file) + ": " + error);
    inputs.push_back({file, false, "", bytes});
    for (auto& [name, tpsBytes] : zelvomenu::Tps(scene, &error))
      tps[name] = tpsBytes;
    if (!error.empty())
      return Fail(error);
  }
  std::vector<uint8_t> defaultFont;
  if (!ReadFile(argv[3], &defaultFont))
    return Fail(std::string("cannot read ") + argv[3]);
  tps["defaultfont.tps"] = defaultFont;
  for (const auto& [name, bytes] : tps)
    inputs.push_back({"ps2data/textures/" + name, false, "", bytes});
  // The memory card's save icon, copied unchanged onto the card when the title directory is
  // made: 5,566 bytes of our own (a header word and a deterministic pattern).
  {
    r2build::Bytes icon(5566);
    for (size_t i = 0; i < icon.size(); i++)
      icon[i] = static_cast<uint8_t>(i < 4 ? "ZICO"[i] : (i * 37 + 11) & 0xFF);
    inputs.push_back({"ps2data/zor3.ico", false, "", icon});
  }
  // The loading screens' pictures (tools/mkloadpics).
  for (const loadpics::Picture& p : loadpics::LoadingPictures())
    inputs.push_back({"ps2data/loading/" + p.name + ".x16", false, "", p.bytes});

  for (auto& [name, bytes] : zelvosound::CallFiles())
    inputs.push_back({name, false, "", bytes});
  // Bank samples and music are streamed by the server from the image: stored plain.
  for (auto& [name, bytes] : zelvosound::BankFiles())
    inputs.push_back({name, false, "", bytes});
  for (auto& [name, bytes] : zelvosound::MusicFiles())
    inputs.push_back({name, false, "", bytes});
  for (auto& [name, bytes] : zelvoracesound::DroneBankFiles())
    inputs.push_back({name, false, "", bytes});

  if (argc == 6)
  {
    // The streams the recording run wrote, named one a line in its listing.
    std::ifstream listing(fs::path(argv[5]) / "recorded.txt");
    if (!listing)
      return Fail(std::string("no recorded.txt in ") + argv[5]);
    std::string lin;
    while (std::getline(listing, lin))
    {
      if (lin.empty())
        continue;
      if (lin.find_first_of("/\\") != std::string::npos || lin.size() < 5 ||
          lin.compare(lin.size() - 4, 4, ".lin") != 0)
        return Fail("not a stream name in recorded.txt: " + lin);
      std::vector<uint8_t> bytes;
      if (!ReadFile(fs::path(argv[5]) / lin, &bytes))
        return Fail("no recorded " + lin + " in " + argv[5]);
      inputs.push_back({"lins/" + lin, false, "", bytes});
    }
  }

  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  if (!out)
    return Fail(std::string("cannot write ") + argv[4]);
  if (!mkimg::BuildImage(inputs, {}, out, &error))
    return Fail(error);
  return 0;
}
