#include "runtime/core/exception.h"

#include <array>
#include <cstring>

#include "runtime/core/std/log.h"

namespace zelt::_rt {
namespace {

using _std::LogChannel;
using _std::LogLevel;

void log_regardless(Origin origin, const char* text, const char* detail = "") {
    _std::log_write(LogChannel::kApplication, LogLevel::kInfo, false, origin.source, origin.line, "%s%s", text, detail);
}

}  // namespace

ZeltException::ZeltException(Origin origin, std::string message)
    : source_(origin.source), line_(origin.line), message_(std::move(message)), full_message_(message_) {}

ZeltException::ZeltException(Origin origin, const ZeltException& cause) : ZeltException(origin, {}, cause) {}

ZeltException::ZeltException(Origin origin, std::string message, const ZeltException& cause)
    // NOLINTNEXTLINE(bugprone-throw-keyword-missing): the cause is kept, not thrown.
    : source_(origin.source), line_(origin.line), message_(std::move(message)), cause_(cause.clone()) {
    update_full_message();
}

const ZeltException& ZeltException::get_cause() const noexcept {
    static const ZeltException kNoCause;
    return cause_ ? *cause_ : kNoCause;
}

const char* ZeltException::what() const noexcept {
    try {
        if (what_.empty())
            what_ = build_what();
        return what_.c_str();
    } catch (const std::bad_alloc&) {
        return full_message_.c_str();
    }
}

std::unique_ptr<ZeltException> ZeltException::clone() const noexcept {
    auto copy = try_copy(*this);
    if (!copy)
        zelt_log_info("zelt::_rt::ZeltException", "Cloning a cause of an exception was failed. ");
    return copy;
}

void ZeltException::set_message(std::string message) {
    message_ = std::move(message);
    update_full_message();
}

void ZeltException::add_message(std::string_view text) {
    message_ += text;
    update_full_message();
}

void ZeltException::update_full_message() {
    what_.clear();
    full_message_ = message_;
    if (cause_)
        full_message_ += (message_.empty() ? "" : " ") + cause_->full_message_;
}

// Copies share their cause, so this must not fill the cause's cache.
std::string ZeltException::build_what() const {
    std::string text = std::string(type_text()) + " @ " + source_ + ":L" + std::to_string(line_) + " : " + message_;
    return cause_ ? text + " > " + cause_->build_what() : text;
}

ZeltStdException::ZeltStdException(Origin origin, std::string message, ErrorCode error)
    : ExceptionType(origin, std::move(message)), has_error_code_(true), error_code_(error.value) {
    add_detail_text();
}

ZeltStdException::ZeltStdException(Origin origin, std::string message, Signal signal)
    : ExceptionType(origin, std::move(message)) {
    (signal.stopped ? stop_signal_ : signal_) = signal.number;
    add_detail_text();
}

std::string ZeltStdException::build_detail_text() const {
    if (is_signaled() || is_stopped())
        return "Signal (" + std::to_string(is_signaled() ? signal_ : stop_signal_) + ")";
    const std::string text = zelt_strerror_text(error_code_);
    return "Error code (" + std::to_string(error_code_) + (text.empty() ? "" : ", ") + text + ")";
}

void ZeltStdException::add_detail_text() {
    add_message((get_message().empty() ? "" : " ") + build_detail_text());
}

std::string zelt_strerror_text(int error_code) {
    std::array<char, 1000> buffer{};
    return strerror_r(error_code, buffer.data(), buffer.size());
}

void report_exception(Origin origin, const ZeltException& exception) noexcept {
    report_exception(origin, "", exception);
}

void report_exception(Origin origin, const char* lead, const ZeltException& exception) noexcept {
    const bool in_detail = zelt_log_get_level() <= LogLevel::kDebug;
    const LogLevel level = in_detail ? LogLevel::kDebug : LogLevel::kInfo;
    // Many a refusal of a peer's bytes has no message, and an empty line would not even say that something failed.
    const std::string& message = exception.get_full_message();
    if (_std::is_logged(LogChannel::kApplication, level))
        _std::log_write(LogChannel::kApplication, level, true, origin.source, origin.line, "%s%s", lead,
                        in_detail || message.empty() ? exception.what() : message.c_str());
}

void report_current_exception(Origin origin) noexcept {
    try {
        throw;
    } catch (const ZeltException& exception) {
        report_exception(origin, exception);
    } catch (const std::exception& exception) {
        log_regardless(origin, "Unexpected std::exception was caught.", exception.what());
    } catch (...) {
        log_regardless(origin, "Unexpected something as exception was caught.");
    }
}

void log_internal_error(Origin origin) noexcept {
    log_regardless(origin, "Internal error.");
}

}  // namespace zelt::_rt
