// uart.h -- the board's serial port: data 0xB6000010 (read: bit 12 a character is there, bits
// 0-7 the character; write: a character to send), 0xB6000014, control 0xB6000018, and its
// receive (0x1000) and transmit (0x2000) sources of level 3. Characters move at 9600 baud,
// eight bits and a stop bit, on board time. The host side is a pseudo-terminal (BOARD_UART=pty)
// or files (BOARD_UART_IN, lines sent at the retrace they are tagged with; BOARD_UART_OUT).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/mmio.h"

namespace board
{
constexpr uint32_t UART_DATA = 0x16000010;
constexpr uint32_t UART_AUX = 0x16000014;
constexpr uint32_t UART_CONTROL = 0x16000018;
constexpr uint32_t UART_RX_VALID = 0x1000;
// Its sources in the board's level-3 status (0xB6000038) and enables (0xB600003C).
constexpr uint32_t SOURCE_UART_RX = 0x1000, SOURCE_UART_TX = 0x2000;
constexpr uint32_t UART_BAUD = 9600;
constexpr uint64_t UART_CHAR_NS = 10 * 1000000000ull / UART_BAUD; // start, 8 data, stop
constexpr size_t UART_FIFO = 16;                                  // the receiver's holding FIFO

// Opens the pseudo-terminal BOARD_UART=pty asks for, inherited across exec: its master's
// descriptor, the name of its terminal in `name`; -1 with the reason in `name`.
int OpenUartPty(std::string& name);

class Uart
{
public:
  explicit Uart(Board& board);
  ~Uart();
  Uart(const Uart&) = delete;
  Uart& operator=(const Uart&) = delete;

  // Feeds the line from the host side: the input file's lines due at this retrace of the run,
  // and what the terminal has sent.
  void OnRetrace(uint64_t run_retrace);
  // Characters the far end sends, in order, at the baud rate (tests; the host side).
  void Send(const std::string& bytes);
  uint64_t Overruns() const { return m_overruns; }
  // What the port has sent so far (every character, whatever the host side).
  const std::string& Sent() const { return m_sent; }
  // The terminal this board opened itself for BOARD_UART=pty ("" otherwise).
  const std::string& PtyName() const { return m_pty_name; }

private:
  uint32_t ReadData();
  void WriteData(uint8_t c);
  void Arrive();
  void Transmitted();
  void PollHost();
  void Update();

  Board& m_board;
  RegisterTable m_table;
  uint32_t m_aux = 0, m_control = 0;
  std::deque<uint8_t> m_fifo;
  std::deque<uint8_t> m_line; // sent by the far end, not yet arrived
  bool m_receiving = false;   // a character is on its way in
  bool m_tx_busy = false;
  uint8_t m_tx_char = 0;
  uint64_t m_overruns = 0;
  std::string m_sent;
  int m_pty = -1, m_out = -1;
  std::string m_pty_name;
  bool m_own_out = false;
  // BOARD_UART_IN: {run retrace, bytes} in the file's order.
  std::vector<std::pair<uint64_t, std::string>> m_script;
  size_t m_script_next = 0;
  uint64_t m_start = 0; // the run's retraces when this image started
};
} // namespace board
