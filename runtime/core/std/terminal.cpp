#include "runtime/core/std/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "runtime/core/scope_exit.h"

namespace {

constexpr int kCancelCheckMilliseconds = 50;

enum class Input { kCharacter, kEnd, kAbandoned };

Input read_character(char& character, const std::function<bool()>& cancelled) {
    while (!cancelled || !cancelled()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, cancelled ? kCancelCheckMilliseconds : -1);
        if (ready == 0)
            continue;
        const ssize_t size = ready > 0 ? read(STDIN_FILENO, &character, 1) : -1;
        if (size >= 0)
            return size > 0 ? Input::kCharacter : Input::kEnd;
        if (errno != EINTR && errno != EAGAIN)
            break;
    }
    return Input::kAbandoned;
}

}  // namespace

std::optional<zelt::SecretText> zelt_read_answer(std::size_t limit, const std::function<bool()>& cancelled) {
    std::optional<zelt::SecretText> answer;
    for (char character = 0;;) {
        const Input input = read_character(character, cancelled);
        if (input != Input::kCharacter)
            return input == Input::kEnd ? answer : std::nullopt;
        if (!answer)
            answer.emplace();
        if (character == '\n')
            return answer;
        if (answer->size() < limit)
            answer->append({&character, 1});
    }
}

zelt::SecretText zelt_read_password_noecho(std::size_t limit, const std::function<bool()>& cancelled) {
    termios saved{};
    const bool is_terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (is_terminal) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t{ECHO};
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    const zelt::ScopeExit restore([&] {
        if (is_terminal)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::putchar('\n');
        std::fflush(stdout);
    });
    return zelt_read_answer(limit, cancelled).value_or(zelt::SecretText());
}
