// figure.cpp -- the figure model: loader, per-frame node transforms and the instance draw with
// its own frustum clipper.
#include "truck/engine/figure.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/math.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"

namespace
{
// Declared ahead of its body because FigureState's initialiser takes its address.
FigureMesh* DefaultMesh(uint32_t index);

struct FigureState
{
  FigureModel* current = nullptr;
  // The lowest byte the current model's records take in the level heap.
  const void* floor = nullptr;
  // Replaceable through figure_SetAllocHook and figure_SetMeshHook; both are kept non-null, so
  // callers need no check before the call.
  void* (*alloc)(uint32_t) = level_Alloc;
  FigureMesh* (*mesh)(uint32_t) = DefaultMesh;
  bool pose = true; // rest angles until a load
  uint32_t nodes = 0, triangles = 0;
};
FigureState s_fig;

// Without a hook, meshes come from the current model, and null stands for no model or an index
// past its table.
FigureMesh* DefaultMesh(uint32_t index)
{
  const FigureModel* m = s_fig.current;
  return m && index < m->meshCount ? &m->meshes[index] : nullptr;
}

// The file read word by word within its bytes.
struct Reader
{
  const uint8_t* at;
  const uint8_t* end;
  bool ok = true;

  bool Take(void* out, uint32_t n)
  {
    // Comparing with the bytes left avoids forming a pointer past the end. A failure sticks: later
    // reads fail too, so a caller may make several and test ok once.
    if (!ok || static_cast<size_t>(end - at) < n)
      return ok = false;
    std::memcpy(out, at, n);
    at += n;
    return true;
  }
  uint32_t Word()
  {
    // A failed read yields 0, not garbage.
    uint32_t w = 0;
    Take(&w, 4);
    return w;
  }
  // A count of records of `each` bytes that cannot lie past the end.
  uint32_t Count(uint32_t each)
  {
    const uint32_t n = Word();
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing. With 100 bytes left and 48-byte records, 2 passes and 3 is refused.
    if (ok && n > static_cast<size_t>(end - at) / each)
      ok = false;
    // A refused count comes back as 0, so sizes and loops built on it do nothing.
    return ok ? n : 0;
  }
};

// What the parse steps share: the read position and the table sizes that indices in the file are
// checked against.
struct Loader
{
  Reader r;
  Ptr32<TmuTexture>* textures;
  uint32_t textureCount;
  uint32_t meshCount;
};

// All of the model's own records come through here. The zeroing matters: it leaves sibling links,
// hasQuad and the run-time fields empty until something sets them.
void* Alloc(uint32_t bytes)
{
  void* p = s_fig.alloc(bytes);
  if (p)
  {
    std::memset(p, 0, bytes);
    // Blocks may come at falling addresses, so the lowest one is tracked for figure_HeapReleased
    // to compare with.
    if (!s_fig.floor || p < s_fig.floor)
      s_fig.floor = p;
  }
  return p;
}

// Flat within 0.01 in z: the quad stands on the mesh's x extent.
void SetUpBillboard(FigureNode& n, const FigureMesh& mesh)
{
  // The extents start from vertex 0, which an empty mesh doesn't have.
  if (mesh.vertexCount == 0)
    return;
  const float z0 = mesh.vertices[0][2] * n.meshScale[2];
  float minX = mesh.vertices[0][0] * n.meshScale[0], maxX = minX;
  float minY = mesh.vertices[0][1], maxY = minY;
  for (uint32_t i = 0; i < mesh.vertexCount; ++i)
  {
    const float* v = mesh.vertices[i];
    // Every vertex is held against the first one's scaled z. One that strays leaves before
    // anything is written, so the node keeps its offsets and hasQuad stays 0.
    if (std::fabs(v[2] * n.meshScale[2] - z0) > 0.01f)
      return;
    minX = std::fmin(minX, v[0] * n.meshScale[0]);
    maxX = std::fmax(maxX, v[0] * n.meshScale[0]);
    minY = std::fmin(minY, v[1]);
    maxY = std::fmax(maxY, v[1]);
  }
  // Centres the scaled mesh on the node's upright axis and moves its plane to z 0. An x extent of
  // 0 to 4 gives an offset of -2. The change is made in the node, so other nodes using the mesh
  // keep theirs.
  n.meshOffset[0] = -(minX + maxX) / 2.0f;
  n.meshOffset[2] = -z0;
  // Height is kept unscaled, unlike x and z, because TransformMesh multiplies it by meshScale[1].
  n.quadHeight = std::fabs(maxY - minY);
  n.quadHalfWidth = std::fabs(n.meshOffset[0]);
  n.hasQuad = 1;
}

// Reads a node and then its children, depth first as the file stores them. Null means refused, and
// it passes up through every caller, so a tree is either whole or rejected.
FigureNode* ParseNode(Loader& l, int depth)
{
  // Stops the recursion before anything is read; the root is depth 0, so the deepest level
  // accepted is 31.
  if (depth >= FIGURE_NODE_DEPTH)
    return nullptr;
  uint32_t words[FIGURE_NODE_WORDS];
  if (!l.r.Take(words, sizeof(words)))
    return nullptr;
  auto* n = static_cast<FigureNode*>(Alloc(sizeof(FigureNode)));
  if (!n)
    return nullptr;
  // The 18 file words land on the fields mesh to childCount in one copy, so the order of those
  // fields must match the file.
  std::memcpy(&n->mesh, words, sizeof(words));
  // Checked once here, so ParseTrees can index the mesh table without a test.
  if (n->mesh >= l.meshCount)
  {
    debug_Print(">>> Figure node names mesh %u of %u.\n", n->mesh, l.meshCount);
    return nullptr;
  }
  // The current angles start at rest, so a fresh model stands in its rest pose before anything
  // animates it.
  std::memcpy(n->angles, n->restAngles, sizeof(n->angles));
  // Each child takes at least one node's words: a count past the file is refused here.
  if (n->childCount > static_cast<size_t>(l.r.end - l.r.at) / sizeof(words))
    return nullptr;
  // Points at the link to fill next: first the parent's firstChild, then the last child's
  // nextSibling. Children so keep file order, and the zeroed link of the last one ends the list.
  Ptr32<FigureNode>* link = &n->firstChild;
  for (uint32_t i = 0; i < n->childCount; ++i)
  {
    FigureNode* child = ParseNode(l, depth + 1);
    if (!child)
      return nullptr;
    *link = child;
    link = &child->nextSibling;
  }
  return n;
}

// Fills the zeroed mesh table and checks each index once, so that drawing can follow them
// unchecked.
bool ParseMeshes(Loader& l, FigureModel& model, FigureMesh* meshes)
{
  for (uint32_t m = 0; m < model.meshCount; ++m)
  {
    FigureMesh& mesh = meshes[m];
    l.r.Take(mesh.header, sizeof(mesh.header));
    mesh.vertexCount = l.r.Word();
    // The limit must hold before the vertices are read, since the mesh has room for six of them
    // and each node for six transformed copies.
    if (!l.r.ok || mesh.vertexCount > FIGURE_MESH_VERTICES)
    {
      debug_Print(">>> Figure mesh %u has %u vertices.\n", m, mesh.vertexCount);
      return false;
    }
    l.r.Take(mesh.vertices, 12 * mesh.vertexCount);
    // Also catches a failed vertex read just above, because ok stays false.
    mesh.polygonCount = l.r.Count(FIGURE_POLYGON_BYTES);
    if (!l.r.ok)
      return false;
    auto* polys = static_cast<FigurePolygon*>(Alloc(FIGURE_POLYGON_BYTES * mesh.polygonCount));
    // A mesh with no polygons is accepted even when a zero-byte request gives null.
    if (mesh.polygonCount && !polys)
      return false;
    mesh.polygons = polys;
    for (uint32_t p = 0; p < mesh.polygonCount; ++p)
    {
      FigurePolygon& poly = polys[p];
      l.r.Take(&poly, FIGURE_POLYGON_BYTES);
      const bool inside = poly.index[0] < mesh.vertexCount && poly.index[1] < mesh.vertexCount &&
                          poly.index[2] < mesh.vertexCount && poly.textureIndex < l.textureCount;
      if (!inside)
      {
        debug_Print(">>> Figure mesh %u polygon %u reaches outside its tables.\n", m, p);
        return false;
      }
      // Replaces whatever the file held in the pointer field; the index has just passed the range
      // check.
      poly.texture = l.textures[poly.textureIndex];
    }
  }
  return l.r.ok;
}

// Builds the trees, then sets up billboards in a second walk. Needs the mesh table filled, as both
// steps use it.
bool ParseTrees(Loader& l, FigureModel& model)
{
  // A tree takes at least its 14 words and one node.
  model.treeCount = l.r.Count(4 * (14 + FIGURE_NODE_WORDS));
  auto* trees = static_cast<FigureTree*>(Alloc(sizeof(FigureTree) * model.treeCount));
  if (!l.r.ok || (model.treeCount && !trees))
    return false;
  model.trees = trees;
  for (uint32_t t = 0; t < model.treeCount; ++t)
  {
    FigureTree& tree = trees[t];
    l.r.Take(tree.header, sizeof(tree.header));
    l.r.Take(tree.reference, sizeof(tree.reference));
    tree.word = l.r.Word();
    FigureNode* root = l.r.ok ? ParseNode(l, 0) : nullptr;
    if (!root)
      return false;
    tree.root = root;
  }
  const FigureMesh* meshes = model.meshes.get();
  for (uint32_t t = 0; t < model.treeCount; ++t)
  {
    // Billboards once every mesh is known.
    FigureNode* stack[FIGURE_NODE_DEPTH + 1];
    int top = 0;
    stack[top++] = trees[t].root.get();
    while (top)
    {
      FigureNode* n = stack[--top];
      if (n->flags & FIGURE_NODE_BILLBOARD)
        SetUpBillboard(*n, meshes[n->mesh]);
      for (FigureNode* c = n->firstChild.get(); c; c = c->nextSibling.get())
        if (top <= FIGURE_NODE_DEPTH)
          stack[top++] = c;
    }
  }
  return true;
}

// Drops the pointers without freeing; the memory belongs to the allocator behind s_fig.alloc.
void Forget()
{
  s_fig.current = nullptr;
  s_fig.floor = nullptr;
}

// 3 x 3 parts column by column, as the Xform holds them.
void Mul3(float out[9], const float a[9], const float b[9])
{
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      out[3 * c + r] = a[r] * b[3 * c] + a[3 + r] * b[3 * c + 1] + a[6 + r] * b[3 * c + 2];
}

// m[0], m[1], m[2] is the first column. out must be separate from p, whose parts are all needed
// for every row.
void Apply3(float out[3], const float m[9], const float p[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = m[i] * p[0] + m[i + 3] * p[1] + m[i + 6] * p[2];
}

// Where a node stands in its tree: rotation m and then translation t. It carries no scale, so m
// can turn normals as it is.
struct Frame
{
  float m[9];
  float t[3];
};

void Place(float out[3], const Frame& f, const float p[3])
{
  Apply3(out, f.m, p);
  for (int i = 0; i < 3; ++i)
    out[i] += f.t[i];
}

// Rotation alone; DrawNode adds the camera-relative place of each instance. With an empty stack
// the tree axes serve as view axes.
const float* ViewRotation()
{
  static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return mstack_ViewTop ? mstack_ViewTop->mtx : IDENTITY;
}

// Writes the node's world points for lighting and view points for drawing, both without an
// instance position, so one pass serves every instance of the tree.
void TransformMesh(FigureNode& n, const Frame& f)
{
  FigureMesh* mesh = s_fig.mesh(n.mesh);
  if (!mesh)
    return;
  const float* view = ViewRotation();
  for (uint32_t p = 0; p < mesh->polygonCount; ++p)
    Apply3(mesh->polygons[p].turnedNormal, f.m, mesh->polygons[p].normal);
  for (uint32_t i = 0; i < mesh->vertexCount; ++i)
  {
    float local[3];
    for (int k = 0; k < 3; ++k)
      local[k] = n.meshOffset[k] + mesh->vertices[i][k] * n.meshScale[k];
    Place(n.world[i], f, local);
    Apply3(n.view[i], view, n.world[i]);
  }
  // Below here only the view points change. The world points keep the ordinary transform, so
  // lighting still uses the mesh as the node turned it.
  if (!(n.flags & FIGURE_NODE_BILLBOARD) || !n.hasQuad)
    return;
  // The quad faces the camera: its width runs a quarter turn from its upright on screen.
  const float up[3] = {n.meshOffset[0], n.meshOffset[1] + n.quadHeight * n.meshScale[1],
                       n.meshOffset[2]};
  float bottom[3], top[3], vb[3], vt[3];
  Place(bottom, f, n.meshOffset);
  Place(top, f, up);
  Apply3(vb, view, bottom);
  Apply3(vt, view, top);
  // Angles count 65536 to the turn, so 16384 is a quarter. An upright read as 16384 becomes 32768,
  // half a turn, and the half width then runs along negative x.
  const int32_t angle = math_Atan2(vt[1] - vb[1], vt[0] - vb[0]) + 16384;
  const float a = static_cast<float>(angle) * (6.28318531f / 65536.0f);
  const float ax = std::cos(a) * n.quadHalfWidth, ay = std::sin(a) * n.quadHalfWidth;
  // The corners go round the quad, two at the bottom and then two at the top, and replace vertices
  // 0 to 3 in that order, so the mesh must list its vertices the same way.
  const float corners[4][3] = {{vb[0] - ax, vb[1] - ay, vb[2]},
                               {vb[0] + ax, vb[1] + ay, vb[2]},
                               {vt[0] + ax, vt[1] + ay, vt[2]},
                               {vt[0] - ax, vt[1] - ay, vt[2]}};
  for (uint32_t i = 0; i < 4 && i < mesh->vertexCount; ++i)
    std::memcpy(n.view[i], corners[i], 12);
}

// Turns one node within its parent's frame, then passes the result down. The caller has already
// put the node's own position in parent.t.
void TransformNode(FigureNode& n, const Frame& parent, int depth)
{
  ++s_fig.nodes;
  const float* a = s_fig.pose ? n.restAngles : n.angles;
  Xform r;
  // The call takes element 1 before element 0, and whole units: the casts drop any fraction.
  // figure_Update must use the same order for the reference vector.
  xform_FromEuler(&r, static_cast<int32_t>(a[1]), static_cast<int32_t>(a[0]),
                  static_cast<int32_t>(a[2]));
  Frame f;
  Mul3(f.m, parent.m, r.mtx);
  std::memcpy(f.t, parent.t, sizeof(f.t));
  TransformMesh(n, f);
  if (depth >= FIGURE_NODE_DEPTH)
    return;
  for (FigureNode* c = n.firstChild.get(); c; c = c->nextSibling.get())
  {
    Frame child = f;
    // A child's offset is measured in its parent's turned axes. A root has no such step, so its
    // own offset plays no part.
    Place(child.t, f, c->offset);
    TransformNode(*c, child, depth + 1);
  }
}

// ---- the clipper ----

constexpr int CLIP_POLYGON = 10;
constexpr float CLIP_EPSILON = 1e-8f;

// Signed side of a plane through the eye: there is no distance term, so the vertex must already
// include the instance's view position.
float Dot(const float* n, const ClipVertex* v)
{
  return n[0] * v->x + n[1] * v->y + n[2] * v->z;
}

// Splits a convex polygon into n - 2 triangles around corner 0; five corners give three. The
// screen parts must be projected already.
void Fan(ClipVertex* const* poly, int n)
{
  for (int i = 1; i + 1 < n; ++i)
  {
    grDrawTriangle(&poly[0]->screen, &poly[i]->screen, &poly[i + 1]->screen);
    ++s_fig.triangles;
  }
}

// Sorts the triangle first: dropped when one plane has all three corners outside, drawn as it is
// when no plane cuts it, otherwise cut plane by plane.
void ClipTriangle(ClipVertex* tri[3])
{
  int mask = 0;
  for (int plane = 0; plane < 4; ++plane)
  {
    const float* normal = gfx_Projection.cullNormals[plane];
    int outside = 0;
    for (int i = 0; i < 3; ++i)
      outside += Dot(normal, tri[i]) < 0.0f ? 1 : 0;
    if (outside == 3)
      return;
    // Planes with no corner outside stay out of the mask. They can be skipped later, since cutting
    // makes points on edges between corners that are inside them.
    if (outside)
      mask |= 1 << plane;
  }
  if (!mask)
  {
    Fan(tri, 3);
    return;
  }
  // Made vertices must outlive the plane that made them, because poly holds pointers into this
  // array until the fan is drawn.
  ClipVertex scratch[CLIP_POLYGON * 4];
  int used = 0;
  ClipVertex* poly[CLIP_POLYGON];
  ClipVertex* next[CLIP_POLYGON];
  int n = 3;
  std::memcpy(poly, tri, sizeof(ClipVertex*) * 3);
  for (int plane = 0; plane < 4; ++plane)
  {
    if (!(mask & (1 << plane)))
      continue;
    const float* normal = gfx_Projection.cullNormals[plane];
    int m = 0;
    for (int i = 0; i < n; ++i)
    {
      // Wraps round, so corner 0 is paired with the last one and the closing edge is cut too.
      const ClipVertex* prev = poly[(i + n - 1) % n];
      ClipVertex* cur = poly[i];
      // The small bias puts a corner lying exactly on the plane outside, though the sorting pass
      // above counted it as inside.
      const float dp = Dot(normal, prev) - CLIP_EPSILON, dc = Dot(normal, cur) - CLIP_EPSILON;
      if ((dp >= 0.0f) != (dc >= 0.0f) && m < CLIP_POLYGON &&
          used < static_cast<int>(std::size(scratch)))
      {
        ClipVertex* made = &scratch[used++];
        // The signs differ, so the divisor can't be zero. With dp 3 and dc -1, t is 0.75, three
        // quarters of the way from prev to cur.
        const float t = dp / (dp - dc);
        const float* fa = &prev->x;
        const float* fb = &cur->x;
        float* fr = &made->x;
        // Walks nine consecutive floats from x, so position, texture coordinates and colour must
        // stay adjacent in ClipVertex.
        for (int k = 0; k < 9; ++k)
          fr[k] = fa[k] + t * (fb[k] - fa[k]);
        made->screen = cur->screen;
        // The new corner needs its own projection: blending screen positions would not give the
        // perspective point.
        xlucent_Project(made, 0.0f);
        next[m++] = made;
      }
      // Added after the crossing point, which keeps the corners in order round the polygon.
      if (dc >= 0.0f && m < CLIP_POLYGON)
        next[m++] = cur;
    }
    n = m;
    if (n < 3)
      return;
    std::memcpy(poly, next, sizeof(ClipVertex*) * static_cast<size_t>(n));
  }
  Fan(poly, n);
}

// Lights, projects and clips each polygon of one node for one instance, from the points
// TransformMesh left in the node.
void DrawNode(const FigureNode& n, const float instanceView[3], const float instanceWorld[3])
{
  FigureMesh* mesh = s_fig.mesh(n.mesh);
  if (!mesh)
    return;
  for (uint32_t p = 0; p < mesh->polygonCount; ++p)
  {
    FigurePolygon& poly = mesh->polygons[p];
    TmuTexture* texture = poly.texture.get();
    if (texture)
    {
      tex_Bind(texture);
      tex_SetClamp(texture, 0, 0);
    }
    float centre[3];
    // The polygon's middle in the world, the place it is lit for: the mean of its tree-space
    // corners plus the instance's position.
    for (int k = 0; k < 3; ++k)
      centre[k] =
          (n.world[poly.index[0]][k] + n.world[poly.index[1]][k] + n.world[poly.index[2]][k]) /
              3.0f +
          instanceWorld[k];
    // The range is a global of the mesh code, so it is changed for this one call and put back.
    const float range = mesh3d_PointRange;
    mesh3d_PointRange = 10.0f;
    float lit[4];
    mesh3d_LightPointNormal(centre, poly.turnedNormal, lit, 1);
    mesh3d_PointRange = range;
    // One light value serves all three corners, so a polygon is shaded flat. It is worked out
    // again for each instance.
    for (int k = 0; k < 3; ++k)
      poly.colour[k] = lit[k] * 255.0f;
    ClipVertex v[3];
    ClipVertex* tri[3];
    for (int i = 0; i < 3; ++i)
    {
      const float* at = n.view[poly.index[i]];
      v[i] = ClipVertex{};
      // The stored point has the view's rotation, and the instance adds its translation. The sum
      // is right only while the view still has the rotation figure_Update saw.
      v[i].x = at[0] + instanceView[0];
      v[i].y = at[1] + instanceView[1];
      v[i].z = at[2] + instanceView[2];
      v[i].s = poly.st[i][0], v[i].t = poly.st[i][1];
      v[i].r = poly.colour[0], v[i].g = poly.colour[1], v[i].b = poly.colour[2];
      v[i].a = 255.0f;
      // Projected before clipping, so a triangle wholly inside goes straight to the fan.
      xlucent_Project(&v[i], 0.0f);
      tri[i] = &v[i];
    }
    ClipTriangle(tri);
  }
}

void DrawTree(const FigureNode& n, const float view[3], const float world[3], int depth)
{
  DrawNode(n, view, world);
  if (depth >= FIGURE_NODE_DEPTH)
    return;
  for (const FigureNode* c = n.firstChild.get(); c; c = c->nextSibling.get())
    DrawTree(*c, view, world, depth + 1);
}
} // namespace

int figure_ModuleInit()
{
  Forget();
  s_fig.alloc = level_Alloc;
  s_fig.mesh = DefaultMesh;
  s_fig.pose = true;
  return 1;
}

// Parses in file order: magic, a skipped word, texture names, meshes, trees. Later parts are
// checked against the table sizes of earlier ones.
FigureModel* figure_Load(const void* data, uint32_t bytes)
{
  const auto* base = static_cast<const uint8_t*>(data);
  Loader l{{base, base + bytes}, nullptr, 0, 0};
  if (!data || l.r.Word() != FIGURE_MAGIC)
    return nullptr;
  // Comes after the magic test, so a file of another kind leaves the pose alone as well as the
  // model.
  s_fig.pose = false;
  l.r.Word();
  l.textureCount = l.r.Count(FIGURE_TEXTURE_NAME_BYTES);
  const uint8_t* names = l.r.at;
  // The names stay in the file's bytes and are read after the table is allocated. A refused count
  // is 0 and moves nothing.
  l.r.at += FIGURE_TEXTURE_NAME_BYTES * l.textureCount;
  // Whatever happens from here the old model is gone; a failed parse leaves none.
  Forget();
  // One entry more than needed, so that no textures still asks for memory and null can mean
  // failure.
  l.textures = static_cast<Ptr32<TmuTexture>*>(Alloc(4 * (l.textureCount + 1)));
  if (!l.r.ok || !l.textures)
    return nullptr;
  for (uint32_t i = 0; i < l.textureCount; ++i)
  {
    // The extra zero byte ends a name that fills all 12.
    char name[FIGURE_TEXTURE_NAME_BYTES + 1] = {};
    std::memcpy(name, names + FIGURE_TEXTURE_NAME_BYTES * i, FIGURE_TEXTURE_NAME_BYTES);
    l.textures[i] = static_cast<TmuTexture*>(obsys_Load(name));
  }
  auto* model = static_cast<FigureModel*>(Alloc(sizeof(FigureModel)));
  if (!model)
    return nullptr;
  // Made current before parsing ends, so every failure below has to go through Forget.
  s_fig.current = model;
  // A mesh takes at least its 12 words.
  model->meshCount = l.meshCount = l.r.Count(4 * 12);
  auto* meshes = static_cast<FigureMesh*>(Alloc(sizeof(FigureMesh) * model->meshCount));
  if (l.r.ok && (meshes || !model->meshCount))
  {
    model->meshes = meshes;
    if (ParseMeshes(l, *model, meshes) && ParseTrees(l, *model))
      return model;
  }
  debug_Print(">>> Figure model refused.\n");
  Forget();
  return nullptr;
}

// Runs once a frame before the draws, after the view rotation is set. The counters restart even
// when there is no model.
int figure_Update(FigureModel* model)
{
  s_fig.nodes = 0;
  s_fig.triangles = 0;
  if (!model)
    model = s_fig.current;
  if (!model)
    return 0;
  const Frame identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
  for (uint32_t t = 0; t < model->treeCount; ++t)
  {
    FigureTree& tree = model->trees[t];
    FigureNode* root = tree.root.get();
    // The sway's table has empty slots for the copies it makes.
    if (root == nullptr)
      continue;
    TransformNode(*root, identity, 0);
    const float* a = s_fig.pose ? root->restAngles : root->angles;
    Xform r;
    xform_FromEuler(&r, static_cast<int32_t>(a[1]), static_cast<int32_t>(a[0]),
                    static_cast<int32_t>(a[2]));
    // The reference vector turns with the root but isn't moved, as it goes through the rotation
    // alone.
    Apply3(tree.turnedReference, r.mtx, tree.reference);
  }
  return 1;
}

// Draws from the current model, whichever model figure_Update was given, using the points its last
// update stored.
int figure_DrawInstances(uint32_t count, const FigureInstance* instances)
{
  const FigureModel* model = s_fig.current;
  if (!model)
    return 0;
  grDepthMask(1);
  for (uint32_t i = 0; i < count; ++i)
  {
    const FigureInstance& in = instances[i];
    const uint16_t index = (in.flags & FIGURE_INSTANCE_COPY) ? in.copyTree : in.tree;
    // Tree numbers come from sector data and may name an empty slot, so both cases skip that
    // instance and go on with the rest.
    if (index >= model->treeCount || !model->trees[index].root)
      continue;
    float view[3];
    gfx_WorldToView(view, in.position);
    DrawTree(*model->trees[index].root, view, in.position, 0);
  }
  return 1;
}

FigureModel* figure_Current()
{
  return s_fig.current;
}

void figure_HeapReleased(const void* highEnd)
{
  // Compares with the model's lowest byte: a release ending exactly there keeps it, one byte more
  // forgets it. Memory from a hook isn't in the level heap, so it is left alone.
  if (s_fig.current && s_fig.alloc == level_Alloc && highEnd > s_fig.floor)
    Forget();
}

void figure_SetAllocHook(void* (*alloc)(uint32_t))
{
  s_fig.alloc = alloc ? alloc : level_Alloc;
}

// Serves the transform and the draw, not the loader. A mesh it returns may have at most six
// vertices, the room each node has for transformed points.
void figure_SetMeshHook(FigureMesh* (*mesh)(uint32_t))
{
  s_fig.mesh = mesh ? mesh : DefaultMesh;
}

uint32_t figure_NodeCount()
{
  return s_fig.nodes;
}

uint32_t figure_TriangleCount()
{
  return s_fig.triangles;
}
