#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "api/spi/record_context.h"
#include "kiv/codes.h"
#include "kiv/exception.h"
#include "kiv/prop/host_properties.h"

namespace _kiv::node {
class KivnInitiatorProperties;
class KivnPoint;
}  // namespace _kiv::node

namespace kiv::_spi {

/// How an operation ends and how that is recorded, for the provider of any operation.
class KivSpiUtility {
public:
    KivSpiUtility() = delete;

    /// The reason of the protocol or driver exception that caused this one, which is logged. Never 0.
    static Reason reason_from_exception(const zelt::_rt::ZeltException& exception);
    /// The point's own reason; when it has none, it is stopped with the fallback. Null gives the fallback.
    static Reason reason_from_point(_kiv::node::KivnPoint* point, Reason fallback);
    static std::uint8_t exit_status_from_reason(Reason reason) noexcept;
    static bool is_transport_reason(Reason reason) noexcept;

    // Most reasons have no message.
    static void log_reason(Reason reason) noexcept;
    static void log_reason_with_exception(Reason reason, const zelt::_rt::ZeltException& exception);

    // `ZeltIllegalArgumentException` for a code without a name.
    static std::string_view crypt_method_name(std::int32_t code);
    static std::string_view digest_method_name(std::int32_t code);

    /// "host:port:target", less what is empty.
    static std::string target_text(const std::string& host, std::uint16_t port, const std::string& target);

    struct ResolvedContext {
        KivRecordContextImpl& used;
        std::unique_ptr<KivRecordContextImpl> owned;
    };
    /// The given context, which must be the library's own kind, or else a new one made from the properties.
    static ResolvedContext resolve_record_context(KivRecordContext* given, const _prop::RecordValues& properties);
    /// Opens the running record, and tells the node where its records go.
    static void apply_record_context(KivRecordContextImpl& context, _kiv::node::KivnInitiatorProperties& node);
    static void write_exit_record(const KivRecordContextImpl& context, Reason reason,
                                  std::uint8_t exit_status) noexcept;
};

}  // namespace kiv::_spi
