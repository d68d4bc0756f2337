#include "protocol/session/channel/filter_pair.h"

#include "crypto/exceptions.h"
#include "protocol/filters/envelope/security_filters.h"
#include "protocol/session/properties/session_properties.h"

namespace _kiv::proto {

SecurityFilterPair SecurityFilterPair::create(const char* source, const ChannelHost& host) {
    const KivpSessionProperties& properties = host.get_properties();
    const KivpChannelContext context = host.get_channel_context();
    const msg::filter::SecurityParameters parameters{.cipher = properties.get_cipher_spec().cipher,
                                                     .key = host.get_data_key(),
                                                     .digest = properties.get_digest_spec().algorithm,
                                                     .mac_disabled = properties.get_cipher_spec().mac_disabled,
                                                     .channel_context = context};
    if (parameters.key.empty())
        zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(source);
    try {
        return {std::make_unique<msg::filter::KivpMessageEncryptionFilter>(parameters),
                std::make_unique<msg::filter::KivpMessageDecryptionFilter>(parameters)};
    } catch (const zelt::security::ZeltGeneralSecurityException& cause) {
        throw KivpException(source, cause);
    }
}

}  // namespace _kiv::proto
