// model_bench.cpp -- the vehicle model's wheel contacts on the generated 740-record road: the car
// moves one record (8 feet) between calls, so every wheel walks onto the next record each time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspRoadGen.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
struct Pose
{
  float wheel[4][3];
};

void WheelContacts(benchmark::State& state)
{
  BoardAllocate();
  SimResetState();
  g_simModel = SimDspModel{};
  const std::vector<SimDspRoadRecord> road = tarn_road::Records(SIM_ROAD_RECORDS);
  SimDspLoadRoadTable(reinterpret_cast<const uint8_t*>(road.data()), road.size() * sizeof road[0]);
  SimDspLinkRoadTable();
  const int loop = road[1].link[1]; // the last record of the loop
  const int32_t offset[3] = {0, 0, -84};
  int16_t start = 1;
  SimDspResetCar(&start, offset, 0);
  std::vector<Pose> poses(static_cast<size_t>(loop));
  for (int j = 0; j < loop; j++)
  {
    int16_t s = static_cast<int16_t>(j + 1);
    SimDspPlaceCar(&s, offset);
    std::memcpy(poses[static_cast<size_t>(j)].wheel, g_simModel.s.wheelWorld, sizeof(Pose));
  }
  SimDspWheelContacts();
  size_t j = 0;
  int64_t crossings = 0;
  for (auto _ : state)
  {
    j = j + 1 == poses.size() ? 0 : j + 1;
    std::memcpy(g_simModel.s.wheelWorld, poses[j].wheel, sizeof(Pose));
    int before[4];
    std::memcpy(before, g_simModel.s.road, sizeof before);
    SimDspWheelContacts();
    for (int w = 0; w < 4; w++)
      crossings += before[w] != g_simModel.s.road[w];
    benchmark::DoNotOptimize(g_simModel.s.compression);
  }
  // Wheels that changed record, per call (4 when every wheel crosses).
  state.counters["crossed"] =
      static_cast<double>(crossings) / static_cast<double>(state.iterations());
}
BENCHMARK(WheelContacts);
} // namespace
