// attract_content.h -- the boat racer's attract content for its data image, the same bytes on
// every build: six demo-race scripts ("D2WDEMOSRH0" ... "D3WDEMOSRH1") that cut between boat
// shots, show the view button and end on the stage track's high-score table, and the credits
// roll's fly-through ("DWWCREDSRH0") that starts the roll; the two still pictures
// ("BWWZELVAT10", "BWWLOGOAT10": 512 x 400 picture records of 1-5-5-5 pixels), the overlays' 74
// sprite glyphs over four 512 x 128 texture pages, and the demo races' and the
// credits roll's tracks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkloaderdata/canvas.h"
#include "tools/mkr2/r2_builder.h"

namespace zelvoattract
{
struct Line
{
  const char* keyword;
  float delay;
  std::vector<float> params;
};

// A script object's bytes: u16 line count, an unread u16, then each line (line number, delay,
// 12 keyword bytes, parameter count, parameters).
r2build::Bytes ScriptBytes(const std::vector<Line>& lines);
// Script index 0..6's lines.
std::vector<Line> ScriptLines(int index);
// The seven script objects.
std::vector<r2build::Entry> Entries();
// The two still pictures.
std::vector<r2build::Entry> PictureEntries(loaderdata::Fonts& fonts);
// The overlays' glyph sprites and their textures (the textures are drawn through their alpha);
// leaveOut names sprites not to write (another screen's content already has them).
std::vector<r2build::Entry> GlyphEntries(loaderdata::Fonts& fonts,
                                         const std::vector<std::string>& leaveOut = {});
// "H2WPWELTRH0", "H1WARCTTRH0" and "HWTCREDTRH0".
std::vector<r2build::Entry> TrackEntries();
// Scripts, pictures, glyphs and tracks.
std::vector<r2build::Entry> ContentEntries(loaderdata::Fonts& fonts,
                                           const std::vector<std::string>& leaveOut = {});
} // namespace zelvoattract
