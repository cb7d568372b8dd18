// truck_sound.h -- the truck racer's sample files: one record object per file (SAMPLE_* keys) in
// the world, and its bank "ps2aud\NAME.bgs" in the archive with the samples in record order.
// Every sound id the game and the simulation name has a sample, a tone of its own pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkgdf/gdf_builder.h"
#include "tools/mkr2/r2_builder.h"

namespace trucksound
{
struct SampleTone
{
  uint32_t id;
  const char* file;
  double hertz;
  int frames;
  int rate;
};

// Every sample, in file and record order.
std::vector<SampleTone> Samples();
// The tone of one id, or null.
const SampleTone* Find(uint32_t id);
// The sample files' objects into the world and their banks into the archive (when given).
void Add(std::vector<r2build::Entry>* world, std::vector<mkgdf::Input>* archive);
} // namespace trucksound
