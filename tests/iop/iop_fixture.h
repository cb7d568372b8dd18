// iop_fixture.h -- shared set-up of the I/O-processor tests: main memory, the test body as a
// main-processor thread, a disc folder with modules, and running code on an IOP thread.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "console/hw/disc.h"

namespace iop_test
{
// The test body's thread joins the main processor; main memory is mapped.
void InitConsole();

// A fresh disc folder holding MODULES2/ with the stand-in update image, SIO2MAN and PADMAN
// stand-ins, ECHO.IRX (the echo module) and DATA.BIN (data_bytes of a fixed pattern); put in
// the drive. Returns the folder.
std::filesystem::path MakeDisc(const std::string& name, size_t data_bytes = 0);
// Opens the folder again as the disc in the drive (after files changed).
std::shared_ptr<console::hw::Disc> InsertDisc(const std::filesystem::path& folder);

// The pattern byte of DATA.BIN at offset i.
uint8_t PatternByte(size_t i);

// Runs fn on a new I/O-processor thread of the given priority and waits until it returns.
void RunOnIop(std::function<void()> fn, int priority = 30);

// Reboots with the stand-in update image and fails the test if that is refused.
void RebootWithImage();

constexpr const char* IMAGE_PATH = "cdrom0:\\MODULES2\\IOPRP280.IMG;1";
constexpr const char* ECHO_PATH = "cdrom0:\\MODULES2\\ECHO.IRX;1";
} // namespace iop_test
