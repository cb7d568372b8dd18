// EEPROM.cpp -- the serial EEPROM's protocol.
#include "voruzid/Kelvrin_Unit/include/EEPROM.h"

#include <cstring>

#include "framework/source/fw.h"
#include "voruzid/common/MachineAssert.h"

namespace
{
constexpr uint16_t kInitialWords[][2] = {{0, 0x07BB},  {1, 0xF483},  {9, 0xFEFE},  {10, 0xFFFB},
                                         {13, 0x00FF}, {14, 0xFFFB}, {54, 0xFEFF}, {55, 0xFEFE},
                                         {56, 0xFFFE}, {57, 0x50FF}, {58, 0x976C}, {59, 0xFFAD}};
}

EEPROM::EEPROM()
{
  Init(0xFFFB, 0x50FF, 0x976C, 0xFFAD);
}

void EEPROM::Init(uint16_t word14, uint16_t word57, uint16_t word58, uint16_t word59)
{
  for (uint16_t& w : m_Contents)
    w = 0xFFFF;
  for (const auto& [index, value] : kInitialWords)
    m_Contents[index] = value;
  m_WriteBit = 0;
  m_nDataOut = 1;
  m_bReset = 1;
  m_bReading = 0;
  m_nClock = 0;
  m_nShift = 0;
  m_nBitCount = 0;
  m_Command = 0;
  m_nAddress = 0;
  m_nData = 0;
  m_bReportedNotWrite = false;
  m_Contents[9] = 0xFEFF;
  m_Contents[14] = word14;
  m_Contents[57] = word57;
  m_Contents[58] = word58;
  m_Contents[59] = word59;
}

void EEPROM::WritePort(uint8_t value)
{
  m_WriteBit = (value >> 4) & 1;
  SetClock((value >> 5) & 1);
  SetReset(((value >> 6) & 1) ? 0 : 1);
}

void EEPROM::SetClock(uint32_t level)
{
  if (m_nClock == 0 && level == 1)
    ClockEdge();
  m_nClock = level;
}

void EEPROM::SetReset(uint32_t flag)
{
  m_bReset = flag;
  if (flag)
  {
    m_nBitCount = 0;
    m_bReading = 0;
  }
}

void EEPROM::ClockEdge()
{
  if (m_bReset)
    return;
  if (m_bReading)
  {
    // Ones follow the word until chip select drops.
    m_nDataOut = (m_nShift >> 15) & 1;
    m_nShift = static_cast<uint16_t>(m_nShift << 1 | 1);
    if (m_nBitCount > 0)
      --m_nBitCount;
    return;
  }
  if (m_nBitCount == 0)
    m_Command = m_nAddress = m_nData = 0;
  if (m_WriteBit != 0 && m_WriteBit != 1)
  {
    MACHINE_REPORT("Write bit is out of range!", "m_WriteBit == 0 || m_WriteBit == 1");
    return;
  }
  if (m_nBitCount < 3)
    m_Command = m_Command << 1 | m_WriteBit;
  else if (m_nBitCount < 9)
    m_nAddress = m_nAddress << 1 | m_WriteBit;
  else
    m_nData = m_nData << 1 | m_WriteBit;
  ++m_nBitCount;

  if (m_nBitCount == 9)
  {
    switch (m_Command)
    {
    case kRead:
      m_nShift = m_Contents[m_nAddress & (kWords - 1)];
      m_nBitCount = 16;
      m_bReading = 1; // the line keeps its level until the first clock shifts bit 15 out
      break;
    case kErase:
      m_Contents[m_nAddress & (kWords - 1)] = 0;
      m_nBitCount = 0;
      break;
    case 4:
    case kWrite:
      break; // the data bits follow
    default:
      // No start bit: nothing the chip acts on; the next clock starts a new command.
      if (gFramework)
        gFramework->ConsolePrintf("Invalid Command: %d [%04X]\n", m_Command, m_nAddress);
      m_nBitCount = 0;
      break;
    }
  }
  else if (m_nBitCount == 25)
  {
    if (m_Command == kWrite)
      m_Contents[m_nAddress & (kWords - 1)] = static_cast<uint16_t>(m_nData);
    else if (!m_bReportedNotWrite)
    {
      // Command 4 clocked on to 25 bits is a write-all for the chip: legal, so the command is
      // dropped with one report instead of stopping the game.
      m_bReportedNotWrite = true;
      if (gFramework)
      {
        int ignore = 0;
        gFramework->Assert("ASSERTION FAILED:\n     Description:Expected EEPROM command to be "
                           "write.  It isn't!\n     Expression:m_Command == kWrite\n",
                           0, &ignore, "EEPROM", __LINE__);
      }
    }
    m_nBitCount = 0;
  }
}
