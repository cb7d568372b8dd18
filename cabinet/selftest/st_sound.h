// st_sound.h -- the self-test's sound screens: the volume screen with the self-test music, the
// sound test menu (status and versions, speaker test, sound-ROM checksums, any command by
// number, the processor's error log), the reset with its status and the transmit ring's dump.
//
// Serves the main menu and the sound screens: vol_screen, snd_test_menu, snd_reset_show,
// snd_queue_show, StMusic.
#pragma once

#include <cstdint>

struct StMenu;

// What the game's environment entry "SELFTEST MUSIC" points at: the tune the volume screen
// plays. start (arg, 30) on entry, frame (0x411A) once a frame, stop (stop_arg) on leaving;
// any routine may be null.
struct StMusic
{
  void (*start)(uint32_t arg, uint32_t volume);
  uint32_t arg;
  void (*frame)(uint32_t word);
  uint32_t stop_arg;
  void (*stop)(uint32_t arg);
};

// "ADJUST VOLUME": 0, or -1 when the sound processor did not answer.
int vol_screen(const StMenu* entry);

// "SOUND TEST": the menu "SOUND TESTS" under the processor's status line.
int snd_test_menu(const StMenu* entry);

// snd_reset (mode), retried with "RE-TRYING SOUND RESET" while the processor does not answer:
// its result once positive, 0 when the operator pressed REVERSE.
int32_t snd_reset_show(int mode);

// The 64 transmit-ring entries in hexadecimal, 12 to a row from `row`: the entry at the write
// index in `write_colour`, the one at the read index in `read_colour`, the others in `colour`.
void snd_queue_show(int row, uint32_t colour, uint32_t write_colour, uint32_t read_colour);
