// r2_builder.cpp -- world data file builder.
#include "tools/mkr2/r2_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/mktps/picture_writer.h"

namespace r2build
{
namespace
{
constexpr uint32_t DIRECTORY = 0x200000;
// The file header; nothing else is written before the directory.
constexpr uint32_t HEADER_BYTES = 136;
constexpr uint32_t DIR_ENTRY = 76;
constexpr char SIGNATURE[] = "Tobiq Ferneld Rules";

void Put32(Bytes& b, size_t at, uint32_t v)
{
  if (b.size() < at + 4)
    b.resize(at + 4);
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void Append32(Bytes& b, uint32_t v)
{
  Put32(b, b.size(), v);
}

void AppendName(Bytes& b, const std::string& name)
{
  char field[12] = {};
  std::strncpy(field, name.c_str(), 11);
  b.insert(b.end(), field, field + 12);
}

uint32_t Get32(const Bytes& b, size_t at)
{
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
  return v;
}

uint32_t RecordSize(const Entry& e)
{
  return static_cast<uint32_t>(e.data.size() + 20 + 16 * e.refs.size());
}

Bytes Record(const Entry& e, const Options& o)
{
  Bytes refs;
  for (const Reference& r : e.refs)
  {
    AppendName(refs, r.name);
    Append32(refs, r.place);
  }
  Bytes out;
  const uint32_t kindSize =
      (static_cast<uint32_t>(static_cast<uint8_t>(e.name.empty() ? '_' : e.name[0])) << 24) |
      (static_cast<uint32_t>(e.data.size()) & 0xFFFFFF);
  if (o.scene)
    out.insert(out.end(), refs.begin(), refs.end());
  Append32(out, kindSize);
  out.insert(out.end(), e.data.begin(), e.data.end());
  Append32(out, static_cast<uint32_t>(e.refs.size()));
  if (!o.scene)
    out.insert(out.end(), refs.begin(), refs.end());
  AppendName(out, e.name);
  return out;
}

bool IsTexture(const Entry& e)
{
  return !e.unused && !e.name.empty() &&
         (e.name[0] == 'T' || e.name[0] == 'M' || e.name[0] == 't' || e.name[0] == 'm');
}

bool Check(const std::vector<Entry>& entries, std::string* error)
{
  for (const Entry& e : entries)
  {
    if (e.name.size() != 11)
    {
      *error = "entry name '" + e.name + "' is not 11 characters";
      return false;
    }
    if (e.data.size() % 4 || e.data.size() >= (1u << 23))
    {
      *error = "entry " + e.name + ": data size must be a multiple of 4 below 8 MB";
      return false;
    }
    if (!e.unused && e.data.empty())
    {
      *error = "entry " + e.name + " has no data (an empty entry is an unused one)";
      return false;
    }
  }
  return true;
}

pictools::Picture PictureOf(const Entry& e)
{
  pictools::Picture pic;
  if (e.data.size() < 36)
    return pic;
  const uint32_t p = Get32(e.data, 4), bpp = Get32(e.data, 8);
  pic.width = Get32(e.data, 16);
  pic.height = Get32(e.data, 20);
  const size_t pixels = 36 + 4 * static_cast<size_t>(p);
  const uint64_t count = static_cast<uint64_t>(pic.width) * pic.height;
  if (count == 0 || count > (1u << 22) || pixels + count * bpp > e.data.size())
  {
    pic.width = pic.height = 0;
    return pic;
  }
  pic.pixels.resize(count);
  for (uint64_t i = 0; i < count; ++i)
  {
    const size_t at = pixels + i * bpp;
    uint32_t v;
    if (bpp >= 4)
      v = Get32(e.data, at);
    else if (p && bpp == 1)
      v = e.data[at] < p ? Get32(e.data, 36 + 4 * e.data[at]) : 0;
    else
      v = e.data[at] * 0x010101u;
    pic.pixels[i] = v | 0xFF000000u;
  }
  return pic;
}
} // namespace

Bytes TextureData(const Texture& t)
{
  Bytes d;
  Append32(d, 0); // header word 1: not interpreted
  Append32(d, static_cast<uint32_t>(t.palette.size()));
  Append32(d, t.bytesPerPixel);
  Append32(d, t.format);
  Append32(d, t.width);
  Append32(d, t.height);
  d.resize(36, 0);
  for (uint32_t w : t.palette)
    Append32(d, w);
  d.insert(d.end(), t.pixels.begin(), t.pixels.end());
  d.resize((d.size() + 3) & ~size_t{3}, 0);
  return d;
}

Texture PatternTexture(uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                       uint32_t paletteWords, uint32_t seed)
{
  Texture t;
  t.bytesPerPixel = bytesPerPixel;
  t.width = width;
  t.height = height;
  t.format = bytesPerPixel == 4 ? 0 : 0x13;
  for (uint32_t i = 0; i < paletteWords; ++i)
    t.palette.push_back(0xFF000000u | (i * 0x010305u + seed));
  t.pixels.resize(static_cast<size_t>(width) * height * bytesPerPixel);
  uint32_t s = seed * 2654435761u + 1;
  for (uint8_t& b : t.pixels)
  {
    s = s * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(paletteWords && bytesPerPixel == 1 ? (s >> 24) % paletteWords
                                                                : s >> 24);
  }
  return t;
}

uint32_t CheckWord(const Entry& e)
{
  if (e.hasCheck)
    return e.check;
  uint32_t h = 2166136261u;
  for (char c : e.name)
    h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  for (uint8_t b : e.data)
    h = (h ^ b) * 16777619u;
  return h;
}

uint32_t CheckValue(const std::vector<Entry>& entries)
{
  uint32_t v = 0;
  for (const Entry& e : entries)
    if (!e.unused)
      v ^= CheckWord(e) + static_cast<uint32_t>(e.data.size());
  return v;
}

std::vector<uint32_t> RecordOffsets(const std::vector<Entry>& entries, const Options&)
{
  std::vector<uint32_t> out;
  uint32_t at = DIRECTORY + DIR_ENTRY * static_cast<uint32_t>(entries.size());
  at = (at + 15) & ~15u;
  for (const Entry& e : entries)
  {
    if (e.unused)
    {
      out.push_back(0);
      continue;
    }
    out.push_back(at);
    at += RecordSize(e);
  }
  return out;
}

Bytes EntryRecord(const Entry& entry, const Options& options)
{
  return Record(entry, options);
}

bool Build(const std::vector<Entry>& entries, const Options& options, Bytes* out,
           std::string* error)
{
  if (!Check(entries, error))
    return false;
  Bytes& f = *out;
  if (options.reuseGap && f.size() >= DIRECTORY)
  {
    f.resize(DIRECTORY);
    std::memset(f.data(), 0, HEADER_BYTES);
  }
  else
    f.assign(DIRECTORY, 0);
  std::memcpy(f.data(), SIGNATURE, sizeof(SIGNATURE));
  Put32(f, 20, 136);
  Put32(f, 24, 0);
  Put32(f, 32, options.headerWord);
  Put32(f, 44, static_cast<uint32_t>(entries.size()));
  const std::vector<uint32_t> offsets = RecordOffsets(entries, options);
  f.resize(DIRECTORY + DIR_ENTRY * entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i)
  {
    const Entry& e = entries[i];
    const size_t d = DIRECTORY + DIR_ENTRY * i;
    Put32(f, d, offsets[i]);
    Put32(f, d + 4, e.unused ? 0 : static_cast<uint32_t>(e.data.size()));
    Put32(f, d + 8, static_cast<uint32_t>(e.refs.size()));
    std::memcpy(&f[d + 12], e.name.data(), 11);
    Put32(f, d + 64, CheckWord(e));
  }
  for (size_t i = 0; i < entries.size(); ++i)
  {
    if (entries[i].unused)
      continue;
    const Bytes rec = Record(entries[i], options);
    if (f.size() < offsets[i])
      f.resize(offsets[i], 0);
    f.insert(f.end(), rec.begin(), rec.end());
  }
  return true;
}

std::map<std::string, Bytes> TpsFiles(const std::vector<Entry>& entries, std::string* error)
{
  std::map<std::string, Bytes> files;
  for (const Entry& e : entries)
  {
    if (!IsTexture(e))
      continue;
    const pictools::Picture pic = PictureOf(e);
    Bytes tps;
    std::string why = "its texture header does not match its data";
    if (pic.width == 0 || !pictools::MakeTps(pic, false, false, false, &tps, &why))
    {
      if (error && error->empty())
        *error = "texture " + e.name + " has no picture: " + why;
      continue;
    }
    files[e.name + ".tps"] = tps;
  }
  return files;
}

bool Write(const std::string& path, const std::vector<Entry>& entries, const Options& options,
           std::string* error, const std::string& tpsFolder)
{
  Bytes bytes;
  if (!Build(entries, options, &bytes, error))
    return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
  {
    *error = "cannot write " + path;
    return false;
  }
  // The 2 MB before the directory stay a hole: write the header, then seek over the gap.
  out.write(reinterpret_cast<const char*>(bytes.data()), 136);
  out.seekp(DIRECTORY);
  out.write(reinterpret_cast<const char*>(bytes.data()) + DIRECTORY,
            static_cast<std::streamsize>(bytes.size() - DIRECTORY));
  if (!out)
  {
    *error = "cannot write " + path;
    return false;
  }
  if (!tpsFolder.empty())
  {
    std::string why;
    const auto files = TpsFiles(entries, &why);
    if (!why.empty())
    {
      *error = why;
      return false;
    }
    for (const auto& [name, tps] : files)
    {
      if (!pictools::WriteFile((std::filesystem::path(tpsFolder) / name).string(), tps))
      {
        *error = "cannot write " + name;
        return false;
      }
    }
  }
  return true;
}

namespace
{
bool ParseData(const std::string& kind, const std::string& spec, const std::string& base, Entry* e,
               std::string* error)
{
  if (kind == "unused")
  {
    e->unused = true;
    return true;
  }
  if (kind == "texture")
  {
    unsigned w = 0, h = 0, bpp = 0, p = 0, format = 0;
    if (std::sscanf(spec.c_str(), "%ux%ux%u", &w, &h, &bpp) != 3 || w == 0 || h == 0 || bpp == 0 ||
        bpp > 4)
    {
      *error = "texture data is WxHxBPP[:pN][:fN]: " + spec;
      return false;
    }
    for (size_t at = spec.find(':'); at != std::string::npos; at = spec.find(':', at + 1))
    {
      if (spec[at + 1] == 'p')
        p = static_cast<unsigned>(std::stoul(spec.substr(at + 2)));
      else if (spec[at + 1] == 'f')
        format = static_cast<unsigned>(std::stoul(spec.substr(at + 2), nullptr, 0));
    }
    Texture t =
        PatternTexture(w, h, bpp, p, static_cast<uint32_t>(std::hash<std::string>{}(e->name)));
    if (format)
      t.format = format;
    e->data = TextureData(t);
    return true;
  }
  if (kind != "data")
  {
    *error = "unknown kind " + kind;
    return false;
  }
  if (spec.rfind("hex:", 0) == 0)
  {
    const std::string hex = spec.substr(4);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      e->data.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  else if (spec.rfind("zero:", 0) == 0)
    e->data.assign(std::stoul(spec.substr(5)), 0);
  else if (spec.rfind("words:", 0) == 0)
  {
    std::stringstream ss(spec.substr(6));
    std::string w;
    while (std::getline(ss, w, ','))
      Append32(e->data, static_cast<uint32_t>(std::stoul(w, nullptr, 0)));
  }
  else if (spec.rfind("file:", 0) == 0)
  {
    std::ifstream in(std::filesystem::path(base) / spec.substr(5), std::ios::binary);
    if (!in)
    {
      *error = "cannot read " + spec.substr(5);
      return false;
    }
    e->data.assign(std::istreambuf_iterator<char>(in), {});
  }
  else
  {
    *error = "data is hex:, zero:, words: or file:: " + spec;
    return false;
  }
  e->data.resize((e->data.size() + 3) & ~size_t{3}, 0);
  return true;
}
} // namespace

bool ParseManifest(const std::string& text, const std::string& baseFolder,
                   std::vector<Entry>* entries, Options* options, std::string* error)
{
  std::stringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line))
  {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos)
      line.resize(hash);
    std::stringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;)
      w.push_back(s);
    if (w.empty())
      continue;
    if (w.size() == 1 && w[0] == "scene")
    {
      options->scene = true;
      continue;
    }
    if (w.size() < 2 || (w[1] != "unused" && w.size() < 3))
    {
      *error = "line " + std::to_string(number) + ": NAME KIND DATA [REFS]";
      return false;
    }
    Entry e;
    e.name = w[0];
    for (char& c : e.name)
      if (c == '~')
        c = ' ';
    std::string err;
    if (!ParseData(w[1], w.size() > 2 ? w[2] : "", baseFolder, &e, &err))
    {
      *error = "line " + std::to_string(number) + ": " + err;
      return false;
    }
    for (size_t i = 3; i < w.size(); ++i)
    {
      const size_t at = w[i].rfind('@');
      if (at == std::string::npos)
      {
        *error = "line " + std::to_string(number) + ": a reference is NAME@PLACE or @PLACE";
        return false;
      }
      e.refs.push_back(
          {w[i].substr(0, at), static_cast<uint32_t>(std::stoul(w[i].substr(at + 1), nullptr, 0))});
    }
    entries->push_back(e);
  }
  return true;
}

namespace
{
void MeshPut32(Bytes& d, uint32_t at, uint32_t v)
{
  std::memcpy(d.data() + at, &v, 4);
}

void MeshPutF(Bytes& d, uint32_t at, float v)
{
  std::memcpy(d.data() + at, &v, 4);
}
} // namespace

namespace
{
// Material descriptor of a group at mat; the texture goes in as a reference by name.
void PutMaterial(Entry& e, uint32_t mat, const Mesh& m, const MeshGroup& g)
{
  Bytes& d = e.data;
  const uint16_t flags = static_cast<uint16_t>((g.texture.empty() ? 0 : 1) | g.flags);
  std::memcpy(d.data() + mat, &flags, 2);
  const uint16_t first = static_cast<uint16_t>(g.firstPair);
  std::memcpy(d.data() + mat + 2, &first, 2);
  const int32_t count =
      g.pairCount >= 0 ? g.pairCount : static_cast<int32_t>(m.pairs.size()) - g.firstPair;
  MeshPut32(d, mat + 4, static_cast<uint32_t>(count > 0 ? count : 0));
  MeshPut32(d, mat + 8, g.id);
  MeshPutF(d, mat + 12, g.shininess);
  MeshPutF(d, mat + 16, g.specular);
  if (!g.texture.empty())
    e.refs.push_back({g.texture, mat + 20});
  for (int i = 0; i < 4; ++i)
    MeshPutF(d, mat + 24 + 4 * i, g.color[i]);
  MeshPut32(d, mat + 40, g.colorSlot);
  MeshPutF(d, mat + 44, g.scroll[0]);
  MeshPutF(d, mat + 48, g.scroll[1]);
}

void PutCorners(Bytes& d, uint32_t at, const std::vector<std::array<float, 3>>& corners)
{
  const uint32_t n = static_cast<uint32_t>(corners.size() < 8 ? corners.size() : 8);
  MeshPut32(d, at, n);
  for (uint32_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      MeshPutF(d, at + 4 + 12 * i + 4 * c, corners[i][c]);
}

uint32_t Groups(const Mesh& m, uint32_t* triangles)
{
  uint32_t groups = 0;
  *triangles = 0;
  for (const MeshPart& p : m.parts)
    for (const MeshGroup& g : p.groups)
    {
      ++groups;
      *triangles += static_cast<uint32_t>(g.triangles.size());
    }
  return groups;
}
} // namespace

Mesh FlatQuad(const std::string& texture, float x0, float x1, float y0, float y1, float u0,
              float u1, float v0, float v1)
{
  Mesh m;
  m.positions = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}};
  m.pairs = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
  m.colorNormals = {0};
  m.normals = {{0.0f, 0.0f, 1.0f}};
  m.colorWeights = {{1, 1, 1, 1}};
  MeshGroup g;
  g.texture = texture;
  g.color[0] = g.color[1] = g.color[2] = g.color[3] = 1.0f;
  g.flags = 0x2 | 0x8;
  g.triangles.push_back({0, 0, 0, 1, 0, 1, 2, 0, 2});
  g.triangles.push_back({0, 0, 0, 2, 0, 2, 3, 0, 3});
  MeshPart part;
  part.groups.push_back(g);
  for (int c = 0; c < 8; ++c)
    m.corners.push_back({(c & 1) ? x1 : x0, (c & 2) ? y1 : y0, 0.0f});
  part.corners = m.corners;
  m.sphere[3] = part.sphere[3] =
      std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)}) * 1.4143f;
  m.parts.push_back(part);
  return m;
}

Entry MeshEntry(const std::string& name, const Mesh& m)
{
  Entry e;
  e.name = name;
  uint32_t triangles = 0;
  const uint32_t groups = Groups(m, &triangles);
  const uint32_t meshes = MESH_HEADER_BYTES;
  const uint32_t entries = meshes + 224 * static_cast<uint32_t>(m.parts.size());
  const uint32_t tris = entries + 16 * groups;
  const uint32_t materials = tris + 64 * triangles;
  const uint32_t vertices = materials + 64 * groups;
  const uint32_t pairs = vertices + 32 * static_cast<uint32_t>(m.positions.size());
  const uint32_t colors = pairs + 8 * static_cast<uint32_t>(m.pairs.size());
  const uint32_t normals = colors + 32 * static_cast<uint32_t>(m.colorNormals.size());
  const uint32_t lights = normals + 16 * static_cast<uint32_t>(m.normals.size());
  const uint32_t table = lights + 64 * static_cast<uint32_t>(m.lights.size());
  const uint32_t end =
      table + (m.points.empty() ? 0 : 8 + 16 * static_cast<uint32_t>(m.points.size()));
  Bytes& d = e.data;
  d.assign(end, 0);
  auto pointer = [&](uint32_t place, uint32_t target)
  {
    MeshPut32(d, place, target);
    e.refs.push_back({"", place});
  };
  MeshPut32(d, 0, m.flags);
  MeshPut32(d, 4, static_cast<uint32_t>(m.parts.size()));
  MeshPut32(d, 16, groups);
  MeshPut32(d, 36, static_cast<uint32_t>(m.lights.size()));
  pointer(40, meshes);
  pointer(52, materials);
  pointer(56, vertices);
  pointer(60, pairs);
  pointer(64, colors);
  pointer(68, normals);
  if (!m.lights.empty())
    pointer(72, lights);
  for (int i = 0; i < 4; ++i)
    MeshPutF(d, 76 + 4 * i, m.sphere[i]);
  PutCorners(d, 92, m.corners);
  if (!m.points.empty())
  {
    pointer(192, table);
    MeshPut32(d, table, static_cast<uint32_t>(m.points.size()));
    pointer(table + 4, table + 8);
    for (size_t i = 0; i < m.points.size(); ++i)
      for (int c = 0; c < 4; ++c)
        MeshPutF(d, table + 8 + 16 * static_cast<uint32_t>(i) + 4 * c, m.points[i][c]);
  }
  MeshPutF(d, 196, m.lodDistance2);
  if (!m.next.empty())
    e.refs.push_back({m.next, 200});
  uint32_t group = 0, tri = 0;
  for (size_t p = 0; p < m.parts.size(); ++p)
  {
    const MeshPart& part = m.parts[p];
    const uint32_t rec = meshes + 224 * static_cast<uint32_t>(p);
    MeshPut32(d, rec + 4, static_cast<uint32_t>(part.groups.size()));
    pointer(rec + 8, entries + 16 * group);
    for (int i = 0; i < 4; ++i)
      MeshPutF(d, rec + 12 + 4 * i, part.sphere[i]);
    PutCorners(d, rec + 28, part.corners);
    for (int k = 0; k < 4; ++k)
    {
      MeshPut32(d, rec + 132 + 4 * k, part.sources[k]);
      for (int c = 0; c < 3; ++c)
        MeshPutF(d, rec + 148 + 12 * k + 4 * c, part.ownColors[k][c]);
      MeshPutF(d, rec + 196 + 4 * k, part.weights[k]);
    }
    for (const MeshGroup& g : part.groups)
    {
      const uint32_t ent = entries + 16 * group, mat = materials + 64 * group;
      MeshPut32(d, ent, static_cast<uint32_t>(g.triangles.size()));
      pointer(ent + 4, tris + 64 * tri);
      pointer(ent + 8, mat);
      for (const auto& t : g.triangles)
      {
        std::memcpy(d.data() + tris + 64 * tri + 36, t.data(), 18);
        ++tri;
      }
      PutMaterial(e, mat, m, g);
      ++group;
    }
  }
  for (size_t i = 0; i < m.positions.size(); ++i)
  {
    for (int c = 0; c < 3; ++c)
      MeshPutF(d, vertices + 32 * static_cast<uint32_t>(i) + 4 + 4 * c, m.positions[i][c]);
    MeshPutF(d, vertices + 32 * static_cast<uint32_t>(i) + 24,
             i < m.brightness.size() ? m.brightness[i] : 1.0f);
  }
  for (size_t i = 0; i < m.pairs.size(); ++i)
    for (int c = 0; c < 2; ++c)
      MeshPutF(d, pairs + 8 * static_cast<uint32_t>(i) + 4 * c, m.pairs[i][c]);
  for (size_t i = 0; i < m.colorNormals.size(); ++i)
  {
    const uint32_t at = colors + 32 * static_cast<uint32_t>(i);
    std::memcpy(d.data() + at + 4, &m.colorNormals[i], 2);
    if (i < m.colorWeights.size())
      for (int c = 0; c < 4; ++c)
        MeshPutF(d, at + 12 + 4 * c, m.colorWeights[i][c]);
  }
  for (size_t i = 0; i < m.normals.size(); ++i)
    for (int c = 0; c < 3; ++c)
      MeshPutF(d, normals + 16 * static_cast<uint32_t>(i) + 4 * c, m.normals[i][c]);
  for (size_t i = 0; i < m.lights.size(); ++i)
  {
    const MeshLight& l = m.lights[i];
    const uint32_t at = lights + 64 * static_cast<uint32_t>(i);
    for (int c = 0; c < 3; ++c)
    {
      MeshPutF(d, at + 4 * c, l.position[c]);
      MeshPutF(d, at + 12 + 4 * c, l.direction[c]);
      MeshPutF(d, at + 32 + 4 * c, l.color[c]);
    }
    MeshPutF(d, at + 24, l.range);
    MeshPutF(d, at + 28, l.falloff);
    MeshPutF(d, at + 44, l.intensity);
    MeshPut32(d, at + 48, l.word);
    d[at + 52] = l.flags;
    d[at + 53] = l.type;
    d[at + 54] = l.colorMode;
    d[at + 55] = l.spotCode;
  }
  return e;
}

Entry SceneMeshEntry(const std::string& name, const Mesh& m)
{
  Entry e;
  e.name = name;
  uint32_t triangles = 0;
  const uint32_t groups = Groups(m, &triangles);
  const uint32_t meshes = MESH_HEADER_BYTES;
  const uint32_t entries = meshes + 196 * static_cast<uint32_t>(m.parts.size());
  const uint32_t tris = entries + 12 * groups;
  const uint32_t materials = tris + 48 * triangles;
  const uint32_t vertices = materials + 64 * groups;
  const uint32_t pairs = vertices + 16 * static_cast<uint32_t>(m.positions.size());
  const uint32_t end = pairs + 8 * static_cast<uint32_t>(m.pairs.size());
  Bytes& d = e.data;
  d.assign(end, 0);
  auto pointer = [&](uint32_t place, uint32_t target)
  {
    MeshPut32(d, place, target);
    e.refs.push_back({"", place});
  };
  MeshPut32(d, 0, m.flags);
  MeshPut32(d, 4, static_cast<uint32_t>(m.parts.size()));
  pointer(40, meshes);
  pointer(56, vertices);
  pointer(60, pairs);
  uint32_t group = 0, tri = 0;
  for (size_t p = 0; p < m.parts.size(); ++p)
  {
    const uint32_t rec = meshes + 196 * static_cast<uint32_t>(p);
    MeshPut32(d, rec + 4, static_cast<uint32_t>(m.parts[p].groups.size()));
    pointer(rec + 8, entries + 12 * group);
    for (const MeshGroup& g : m.parts[p].groups)
    {
      const uint32_t ent = entries + 12 * group, mat = materials + 64 * group;
      MeshPut32(d, ent, static_cast<uint32_t>(g.triangles.size()));
      pointer(ent + 4, tris + 48 * tri);
      pointer(ent + 8, mat);
      for (const auto& t : g.triangles)
      {
        std::memcpy(d.data() + tris + 48 * tri + 28, t.data(), 18);
        ++tri;
      }
      PutMaterial(e, mat, m, g);
      ++group;
    }
  }
  for (size_t i = 0; i < m.positions.size(); ++i)
    for (int c = 0; c < 3; ++c)
      MeshPutF(d, vertices + 16 * static_cast<uint32_t>(i) + 4 * c, m.positions[i][c]);
  for (size_t i = 0; i < m.pairs.size(); ++i)
    for (int c = 0; c < 2; ++c)
      MeshPutF(d, pairs + 8 * static_cast<uint32_t>(i) + 4 * c, m.pairs[i][c]);
  return e;
}
} // namespace r2build
