#include "crypto/cipher.h"

#include "crypto/filter/filter_factory.h"
#include "runtime/core/strings.h"

namespace zelt::crypto {
namespace {

using security::key::ZeltKey;

constexpr char kSource[] = "zelt::crypto::ZeltCipher";

constexpr std::size_t kMaxTransformationLength = 255;

/// The next name that is not empty, if there is one.
std::string_view take_name(std::string_view& rest) {
    for (std::string_view name; _rt::zelt_strsep_any(rest, "/", name);)
        if (!name.empty())
            return name;
    return {};
}

}  // namespace

std::unique_ptr<ZeltCipher> ZeltCipher::get_instance(std::string_view transformation) {
    std::string_view rest = transformation.size() <= kMaxTransformationLength ? transformation : "";
    const std::string_view algorithm = take_name(rest);
    const std::string_view mode = take_name(rest);
    const std::string_view padding = take_name(rest);
    return std::make_unique<ZeltCipher>(
        _filter::ZeltStreamTransformationFilterFactory::create(algorithm, mode, padding));
}

ZeltCipherHardwareAvailability ZeltCipher::get_hardware_availability() {
    return _filter::ZeltStreamTransformationHardwareAvailability::get_instance();
}

ZeltCipher::ZeltCipher() = default;

ZeltCipher::ZeltCipher(_filter::FilterPointer filter) : filter_(std::move(filter)) {}

ZeltCipher::~ZeltCipher() = default;

const std::string& ZeltCipher::get_algorithm() const {
    return filter().get_algorithm();
}

std::size_t ZeltCipher::get_block_size() const {
    return filter().get_block_size();
}

void ZeltCipher::get_iv(MutableByteView buffer) const {
    filter().get_iv(buffer);
}

std::size_t ZeltCipher::get_output_size(std::size_t input_size) const {
    return filter().get_output_size(input_size);
}

bool ZeltCipher::is_aead() const {
    return filter().is_aead();
}

void ZeltCipher::init(CipherMode mode, const ZeltKey& key, ByteView iv) {
    filter().init(mode, key, iv);
}

void ZeltCipher::init_with_params(CipherMode mode, const ZeltKey& key, ByteView iv, ByteView associated_data,
                                  ByteView tag) {
    filter().init_with_params(mode, key, iv, associated_data, tag);
}

std::size_t ZeltCipher::update(ByteView input, MutableByteView output) {
    return filter().update(input, output);
}

std::size_t ZeltCipher::do_final(ByteView input, MutableByteView output) {
    return filter().do_final(input, output);
}

_filter::ZeltStreamTransformationFilter& ZeltCipher::filter() const {
    if (!filter_)
        throw _rt::ZeltIllegalStateException(kSource);
    return *filter_;
}

}  // namespace zelt::crypto
