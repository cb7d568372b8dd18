// dumpcablib.cpp -- lists the arcade engine's library and world files, and exits 1 on what the
// image's loader would refuse (docs/cabinet-data.md).
//
//   dumpcablib objects.rom [textures.rom]    the models, textures and fonts; the texels
//                                            checked against the second file when given
//   dumpcablib worlds.rom                    each world's nodes as a tree
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/mkcablib/cablib.h"

namespace
{
using namespace cablib;
using Bytes = std::vector<uint8_t>;

// Reads a whole file into memory and picks one of two listings by its opening tag: an object
// library goes to Objects, anything else to Worlds. Both test offsets and counts read from the
// file before following them, and report trouble through Bad, which sets the shared s_bad and lets
// the caller decide whether to go on. Damage to a table ends the listing, while damage to one
// entry skips or flags that entry. main returns s_bad, so the exit code is 1 after a single
// refusal; 2 is kept for bad usage and unreadable files.
int s_bad = 0;
void Bad(const std::string& why)
{
  std::printf("REFUSED: %s\n", why.c_str());
  s_bad = 1;
}

// Bounds test for count records of size bytes at offset. It is done in 64 bits with the offset
// compared first, so the subtraction cannot go below zero and a large 32-bit count cannot wrap.
// With offset 100, 3 records of 24 and 160 bytes, 72 > 60 and the answer is no. A count of 0
// passes at any offset up to the end.
bool Inside(uint64_t offset, uint64_t count, uint64_t size, uint64_t bytes)
{
  return offset <= bytes && count * size <= bytes - offset;
}

// A name fills a 16-byte field and has no terminator when it is 16 characters long, hence strnlen.
// The caller must already know that the field lies inside b.
std::string Name(const Bytes& b, size_t at)
{
  return std::string(reinterpret_cast<const char*>(&b[at]),
                     strnlen(reinterpret_cast<const char*>(&b[at]), 16));
}

void Objects(const Bytes& b, const Bytes* tex)
{
  if (b.size() < HEADER || std::memcmp(b.data(), "CABOBJ", 6) != 0)
    return Bad("not an object library");
  const uint32_t size = U32(b, 8);
  // From here on the header's size is the limit, not the file's length, so bytes after it count as
  // outside.
  if (size > b.size())
    return Bad("shorter than its header says");
  const uint32_t nm = U32(b, 0x60), nt = U32(b, 0x64);
  std::printf("objects.rom: %u bytes, %u models, %u textures, %u fonts\n", size, nm, nt,
              U32(b, 0x44));
  if (nm > MAX_ENTRIES || nt > MAX_ENTRIES)
    return Bad("more than 4096 entries");
  if (!Inside(HEADER, nm, MODEL, size) || !Inside(HEADER + uint64_t(nm) * MODEL, nt, TEXDESC, size))
    return Bad("records past the end");
  const uint32_t objects = U32(b, 0x58), names = U32(b, 0x5C), attach = U32(b, 0x4C);
  if (!Inside(objects, nm, OBJENTRY, size) || !Inside(names, nt, TEXNAME, size) ||
      U32(b, 0x50) > MAX_ENTRIES || !Inside(attach, U32(b, 0x50), ATTACH, size))
    return Bad("tables past the end");
  for (uint32_t i = 0; i < nm; i++)
  {
    const size_t e = objects + size_t(i) * OBJENTRY;
    // Name entries carry their record's index, so names and records may stand in different orders.
    const uint32_t index = U32(b, e + 16);
    if (index >= nm)
    {
      Bad("model name " + Name(b, e) + " names no model");
      continue;
    }
    const size_t rec = HEADER + size_t(index) * MODEL;
    const uint32_t nlods = U32(b, rec + 8);
    std::printf("model %-16s range %g radius %g levels %u\n", Name(b, e).c_str(), F32(b, rec),
                F32(b, rec + 4), nlods);
    // The 140-byte record has room for four levels: 12 + 4 * 32. A larger count would read into
    // the next record.
    if (nlods < 1 || nlods > 4)
    {
      Bad("model " + Name(b, e) + " without levels");
      continue;
    }
    for (uint32_t k = 0; k < nlods; k++)
    {
      const size_t l = rec + 12 + k * 32;
      const uint32_t verts = U32(b, l + 8), tris = U32(b, l + 16), norms = U32(b, l + 20);
      const uint16_t nv = U16(b, l + 12), nt2 = U16(b, l + 14);
      std::printf("  level %u: from %g, %s%s%u vertices, %u triangles\n", k, F32(b, l),
                  U32(b, l + 4) & 1 ? "far, " : "", U32(b, l + 4) & 2 ? "lit, " : "", nv, nt2);
      // An offset of 0 for the normals means the level has none, which is accepted.
      if (!Inside(verts, nv, VERTEX, size) || !Inside(tris, nt2, TRIANGLE, size) ||
          (norms && !Inside(norms, nv, 12, size)))
      {
        Bad("model " + Name(b, e) + ": arrays past the end");
        continue;
      }
      if (nv > MAX_VERTS)
        Bad("model " + Name(b, e) + ": more than 2037 vertices (the draw stops)");
      for (uint32_t j = 0; j < nv; j++)
      {
        // A link is a forward distance from vertex j, 0 meaning none. With 24 vertices, a link of
        // 3 at vertex 20 reaches 23 and passes; 4 does not.
        const uint16_t link = U16(b, verts + j * VERTEX + 20);
        if (link && j + link >= nv)
          Bad("model " + Name(b, e) + ": vertex " + std::to_string(j) + " links outside");
      }
      for (uint32_t j = 0; j < nt2; j++)
      {
        for (int c = 0; c < 3; c++)
          if (U16(b, tris + j * TRIANGLE + size_t(c) * 2) >= nv)
            Bad("model " + Name(b, e) + ": triangle " + std::to_string(j) + " index outside");
        const uint16_t t = U16(b, tris + j * TRIANGLE + 6);
        // 0xFFFF marks a triangle without a texture.
        if (t != 0xFFFF && t >= nt)
          Bad("model " + Name(b, e) + ": triangle " + std::to_string(j) + " texture out of range");
      }
    }
  }
  for (uint32_t i = 0; i < nt; i++)
  {
    const size_t e = names + size_t(i) * TEXNAME;
    const uint32_t index = U32(b, e + 16);
    if (index >= nt)
    {
      Bad("texture name " + Name(b, e) + " names no texture");
      continue;
    }
    const size_t d = HEADER + size_t(nm) * MODEL + size_t(index) * TEXDESC;
    const uint32_t w = U16(b, d + 4), h = U16(b, d + 6), bytes = U32(b, d + 12), at = U32(b, d + 8);
    std::printf("texture %-16s %ux%u format %u unit %d levels %u-%u, %u bytes at %u\n",
                Name(b, e).c_str(), w, h, b[d + 2], b[d + 3] >> 7, b[d + 1], b[d], bytes, at);
    auto pow2 = [](uint32_t x) { return x && x <= 256 && !(x & (x - 1)); };
    const int f = b[d + 2];
    // The side tests come first so that a zero side never reaches the division, and LevelsBytes
    // comes last, once the level numbers are known to be in order and at most 8. A longer side of
    // 64 needs large level 2, as 256 >> 2 is 64.
    if (!pow2(w) || !pow2(h) || std::max(w, h) / std::min(w, h) > 8 ||
        !((f >= 0 && f <= 4) || (f >= 8 && f <= 13)) || (256u >> b[d + 1]) != std::max(w, h) ||
        b[d] > 8 || b[d] < b[d + 1] || bytes != LevelsBytes(b[d], b[d + 1], w, h, f))
      Bad("texture " + Name(b, e) + ": not one the board draws");
    if (tex && !Inside(at, bytes, 1, tex->size()))
      Bad("texture " + Name(b, e) + ": texels outside textures.rom");
  }
  const uint32_t fonts = U32(b, 0x40), nf = U32(b, 0x44);
  if (nf > MAX_ENTRIES || !Inside(fonts, nf, FONT, size))
    return Bad("fonts past the end");
  for (uint32_t i = 0; i < nf; i++)
  {
    const size_t e = fonts + size_t(i) * FONT;
    const uint32_t sheet = U32(b, e + 16), glyphs = U32(b, e + 20), at = U32(b, e + 24);
    std::printf("font %-16s sheet %u (%ux%u), %u glyphs, line %u, space %u\n", Name(b, e).c_str(),
                sheet, U16(b, e + 32), U16(b, e + 34), glyphs, U16(b, e + 28), U16(b, e + 30));
    if (sheet >= nt || !Inside(at, glyphs, GLYPH, size))
      Bad("font " + Name(b, e) + ": sheet or glyphs out of range");
  }
}

void Worlds(const Bytes& b)
{
  if (b.size() < 4 || U32(b, 0) > (b.size() - 4) / WORLD_ENTRY)
    return Bad("the world table past the end");
  const uint32_t n = U32(b, 0);
  for (uint32_t w = 0; w < n; w++)
  {
    const uint32_t first = U32(b, 4 + w * WORLD_ENTRY);
    // The table stores no node count, so a world runs to the nearest higher start, or to the end
    // of the file. Two worlds starting at 44 and 196 give the first (196 - 44) / 76 = 2 nodes.
    uint64_t end = b.size();
    for (uint32_t k = 0; k < n; k++)
      if (U32(b, 4 + k * WORLD_ENTRY) > first && U32(b, 4 + k * WORLD_ENTRY) < end)
        end = U32(b, 4 + k * WORLD_ENTRY);
    if (first > b.size())
    {
      Bad("world " + Name(b, 4 + w * WORLD_ENTRY + 4) + " past the end");
      continue;
    }
    const uint32_t nodes = uint32_t((end - first) / NODE);
    std::printf("world %s: %u nodes\n", Name(b, 4 + w * WORLD_ENTRY + 4).c_str(), nodes);
    // Marks visited nodes, so links that form a loop end in a refusal instead of an endless walk.
    std::vector<bool> seen(nodes);
    struct Walk
    {
      int16_t node;
      int depth;
    };
    std::vector<Walk> stack = {{0, 0}};
    while (!stack.empty())
    {
      Walk at = stack.back();
      stack.pop_back();
      // Follows one chain of siblings to its end, stacking first children for later. A chain is
      // thus printed whole before the nodes below it: if 0 has child 1 and sibling 2, the order is
      // 0, 2, 1, and the indent shows the depth.
      for (int16_t i = at.node; i >= 0;)
      {
        if (uint32_t(i) >= nodes)
        {
          Bad("node " + std::to_string(i) + " outside its world");
          break;
        }
        if (seen[size_t(i)])
        {
          Bad("node " + std::to_string(i) + " reached twice");
          break;
        }
        seen[size_t(i)] = true;
        const size_t p = first + size_t(i) * NODE;
        std::printf("%*s%-16s at %g %g %g flags 0x%X\n", 2 + 2 * at.depth, "", Name(b, p).c_str(),
                    F32(b, p + 52), F32(b, p + 56), F32(b, p + 60), U32(b, p + 64));
        // Links are signed, and a negative one means no child or no further sibling.
        const int16_t child = int16_t(U16(b, p + 70));
        if (child >= 0)
          stack.push_back({child, at.depth + 1});
        i = int16_t(U16(b, p + 68));
      }
    }
  }
}

Bytes Read(const char* path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
  {
    std::fprintf(stderr, "dumpcablib: cannot read %s\n", path);
    std::exit(2);
  }
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 2 || argc > 3)
  {
    std::fprintf(stderr, "usage: dumpcablib objects.rom [textures.rom] | dumpcablib worlds.rom\n");
    return 2;
  }
  const Bytes b = Read(argv[1]);
  if (b.size() >= 6 && std::memcmp(b.data(), "CABOBJ", 6) == 0)
  {
    const Bytes tex = argc == 3 ? Read(argv[2]) : Bytes();
    // A null second argument leaves out the check of texel ranges; the descriptors are still
    // tested.
    Objects(b, argc == 3 ? &tex : nullptr);
  }
  else
    Worlds(b);
  return s_bad;
}
