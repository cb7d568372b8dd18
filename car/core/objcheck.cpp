// objcheck.cpp -- object set files checked before anything is kept (see objcheck.h).
#include "car/core/objcheck.h"

#include <cstring>

#include "car/core/obj.h"

namespace
{
// Decides whether a pair of object files can be loaded, returning null when it can and a reason
// when not. obj_CheckFiles first has obj_ParseIndex locate the index's sections, then compares the
// counts and texture indexes, and finally walks the mesh data block by block. For each block it
// settles sizes and vertex counts before CheckCodes reads the transfer codes, because CheckCodes
// does no bounds checks of its own before reading. Nothing is allocated or changed, and the
// ObjIndex pointers lead into the caller's buffer.
uint32_t Word(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

constexpr uint32_t STCYCL = 0x01000404, UNPACK_TAG = 0x6C018000, UNPACK_VERTICES = 0x6C008001,
                   MSCNT = 0x17000000, REGS = 0x412;

// A GIF tag of `loop` vertices with EOP, packed, three registers (ST, RGBAQ, XYZF2).
bool GifTag(const uint8_t* t, uint32_t loop)
{
  // The top six bits of the second word are the register count above a two-bit format: 3 registers
  // and format 0 (packed) give 3 << 2 = 0xC.
  return Word(t) == (loop | 0x8000u) && Word(t + 4) >> 26 == 0xC && Word(t + 8) == REGS &&
         Word(t + 12) == 0;
}

bool Zero(const uint8_t* p, uint64_t bytes)
{
  for (uint64_t i = 0; i < bytes; ++i)
    if (p[i])
      return false;
  return true;
}

// The codes VIF1 runs from a mesh block: a return tag, then the header's and each batch's codes
// exactly as the packet format gives them and no-ops after a short batch, so that no file can
// leave the transfer waiting for data that never comes.
const char* CheckCodes(const uint8_t* block, uint64_t bytes, uint32_t vertexBytes,
                       uint32_t perVertex)
{
  // The upper half of the first word must match exactly, which leaves the lower 16 bits for the
  // quadword count.
  if (Word(block) >> 16 != 0x6000 || Word(block + 4) != 0)
    return "a mesh does not start with a return tag";
  const uint32_t loop = Word(block + 16) & 0x7FFF;
  // The header's own tag may have a loop count of 3 or 5; any other value is compared with 5 and
  // refused.
  if (Word(block + 8) != STCYCL || Word(block + 12) != UNPACK_TAG ||
      !GifTag(block + 16, loop == 3 ? 3 : 5) || Word(block + 32) != MSCNT || !Zero(block + 36, 12))
    return "a mesh's header is not the packet's";
  const uint32_t chunks = obj_ChunkCount(block);
  for (uint32_t k = 0; k < chunks; ++k)
  {
    const uint8_t* c = block + OBJ_HEADER_BYTES + uint64_t(OBJ_CHUNK_BYTES) * k;
    const uint32_t n = Word(c + 8) & 0xFFF;
    // The closing code follows the last vertex. A full batch ends at 32 + 64 * 51 = 3296 and a
    // short-form one at 32 + 48 * 68 = 3296, so with the closing quadword both fill the 3312
    // bytes.
    const uint64_t end = 32 + uint64_t(vertexBytes) * n;
    const uint64_t room = (block + bytes) - c;
    // Batches before the last are padded to the whole chunk, while the last stops right after its
    // closing quadword and must end with the block.
    const uint64_t chunk = k + 1 < chunks ? OBJ_CHUNK_BYTES : end + 16;
    // The unpack code carries the batch's quadword count from bit 16 up: 4 * 51 and 3 * 68 are
    // both 204, which fits its 8 bits. The subtraction in the padding test cannot wrap, because
    // obj_CheckFiles has already made sure that the vertices and closing quadword fit.
    if (Word(c) != STCYCL || Word(c + 4) != UNPACK_TAG || !GifTag(c + 8, n) ||
        Word(c + 24) != STCYCL || Word(c + 28) != (UNPACK_VERTICES | perVertex * n << 16) ||
        Word(c + end) != MSCNT || !Zero(c + end + 4, 12) || chunk > room ||
        (k + 1 == chunks && chunk != room) || !Zero(c + end + 16, chunk - end - 16))
      return "a batch's codes are not the packet's";
  }
  return nullptr;
}
} // namespace

const char* obj_ParseIndex(const uint8_t* odi, uint32_t bytes, ObjIndex& x)
{
  if (bytes < 8)
    return "the index has no counts";
  x.n = Word(odi);
  x.m = Word(odi + 4);
  // Summed in 64 bits so that huge counts cannot wrap past the size test. With n = 2 and m = 3 the
  // texture count lies at 8 + 8 + 12 + 32 + 12 = 72. Bytes left over after the texture names are
  // accepted.
  const uint64_t tAt = 8 + 4ull * x.n + 4ull * x.m + 16ull * x.n + 4ull * x.m;
  if (tAt + 4 > bytes)
    return "the index is shorter than its counts";
  x.t = Word(odi + tAt);
  if (tAt + 4 + 16ull * x.t > bytes)
    return "the texture names run past the index";
  x.meshCounts = odi + 8;
  x.meshSizes = x.meshCounts + 4ull * x.n;
  x.names = x.meshSizes + 4ull * x.m;
  x.textures = x.names + 16ull * x.n;
  x.textureNames = odi + tAt + 4;
  return nullptr;
}

uint32_t obj_ChunkCount(const uint8_t* block)
{
  // The tag does not count its own quadword, hence the + 1. A count of 209 gives 840 words, less
  // the 12 of the header 828, so one chunk; 210 gives 832 and rounds up to two.
  const uint32_t words = ((Word(block) & PKT_ADDR_MASK) + 1) * 4;
  return words <= 12 ? 0 : (words - 12 + OBJ_CHUNK_WORDS - 1) / OBJ_CHUNK_WORDS;
}

const char* obj_CheckFiles(const uint8_t* odi, uint32_t odiBytes, const uint8_t* odd,
                           uint32_t oddBytes, int fileIndex)
{
  ObjIndex x;
  if (const char* why = obj_ParseIndex(odi, odiBytes, x))
    return why;
  const bool shortForm = fileIndex >= OBJ_FIRST_SHORT && fileIndex <= OBJ_LAST_SHORT;
  const bool layered = fileIndex >= OBJ_FIRST_SHORT && fileIndex <= OBJ_LAST_LAYERED;
  uint64_t meshes = 0;
  for (uint32_t i = 0; i < x.n; ++i)
  {
    const uint32_t count = Word(x.meshCounts + 4 * i);
    if (layered && count % 3 != 0)
      return "an object's meshes are not three layers";
    meshes += count;
  }
  // Lets the loader run through the per-mesh arrays with one counter and stay inside their m
  // entries.
  if (meshes != x.m)
    return "the objects' mesh counts do not add up to the meshes";
  for (uint32_t j = 0; j < x.m; ++j)
  {
    const int32_t t = static_cast<int32_t>(Word(x.textures + 4 * j));
    // -1 stands for no texture; lower values are refused, as is an index equal to the list's
    // length.
    if (t < -1 || (t >= 0 && static_cast<uint32_t>(t) >= x.t))
      return "a mesh names a texture past the list";
  }
  const uint32_t vertexBytes = shortForm ? 48 : 64;
  const uint32_t limit = shortForm ? OBJ_VERTS_SHORT : OBJ_VERTS_FULL;
  uint64_t at = 0;
  for (uint32_t j = 0; j < x.m; ++j)
  {
    const uint64_t bytes = 4ull * Word(x.meshSizes + 4 * j);
    if (!bytes)
      continue;
    if (at + bytes > oddBytes)
      return "the meshes run past the data";
    const uint8_t* block = odd + at;
    // The size test comes first, since CheckCodes reads the whole 48-byte header.
    if (bytes < OBJ_HEADER_BYTES || bytes % 16 != 0 ||
        ((Word(block) & PKT_ADDR_MASK) + 1) * 16ull != bytes)
      return "a mesh's tag does not give its size";
    const uint32_t chunks = obj_ChunkCount(block);
    for (uint32_t k = 0; k < chunks; ++k)
    {
      const uint64_t start = OBJ_HEADER_BYTES + uint64_t(OBJ_CHUNK_BYTES) * k;
      const uint64_t room = bytes - start < OBJ_CHUNK_BYTES ? bytes - start : OBJ_CHUNK_BYTES;
      // Comes before the count is read. A block of 64 bytes has one chunk with only 16 bytes of
      // room and is refused here.
      if (room < 32)
        return "a mesh's batch is cut short";
      const uint32_t n = Word(block + start + 8) & 0xFFF;
      if (n > limit)
        return "a batch holds more vertices than a chunk";
      if (32 + uint64_t(vertexBytes) * n + 16 > room)
        return "a batch's vertices run past its mesh";
    }
    if (const char* why = CheckCodes(block, bytes, vertexBytes, shortForm ? 3 : 4))
      return why;
    at += bytes;
  }
  // Data left over after the last mesh is refused too, so the sizes account for each byte of the
  // file.
  if (at != oddBytes)
    return "the data is not the meshes' size";
  return nullptr;
}
