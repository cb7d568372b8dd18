// ps2pad.h -- the pad manager: port records through connection, removal and mode changes,
// multitap mapping, port 1's buttons and left stick with release and stick-step edges, and the
// port programs' vibration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/port_program.h"

// Pad-library states the manager acts on.
constexpr int PAD_STATE_NONE = 0;   // no controller
constexpr int PAD_STATE_BUSY = 5;   // a command is still running
constexpr int PAD_STATE_STABLE = 6; // ready to read

constexpr int PAD_RECORDS = 4;

// One record per index 0..3 (33 words). Without a multitap record k is port k, slot 0; with a
// multitap on port 1 record k is port 0, slot k.
struct PadPort
{
  int32_t port;
  int32_t slot;
  int32_t opened;   // 1 after the pad library accepted the open
  int32_t removed;  // 1 while no controller, or not yet read as stable
  uint32_t buttons; // held buttons as 1 bits (0 when the read returned nothing)
  uint8_t readBuffer[32];
  uint32_t reserved[17];
  int32_t actuatorsReady;  // port programs: the actuator alignment was accepted
  float vibrationTime;     // port programs: seconds of vibration left
  uint32_t vibrationLevel; // port programs: motor value while vibrating (low byte)
};
static_assert(sizeof(PadPort) == 33 * 4);
static_assert(offsetof(PadPort, readBuffer) == 20);
static_assert(offsetof(PadPort, actuatorsReady) == 120);

extern PadPort g_padPorts[PAD_RECORDS];

// 1 while a multitap is attached to port 1 (the memory-card module reads it too).
extern int g_padMultitapConnected;
// 1 while the records are mapped to the slots of a multitap.
extern int g_padMultitapMode;

// Clears the records and opens the pad and multitap libraries. Called by the start-up.
void padInit();
// The per-port state machine for records 0 and 1 (all four in the car racer's build); run by
// padRead and padWaitReady.
void padUpdatePorts();
// Once per frame: updates the ports and, while port 1 is ready, its buttons and stick; feeds
// the key-combination recogniser.
void padRead();
// Non-zero while record index has no usable controller.
int padIsRemoved(int index);
// 1 when a button of mask was held last frame and none of mask is held now.
int padWasReleased(int index, uint32_t mask);
// -1 when the stick was pushed down past 100, +1 when pushed up past -100, else 0.
int padStickStep(int index);
// Closes record index: 1 closed (or not open), 0 refused.
int padClose(int index);
#if PORT_PROGRAM != PORT_PROGRAM_KESH
// Waits up to 60 fields for record 0 to have no controller or a stable one, beginning a frame
// packet each try (the packet buffers must be set up). Not in the car racer's build, which has
// no packet buffers of its own.
void padWaitReady();
#endif
// The last pad-library state padWaitReady read (the diagnostics notice shows it).
int padGetLastState();

// Port 1's values for this and the previous frame (sticks centred on 0).
uint32_t padGetButtons();
uint32_t padGetPrevButtons();
int padGetStickX();
int padGetStickY();

// The program's idle timer: restarted on a held button or a stick step (nullptr: none).
void padSetIdleHook(void (*hook)());

// ---------------------------------------------------------------------------------------------
// Vibration (the port programs' builds drive the actuators; the launcher's only keeps the values)
// ---------------------------------------------------------------------------------------------
// Whether vibration is on in the program's pad settings (the game's option record); default on.
void padq_SetVibrationEnabled(int enabled);
int padq_VibrationEnabled();
// Starts half a second of vibration at strength on port 0 or 1 when vibration is enabled, the
// controller is connected and no vibration is running.
void padq_Vibrate(int port, int strength);
// Stops the port's vibration when vibration is enabled.
void padq_StopVibration(int port);

#if PORT_PROGRAM != PORT_PROGRAM_HUB
// ---------------------------------------------------------------------------------------------
// The port programs' per-record edges for the port screens' queries (records 0 and 1, and in the
// car racer's build 2 and 3, which are never ready without a multitap), and the missing-pad
// check.
// ---------------------------------------------------------------------------------------------
// Buttons held at the previous read and not at this one (0 while no controller).
uint32_t padGetReleaseMask(int index);
// Buttons held at this read and not at the previous one, and those held at this read.
uint32_t padGetPressMask(int index);
uint32_t padGetHeld(int index);
// The left stick's X and Y bytes of this read and the last one, the right stick's Y (0-255,
// centre 128; 128 while no controller).
void padGetSticks(int index, uint8_t* leftX, uint8_t* leftY, uint8_t* prevLeftX, uint8_t* prevLeftY,
                  uint8_t* rightY);
// Non-zero while record index has no controller the manager has opened and read (records 2 and
// 3 without a multitap are never opened).
int padIsMissing(int index);
// The missing-pad check: on at start; the loading-screen thread switches it off while it runs.
void padq_SetPortCheck(int on);
int padq_PortCheck();
#endif
