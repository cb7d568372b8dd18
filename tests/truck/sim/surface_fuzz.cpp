// surface_fuzz.cpp -- fuzz target over the surface tables: the input's first byte splits it
// into the default table "D_TSURFACE0" and the test ground's (sim_fuzz.h builds each stream),
// both read as the module reset and the track load read them; then every wheel of a truck on
// each surface number emits with every spawner. Nothing may be written outside the tables or
// read outside the objects.
#include <cstdint>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/truck/sim/sim_fuzz.h"
#include "tools/mkrecord/record_text.h"
#include "tools/mktruckphys/truck_phys.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
ParticleType g_types[3];
Ptr32<void> g_table[3];
PhysTruck g_truck;

truckworld::Entry Object(const char* name, std::vector<uint8_t> data)
{
  truckworld::Entry e;
  e.name = name;
  e.data = std::move(data);
  return e;
}

void WriteSeeds()
{
  // The generated tables as items: the first record's fields in the fuzz form.
  std::vector<uint8_t> in = {20, 0};
  const RecordField* t = surface_FieldTable();
  for (int f = 0; t[f].name[0]; ++f)
  {
    if (f % 7 != 0)
      continue; // every seventh field; a stride of 7 would step over the table's end
    in.push_back(1);
    in.push_back(static_cast<uint8_t>(f));
    for (int i = 0; i < 4; ++i)
      in.push_back(static_cast<uint8_t>(f * 7 + i));
  }
  fuzz_seeds::Write("fields", in.data(), in.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 8192)
    return 0;
  const size_t split = 1 + static_cast<size_t>(data[0]) * (size - 1) / 255;
  const RecordField* table = surface_FieldTable();
  char track[] = "D_TSURFACE0";
  track[1] = truckphys::GROUND_CHAR;
  sim_fuzz::Open({Object("D_TSURFACE0", sim_fuzz::Stream(data + 1, split - 1, table)),
                  Object(track, sim_fuzz::Stream(data + split, size - split, table))});
  for (int i = 0; i < 3; ++i)
  {
    g_types[i] = ParticleType{};
    g_types[i].id = static_cast<uint32_t>(i + 1);
    g_types[i].frameCount = static_cast<uint16_t>(i);
    g_table[i] = &g_types[i];
  }
  sector_ParticleTypes = g_table;
  sector_ParticleTypeCount = 3;
  surface_ModuleInit();
  surface_LoadTrackTypes(truckphys::GROUND_CHAR);
  g_truck = PhysTruck{};
  g_truck.speedFraction = 0.5f;
  for (PhysWheel& w : g_truck.wheels)
  {
    w.flags = WHEEL_CONTACT | WHEEL_PLUS_X;
    w.contactFrame[0] = w.contactFrame[4] = w.contactFrame[8] = 1.0f;
    w.longSlip = 0.3f, w.latSlip = 0.2f, w.contactSpeed = 4.0f;
  }
  for (int n = 0; n < SURFACE_TYPES; ++n)
  {
    g_truck.wheels[n % 4].surfaceNumber = n;
    surface_SpawnParticles(&g_truck, n % 4, 0xf);
  }
  // Two frames of the particles' callback, their spawners in place.
  for (int frame = 0; frame < 2; ++frame)
    for (Particle* p = static_cast<Particle*>(list_GetHead(&particle_Active)); p;
         p = static_cast<Particle*>(list_GetNext(&particle_Active, p)))
      surface_ParticleWork(p);
  particle_ModuleReset();
  surface_GetSkidDesc(0);
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
