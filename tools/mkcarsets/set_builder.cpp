// set_builder.cpp -- chunk containers and the record kinds the car racer links in place.
#include "tools/mkcarsets/set_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/mktps/picture_writer.h"

namespace carset
{
namespace
{
// First character in the high byte, so "OBHD" becomes 0x4F424844. Being constexpr, it serves both
// when Build writes an entry and when Describe compares one.
constexpr uint32_t Id(const char* s)
{
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// Overwrites bytes that already exist, so the caller must resize the buffer past at + 4 first. It
// is used to patch offsets that become known only later.
void Put32(Bytes& b, size_t at, uint32_t v)
{
  std::memcpy(b.data() + at, &v, 4);
}

uint32_t Get32(const Bytes& b, size_t at)
{
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Copies at most 16 bytes and writes no NUL. A shorter name ends in the zeros the caller's resize
// left there, and a 16-character one fills the field.
void PutName(Bytes& b, size_t at, const std::string& name)
{
  std::memcpy(b.data() + at, name.data(), std::min<size_t>(name.size(), 16));
}

struct Chunk
{
  uint32_t id, offset, count;
};

// Pads with zeros to the next multiple of 16 and returns the new size, which is the offset where
// the next block starts: 88 becomes 96, while 96 stays.
size_t Align16(Bytes& b)
{
  b.resize((b.size() + 15) & ~size_t(15));
  return b.size();
}

} // namespace

// Blocks are appended one after another and addressed by offset from the start of the set, never
// by pointer, since each resize may move the buffer. Resizing also zeroes new bytes, so any field
// not written below is 0.
Bytes Build(const Set& in)
{
  // Only the first 8 bytes are used, by the two words patched in at the end. Starting at 16 keeps
  // the first block aligned.
  Bytes b(16, 0);
  std::vector<Chunk> chunks;
  // The input is const, so copies are sorted. Placements are not sorted and keep the order given.
  std::vector<Model> models = in.models;
  std::sort(models.begin(), models.end(),
            [](const Model& x, const Model& y) { return x.name < y.name; });
  std::vector<Picture> pictures = in.pictures;
  std::sort(pictures.begin(), pictures.end(),
            [](const Picture& x, const Picture& y) { return x.name < y.name; });

  if (!models.empty())
  {
    const size_t at = Align16(b);
    // A record is a 24-byte head and four 12-byte level entries: 24 + 4 x 12 = 72.
    b.resize(at + 72 * models.size());
    chunks.push_back({Id("OBHD"), uint32_t(at), uint32_t(models.size())});
    for (size_t i = 0; i < models.size(); ++i)
    {
      const Model& m = models[i];
      const size_t rec = at + 72 * i;
      PutName(b, rec, m.name);
      std::memcpy(b.data() + rec + 16, &m.radius, 4);
      const int16_t levels = int16_t(m.lodCount);
      std::memcpy(b.data() + rec + 22, &levels, 2);
      for (int k = 0; k < std::min(m.lodCount, 4); ++k)
      {
        const bool last = k + 1 == std::min(m.lodCount, 4);
        // With three levels the distances are 100, 200 and 300. A farDistance of 500 changes only
        // the last, giving 100, 200 and 500.
        const float distance = last && m.farDistance > 0.0f ? m.farDistance : 100.0f * float(k + 1);
        std::memcpy(b.data() + rec + 24 + 12 * k + 2, &m.lodFlags, 2);
        std::memcpy(b.data() + rec + 24 + 12 * k + 4, &distance, 4);
      }
    }
    // One 16-byte object stub per level, named like its model.
    for (size_t i = 0; i < models.size(); ++i)
      for (int k = 0; k < std::min(models[i].lodCount, 4); ++k)
      {
        // Stubs follow the whole table, so its records stay contiguous. One model with one level
        // has its record at 16 to 88 and its stub at 96, and that 96 goes into the last word of
        // its level entry.
        const size_t stub = Align16(b);
        b.resize(stub + 16);
        PutName(b, stub, models[i].name);
        Put32(b, at + 72 * i + 24 + 12 * k + 8, uint32_t(stub));
      }
  }
  if (!pictures.empty())
  {
    const size_t at = Align16(b);
    b.resize(at + 48 * pictures.size());
    chunks.push_back({Id("TXHD"), uint32_t(at), uint32_t(pictures.size())});
    for (size_t i = 0; i < pictures.size(); ++i)
    {
      const size_t rec = at + 48 * i;
      PutName(b, rec, pictures[i].name);
      std::memcpy(b.data() + rec + 16, &pictures[i].width, 2);
      std::memcpy(b.data() + rec + 18, &pictures[i].height, 2);
      const int16_t noPalette = -1;
      std::memcpy(b.data() + rec + 22, &noPalette, 2);
      std::memcpy(b.data() + rec + 32, &pictures[i].flags, 4);
    }
  }
  if (in.plhdRecords)
  {
    const size_t at = Align16(b);
    b.resize(at + 24 * size_t(in.plhdRecords));
    chunks.push_back({Id("PLHD"), uint32_t(at), in.plhdRecords});
  }
  if (!in.placements.empty())
  {
    const size_t at = Align16(b);
    b.resize(at + 36 * in.placements.size());
    chunks.push_back({Id("PTHD"), uint32_t(at), uint32_t(in.placements.size())});
    for (size_t i = 0; i < in.placements.size(); ++i)
    {
      const Placement& p = in.placements[i];
      const size_t rec = at + 36 * i;
      PutName(b, rec, p.name);
      const float pos[2] = {p.x, p.z};
      std::memcpy(b.data() + rec + 16, pos, 8);
      // The table was sized in full before this loop, so the copies land behind it. Each takes 32
      // bytes: the name, then 16 zero bytes that the record's second offset points to.
      const size_t copy = Align16(b);
      b.resize(copy + 32);
      PutName(b, copy, p.name);
      Put32(b, rec + 24, uint32_t(copy));
      Put32(b, rec + 28, uint32_t(copy + 16));
    }
  }
  if (in.worldHeader)
  {
    const size_t at = Align16(b);
    b.resize(at + 32);
    chunks.push_back({Id("WHDR"), uint32_t(at), 1});
  }
  if (in.padding)
    b.resize(b.size() + in.padding, 0);
  // Taken after the padding, so filler lies between the chunks and the index. The header can be
  // written only once this offset is known.
  const size_t index = Align16(b);
  b.resize(index + 12 * chunks.size());
  for (size_t i = 0; i < chunks.size(); ++i)
  {
    Put32(b, index + 12 * i, chunks[i].id);
    Put32(b, index + 12 * i + 4, chunks[i].offset);
    Put32(b, index + 12 * i + 8, chunks[i].count);
  }
  Put32(b, 0, uint32_t(index));
  Put32(b, 4, uint32_t(chunks.size()));
  return b;
}

Bytes Empty()
{
  // With no chunks the index offset is 16 and the count 0, so the result is 16 bytes long.
  return Build(Set{});
}

// Follows the header, index and record offsets without checking them against the size, so the set
// must have been accepted beforehand.
std::string Describe(const Bytes& b)
{
  char line[160];
  std::string text;
  const uint32_t index = Get32(b, 0), count = Get32(b, 4);
  std::snprintf(line, sizeof line, "set: %zu bytes, %u chunks\n", b.size(), count);
  text += line;
  for (uint32_t i = 0; i < count; ++i)
  {
    const uint32_t id = Get32(b, index + 12 * i), at = Get32(b, index + 12 * i + 4),
                   n = Get32(b, index + 12 * i + 8);
    const char c[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    std::snprintf(line, sizeof line, "chunk %s at %u: %u records\n", c, at, n);
    text += line;
    // Stride 0 marks kinds without named records, which get their chunk line and no more.
    const uint32_t stride = id == Id("OBHD")   ? 72
                            : id == Id("TXHD") ? 48
                            : id == Id("PTHD") ? 36
                                               : 0;
    for (uint32_t r = 0; stride && r < n; ++r)
    {
      const size_t rec = at + size_t(stride) * r;
      // The 17th byte stays 0, so a name filling all 16 bytes still ends.
      char name[17] = {};
      std::memcpy(name, b.data() + rec, 16);
      if (id == Id("OBHD"))
      {
        int16_t levels;
        std::memcpy(&levels, b.data() + rec + 22, 2);
        std::snprintf(line, sizeof line, "  model %s: %d levels\n", name, levels);
      }
      else
        std::snprintf(line, sizeof line, "  %s %s\n", id == Id("TXHD") ? "picture" : "placement",
                      name);
      text += line;
    }
  }
  return text;
}
namespace
{
// 32-bit FNV-1a. The cast to uint8_t keeps the result the same whether char is signed or not.
uint32_t NameHash(const std::string& name)
{
  uint32_t h = 2166136261u;
  for (char c : name)
    h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

bool Tps(const Texture& t, Bytes* out)
{
  pictools::Picture p;
  p.width = t.width;
  p.height = t.height;
  p.pixels = TexturePixels(t);
  std::string error;
  const auto format =
      t.format == 27 ? pictools::TpsFormat::Index8High : pictools::TpsFormat::Colour32;
  return pictools::MakeTps(p, format, t.swapped, t.translucent, out, &error);
}

uint32_t Read32(const Bytes& b, size_t at)
{
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Appends the value low byte first, unlike the three-argument overload, which overwrites in place.
void Put32(Bytes& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
} // namespace

std::vector<uint32_t> TexturePixels(const Texture& t)
{
  // Pixels of the wrong count are ignored and the pattern is drawn instead. The product is taken
  // in size_t so that it cannot wrap at 32 bits.
  if (t.pixels.size() == size_t{t.width} * t.height && !t.pixels.empty())
    return t.pixels;
  const uint32_t h = NameHash(t.name);
  const uint32_t a = t.colour ? t.colour : (0xFF000000u | (h & 0x00FFFFFFu));
  const uint32_t b = 0xFF000000u | (((h >> 8) & 0x00FFFFFFu) ^ 0x00404040u);
  // A 16 x 16 texture gets cells of 4 pixels. The minimum of 2 also keeps the divisions below from
  // dividing by zero.
  const uint32_t cell = std::max(2u, std::min(t.width, t.height) / 4);
  std::vector<uint32_t> px;
  px.reserve(size_t{t.width} * t.height);
  for (uint32_t y = 0; y < t.height; ++y)
    for (uint32_t x = 0; x < t.width; ++x)
    {
      // Four quadrant shades over a checker, so turns and flips show; a translucent texture
      // fades from opaque at the top to clear at the bottom in four bands.
      uint32_t c = ((x / cell + y / cell) & 1) ? a : b;
      // Halves each colour channel and keeps alpha. The mask clears every channel's low bit first,
      // so none shifts into the channel below.
      if (x >= t.width / 2)
        c = (c & 0xFF000000u) | ((c & 0x00FEFEFEu) >> 1);
      if (y >= t.height / 2)
        c ^= 0x00800000u;
      // The bands' alphas are 255, 192, 128 and 64 from top to bottom.
      if (t.translucent)
        c = (c & 0x00FFFFFFu) | (255u - 255u * (y * 4 / t.height) / 4) << 24;
      px.push_back(c);
    }
  return px;
}

Bytes BuildPicture(const Texture& texture)
{
  Bytes out;
  if (!Tps(texture, &out))
    return {};
  return out;
}

TexturePair BuildTextures(const std::vector<Texture>& textures)
{
  TexturePair pair;
  Put32(pair.tdd, static_cast<uint32_t>(textures.size()));
  Put32(pair.tdi, static_cast<uint32_t>(textures.size()));
  for (const Texture& t : textures)
  {
    Bytes tps;
    // One texture that fails empties the whole pair. The limit of 15 leaves a NUL in the 16-byte
    // name field.
    if (!Tps(t, &tps) || t.name.size() > 15)
      return {};
    const uint32_t palette = Read32(tps, 16), image = Read32(tps, 20);
    Bytes rec(56, 0);
    std::memcpy(rec.data(), t.name.data(), t.name.size());
    // The size comes from the picture's own header, not from the texture, so it is the size as
    // stored.
    const uint16_t w = static_cast<uint16_t>(Read32(tps, 0)),
                   hh = static_cast<uint16_t>(Read32(tps, 4));
    std::memcpy(rec.data() + 16, &w, 2);
    std::memcpy(rec.data() + 18, &hh, 2);
    const uint16_t format = static_cast<uint16_t>(Read32(tps, 8));
    const uint16_t drawFlags =
        static_cast<uint16_t>((t.swapped ? 0x2 : 0) | (t.translucent ? 0x1 : 0));
    std::memcpy(rec.data() + 44, &format, 2);
    std::memcpy(rec.data() + 46, &drawFlags, 2);
    std::memcpy(rec.data() + 48, &image, 4);
    std::memcpy(rec.data() + 52, &palette, 4);
    pair.tdi.insert(pair.tdi.end(), rec.begin(), rec.end());
    // Drops the picture's 28-byte header, whose needed fields are now in the record. Both outputs
    // grow in the same pass, so blocks and records share one order.
    pair.tdd.insert(pair.tdd.end(), tps.begin() + 28, tps.end());
  }
  return pair;
}
} // namespace carset
