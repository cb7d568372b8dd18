// di_rpc_ee.cpp -- stand-in disk-image client: image open and read profile.
#include "port/standin/di_rpc_ee.h"

#include <cstring>

#include "port/standin/rpc_ee.h"

namespace
{
int s_initialised = 0;
int s_image = -1;

void SendName(uint32_t command, const char* name)
{
  eeRpcSendCommand(command, name, static_cast<int>(std::strlen(name) + 1));
}
} // namespace

void diInit()
{
  s_image = -1;
  s_initialised = 1;
}

int diIsImageOpen()
{
  return s_initialised && s_image >= 0;
}

int diOpenImage(const char* path)
{
  const uint32_t* reply =
      eeRpcSendCommand(0x80010002, path, static_cast<int>(std::strlen(path) + 1), 4);
  s_image = reply ? static_cast<int32_t>(reply[0]) : -1;
  return s_image;
}

void diProfileSetSize(uint32_t size)
{
  eeRpcSendCommand(0x80010020, &size, 4);
}

void diProfileSetFile(const char* path)
{
  SendName(0x80010021, path);
}

void diProfileDump()
{
  eeRpcSendCommand(0x80010022);
}
