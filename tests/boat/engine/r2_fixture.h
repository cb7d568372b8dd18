// r2_fixture.h -- world data files for the reader's and the loader's tests: built with the
// R2 builder into a temporary host folder that "host0:" resolves in.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "boat/engine/file.h"
#include "boat/engine/r2.h"
#include "tests/support/boat/render_standins.h"
#include "console/base/settings.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkr2/r2_builder.h"
#include "tools/mktps/picture_writer.h"

namespace r2test
{
using r2build::Bytes;
using r2build::Entry;
using r2build::Reference;

// Made on first use and removed at exit (never destroyed, so the exit handler still has it).
inline std::filesystem::path Folder()
{
  static const std::filesystem::path* folder = []
  {
    auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("boat_r2_" + std::to_string(static_cast<long>(getpid()))));
    std::filesystem::create_directories(*p);
    console::SetSetting("CONSOLE_HOST_ROOT", p->string());
    std::atexit(
        []
        {
          std::error_code ec;
          std::filesystem::remove_all(Folder(), ec);
        });
    return p;
  }();
  return *folder;
}

// An entry of the given name with size bytes of repeatable data.
inline Entry Data(const std::string& name, size_t size, std::vector<Reference> refs = {})
{
  Entry e;
  e.name = name;
  e.data.resize(size);
  for (size_t i = 0; i < size; ++i)
    e.data[i] = static_cast<uint8_t>(i * 7 + name[1]);
  e.refs = std::move(refs);
  return e;
}

inline Entry TextureEntry(const std::string& name, uint32_t w, uint32_t h,
                          std::vector<uint32_t> palette = {})
{
  r2build::Texture t = r2build::PatternTexture(w, h, palette.empty() ? 4 : 1, 0, name[2]);
  t.palette = std::move(palette);
  Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

inline void WriteR2(const std::string& file, const std::vector<Entry>& entries,
                    r2build::Options options = {})
{
  std::string error;
  ASSERT_TRUE(r2build::Write((Folder() / file).string(), entries, options, &error)) << error;
}

inline void WriteBytes(const std::string& file, const Bytes& bytes)
{
  ASSERT_TRUE(pictools::WriteFile((Folder() / file).string(), bytes));
}

// A fresh engine state over a level heap of size bytes.
inline void Reset(uint32_t levelHeap = 8u << 20)
{
  Folder();
  boat_fakes::Init(levelHeap);
  standins_Reset();
  file_Init();
  r2_Init();
}
} // namespace r2test
