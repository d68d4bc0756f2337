#pragma once

#include <string>
#include <utility>

#include "protocol/base/exception.h"
#include "protocol/codec/exception.h"

namespace _kiv::proto::msg {

/// A message is malformed or cannot be sent. Its reason is always 0; an error of the codec is its cause.
class KivpMessageException
    : public zelt::_rt::ExceptionType<"_kiv::proto::msg::KivpMessageException", KivpException, KivpMessageException> {
public:
    KivpMessageException() = default;
    explicit KivpMessageException(zelt::_rt::Origin origin) : ExceptionType(origin) {}
    KivpMessageException(zelt::_rt::Origin origin, const ZeltException& cause) : ExceptionType(origin, cause) {}
    KivpMessageException(zelt::_rt::Origin origin, std::string message) : ExceptionType(origin, std::move(message)) {}
    KivpMessageException(zelt::_rt::Origin origin, std::string message, const ZeltException& cause)
        : ExceptionType(origin, std::move(message), cause) {}
};

using KivpBadRawMessageException =
    zelt::_rt::ExceptionType<"_kiv::proto::msg::KivpBadRawMessageException", KivpMessageException>;
using KivpInsufficientRawMessageException =
    zelt::_rt::ExceptionType<"_kiv::proto::msg::KivpInsufficientRawMessageException", KivpMessageException>;

/// Runs `work` and makes an error of the codec the cause of a `KivpMessageException`.
template <class Work>
decltype(auto) translate_codec_error(zelt::_rt::Origin origin, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const _struct::KivpStructException& cause) {
        throw KivpMessageException(origin, cause);
    }
}

}  // namespace _kiv::proto::msg
