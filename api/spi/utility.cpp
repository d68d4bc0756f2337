#include "api/spi/utility.h"

#include <algorithm>
#include <span>
#include <typeinfo>

#include "api/prop/method_names.h"
#include "operation/endpoints/initiator_properties.h"
#include "operation/endpoints/point.h"
#include "protocol/base/exception.h"
#include "protocol/session/paths/driver_exception.h"
#include "runtime/core/std/log.h"

namespace kiv::_spi {
namespace {

namespace reason = _kiv::reason;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "kiv::_spi::KivSpiUtility";

constexpr std::uint8_t kExitSuccess = 0;
constexpr std::uint8_t kExitConnecting = 71;
constexpr std::uint8_t kExitAuthentication = 72;
constexpr std::uint8_t kExitTransport = 73;
constexpr std::uint8_t kExitNegotiation = 79;
constexpr std::uint8_t kExitFailure = 90;
constexpr std::uint8_t kExitBuilding = 91;
constexpr std::uint8_t kExitAborted = 99;

/// What the message of a reason is like when no exception goes with it.
enum class Alone { kSilent, kPlain, kInBuilding };

struct Outcome {
    Reason reason;
    std::uint8_t exit_status;
    const char* message = nullptr;  ///< Without its full stop.
    Alone alone = Alone::kSilent;
};

constexpr Outcome kOutcomes[] = {
    {reason::kNone, kExitSuccess},
    {reason::kAuthenticationRequired, kExitAuthentication, "Authentication is required", Alone::kInBuilding},
    {reason::kAuthenticationFailed, kExitAuthentication, "Authentication was failed", Alone::kInBuilding},
    {reason::kNegotiationFailed, kExitNegotiation, "Negotiating a session with a remote server was failed",
     Alone::kInBuilding},
    {reason::kKeyExchangeRequired, kExitNegotiation, "Key exchange between client and server is required",
     Alone::kInBuilding},
    {reason::kApplicationAborted, kExitAborted, "Application was aborted", Alone::kPlain},
    {reason::kSessionAborted, kExitAborted, "Session was aborted", Alone::kPlain},
    {reason::kFileNotFound, kExitFailure, "File is not found", Alone::kPlain},
    {reason::kFileExists, kExitFailure, "File already exists", Alone::kPlain},
    {reason::kIsDirectory, kExitFailure, "File is directory", Alone::kPlain},
    {reason::kNotDirectory, kExitFailure, "File is not directory", Alone::kPlain},
    {reason::kSameFile, kExitFailure, "Files are the same file", Alone::kPlain},
    {reason::kCannotOverwriteDirectory, kExitFailure, "Cannot overwrite directory", Alone::kPlain},
    {reason::kCannotOverwriteNonDirectory, kExitFailure, "Cannot overwrite non-directory", Alone::kPlain},
    {reason::kDanglingSymbolicLink, kExitFailure, "Cannot write through dangling symlink", Alone::kPlain},
    {reason::kNoWelcome, kExitConnecting, "Connecting to a remote server was failed", Alone::kInBuilding},
    {reason::kConnectFailed, kExitConnecting, "Connecting to a remote server was failed", Alone::kInBuilding},
    {reason::kIncompatibleProtocolVersion, kExitNegotiation, "Protocol version is incompatible with the server",
     Alone::kPlain},
    {reason::kEndPointFailed, kExitBuilding, "Building a point was failed"},
    {reason::kTransportFailed, kExitTransport},
};

Outcome outcome_of(Reason code) noexcept {
    const auto* found = std::ranges::find(kOutcomes, code, &Outcome::reason);
    return found != std::end(kOutcomes) ? *found : Outcome{code, kExitFailure};
}

template <class Exception>
const Exception* exactly(const ZeltException& exception) noexcept {
    return typeid(exception) == typeid(Exception) ? static_cast<const Exception*>(&exception) : nullptr;
}

Reason reason_of(const ZeltException& cause) noexcept {
    if (const auto* protocol = exactly<_kiv::proto::KivpException>(cause))
        return protocol->get_reason();
    if (const auto* driver = exactly<_kiv::driver::KivdException>(cause))
        return driver->get_reason();
    return reason::kNone;
}

std::string_view name_of(std::span<const std::string_view> names, std::int32_t code) {
    if (code < 0 || code >= std::ssize(names))
        throw ZeltIllegalArgumentException(kSource);
    return names[code];
}

_kiv::util::StatisticsLogSettings switched(_kiv::util::StatisticsLogSettings log, bool on) {
    log.enabled = on;
    return log;
}

}  // namespace

Reason KivSpiUtility::reason_from_exception(const ZeltException& exception) {
    const Reason given = reason_of(exception.get_cause());
    const Reason code = given != reason::kNone ? given : reason::kEndPointFailed;
    log_reason_with_exception(code, exception);
    return code;
}

Reason KivSpiUtility::reason_from_point(_kiv::node::KivnPoint* point, Reason fallback) {
    if (!point)
        return fallback;
    if (const Reason own = point->get_result_reason(); own != reason::kNone)
        return own;
    point->stop(fallback);
    return fallback;
}

std::uint8_t KivSpiUtility::exit_status_from_reason(Reason code) noexcept {
    return outcome_of(code).exit_status;
}

bool KivSpiUtility::is_transport_reason(Reason code) noexcept {
    return code == reason::kTransportFailed || code == reason::kConnectFailed;
}

void KivSpiUtility::log_reason(Reason code) noexcept {
    const Outcome outcome = outcome_of(code);
    if (outcome.alone != Alone::kSilent)
        zelt_log_info(kSource, "%s%s.", outcome.message,
                      outcome.alone == Alone::kInBuilding ? " in building a point" : "");
}

void KivSpiUtility::log_reason_with_exception(Reason code, const ZeltException& exception) {
    if (const char* message = outcome_of(code).message)
        zelt::_rt::report_exception(kSource, (std::string(message) + ". ").c_str(), exception);
}

std::string_view KivSpiUtility::crypt_method_name(std::int32_t code) {
    return name_of(_prop::kCryptMethodNames, code);
}

std::string_view KivSpiUtility::digest_method_name(std::int32_t code) {
    return name_of(_prop::kDigestMethodNames, code);
}

std::string KivSpiUtility::target_text(const std::string& host, std::uint16_t port, const std::string& target) {
    if (host.empty())
        return target;
    // An IPv6 address goes in brackets, as the command line takes it, so that the line can be split again.
    const std::string address = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return address + ":" + std::to_string(port) + (target.empty() ? "" : ":") + target;
}

KivSpiUtility::ResolvedContext KivSpiUtility::resolve_record_context(KivRecordContext* given,
                                                                     const _prop::RecordValues& properties) {
    if (auto* own_kind = dynamic_cast<KivRecordContextImpl*>(given))
        return {*own_kind, nullptr};
    if (given)
        throw ZeltIllegalArgumentException(kSource);

    auto made = KivRecordContextImpl::create_default({
        .statistics_log_path = properties.get_statistics_log_path(),
        .application_statistics = properties.is_application_statistics_log(),
        .transport_statistics = properties.is_transport_statistics_log(),
        .transport_statistics_log_option = properties.get_transport_statistics_log_option(),
        .running_record_off = properties.has_result_file_path(),
        .output_path = properties.get_result_file_path(),
    });
    KivRecordContextImpl& used = *made;
    return {used, std::move(made)};
}

void KivSpiUtility::apply_record_context(KivRecordContextImpl& context, _kiv::node::KivnInitiatorProperties& node) {
    node.set_statistics_base_name_switch(context.is_enabled());
    node.set_statistics_base_name(context.get_id());
    node.set_statistics_directory(context.get_directory());
    node.set_app_stat_log(switched(node.get_app_stat_log(), context.is_application_statistics_on()));
    node.set_transport_stat_log(switched(node.get_transport_stat_log(), context.is_transport_statistics_on()));

    context.open_running_record();
    node.set_outlog_handler(context.get_record_handle());
}

void KivSpiUtility::write_exit_record(const KivRecordContextImpl& context, Reason code,
                                      std::uint8_t exit_status) noexcept {
    zelt_output_write(context.get_record_handle(), "EXIT %u REASON %04X", unsigned{exit_status}, unsigned{code});
}

}  // namespace kiv::_spi
