// uart.cpp -- the serial port's registers, its line timing and its host side.
#include "board/uart/uart.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "board/devices/board_regs.h"
#include "console/base/settings.h"

namespace board
{
namespace
{
// What the line holds from the host at most: past it the terminal is not read until it drains.
constexpr size_t LINE_BACKLOG = 4096;

int SettingFd(const char* name)
{
  const std::string text = console::GetSetting(name);
  return text.empty() ? -1 : std::atoi(text.c_str());
}
} // namespace

int OpenUartPty(std::string& name)
{
  const int fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || !ptsname(fd))
  {
    name = std::string("cannot make the serial port's terminal: ") + std::strerror(errno);
    if (fd >= 0)
      close(fd);
    return -1;
  }
  name = ptsname(fd);
  // Raw: the line carries bytes, never a terminal's echo or line editing.
  termios modes{};
  if (tcgetattr(fd, &modes) == 0)
  {
    cfmakeraw(&modes);
    tcsetattr(fd, TCSANOW, &modes);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

Uart::Uart(Board& board) : m_board(board), m_table(board, "serial port")
{
  m_table.Add({UART_DATA, "serial data", [this] { return ReadData(); },
               [this](uint32_t v, uint32_t lanes)
               {
                 if (lanes & 0xFF)
                   WriteData(uint8_t(v));
               }});
  m_table.AddStorage(UART_AUX, "serial word", &m_aux);
  m_table.AddStorage(UART_CONTROL, "serial control", &m_control);
  board.AddWindow(UART_DATA, 12, &m_table);

  // The terminal and the output file the `board` program opened outlive the image's resets;
  // a board of a test opens its own.
  m_pty = SettingFd("BOARD_UART_FD");
  if (m_pty < 0 && console::GetSetting("BOARD_UART") == "pty")
  {
    std::string name;
    m_pty = OpenUartPty(name);
    std::fprintf(stderr, "board: %s%s\n", m_pty >= 0 ? "serial port on " : "", name.c_str());
    m_pty_name = m_pty >= 0 ? name : "";
  }
  m_out = SettingFd("BOARD_UART_OUT_FD");
  const std::string out = console::GetSetting("BOARD_UART_OUT");
  if (m_out < 0 && !out.empty())
  {
    m_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_own_out = true;
    if (m_out < 0)
      std::fprintf(stderr, "board: cannot write the serial output %s: %s\n", out.c_str(),
                   std::strerror(errno));
  }
  m_start = board.RunRetraces();
  const std::string in = console::GetSetting("BOARD_UART_IN");
  // A script of lines typed at the far end: a device that never ends must not fill the host's
  // memory.
  constexpr size_t MAX_INPUT_BYTES = 16u << 20;
  std::string text, why;
  if (!in.empty() && !console::ReadSettingFile(in, MAX_INPUT_BYTES, text, why))
    std::fprintf(stderr, "board: serial input %s %s; nothing is received\n", in.c_str(),
                 why.c_str());
  else if (!in.empty())
  {
    std::istringstream file(text);
    std::string line;
    for (int n = 1; std::getline(file, line); n++)
    {
      if (line.empty() || line[0] == '#')
        continue;
      char* end = nullptr;
      const unsigned long long at = std::strtoull(line.c_str(), &end, 10);
      if (end == line.c_str() || (*end != ' ' && *end != 0))
      {
        std::fprintf(stderr, "board: serial input %s:%d: not \"RETRACE TEXT\" (line ignored)\n",
                     in.c_str(), n);
        continue;
      }
      // The text after one space, ended as a terminal ends a line.
      m_script.emplace_back(at, std::string(*end ? end + 1 : end) + "\r");
    }
  }
  Update();
}

Uart::~Uart()
{
  if (m_own_out && m_out >= 0)
    close(m_out);
}

uint32_t Uart::ReadData()
{
  if (m_fifo.empty())
    return 0;
  const uint8_t c = m_fifo.front();
  m_fifo.pop_front();
  Update();
  return UART_RX_VALID | c;
}

void Uart::WriteData(uint8_t c)
{
  if (m_tx_busy)
  {
    m_board.Trace(TRACE_SERIAL, "serial: 0x%02x written while the transmitter is busy (lost)", c);
    return;
  }
  m_tx_busy = true;
  m_tx_char = c;
  Update();
  m_board.Schedule(m_board.Now() + UART_CHAR_NS, [this] { Transmitted(); });
}

void Uart::Transmitted()
{
  m_tx_busy = false;
  m_sent.push_back(char(m_tx_char));
  for (const int fd : {m_pty, m_out})
    if (fd >= 0 && write(fd, &m_tx_char, 1) != 1)
      m_board.Trace(TRACE_SERIAL, "serial: the host side took no character 0x%02x", m_tx_char);
  Update();
}

void Uart::Send(const std::string& bytes)
{
  m_line.insert(m_line.end(), bytes.begin(), bytes.end());
  if (!m_receiving && !m_line.empty())
  {
    m_receiving = true;
    m_board.Schedule(m_board.Now() + UART_CHAR_NS, [this] { Arrive(); });
  }
}

// A character has come in over the line: into the FIFO, or lost when it is full.
void Uart::Arrive()
{
  m_receiving = false;
  if (m_line.empty())
    return;
  const uint8_t c = m_line.front();
  m_line.pop_front();
  if (m_fifo.size() < UART_FIFO)
    m_fifo.push_back(c);
  else
  {
    m_overruns++;
    m_board.Trace(TRACE_SERIAL, "serial: overrun, 0x%02x lost (%llu so far)", c,
                  static_cast<unsigned long long>(m_overruns));
  }
  Update();
  if (m_line.size() < LINE_BACKLOG)
    PollHost();
  if (!m_line.empty())
  {
    m_receiving = true;
    m_board.Schedule(m_board.Now() + UART_CHAR_NS, [this] { Arrive(); });
  }
}

void Uart::PollHost()
{
  if (m_pty < 0 || m_line.size() >= LINE_BACKLOG)
    return;
  uint8_t bytes[256];
  const ssize_t got = read(m_pty, bytes, sizeof bytes);
  if (got > 0)
    Send(std::string(reinterpret_cast<const char*>(bytes), size_t(got)));
}

void Uart::OnRetrace(uint64_t run_retrace)
{
  // Lines tagged before this image started went to the one before a reset.
  while (m_script_next < m_script.size() && m_script[m_script_next].first <= run_retrace)
  {
    if (m_script[m_script_next].first >= m_start)
      Send(m_script[m_script_next].second);
    m_script_next++;
  }
  PollHost();
}

void Uart::Update()
{
  m_board.regs().SetBoardSource(SOURCE_UART_RX, !m_fifo.empty());
  m_board.regs().SetBoardSource(SOURCE_UART_TX, !m_tx_busy);
}
} // namespace board
