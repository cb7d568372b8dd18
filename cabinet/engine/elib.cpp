// elib.cpp -- the libraries: loading and checking, texture placement and download, the
// look-ups by name.
#include "cabinet/engine/elib.h"

#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "cabinet/engine/eblit.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"

namespace eng
{
namespace
{
// Object libraries are checked in memory and recorded as slots, and their textures are placed in
// and downloaded to the memory of two texture units. A loader gets a number from NewSlot, fills a
// local LibSlot through Check, and writes the table in Finish as its last step, so a refused
// library takes no slot. The slot count, the texture cursors and the waste counter are shared by
// loading, placement and look-ups. lib_mark saves them and lib_release puts them back along with
// the arena, so what was loaded after the mark goes together.
LibSlot s_slot[LIB_SLOTS];
int s_count = 0;
// The next free byte in each unit's texture memory. It moves up in tex_place and tex_raise and
// comes back down through lib_release or lib_reset.
uint32_t s_tex_next[2] = {0, 0};
uint32_t s_waste = 0;
// One level of saved state: a second lib_mark overwrites the first, and the zero start values make
// a release without a mark drop every slot.
struct Mark
{
  int count;
  uint32_t tex_next[2];
  uint32_t waste;
} s_mark = {0, {0, 0}, 0};

constexpr uint32_t CHIP = 0xA8000000;
constexpr uint32_t REG_MODE = 0x300, REG_LOD = 0x304, REG_BASE = 0x30C;
constexpr uint32_t PIECE = 0x20000;

uint32_t U32(const uint8_t* p)
{
  // Built byte by byte, lowest first, so the result depends neither on the machine's byte order
  // nor on the alignment of p.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t UnitReg(int unit, uint32_t reg)
{
  // Unit 0's mode register comes out as 0xA8000B00, unit 1's level register as 0xA8001304.
  return CHIP | (unit ? 0x1000u : 0x800u) | reg;
}

// Whether [offset, offset + count x size) lies inside a file of `bytes`.
bool Inside(uint32_t offset, uint32_t count, uint32_t size, uint32_t bytes)
{
  // This test comes first so that bytes - offset cannot wrap, and the division avoids a count x
  // size that could. With 100 bytes, offset 40 and size 24, 60 / 24 allows 2 entries and refuses
  // 3.
  if (offset > bytes)
    return false;
  return count <= (bytes - offset) / size;
}

bool NameIs(const uint8_t* entry, const char* name)
{
  // A name that fills all 16 bytes has no terminator in the table, so the comparison stops at 16;
  // a longer name matches on its first 16 characters.
  return libc::strncmp(reinterpret_cast<const char*>(entry), name, NAME_BYTES) == 0;
}

int Aspect(const TexDesc& t)
{
  // The sides must be non-zero, which TexOk makes sure of before it calls this. 256 x 64 gives 4
  // and so 4x1; in the tall case the sides differ, so the smallest ratio left is 2.
  const uint32_t w = t.width, h = t.height;
  if (w >= h)
  {
    const uint32_t r = w / h;
    return r >= 8 ? GR_ASPECT_8x1 : r >= 4 ? GR_ASPECT_4x1 : r >= 2 ? GR_ASPECT_2x1 : GR_ASPECT_1x1;
  }
  const uint32_t r = h / w;
  return r >= 8 ? GR_ASPECT_1x8 : r >= 4 ? GR_ASPECT_1x4 : GR_ASPECT_1x2;
}

bool FormatKnown(int f)
{
  return (f >= 0 && f <= 4) || (f >= 8 && f <= 13);
}

// A descriptor the chip can draw: sides powers of two of at most 256 and an aspect of at
// most 8, the levels those sides give, a known format and the bytes the levels take.
bool TexOk(const TexDesc& t)
{
  // x & (x - 1) clears the lowest set bit: 64 gives 0, while 96 leaves 64 and fails. Refusing 0
  // here also keeps it out of the divisions below.
  auto Pow2 = [](uint32_t x) { return x && x <= 256 && !(x & (x - 1)); };
  if (!Pow2(t.width) || !Pow2(t.height) || !FormatKnown(t.format))
    return false;
  // Level numbers grow as the sides shrink, and level 0 is 256 texels. A 64 x 32 texture therefore
  // needs large_lod 2, since 256 >> 2 is 64, and a small_lod of 2 or more.
  const uint32_t longer = t.width > t.height ? t.width : t.height;
  const uint32_t shorter = t.width > t.height ? t.height : t.width;
  // The level range first: a large level past the smallest would shift 256 by 32 or more.
  if (longer / shorter > 8 || t.small_lod > GR_LOD_1 || t.small_lod < t.large_lod ||
      (256u >> t.large_lod) != longer)
    return false;
  // The library's count is exact; the chip's is rounded up to 8 bytes.
  return ((t.bytes + 7) & ~7u) ==
         grTexCalcMemRequired(t.small_lod, t.large_lod, Aspect(t), t.format);
}

// The object file's checks: the header's tables inside the file, at most 4,096 entries of
// each kind, every index and every array of every level inside its table.
bool Check(const char* prefix, uint8_t* base, uint32_t bytes, LibSlot& s)
{
  auto Refuse = [&](const char* why)
  {
    msgf(5, "Library %s refused: %s", prefix, why);
    return false;
  };
  // The size is tested before anything is read: the last header field used, at 0x64, ends exactly
  // at LIB_HEADER_BYTES.
  if (bytes < LIB_HEADER_BYTES || libc::memcmp(base, "CABOBJ", 6) != 0)
    return Refuse("not an object library");
  if (U32(base + 8) > bytes)
    return Refuse("shorter than its header says");
  // From here on the header's own length is the limit, so a table reaching into bytes beyond it is
  // refused even if the buffer holds them.
  bytes = U32(base + 8);
  const uint32_t nmodels = U32(base + 0x60), ntex = U32(base + 0x64);
  // The limit keeps every index within a handle's 12 bits, and it has to come before the products
  // below: 4096 x 140 is 573,440, far from wrapping.
  if (nmodels > LIB_ENTRIES || ntex > LIB_ENTRIES)
    return Refuse("more than 4096 entries");
  if (!Inside(LIB_HEADER_BYTES, nmodels, MODEL_BYTES, bytes) ||
      !Inside(LIB_HEADER_BYTES + nmodels * MODEL_BYTES, ntex, TEXDESC_BYTES, bytes))
    return Refuse("records past the end");
  const uint32_t objects = U32(base + 0x58), names = U32(base + 0x5C);
  const uint32_t attach = U32(base + 0x4C), nattach = U32(base + 0x50);
  if (!Inside(objects, nmodels, OBJ_ENTRY_BYTES, bytes) ||
      !Inside(names, ntex, TEXNAME_BYTES, bytes) || nattach > LIB_ENTRIES ||
      !Inside(attach, nattach, ATTACH_BYTES, bytes))
    return Refuse("tables past the end");
  const uint32_t fonts = U32(base + 0x40), nfonts = U32(base + 0x44);
  if (nfonts > LIB_ENTRIES || !Inside(fonts, nfonts, FONT_BYTES, bytes))
    return Refuse("fonts past the end");
  // Joining the offsets with OR shows a stray low bit in any of them with one test. The records
  // are read through typed pointers and need the alignment.
  if ((LIB_HEADER_BYTES | objects | names | attach | fonts) & 3)
    return Refuse("tables not word aligned");
  // The slot is filled before the contents are checked, because the loops below read through its
  // pointers. After a refusal the callers drop their local LibSlot.
  s.base = base;
  s.bytes = bytes;
  s.models = reinterpret_cast<ModelRecord*>(base + LIB_HEADER_BYTES);
  s.textures = reinterpret_cast<TexDesc*>(base + LIB_HEADER_BYTES + nmodels * MODEL_BYTES);
  s.objects = base + objects;
  s.nobjects = nmodels;
  s.texnames = base + names;
  s.ntextures = ntex;
  s.attach = base + attach;
  s.nattach = nattach;
  s.fonts = reinterpret_cast<FontRec*>(base + fonts);
  s.nfonts = nfonts;
  for (uint32_t i = 0; i < nfonts; i++)
  {
    const FontRec& f = s.fonts[i];
    if (f.texture >= ntex || !Inside(f.glyphs, f.nglyphs, GLYPH_BYTES, bytes))
      return Refuse("a font's sheet or glyphs out of range");
  }
  // The word after an entry's 16-byte name is the model's index. Find puts it into a handle
  // without testing it again, so it must be proved here.
  for (uint32_t i = 0; i < nmodels; i++)
    if (U32(s.objects + i * OBJ_ENTRY_BYTES + 16) >= nmodels)
      return Refuse("a name's model out of range");
  for (uint32_t i = 0; i < ntex; i++)
  {
    if (U32(s.texnames + i * TEXNAME_BYTES + 16) >= ntex)
      return Refuse("a name's texture out of range");
    if (!TexOk(s.textures[i]))
      return Refuse("a texture the board cannot draw");
  }
  for (uint32_t i = 0; i < nmodels; i++)
  {
    const ModelRecord& m = s.models[i];
    // ModelRecord has room for four levels; a larger count would make the loop below read past
    // lod.
    if (m.nlods < 1 || m.nlods > 4)
      return Refuse("a model without levels");
    for (uint32_t k = 0; k < m.nlods; k++)
    {
      const LodEntry& l = m.lod[k];
      // Offset 0 means no normals, so that array is tested only when present, at 12 bytes (three
      // floats) for each vertex.
      if (((l.vertices | l.triangles | l.normals) & 3) ||
          !Inside(l.vertices, l.nvertices, sizeof(ModelVertex), bytes) ||
          !Inside(l.triangles, l.ntriangles, sizeof(ModelTriangle), bytes) ||
          (l.normals && !Inside(l.normals, l.nvertices, 12, bytes)))
        return Refuse("a model's arrays past the end");
      const auto* v = reinterpret_cast<const ModelVertex*>(base + l.vertices);
      // A link counts forward from its own entry. With 10 vertices, entry 7 may link 2 further on,
      // to 9, but not 3.
      for (uint32_t j = 0; j < l.nvertices; j++)
        if (v[j].link && j + v[j].link >= l.nvertices)
          return Refuse("a vertex link outside its model");
      const auto* t = reinterpret_cast<const ModelTriangle*>(base + l.triangles);
      for (uint32_t j = 0; j < l.ntriangles; j++)
      {
        if (t[j].v[0] >= l.nvertices || t[j].v[1] >= l.nvertices || t[j].v[2] >= l.nvertices)
          return Refuse("a triangle index outside its model");
        if (t[j].texture != 0xFFFF && t[j].texture >= ntex)
          return Refuse("a triangle's texture out of range");
      }
    }
  }
  return true;
}

// The texture's place and its registers, then its levels to texture memory.
bool Download(TexDesc& t, const uint8_t* texels)
{
  const int unit = t.flags & 0x80 ? 1 : 0;
  // A negative address means not yet placed. A texture downloaded again keeps its address and
  // takes no more texture memory. Sizes are rounded up to 8 bytes, so 1365 takes 1368.
  if (t.address < 0)
  {
    t.address = tex_place(unit, (t.bytes + 7) & ~7u);
    if (t.address < 0)
    {
      msgf(5, "Texture memory full: %lu bytes", (unsigned long)t.bytes);
      return false;
    }
  }
  GrTexInfo info = {t.small_lod, t.large_lod, Aspect(t), t.format, texels};
  grTexDownloadMipMap(unit, uint32_t(t.address), GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(unit, uint32_t(t.address), GR_MIPMAPLEVELMASK_BOTH, &info);
  // The registers are read back after grTexSource has set the unit up for this texture; read
  // earlier, they would hold the previous texture's values. The unit is left with this texture as
  // its source.
  t.mode = cab_io_r32(UnitReg(unit, REG_MODE));
  t.lod_reg = cab_io_r32(UnitReg(unit, REG_LOD));
  t.base_reg = cab_io_r32(UnitReg(unit, REG_BASE));
  return true;
}

// Downloads textures first..first+count-1 of s from the texel file, read into the free arena
// in runs (or taken from `image` when the library is in memory).
bool DownloadRun(LibSlot& s, uint32_t first, uint32_t count, const uint8_t* image,
                 uint32_t image_bytes, uint32_t cap)
{
  // The piece is a window on the texel file: file bytes from piece_at up to piece_at + piece_bytes
  // lie at piece.
  uint32_t piece_at = 0, piece_bytes = 0;
  uint8_t* piece = nullptr;
  for (uint32_t i = first; i < first + count && i < s.ntextures; i++)
  {
    TexDesc& t = s.textures[i];
    if (image)
    {
      if (!Inside(t.texels, t.bytes, 1, image_bytes))
      {
        msgf(5, "Texture %lu outside textures.rom", (unsigned long)i);
        return false;
      }
      if (!Download(t, image + t.texels))
        return false;
      continue;
    }
    // A new read is made only when the texture is not wholly inside the present window, so
    // neighbours in the file share one read.
    if (!piece || t.texels < piece_at || t.texels + t.bytes > piece_at + piece_bytes)
    {
      // The arena's free memory serves as the buffer without being allocated. Each piece
      // overwrites the last, and nothing may allocate from the arena until the run ends.
      piece = CabAt<uint8_t>(arena_free_address());
      // Reading starts on a sector boundary, so the texture begins t.texels - piece_at bytes into
      // the piece.
      piece_at = t.texels & ~(FSYS_SECTOR - 1);
      // The test keeps the subtraction from wrapping when 8 bytes or fewer are free. A cap of 0
      // means no limit beyond the room itself.
      uint32_t room = arena_free_bytes() > 8 ? arena_free_bytes() - 8 : 0;
      if (cap && room > cap)
        room = cap;
      char dir[40];
      libc::snprintf(dir, sizeof dir, "%s", s.prefix);
      const int got = read_file_section(dir, "textures.rom", piece_at, room, piece);
      piece_bytes = got > 0 ? uint32_t(got) : 0;
      // The window must reach the texture's end. A failed read counts as 0 bytes and ends here, as
      // do a short read and a texture larger than the room; the second test catches an offset plus
      // size that wraps.
      if (t.texels + t.bytes > piece_at + piece_bytes || t.texels + t.bytes < t.texels)
      {
        msgf(5, "Texture %lu outside textures.rom", (unsigned long)i);
        return false;
      }
    }
    if (!Download(t, piece + (t.texels - piece_at)))
      return false;
  }
  return true;
}

int NewSlot(int slot)
{
  // A slot already in use is handed back to be replaced. Any other number, -1 included, gives the
  // next free one, which is not taken until Finish raises the count.
  if (slot >= 0 && slot < s_count)
    return slot;
  if (s_count >= LIB_SLOTS)
  {
    msg(5, "No library slot free");
    return -1;
  }
  return s_count;
}

void Name(LibSlot& s, const char* prefix)
{
  // Prefixes longer than 27 characters are cut. The prefix is also the folder DownloadRun reads
  // from later, so a cut one would name another folder.
  libc::strncpy(s.prefix, prefix, sizeof s.prefix - 1);
  s.prefix[sizeof s.prefix - 1] = 0;
}

int Finish(int slot, LibSlot& s)
{
  // Only a new slot raises the count; replacing an existing one leaves it as it was.
  if (slot == s_count)
    s_count++;
  s_slot[slot] = s;
  return slot;
}

int32_t Find(const char* name, int first, int last, bool texture)
{
  // A last slot out of range, such as -1, means up to the newest. With no slots loaded it becomes
  // -1, the loop does not run and the answer is -1.
  if (last < 0 || last >= s_count)
    last = s_count - 1;
  if (first < 0)
    first = 0;
  // The lowest slot wins when several hold the name. The handle uses the index stored in the
  // entry, not the entry's position: slot 2 with index 5 gives 0x2005.
  for (int k = first; k <= last; k++)
  {
    const LibSlot& s = s_slot[k];
    const uint32_t n = texture ? s.ntextures : s.nobjects;
    const uint32_t size = texture ? TEXNAME_BYTES : OBJ_ENTRY_BYTES;
    const uint8_t* table = texture ? s.texnames : s.objects;
    for (uint32_t i = 0; i < n; i++)
      if (NameIs(table + i * size, name))
        return int32_t(uint32_t(k) << 12 | U32(table + i * size + 16));
  }
  return -1;
}
} // namespace

void lib_reset()
{
  blits_reset();
  s_count = 0;
  s_tex_next[0] = s_tex_next[1] = 0;
  s_waste = 0;
  // The mark is cleared too, so a later lib_release cannot bring back a count or cursors from
  // before the reset.
  s_mark = {0, {0, 0}, 0};
  arena_reset();
}

int lib_load(const char* prefix, bool defer_textures, bool resident, int slot)
{
  slot = NewSlot(slot);
  if (slot < 0)
    return -1;
  LibSlot s = {};
  Name(s, prefix);
  uint32_t bytes = 0;
  uint8_t* base = static_cast<uint8_t*>(arena_load_file(prefix, "objects.rom", &bytes));
  if (!base || !Check(prefix, base, bytes, s))
    return -1;
  // Taken before any download, so these are the addresses from which this library's textures may
  // start in each unit.
  s.tex_address[0] = s_tex_next[0];
  s.tex_address[1] = s_tex_next[1];
  s.resident = resident;
  // Whatever address the file holds is replaced, so that Download places the texture instead of
  // using it.
  for (uint32_t i = 0; i < s.ntextures; i++)
    s.textures[i].address = -1;
  // A resident library keeps its texels in the arena and downloads nothing here, whatever
  // defer_textures says; MBOX_FindTexture downloads each texture when it is first looked up.
  if (resident)
  {
    s.tex_image = static_cast<uint8_t*>(arena_load_file(prefix, "textures.rom", &s.tex_bytes));
    if (!s.tex_image)
      return -1;
  }
  else if (!defer_textures)
  {
    // The texel file's pieces are read above what the library keeps and let go after.
    if (!DownloadRun(s, 0, s.ntextures, nullptr, 0, 0))
      return -1;
  }
  return Finish(slot, s);
}

int lib_load_streamed(const char* prefix, int (*abort)())
{
  const int slot = NewSlot(-1);
  if (slot < 0)
    return -1;
  LibSlot s = {};
  Name(s, prefix);
  uint8_t* base = CabAt<uint8_t>(arena_free_address());
  uint32_t bytes = 0;
  for (;;)
  {
    if (abort && abort())
      return -1;
    // Room for a full piece is demanded before each read, even if the file's last piece turns out
    // smaller.
    if (arena_free_bytes() < PIECE + 8)
      fatal_halt("AllocMem: failed (%d) bytes", int(PIECE));
    // The piece is read into free memory right behind the previous one and claimed afterwards.
    // This relies on AllocMem taking memory upwards from the free address without gaps.
    const int got = read_file_section(prefix, "objects.rom", bytes, PIECE, base + bytes);
    if (got <= 0)
      break;
    bytes += uint32_t(got);
    AllocMem(uint32_t(got));
    // A short piece is the end of the file. A file that is an exact multiple of PIECE ends on the
    // next read, which returns nothing.
    if (uint32_t(got) < PIECE)
      break;
  }
  if (!Check(prefix, base, bytes, s))
    return -1;
  s.tex_address[0] = s_tex_next[0];
  s.tex_address[1] = s_tex_next[1];
  for (uint32_t i = 0; i < s.ntextures; i++)
    s.textures[i].address = -1;
  // Texels come in reads of at most 0x40000 bytes. The abort function is no longer asked at this
  // stage.
  if (!DownloadRun(s, 0, s.ntextures, nullptr, 0, 0x40000))
    return -1;
  return Finish(slot, s);
}

// The slot keeps pointers into both buffers, and the addresses and registers are written into the
// descriptors in `objects`, so the caller must keep both in place, and the first writable, while
// the slot is in use.
int lib_attach(const char* prefix, uint8_t* objects, uint32_t objects_bytes,
               const uint8_t* textures, uint32_t textures_bytes)
{
  const int slot = NewSlot(-1);
  if (slot < 0)
    return -1;
  LibSlot s = {};
  Name(s, prefix);
  if (!Check(prefix, objects, objects_bytes, s))
    return -1;
  if (textures_bytes < 12 || libc::memcmp(textures, "CABTEX", 6) != 0)
  {
    msgf(5, "Library %s refused: not a texture library", prefix);
    return -1;
  }
  s.tex_address[0] = s_tex_next[0];
  s.tex_address[1] = s_tex_next[1];
  s.resident = true;
  s.tex_image = textures;
  s.tex_bytes = textures_bytes;
  for (uint32_t i = 0; i < s.ntextures; i++)
    s.textures[i].address = -1;
  if (!DownloadRun(s, 0, s.ntextures, textures, textures_bytes, 0))
    return -1;
  return Finish(slot, s);
}

bool lib_download(int slot, uint32_t first, uint32_t count)
{
  if (slot < 0 || slot >= s_count)
    return false;
  LibSlot& s = s_slot[slot];
  // Without a texel image in memory tex_image is null, and DownloadRun reads the file from the
  // slot's folder instead.
  return DownloadRun(s, first, count, s.tex_image, s.tex_bytes, 0);
}

int32_t tex_place(int unit, uint32_t bytes)
{
  uint32_t at = s_tex_next[unit];
  // Never across a 2 MB line: the rest of the segment is waste.
  const uint32_t used = at % TEX_SEGMENT;
  // With the cursor at 0x1F0000, 0x20000 bytes would cross the line, so 0x10000 are wasted and the
  // texture goes to 0x200000. A cursor already on a line wastes nothing.
  const uint32_t waste = used && used + bytes > TEX_SEGMENT ? TEX_SEGMENT - used : 0;
  at += waste;
  // Testing bytes first keeps the subtraction from wrapping. The cursor and the waste change only
  // after this, so a refusal leaves both alone.
  if (bytes > TEX_UNIT_BYTES || at > TEX_UNIT_BYTES - bytes)
    return -1;
  s_waste += waste;
  s_tex_next[unit] = at + bytes;
  return int32_t(at);
}

uint32_t tex_next(int unit)
{
  return s_tex_next[unit];
}
void tex_raise(int unit, uint32_t address)
{
  // The cursor can only be raised here, so textures already placed are not given away.
  if (address > s_tex_next[unit])
    s_tex_next[unit] = address;
}
uint32_t tex_waste()
{
  return s_waste;
}

void lib_mark()
{
  s_mark = {s_count, {s_tex_next[0], s_tex_next[1]}, s_waste};
  arena_mark();
}

void lib_release()
{
  // The dropped slots' contents stay in the table, but the look-ups test against the count and no
  // longer reach them.
  s_count = s_mark.count;
  s_tex_next[0] = s_mark.tex_next[0];
  s_tex_next[1] = s_mark.tex_next[1];
  s_waste = s_mark.waste;
  arena_release();
}

int lib_count()
{
  return s_count;
}
const LibSlot* lib_slot(int slot)
{
  return slot >= 0 && slot < s_count ? &s_slot[slot] : nullptr;
}

int32_t MBOX_FindObject(const char* name, int first, int last, int mode)
{
  char key[NAME_BYTES + 1] = {};
  // The name's case is kept, unlike in MBOX_FindTexture. A null or empty name looks for the null
  // object directly.
  libc::strncpy(key, name && name[0] ? name : "AAANULLOBJ", NAME_BYTES);
  int32_t h = Find(key, first, last, false);
  if (h >= 0)
    return h;
  if (mode == 2)
    fatal_halt("MBOX_FindObject: Unable to find %s", key);
  if (mode == 1)
    msgf(5, "MBOX_FindObject: Unable to find %s", key);
  h = Find("AAANULLOBJ", 0, -1, false);
  if (h < 0)
    fatal_halt("MBOX_FindObject: Unable to find %s", "AAANULLOBJ");
  return h;
}

TexDesc* MBOX_FindTexture(const char* name, int first, int last, int mode, int32_t* handle)
{
  char key[NAME_BYTES + 1] = {};
  // Lower-case letters are raised before the search, and the name is cut at 16 characters; the
  // array's zeros terminate it.
  for (int i = 0; i < NAME_BYTES && name && name[i]; i++)
    key[i] = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 32) : name[i];
  const int32_t h = Find(key, first, last, true);
  if (h < 0)
  {
    if (mode == 2)
      fatal_halt("MBOX_FindTexture: Unable to find %s", key);
    if (mode == 1)
      msgf(5, "MBOX_FindTexture: Unable to find %s", key);
    // Handle 0 is also a valid handle, slot 0 entry 0, so callers must tell a miss by the null
    // pointer.
    if (handle)
      *handle = 0;
    return nullptr;
  }
  if (handle)
    *handle = h;
  LibSlot& s = s_slot[h >> 12];
  TexDesc* t = &s.textures[h & 0xFFF];
  // The first look-up of a resident texture downloads it. If that fails the descriptor is still
  // returned, its address left negative.
  if (s.resident && t->address < 0)
    DownloadRun(s, uint32_t(h & 0xFFF), 1, s.tex_image, s.tex_bytes, 0);
  return t;
}

const ModelRecord* model_record(int32_t handle)
{
  if (handle < 0 || (handle >> 12) >= s_count ||
      uint32_t(handle & 0xFFF) >= s_slot[handle >> 12].nobjects)
    return nullptr;
  return &s_slot[handle >> 12].models[handle & 0xFFF];
}

const FontRec* font_find(const char* name, int32_t* texture)
{
  for (int k = 0; k < s_count; k++)
  {
    const LibSlot& s = s_slot[k];
    for (uint32_t i = 0; i < s.nfonts; i++)
      if (NameIs(reinterpret_cast<const uint8_t*>(s.fonts[i].name), name))
      {
        // A font stores its sheet as an index within its own library; adding the slot makes it a
        // handle usable anywhere.
        if (texture)
          *texture = int32_t(uint32_t(k) << 12 | s.fonts[i].texture);
        return &s.fonts[i];
      }
  }
  return nullptr;
}

const Glyph* font_glyphs(const FontRec* font)
{
  for (int k = 0; k < s_count; k++)
  {
    const LibSlot& s = s_slot[k];
    // A FontRec does not say which slot it belongs to, so the owner is found by address. The glyph
    // offset counts from that library's base.
    if (font >= s.fonts && font < s.fonts + s.nfonts)
      return reinterpret_cast<const Glyph*>(s.base + font->glyphs);
  }
  return nullptr;
}

void texture_name(int32_t handle, char out[NAME_BYTES + 1])
{
  out[0] = 0;
  if (!texture_desc(handle))
    return;
  const LibSlot& s = s_slot[handle >> 12];
  // Name entries need not be in the order of the descriptors, so the table is searched for the
  // entry whose index matches the handle.
  for (uint32_t i = 0; i < s.ntextures; i++)
    if (U32(s.texnames + i * TEXNAME_BYTES + 16) == uint32_t(handle & 0xFFF))
    {
      libc::memcpy(out, s.texnames + i * TEXNAME_BYTES, NAME_BYTES);
      out[NAME_BYTES] = 0;
      return;
    }
}

const uint8_t* model_attach(int32_t handle)
{
  if (!model_record(handle))
    return nullptr;
  const LibSlot& s = s_slot[handle >> 12];
  // An entry's first word is the index of the model it belongs to; the first match is returned,
  // pointing into the library itself.
  for (uint32_t i = 0; i < s.nattach; i++)
    if (U32(s.attach + i * ATTACH_BYTES) == uint32_t(handle & 0xFFF))
      return s.attach + i * ATTACH_BYTES;
  return nullptr;
}

const TexDesc* texture_desc(int32_t handle)
{
  if (handle < 0 || (handle >> 12) >= s_count ||
      uint32_t(handle & 0xFFF) >= s_slot[handle >> 12].ntextures)
    return nullptr;
  return &s_slot[handle >> 12].textures[handle & 0xFFF];
}

const uint8_t* model_base(int32_t handle)
{
  return model_record(handle) ? s_slot[handle >> 12].base : nullptr;
}
} // namespace eng
