// net.h -- the socket layer under the machine link, whose transport this program never opens:
// every send succeeds, no error is pending, and the error codes have their standard texts.
#pragma once

int net_SendTo(const void* data, int bytes);
int net_LastError();
// "NAME: description" for a sockets error code, or "*Unknown error code*".
const char* net_ErrorText(int code);

struct NetErrorText
{
  int code;
  const char* text;
};
// The table, ended by a null text.
const NetErrorText* net_ErrorTable();
