// zelvo_fonts.h -- the boat racer's content fonts, opened once per test program (FONT_REGULAR
// and FONT_BOLD name the files; the target defines them).
#pragma once

#include "tools/mkloaderdata/canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvofonts
{
inline loaderdata::Fonts& Fonts()
{
  static loaderdata::Fonts fonts;
  static const bool open = []
  {
    std::string error;
    return fonts.Open(FONT_REGULAR, FONT_BOLD, &error);
  }();
  EXPECT_TRUE(open);
  return fonts;
}
} // namespace zelvofonts
