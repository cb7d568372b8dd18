// sound.h -- the console's sound processor: the one SPU2 of the I/O processor, the built-in
// LIBSD module that hands it to the sound library, and the mixer clock that sends one field of
// 48 kHz sound per vertical blank to the host's audio backend.
#pragma once

#include <cstdint>

namespace console::hw::spu2
{
class Spu2;
}

namespace console::iop
{
// The console's device, made on first use with the host's audio backend as its output, and
// attached to the sound library unless another device is attached already (tests bring their
// own). Loading LIBSD and every reboot reset the attached device.
hw::spu2::Spu2& ConsoleSpu2();

// Ties the device's mixer to the main processor's field clock: every vertical-blank start then
// mixes that field's sound (800 or 801 frames NTSC, 960 PAL). Fields that passed before are
// mixed at the first one, so the output always holds exactly the fields run so far. Called by
// the sound libraries; it takes effect only from a main-processor thread (LIBSD loaded by an
// I/O-processor thread leaves it to the next such call). Once per process.
void StartSoundClock();

// Fields mixed by the clock so far (0 before it started).
uint64_t SoundFieldsMixed();
} // namespace console::iop
