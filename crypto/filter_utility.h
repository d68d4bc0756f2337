#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/core/exception.h"

namespace CryptoPP {
class Exception;
}

namespace zelt::crypto::_filter::impl {

enum class Padding { kNone, kPkcs5 };

class ZeltFilterUtility {
public:
    /// Throws `ZeltNoSuchPaddingException` for an unknown name.
    static Padding padding_code(std::string_view name);
    static std::string make_transformation_text(std::string_view algorithm, std::string_view mode, Padding padding);
    static std::string join_transformation(std::string_view algorithm, std::string_view mode, std::string_view padding);

    static constexpr std::size_t output_block_multiple(std::size_t pending, std::size_t input, std::size_t block) {
        return (pending + input + block - 1) / block * block;
    }

    static std::string library_error_text(const CryptoPP::Exception& error);
    /// The text of the library error that is being handled. Any other exception is thrown on.
    static std::string current_library_error_text(_rt::Origin origin);
};

}  // namespace zelt::crypto::_filter::impl

namespace zelt::crypto {

/// Runs `work` and throws a `Failure` in place of an exception of Crypto++, none of which leaves this layer.
template <class Failure = _rt::ZeltStdException, class Work>
decltype(auto) call_library(_rt::Origin origin, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        throw Failure(origin, _filter::impl::ZeltFilterUtility::current_library_error_text(origin));
    }
}

}  // namespace zelt::crypto
