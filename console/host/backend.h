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
struct Frame
{
  uint32_t width = 0;
  uint32_t height = 0;
  const uint32_t* pixels = nullptr;
  uint64_t field = 0; // vertical-blank count when it was shown
};

// Controller state a pad port sees, per port (0-1) and multitap slot (0-3).
constexpr int MAX_PORTS = 2;
constexpr int MAX_SLOTS = 4;
struct PadInput
{
  bool connected = false;
  uint16_t buttons = 0;                  // held buttons as 1 bits (UP 0x1000, CROSS 0x0040 ...)
  uint8_t rx = 0x80, ry = 0x80;          // right stick, 0x80 centred
  uint8_t lx = 0x80, ly = 0x80;          // left stick
  uint8_t pressure[12] = {};             // analog button pressures, 0-255
};
struct InputState
{
  bool multitap[MAX_PORTS] = {};
  PadInput pads[MAX_PORTS][MAX_SLOTS];
  bool quit = false; // the window was closed or the script ended with "quit"
};

// Chooses and opens the backends (idempotent). Video/audio fall back to headless with a
// message when SDL cannot open.
void InitBackends();
// Closes the window and audio device, finishes WAV/PNG files.
void ShutdownBackends();
// True when frames go to an SDL window.
bool IsWindowed();

// Shows one frame (SDL: window; headless: every CONSOLE_SCREENSHOT_EVERY-th frame as PNG in
// CONSOLE_SCREENSHOTS). Called by the GS read circuits once per vertical blank.
void PresentFrame(const Frame& frame);
// Writes a frame as PNG, whatever the backend; returns false with a message on failure.
bool WritePng(const std::string& path, const Frame& frame);

// Queues interleaved 16-bit stereo samples at 48 kHz (SDL: device queue; headless: WAV file).
void QueueAudio(const int16_t* stereo, size_t frames);

// Polls host events and advances the input script to vertical blank `field`; returns the
// controller state the console sees during that field.
const InputState& PollInput(uint64_t field);

// Sets the actuators of a pad (small motor on/off, large motor 0-255); SDL rumble when present.
void SetRumble(int port, int slot, bool small_motor, uint8_t large_motor);
} // namespace console::host
