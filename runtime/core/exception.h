#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

namespace zelt::_rt {

/// Where something is thrown or reported: a qualified class name or tag, and the line of the call. It converts from
/// the name alone, so a file keeps its name in a `kSource` constant and writes `throw ZeltException(kSource, "...")`.
struct Origin {
    constexpr Origin(const char* name, std::source_location where = std::source_location::current())
        : source(name), line(static_cast<int>(where.line())) {}

    const char* source;
    int line;
};

/// Root of every exception in the program. It is a value: a cause is cloned once and never changes afterwards.
class ZeltException : public std::exception {
public:
    ZeltException() = default;
    explicit ZeltException(Origin origin, std::string message = {});
    ZeltException(Origin origin, const ZeltException& cause);
    ZeltException(Origin origin, std::string message, const ZeltException& cause);

    const std::string& get_source() const noexcept { return source_; }
    int get_line() const noexcept { return line_; }
    const std::string& get_message() const noexcept { return message_; }
    /// The messages of the whole chain, outermost first.
    const std::string& get_full_message() const noexcept { return full_message_; }

    bool has_cause() const noexcept { return cause_ != nullptr; }
    /// The cause, or an empty exception when there is none.
    const ZeltException& get_cause() const noexcept;

    /// "<type> @ <source>:L<line> : <message>", then " > " and the same for each cause. One thread at a time.
    const char* what() const noexcept override;

    /// A copy of the same dynamic type; null when memory runs out.
    virtual std::unique_ptr<ZeltException> clone() const noexcept;

protected:
    virtual std::string_view type_text() const noexcept { return "zelt::_rt::ZeltException"; }

    void set_message(std::string message);
    void add_message(std::string_view text);

    template <class Exception>
    static std::unique_ptr<ZeltException> try_copy(const Exception& exception) noexcept {
        try {
            return std::make_unique<Exception>(exception);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

private:
    void update_full_message();
    std::string build_what() const;

    std::string source_;
    int line_ = 0;
    std::string message_;
    std::string full_message_;
    std::shared_ptr<const ZeltException> cause_;
    mutable std::string what_;
};

/// A string literal as a template argument.
template <std::size_t Size>
struct TypeText {
    constexpr TypeText(const char (&literal)[Size]) { std::copy_n(literal, Size, text); }
    char text[Size]{};
};

/// One class of the exception tree: the constructors of `Base`, with its own type text and `clone`. A class without
/// fields is an alias of this template; a class with fields derives from it and names itself as `Self`.
template <TypeText Text, class Base, class Self = void>
class ExceptionType : public Base {
public:
    using Base::Base;

    std::unique_ptr<ZeltException> clone() const noexcept override {
        using Exact = std::conditional_t<std::is_void_v<Self>, ExceptionType, Self>;
        return ZeltException::try_copy(static_cast<const Exact&>(*this));
    }

protected:
    std::string_view type_text() const noexcept override { return Text.text; }
};

using ZeltRuntimeException = ExceptionType<"zelt::_rt::ZeltRuntimeException", ZeltException>;
using ZeltIllegalArgumentException = ExceptionType<"zelt::_rt::ZeltIllegalArgumentException", ZeltRuntimeException>;
using ZeltNumberFormatException = ExceptionType<"zelt::_rt::ZeltNumberFormatException", ZeltIllegalArgumentException>;
using ZeltIllegalStateException = ExceptionType<"zelt::_rt::ZeltIllegalStateException", ZeltRuntimeException>;
using ZeltNoSuchElementException = ExceptionType<"zelt::_rt::ZeltNoSuchElementException", ZeltRuntimeException>;
using ZeltNullPointerException = ExceptionType<"zelt::_rt::ZeltNullPointerException", ZeltRuntimeException>;
using ZeltSecurityException = ExceptionType<"zelt::_rt::ZeltSecurityException", ZeltRuntimeException>;
using ZeltUnpermittedOperationException =
    ExceptionType<"zelt::_rt::ZeltUnpermittedOperationException", ZeltRuntimeException>;
using ZeltUnsupportedOperationException =
    ExceptionType<"zelt::_rt::ZeltUnsupportedOperationException", ZeltRuntimeException>;

/// The caller's buffer is absent or too small; says how many bytes the call needs.
class ZeltInsufficientBufferException : public ExceptionType<"zelt::_rt::ZeltInsufficientBufferException",
                                                             ZeltRuntimeException, ZeltInsufficientBufferException> {
public:
    ZeltInsufficientBufferException() = default;
    explicit ZeltInsufficientBufferException(Origin origin) : ExceptionType(origin) {}

    /// After the size come a message, a cause, both or neither.
    template <class... Details>
    ZeltInsufficientBufferException(Origin origin, std::size_t required_size, const Details&... details)
        : ExceptionType(origin, details...), required_size_(required_size) {}

    std::size_t get_required_size() const noexcept { return required_size_; }

private:
    std::size_t required_size_ = 0;
};

/// An `errno` value. `ErrorCode{}` takes the current one; take it first if building the message makes system calls.
struct ErrorCode {
    int value = errno;
};

/// The signal that ended, or only stopped, a child process.
struct Signal {
    int number;
    bool stopped = false;
};

/// A failure of the platform: a system call, a signal, or an exception of a library.
class ZeltStdException : public ExceptionType<"zelt::_rt::ZeltStdException", ZeltException, ZeltStdException> {
public:
    using ExceptionType::ExceptionType;
    /// Short enough that the text itself needs no memory.
    ZeltStdException(Origin origin, const std::bad_alloc&) : ExceptionType(origin, "Out of memory.") {}
    ZeltStdException(Origin origin, const std::exception&) : ExceptionType(origin) {}
    ZeltStdException(Origin origin, ErrorCode error) : ZeltStdException(origin, {}, error) {}
    ZeltStdException(Origin origin, std::string message, ErrorCode error);
    ZeltStdException(Origin origin, Signal signal) : ZeltStdException(origin, {}, signal) {}
    ZeltStdException(Origin origin, std::string message, Signal signal);

    bool has_error_code() const noexcept { return has_error_code_; }
    int get_error_code() const noexcept { return error_code_; }
    bool is_signaled() const noexcept { return signal_ > 0; }
    int get_signal() const noexcept { return signal_; }
    bool is_stopped() const noexcept { return stop_signal_ > 0; }
    int get_stop_signal() const noexcept { return stop_signal_; }

private:
    std::string build_detail_text() const;
    void add_detail_text();

    bool has_error_code_ = false;
    int error_code_ = 0;
    int signal_ = -1;
    int stop_signal_ = -1;
};

/// The system's text for an `errno` value.
std::string zelt_strerror_text(int error_code);

/// Logs a caught exception: its `what()` when DEBUG is on, otherwise its full message at INFO.
void report_exception(Origin origin, const ZeltException& exception) noexcept;
/// The same after `lead`, which brings its own trailing blank.
void report_exception(Origin origin, const char* lead, const ZeltException& exception) noexcept;

/// Logs whatever the enclosing `catch` block is handling, be it of this tree, a standard exception or anything else.
void report_current_exception(Origin origin) noexcept;

/// Logs "Internal error." whatever the threshold.
void log_internal_error(Origin origin) noexcept;

/// An invariant of ours is broken. Never for something that a peer or a user can cause.
template <class Exception = ZeltIllegalStateException, class... Details>
[[noreturn]] void throw_internal_error(Origin origin, const Details&... details) {
    log_internal_error(origin);
    throw Exception(origin, details...);
}

/// Runs `work` and turns an allocation failure into a `ZeltStdException`. For the borders where callers are promised
/// exceptions of this tree only, and for allocations whose size comes from outside.
template <class Work>
decltype(auto) translate_bad_alloc(Origin origin, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc& failure) {
        throw ZeltStdException(origin, failure);
    }
}

}  // namespace zelt::_rt
