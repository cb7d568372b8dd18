// picture.h -- the harness's pictures of the race: the course's water (its sectors' surfaces,
// waves included, lit from above) and every racer's hull from the chase camera's position and
// view direction, and the live spray over them, drawn with a depth buffer into a 320 x 224
// image and written as a PNG.
#pragma once

#include <string>

namespace boatsim
{
constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 224;
// false when the file cannot be written.
bool WritePicture(const std::string& path);
} // namespace boatsim
