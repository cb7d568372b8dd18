// sim_fakes.h -- stand-ins for the simulation's and the game flow's services that the engine
// core's world objects, sectors, tripwires and collision call (sim.h and flow.h): every call
// is recorded as a line, results come from knobs. The log and the game flow's part are
// boat_flow_fakes' (sim_log.cpp); the simulation's part is boat_sim_fakes' (sim_fakes.cpp), which
// only programs of the engine alone link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/engine/sim.h"

namespace boat_fakes
{
// Clears the log and every knob, the game state (race type 3, state 5) and, where the
// simulation's stand-ins are linked, the racer table.
void ResetSim();
// The calls so far, one line each ("hud_OnCheckpoint 0 1", "phys_CollideBoats ...").
std::vector<std::string>& SimLog();
// Record nothing (the benchmark: the game's handlers are not what it measures).
void SetSimQuiet(bool on);
// Also print each call as it is recorded.
void SetSimEcho(bool on);
// The water height: the sector's surface height plus this offset (default 0); with SetWater the
// same fixed height everywhere.
void SetWaterOffset(float offset);
void SetWaterHeight(float height, bool fixed = true);
// The water as the plane a x + b z + c everywhere.
void SetWaterPlane(float a, float b, float c);
// What phys_CollideWorldObject (default 1) and phys_CollideBoats (default 0) answer.
void SetPhysResults(int world, int boats);
// Whether path_FindSector finds a path sector (default no).
void SetPathFound(bool found);
// What the object-id handlers answer (default 0).
void SetObjectIdResult(int result);
int ObjectIdResult();
// Records a line as the stand-ins record their calls (for stand-ins kept in other files).
void LogLine(const std::string& line);
// Every water_SetTextures call: its frames, a null, then its wave textures; the last frame time.
const std::vector<std::vector<void*>>& WaterCalls();
float WaterFrameTime();
// A camera record whose view list holds these sector addresses (camera_Current; at most 64).
void SetCameraSectors(const std::vector<uint32_t>& sectors);
} // namespace boat_fakes
