#pragma once

// Answers from standard input. It is read without buffering, one whole line a question, so that nothing typed for one
// question can answer the next.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "runtime/core/secret.h"

/// Shows a question on standard output, unless `cancelled` answers true: then nothing is shown, and the result is
/// false. Its line stays open until the answer has been read, and whatever the console shows before that begins on a
/// line of its own. A thread that makes `cancelled` true and then writes to the console writes after the question, if
/// that is shown at all.
[[nodiscard]] bool zelt_show_question(std::string_view prompt, const std::function<bool()>& cancelled = {});

/// Ends the line of a question that is shown and not yet answered. Whatever writes to the console calls it first.
void zelt_end_question_line() noexcept;

/// The first `limit` characters of the next line. Nothing at the end of input, or once `cancelled`, which is asked
/// while the line is awaited, answers true. A line that the user leaves open is ended on standard output.
std::optional<zelt::SecretText> zelt_read_answer(std::size_t limit, const std::function<bool()>& cancelled = {});

/// The same with the terminal's echo off, followed by a newline on standard output. Empty when nothing was read. A
/// stop or a quit from the keyboard meanwhile gives the terminal back as it was, and a continued read is silent again.
zelt::SecretText zelt_read_password_noecho(std::size_t limit, const std::function<bool()>& cancelled = {});
