// kesh_content.cpp -- sets for every row: fonts and front-end pictures with 2D lists, cars with
// their sheen, brake and two-level models, paint jobs, tracks with placements and a world
// header, and the raw files (messages, score and select images, font data, worlds, roads, paths).
#include "tools/mkkeshdata/kesh_content.h"

#include <cstdio>

#include "car/core/res.h"
#include "tools/mkcarsets/set_builder.h"

namespace kesh_content
{
namespace
{
// Filler that does not compress to nothing, the same on every run.
Bytes Filler(size_t size, uint32_t seed)
{
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i)
  {
    x = x * 1664525u + 1013904223u;
    b[i] = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

Bytes Messages(int language)
{
  std::string text;
  char line[64];
  for (int i = 0; text.size() < 11000u + 150u * unsigned(language); ++i)
  {
    std::snprintf(line, sizeof line, "MSG%04d language %d line %d\n", i, language, i);
    text += line;
  }
  return Bytes(text.begin(), text.end());
}

std::string Name(const char* a, int n)
{
  char buf[24];
  std::snprintf(buf, sizeof buf, "%s%d", a, n);
  return buf;
}

Bytes PictureSet(int pictures, uint32_t plhd, int models, uint32_t padding)
{
  carset::Set s;
  for (int i = 0; i < pictures; ++i)
    s.pictures.push_back({Name("pic", i), uint16_t(16 << (i % 3)), 16});
  for (int i = 0; i < models; ++i)
    s.models.push_back({Name("MODEL", i), 1.0f + float(i), 1 + i % 2});
  s.plhdRecords = plhd;
  s.padding = padding;
  return carset::Build(s);
}

Bytes CarSet(int car)
{
  carset::Set s;
  s.models = {{"BODY", 2.5f, 2},     {"HOODSHEEN", 1.2f, 1}, {"SHEEN", 1.0f, 1},
              {"BRAKE_FL", 0.4f, 1}, {"BRAKE_FR", 0.4f, 1},  {"WHEEL_FL", 0.5f, 2},
              {"WHEEL_FR", 0.5f, 2}, {"SPOILER", 0.8f, 3},   {"COCKPIT", 1.0f, 4}};
  s.pictures = {{Name("car", car) + "body", 128, 128}, {"glass", 32, 32}, {"tyre", 64, 64}};
  s.padding = 150000u + 5000u * unsigned(car);
  return carset::Build(s);
}

Bytes TrackSet(int track)
{
  carset::Set s;
  for (int i = 0; i < 24; ++i)
    s.models.push_back({Name("SCENERY", i), 4.0f + float(i), 1 + i % 4});
  s.pictures = {{"road", 256, 256}, {"sky", 256, 128}, {"grass", 128, 128}, {"water", 64, 64}};
  s.plhdRecords = 4;
  for (int i = 0; i < 40; ++i)
    s.placements.push_back({Name("PLACE", i), float(i * 10), 0, float(track)});
  s.worldHeader = true;
  const bool largest = track == LARGEST_TRACK;
  s.padding = largest ? 2900000u : track < 6 ? 500000u + 100000u * unsigned(track) : 200000u;
  return carset::Build(s);
}

uint32_t TrackScaled(int track, uint32_t largest, uint32_t small)
{
  return track == LARGEST_TRACK ? largest : small + 1000u * uint32_t(track);
}
} // namespace

Bytes FileBytes(int i)
{
  if (i < 6)
    return Messages(i);
  if (i == 6)
    return Filler(65536, 6);
  if (i == 7)
    return Filler(4096, 7);
  if (i < 24)
    return PictureSet(4, 2, 0, 0);
  if (i < RES_FIRST_FRONT_END)
    return Filler(4096, uint32_t(i));
  if (i < RES_FIRST_CAR)
    return PictureSet(6, 3, i % 3, i == 41 ? 200000u : 0u);
  if (i < RES_FIRST_PAINT_JOB)
    return CarSet(i - RES_FIRST_CAR + 1);
  if (i < RES_FIRST_TRACK)
    return PictureSet(1, 0, 0, 0);
  if (i < RES_FIRST_WORLDS)
    return TrackSet(i - RES_FIRST_TRACK);
  const int track = (i - RES_FIRST_TRACK) % RES_TRACK_COUNT;
  if (i < RES_FIRST_ROAD)
    return Filler(TrackScaled(track, 950000, 100000), uint32_t(i));
  if (i < RES_FIRST_PATH)
    return Filler(TrackScaled(track, 500000, 50000), uint32_t(i));
  if (i < RES_FIRST_PATH_BACK)
    return Filler(track == RES_TRACK_COUNT - 1 ? 1000 : TrackScaled(track, 60000, 20000),
                  uint32_t(i));
  return Filler(20000, uint32_t(i));
}
} // namespace kesh_content
