#include "runtime/core/std/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <utility>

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

// Ctrl-Z and Ctrl-\ would leave the terminal silent for the shell that takes it back, and a shell that continues the
// program need not silence it again. Their handler only notes the key; the reading thread does what it asks for
// outside the handler, where stopping and quitting take effect at once also under a sanitizer.
constexpr int kKeysThatLeave[] = {SIGTSTP, SIGQUIT};

volatile std::sig_atomic_t g_key_pressed = 0;

void note_key(int number) {
    g_key_pressed = number;
}

/// Silences the terminal of standard input while it lives. One secret is read at a time.
class Silence {
public:
    explicit Silence(const termios& speaking) : speaking_(speaking), silent_(speaking) {
        silent_.c_lflag &= ~tcflag_t{ECHO};
        g_key_pressed = 0;
        struct sigaction noting {};
        noting.sa_handler = note_key;
        sigemptyset(&noting.sa_mask);
        for (std::size_t key = 0; key < std::size(kKeysThatLeave); ++key) {
            sigaction(kKeysThatLeave[key], nullptr, &previous_[key]);
            // What ignores these keys, or has its own use for them, keeps it.
            if (previous_[key].sa_handler == SIG_DFL)
                sigaction(kKeysThatLeave[key], &noting, nullptr);
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &silent_);
    }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
    ~Silence() {
        for (std::size_t key = 0; key < std::size(kKeysThatLeave); ++key)
            sigaction(kKeysThatLeave[key], &previous_[key], nullptr);
        tcsetattr(STDIN_FILENO, TCSANOW, &speaking_);
        // A key that came as the reading ended still counts.
        if (const int number = g_key_pressed; number != 0)
            std::raise(number);
    }

    /// Stops or quits, when a key has asked for it, with the terminal as it was; a stop goes on silently.
    void obey_key() {
        const int number = g_key_pressed;
        if (number == 0)
            return;
        g_key_pressed = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &speaking_);
        struct sigaction noting {};
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(number, &fallback, &noting);
        std::raise(number);
        sigaction(number, &noting, nullptr);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent_);
    }

private:
    termios speaking_;
    termios silent_;
    struct sigaction previous_[std::size(kKeysThatLeave)]{};
};

/// The answer, and whether its line was ended by a newline of the user's.
std::pair<std::optional<zelt::SecretText>, bool> read_line(std::size_t limit, const std::function<bool()>& cancelled) {
    std::optional<zelt::SecretText> answer;
    for (char character = 0;;) {
        const Input input = read_character(character, cancelled);
        if (input != Input::kCharacter)
            return {input == Input::kEnd ? std::move(answer) : std::nullopt, false};
        if (!answer)
            answer.emplace();
        if (character == '\n')
            return {std::move(answer), true};
        if (answer->size() < limit)
            answer->append({&character, 1});
    }
}

/// A question is shown and its line not yet ended. It changes along with what is written under the lock of standard
/// output, which the reader of a question may hold while it waits.
std::atomic<bool> g_question_open = false;

/// Counts the calls of `zelt_end_question_line`, each under the lock of standard output.
std::atomic<std::uint64_t> g_console_turns = 0;

}  // namespace

bool zelt_show_question(std::string_view prompt, const std::function<bool()>& cancelled) {
    // Whatever `cancelled` looks at may be locked by a thread that is about to write to the console, so it is asked
    // outside the lock of standard output; and once more when that thread has written meanwhile, since it may have
    // cancelled the question before it said so.
    for (;;) {
        const std::uint64_t turn = g_console_turns.load();
        if (cancelled && cancelled())
            return false;
        flockfile(stdout);
        if (g_console_turns.load() == turn)
            break;
        funlockfile(stdout);
    }
    std::fwrite(prompt.data(), 1, prompt.size(), stdout);
    std::fflush(stdout);
    g_question_open.store(true);
    funlockfile(stdout);
    return true;
}

void zelt_end_question_line() noexcept {
    flockfile(stdout);
    g_console_turns.fetch_add(1);
    if (g_question_open.exchange(false)) {
        std::putchar('\n');
        std::fflush(stdout);
    }
    funlockfile(stdout);
}

std::optional<zelt::SecretText> zelt_read_answer(std::size_t limit, const std::function<bool()>& cancelled) {
    auto [answer, ended] = read_line(limit, cancelled);
    // The terminal has shown the newline that the user typed.
    if (ended)
        g_question_open.store(false);
    else
        zelt_end_question_line();
    return std::move(answer);
}

zelt::SecretText zelt_read_password_noecho(std::size_t limit, const std::function<bool()>& cancelled) {
    // Not even the newline that ends the password shows.
    g_question_open.store(true);
    const zelt::ScopeExit new_line(zelt_end_question_line);
    termios speaking{};
    std::optional<Silence> silence;
    if (tcgetattr(STDIN_FILENO, &speaking) == 0)
        silence.emplace(speaking);
    // Asked at least every few milliseconds, which is when a key is obeyed.
    const auto cancelled_or_obeyed = [&] {
        if (silence)
            silence->obey_key();
        return cancelled && cancelled();
    };
    return read_line(limit, cancelled_or_obeyed).first.value_or(zelt::SecretText());
}
