// eworld.cpp -- the world table and the world build.
#include "cabinet/engine/eworld.h"

#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/libc/cab_libc.h"

namespace eng
{
namespace
{
// Reads the world table in place and turns one world's node tree into scene objects. world_attach
// must accept the file first; world_find then turns a name into an entry number, and world_build
// walks that world's nodes through Build. Makers registered beforehand take over the nodes that
// bear their type's name. The file is not copied, so its bytes must stay put while attached.
// s_built and s_roots serve one build at a time.
const uint8_t* s_base = nullptr;
uint32_t s_bytes = 0, s_count = 0;
constexpr uint32_t MAX_NODES = 4096;
uint8_t s_built[MAX_NODES / 8];
struct Maker
{
  char type[17];
  WorldMaker make;
};
Maker s_makers[WORLD_MAKERS];
int s_maker_count = 0;
int16_t s_roots[MAX_NODES];
int s_root_count = 0;
uint32_t s_roots_generation = 0;

WorldMaker MakerOf(const char* name)
{
  // The first match wins, so registering a type again does not replace its maker.
  for (int k = 0; k < s_maker_count; k++)
    if (libc::strncmp(name, s_makers[k].type, 16) == 0)
      return s_makers[k].make;
  return nullptr;
}

uint32_t U32(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int16_t I16(const uint8_t* p)
{
  return int16_t(uint16_t(p[0] | p[1] << 8));
}
float F32(const uint8_t* p)
{
  const uint32_t v = U32(p);
  float f;
  __builtin_memcpy(&f, &v, 4);
  return f;
}

const uint8_t* Entry(int k)
{
  return s_base + 4 + uint32_t(k) * WORLD_ENTRY_BYTES;
}

// Nodes of the world at `offset`: up to the next world's offset above it, or the file's end.
uint32_t NodeCount(uint32_t offset)
{
  // The table is ordered by name, not offset, so all of it is searched for the nearest offset
  // above. With worlds at 44 and 196, the first has (196 - 44) / 76 = 2 nodes.
  uint32_t end = s_bytes;
  for (uint32_t k = 0; k < s_count; k++)
  {
    const uint32_t o = U32(Entry(int(k)));
    if (o > offset && o < end)
      end = o;
  }
  const uint32_t n = (end - offset) / WORLD_NODE_BYTES;
  return n > MAX_NODES ? MAX_NODES : n;
}

// The loop follows siblings and recursion follows children, each child under the object just made.
// A negative link ends a chain.
void Build(const uint8_t* first, uint32_t nodes, int16_t node, int16_t parent, int16_t* root,
           bool top)
{
  for (; node >= 0;)
  {
    if (uint32_t(node) >= nodes)
    {
      msgf(0, "World node %d outside its world", int(node));
      return;
    }
    // One bit a node: node 10 is bit 2 of byte 1. Without it, links that form a loop would never
    // end.
    if (s_built[node >> 3] & (1u << (node & 7)))
    {
      msgf(0, "World node %d built twice", int(node));
      return;
    }
    s_built[node >> 3] |= uint8_t(1u << (node & 7));
    const uint8_t* n = first + uint32_t(node) * WORLD_NODE_BYTES;
    char name[17];
    libc::memcpy(name, n, 16);
    // The 16 bytes may be all name, with no zero among them.
    name[16] = 0;
    float m[3][3], p[3];
    for (int k = 0; k < 9; k++)
      m[k / 3][k % 3] = F32(n + 16 + 4 * k);
    for (int k = 0; k < 3; k++)
      p[k] = F32(n + 52 + 4 * k);
    const uint32_t flags = U32(n + 64);
    int16_t made = -1;
    if (const WorldMaker make = MakerOf(name))
    {
      WorldNode w{};
      libc::memcpy(w.name, name, sizeof w.name);
      for (int i = 0; i < 3; i++)
      {
        w.pos[i] = p[i];
        for (int j = 0; j < 3; j++)
          w.rot[i][j] = m[i][j];
      }
      w.flags = flags | OBJ_FAR_OK;
      w.param = I16(n + 72);
      w.group = I16(n + 74);
      w.index = node;
      made = make(w, parent);
    }
    else
      made = obj_create(MBOX_FindObject(name, 0, -1, 1), p, m, parent, flags | OBJ_FAR_OK);
    // Set before any child is built, so it ends up as the first object made directly under the
    // parent.
    if (*root < 0)
      *root = made;
    if (top && made >= 0 && s_root_count < int(MAX_NODES))
      s_roots[s_root_count++] = made;
    const int16_t child = I16(n + 70);
    // A node that made nothing loses its whole subtree, but its siblings are still built.
    if (child >= 0 && made >= 0)
      Build(first, nodes, child, made, root, false);
    node = I16(n + 68);
  }
}
} // namespace

bool world_attach(const uint8_t* base, uint32_t bytes)
{
  s_base = nullptr;
  s_count = 0;
  // Dividing the size, not multiplying the count, keeps a huge count from overflowing: 64 bytes
  // hold at most (64 - 4) / 20 = 3 entries.
  if (bytes < 4 || U32(base) > (bytes - 4) / WORLD_ENTRY_BYTES)
  {
    msg(5, "worlds.rom refused: its table is past the end");
    return false;
  }
  s_base = base;
  s_bytes = bytes;
  s_count = U32(base);
  return true;
}

bool world_load(const char* dir)
{
  uint32_t bytes = 0;
  const uint8_t* base = static_cast<uint8_t*>(arena_load_file(dir, "worlds.rom", &bytes));
  return base && world_attach(base, bytes);
}

void world_makers_reset()
{
  s_maker_count = 0;
}

bool world_maker(const char* type, WorldMaker make)
{
  if (s_maker_count >= WORLD_MAKERS)
    return false;
  Maker& k = s_makers[s_maker_count++];
  libc::memset(k.type, 0, sizeof k.type);
  libc::strncpy(k.type, type, 16);
  k.make = make;
  return true;
}

int world_roots(const int16_t** out)
{
  *out = s_roots;
  return s_roots_generation == obj_generation() ? s_root_count : 0;
}

int world_find(const char* name)
{
  char key[17] = {};
  // Cut to 16 characters like the table's names, whose order must be that of strncmp for the
  // halving to work.
  libc::strncpy(key, name, 16);
  int lo = 0, hi = int(s_count) - 1;
  while (lo <= hi)
  {
    const int mid = (lo + hi) / 2;
    const int c = libc::strncmp(key, reinterpret_cast<const char*>(Entry(mid) + 4), 16);
    if (c == 0)
      return mid;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  msgf(4, "FindWorld(\"%s\") Failed", key);
  return -1;
}

int16_t world_build(int entry, int16_t parent)
{
  if (entry < 0 || uint32_t(entry) >= s_count)
    return -1;
  const uint32_t offset = U32(Entry(entry));
  // An offset equal to the size passes but leaves 0 nodes, so Build reports node 0 as outside and
  // the result is -1.
  if (offset > s_bytes)
  {
    msg(5, "worlds.rom refused: a world past the end");
    return -1;
  }
  libc::memset(s_built, 0, sizeof s_built);
  s_root_count = 0;
  s_roots_generation = obj_generation();
  int16_t root = -1;
  Build(s_base + offset, NodeCount(offset), 0, parent, &root, true);
  return root;
}
} // namespace eng
