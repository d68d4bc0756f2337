#pragma once

#include <chrono>

#include "pki/x509_certificate.h"

namespace zelt::security::_pki {

enum class OcspStatus {
    kNoResponder,  ///< The certificate names none.
    kGood,
    kRevoked,
    kUndetermined,  ///< No answer in time, none that verifies, or the answer "unknown".
};

/// Asks the responders that the certificate names (RFC 6960, over HTTP) until one knows it. `timeout` is for all of
/// them together; it cannot cut the look-up of a host name short.
OcspStatus ask_ocsp_responders(const cert::ZeltX509Certificate& certificate, const cert::ZeltX509Certificate& issuer,
                               std::chrono::milliseconds timeout);

}  // namespace zelt::security::_pki
