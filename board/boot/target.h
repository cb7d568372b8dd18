// target.h -- the `board` program's run of the board's own image (`board --target`).
#pragma once

namespace board
{
// Runs the image file at `path` (its boot ROM format) on the board's processor, from the reset
// vector, on the board `board` made the memories and settings for. Returns only when the image
// cannot be read: 2.
int RunTarget(const char* path);
} // namespace board
