// backend.h -- the seam between the simulated console and the host: frames out, sound out,
// controller input in.
//
// console/hw fills frame and sample buffers and reads input state through these calls only;
// the backend behind them (SDL window and audio, or headless PNG/WAV files and an input script)
// is chosen once at start-up from CONSOLE_VIDEO / CONSOLE_AUDIO. No host type appears here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace console::host
{
// One displayed frame: width x height pixels, 0xAABBGGRR words (R in the low byte), row-major.
// The backend keeps `pixels` (no copy) until the next PresentFrame so that it can write the last
// frame at shutdown or before a program switch: the presenter keeps that buffer alive until
// ShutdownBackends, or presents an empty Frame (no pixels) before it frees the buffer.
struct Frame
{
  uint32_t width = 0;
  uint32_t height = 0;
  const uint32_t* pixels = nullptr;
  uint64_t field = 0; // vertical-blank count when it was shown
};

// Button bits of a pad's button word, as held (1 = held; the pad's read area inverts them).
constexpr uint16_t PAD_L2 = 0x0001;
constexpr uint16_t PAD_R2 = 0x0002;
constexpr uint16_t PAD_L1 = 0x0004;
constexpr uint16_t PAD_R1 = 0x0008;
constexpr uint16_t PAD_TRIANGLE = 0x0010;
constexpr uint16_t PAD_CIRCLE = 0x0020;
constexpr uint16_t PAD_CROSS = 0x0040;
constexpr uint16_t PAD_SQUARE = 0x0080;
constexpr uint16_t PAD_SELECT = 0x0100;
constexpr uint16_t PAD_L3 = 0x0200;
constexpr uint16_t PAD_R3 = 0x0400;
constexpr uint16_t PAD_START = 0x0800;
constexpr uint16_t PAD_UP = 0x1000;
constexpr uint16_t PAD_RIGHT = 0x2000;
constexpr uint16_t PAD_DOWN = 0x4000;
constexpr uint16_t PAD_LEFT = 0x8000;

// The buttons with a pressure byte, in the order of PadInput::pressure (the order the pad's
// read area lists them after the sticks).
constexpr int PRESSURE_COUNT = 12;
inline constexpr uint16_t PRESSURE_BUTTONS[PRESSURE_COUNT] = {
    PAD_RIGHT, PAD_LEFT,   PAD_UP, PAD_DOWN, PAD_TRIANGLE, PAD_CIRCLE,
    PAD_CROSS, PAD_SQUARE, PAD_L1, PAD_R1,   PAD_L2,       PAD_R2};

// Controller state a pad port sees, per port (0-1) and multitap slot (0-3). Slots 1-3 are
// reachable only while a multitap is attached to the port; slot 0 is the port itself.
constexpr int MAX_PORTS = 2;
constexpr int MAX_SLOTS = 4;
struct PadInput
{
  bool connected = false;
  uint16_t buttons = 0;                  // held buttons as 1 bits (PAD_UP, PAD_CROSS ...)
  uint8_t rx = 0x80, ry = 0x80;          // right stick, 0x80 centred, 0x00 left/up
  uint8_t lx = 0x80, ly = 0x80;          // left stick
  uint8_t pressure[PRESSURE_COUNT] = {}; // pressures in PRESSURE_BUTTONS order: 255 held, 0 not
};
struct InputState
{
  bool multitap[MAX_PORTS] = {};
  PadInput pads[MAX_PORTS][MAX_SLOTS];
  bool quit = false; // the window was closed or the script ended with "quit"
};

// Chooses and opens the backends (idempotent; every call below opens them when needed).
// Video/audio fall back to headless with a message when SDL cannot open. Registers
// ShutdownBackends with atexit and FlushBackends as a shutdown hook (console/base/lifecycle.h),
// so program loading and the frame limit complete the files.
void InitBackends();
// Closes the window and audio device, finishes WAV/PNG files (last.png). After it the next call
// opens the backends again from the current settings.
void ShutdownBackends();
// Brings every file up to date (WAV header, last.png) while the backends stay open; does
// nothing when they are not open. Runs from the shutdown hooks just before the process is
// replaced by the next program, which appends to the same WAV file.
void FlushBackends();
// True when frames go to an SDL window.
bool IsWindowed();

// Shows one frame (SDL: window; headless: every CONSOLE_SCREENSHOT_EVERY-th frame as PNG in
// CONSOLE_SCREENSHOTS). Called by the GS read circuits once per vertical blank.
void PresentFrame(const Frame& frame);
// Writes a frame as PNG, whatever the backend; returns false with a message on failure.
bool WritePng(const std::string& path, const Frame& frame);

// Queues interleaved 16-bit stereo samples at 48 kHz (SDL: device queue; headless: WAV file).
void QueueAudio(const int16_t* stereo, size_t frames);

// Polls host events and advances the input script to vertical blank `field` (every event with
// a frame <= field is applied, in frame order); returns the controller state the console sees
// during that field. The state changes only inside PollInput.
const InputState& PollInput(uint64_t field);

// Sets the actuators of a pad (small motor on/off, large motor 0-255); SDL rumble when present.
void SetRumble(int port, int slot, bool small_motor, uint8_t large_motor);
} // namespace console::host
