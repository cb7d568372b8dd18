// waterspray_mesh.cpp -- the spray-mesh loader: the outlines of a spray mesh's two materials
// become the emitters of its owner.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/sim/physboat.h"
#include "boat/sim/waterspray.h"
#include "console/ee/memory.h"

namespace ee = console::ee;

namespace
{
// What remains of a spray triangle once its origin corner is dropped. A segment marked joined
// belongs to an outline and is not used again.
struct Segment
{
  uint32_t a, b; // vertex indices of the two corners off the origin
  bool joined;
};

// Half a unit of slack on each axis, so a centre corner need not be exactly zero.
bool AtOrigin(const float* p)
{
  return std::fabs(p[0]) <= 0.5f && std::fabs(p[1]) <= 0.5f && std::fabs(p[2]) <= 0.5f;
}

// Another unjoined segment (not `self`) that uses vertex v, or -1.
int SharedBy(const Segment* segs, int n, uint32_t v, int self)
{
  for (int i = 0; i < n; ++i)
    if (i != self && !segs[i].joined && (segs[i].a == v || segs[i].b == v))
      return i;
  return -1;
}

// The segments joined into outlines, each added as an emitter of the material's kind.
void AddOutlines(Segment* segs, int n, const MeshVertex* vertices, int kind,
                 const uint32_t* visFlags, WorldOb* owner, const float* heightOffset,
                 const float* scale)
{
  // One outline per pass. The starting segment is marked joined, so the loop ends. A closed ring
  // has no free end and therefore adds no emitter.
  for (;;)
  {
    // A free end: an end of an unjoined segment that no other unjoined segment shares.
    int start = -1;
    uint32_t end = 0;
    for (int i = 0; i < n && start < 0; ++i)
    {
      if (segs[i].joined)
        continue;
      if (SharedBy(segs, n, segs[i].a, i) < 0)
        start = i, end = segs[i].a;
      else if (SharedBy(segs, n, segs[i].b, i) < 0)
        start = i, end = segs[i].b;
    }
    if (start < 0)
      return;
    // Segments joined end to end have one more vertex than their number, hence the + 1.
    uint32_t chain[WATERSPRAY_MESH_TRIANGLES + 1];
    int count = 0;
    chain[count++] = end;
    for (int at = start; at >= 0;)
    {
      // Marked before the next search, which passes -1 for self and would otherwise find this same
      // segment again.
      segs[at].joined = true;
      // Steps to the far end: from free end 4, segments (4,7) and (7,9) give the chain 4, 7, 9.
      end = segs[at].a == end ? segs[at].b : segs[at].a;
      chain[count++] = end;
      at = SharedBy(segs, n, end, -1);
    }
    float points[(WATERSPRAY_MESH_TRIANGLES + 1) * 3];
    for (int i = 0; i < count; ++i)
      std::memcpy(&points[3 * i], vertices[chain[i]].position, 12);
    // Every outline turns the same way round the origin, so its normals point away from it.
    const float* p0 = &points[0];
    const float* p1 = &points[3];
    // The turn of the first edge round the origin in the ground plane, ignoring height. In x and
    // z, (1,0) to (0,1) gives -1 and stays; (0,1) to (1,0) gives 1 and is reversed. Later edges
    // are not tested.
    if ((p1[0] - p0[0]) * p0[2] - (p1[2] - p0[2]) * p0[0] > 0.0f)
      for (int i = 0, j = count - 1; i < j; ++i, --j)
        for (int k = 0; k < 3; ++k)
          std::swap(points[3 * i + k], points[3 * j + k]);
    waterspray_AddEmitter(kind, visFlags, owner, count, points, heightOffset, scale);
  }
}
} // namespace

int waterspray_AddMeshEmitters(const void* object, uint32_t dataSize, const char* name,
                               const uint32_t* visFlags, WorldOb* owner, const float* heightOffset,
                               const float* scale)
{
  const auto* mesh = static_cast<const Mesh3dObject*>(object);
  if (mesh->meshCount == 0)
  {
    std::printf("Waterspray mesh '%s' has no groups.\n", name);
    return 0;
  }
  if (mesh->meshCount >= 2)
  {
    std::printf("Waterspray mesh '%s' has more than one group.\n", name);
    return 0;
  }
  const MeshRecord* group = ee::HostPtr<const MeshRecord>(mesh->meshes);
  if (group->entryCount == 0)
  {
    std::printf("Waterspray mesh '%s' has no triange lists.\n", name);
    return 0;
  }
  if (mesh->materialCount == 0)
  {
    std::printf("Waterspray mesh '%s' has no materials.\n", name);
    return 0;
  }
  const auto* lists = ee::HostPtr<const MeshMaterialEntry>(group->entries);
  // Summed in 64 bits so that large 32-bit counts cannot wrap round to zero.
  uint64_t triangles = 0;
  for (uint32_t l = 0; l < group->entryCount; ++l)
    triangles += lists[l].triangleCount;
  if (triangles == 0)
  {
    std::printf("Waterspray mesh '%s' has no trianges.\n", name);
    return 0;
  }
  const uint32_t vertexCount = phys_MeshVertexCount(mesh, dataSize);
  if (vertexCount == 0)
  {
    std::printf("Waterspray mesh '%s' has no vertices.\n", name);
    return 0;
  }
  const auto* vertices = ee::HostPtr<const MeshVertex>(mesh->vertices);

  // One pass per material, whose ID becomes the emitters' kind. Outlines are added at the end of a
  // pass, so a failure in the second pass leaves the first one's emitters in place.
  for (int material = 0; material < 2; ++material)
  {
    // Fresh for each pass: segments of different materials never join, and the triangle limit
    // covers all of one material's lists together.
    Segment segs[WATERSPRAY_MESH_TRIANGLES];
    uint32_t sorted[WATERSPRAY_MESH_TRIANGLES][3];
    int n = 0;
    for (uint32_t l = 0; l < group->entryCount; ++l)
    {
      const MeshMaterialEntry& list = lists[l];
      const auto id = static_cast<int32_t>(ee::HostPtr<const MaterialDesc>(list.material)->id);
      // Tested before the filter by material, so a bad ID in any list stops the first pass before
      // an emitter is added.
      if (id != 0 && id != 1)
      {
        std::printf("Waterspray mesh '%s' has an invalid material ID %i.\n", name, id);
        return 0;
      }
      if (id != material)
        continue;
      const auto* tris = ee::HostPtr<const MeshTriangle>(list.triangles);
      for (uint32_t t = 0; t < list.triangleCount; ++t)
      {
        // Checked before the write: the 33rd triangle is refused.
        if (n == WATERSPRAY_MESH_TRIANGLES)
        {
          std::printf("Waterspray mesh '%s' has too many triangles in material ID %i.\n", name,
                      material);
          return 0;
        }
        uint32_t v[3];
        int origins = 0, at = 0;
        for (int c = 0; c < 3; ++c)
        {
          v[c] = tris[t].corners[c][0];
          // The vertex count word may say less than the array the mesh check passed.
          if (v[c] >= vertexCount)
          {
            std::printf("Waterspray mesh '%s' has a triangle past its %u vertices.\n", name,
                        vertexCount);
            return 0;
          }
          // The corner number in at is used only when exactly one corner is at the origin; the two
          // checks below ensure that.
          if (AtOrigin(vertices[v[c]].position))
            ++origins, at = c;
        }
        if (origins == 0)
        {
          std::printf("Waterspray mesh '%s' has a triangle with no vertex at the origin.\n", name);
          return 0;
        }
        if (origins > 1)
        {
          std::printf("Waterspray mesh '%s' has a triangle with more than one vertex at the "
                      "origin.\n",
                      name);
          return 0;
        }
        // A sorted copy, so the same triangle matches whatever corner it starts from: (7,2,5) and
        // (5,7,2) both become 2, 5, 7. The order in v is kept for the segment.
        uint32_t key[3] = {v[0], v[1], v[2]};
        if (key[0] > key[1])
          std::swap(key[0], key[1]);
        if (key[1] > key[2])
          std::swap(key[1], key[2]);
        if (key[0] > key[1])
          std::swap(key[0], key[1]);
        // A repeated triangle would give two equal segments that share both ends, hiding the free
        // end AddOutlines starts from.
        for (int i = 0; i < n; ++i)
          if (std::memcmp(sorted[i], key, sizeof(key)) == 0)
          {
            std::printf("Waterspray mesh '%s' has duplicate triangles.\n", name);
            return 0;
          }
        std::memcpy(sorted[n], key, sizeof(key));
        // The two corners after the origin one, wrapping round: with at = 1 they are v[2] and
        // v[0].
        segs[n] = {v[(at + 1) % 3], v[(at + 2) % 3], false};
        ++n;
      }
    }
    AddOutlines(segs, n, vertices, material, visFlags, owner, heightOffset, scale);
  }
  return 1;
}

int waterspray_LoadMesh(const char* name, const uint32_t* visFlags, WorldOb* owner,
                        const float* heightOffset, const float* scale)
{
  // Passing a null pointer to %s is undefined, so messages use an empty string instead.
  const char* shown = name ? name : "";
  // Both marks are taken before the load, so the releases below cover whatever it allocates. There
  // is no early return between them.
  const ObjectMark objectMark = obsys_GetMark();
  const ObjectMark meshMark = obsys_GetMeshMark();
  void* object = name && name[0] && obsys_Exists(name) ? obsys_Load(name) : nullptr;
  // Only a mesh object that went through the mesh check is read: its arrays lie in its data.
  int ok = 0;
  if (!object || !mesh3d_IsSetUp(object))
    std::printf("Waterspray mesh '%s' could not be loaded.\n", shown);
  else
  {
    // The header sits directly before the object, so one step back reaches it. The low 24 bits
    // give the data size: 0x05000400 gives 0x400.
    const auto* header = static_cast<const LoadedObjectHeader*>(object) - 1;
    ok = waterspray_AddMeshEmitters(object, header->kindSize & 0x00FFFFFF, shown, visFlags, owner,
                                    heightOffset, scale);
  }
  // Done on success and failure alike. The emitters were given points from a local array in
  // AddOutlines, not addresses inside the mesh.
  obsys_Release(objectMark);
  obsys_ReleaseMeshMem(meshMark);
  return ok;
}
