// services.h -- what the core calls in the car racer's modules that car_core does not hold
// (port glue, textures, object sets, instances, sprites, messages, pads, front end). The program
// links them; the core's tests link recorders (tests/support/car).
#pragma once

// Asks the I/O processor to load a whole file of the disk image into its read cache.
void diPreloadFile(const char* path);

// The texture manager, object sets, instance tables, sprites, messages, GS path, pads and the
// front end: what the resource sets call around loading and unloading a set.
struct ObjectRecord;
void tex_LoadSet(int slot, const char* baseName);
void tex_FreeSet(int slot);
int obj_LoadSet(int slot, const char* baseName, int fileIndex); // 1 loaded, 0 a file missing
void obj_FreeSet(int slot);
ObjectRecord* obj_Link(const char* name, void* owner);
void obj_CheckLinked();
void obj_ResolveMaterials();
void obj_Inflate(ObjectRecord* object);
void obj_InflateRound(ObjectRecord* object);
void inst_ResetTablesForRace();
void ui_ResetSprites();
void msg_Init();
void res_MarkSpecialTextures(void* picture);
void gs_SyncPath();
void padRead();
void input_ScanPorts();
void game_FreePadPrompt();
int pak_SizeToKB(int bytes);
void mode_Request(int mode);
void input_SetPortInMenus(int port, int on);
void input_SetPortFlag(int port, int on);
