// The terminal in raw mode for the one key of a prompt.
#include "platform/sdl/terminal_key.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace wander::platform::sdl {

void WaitForTerminalKey() {
  if (isatty(STDIN_FILENO) == 0) {
    return;
  }
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    return;
  }
  // Ctrl+C is taken as the key like any other, so that the terminal is always restored.
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
    return;
  }
  unsigned char byte = 0;
  while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
  }
  // A key such as an arrow sends several bytes; the rest must not reach the shell afterwards.
  tcflush(STDIN_FILENO, TCIFLUSH);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace wander::platform::sdl
