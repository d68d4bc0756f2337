#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/core/secret.h"
#include "runtime/core/strings.h"

namespace _kiv::security {

/// An encoded key and the name of its kind.
class KivsKeyPEM {
public:
    KivsKeyPEM() = default;
    KivsKeyPEM(std::string_view kind, zelt::ByteView data) { set(kind, data); }

    void assign(const KivsKeyPEM& other) { *this = other; }
    void set(std::string_view kind, zelt::ByteView data) {
        kind_ = kind;
        data_ = zelt::secret_copy_of(data);
        length_ = data_.size();
    }
    /// Forgets the kind and the length; the data stays.
    void clear() noexcept {
        kind_.clear();
        length_ = 0;
    }

    const std::string& get_kind() const noexcept { return kind_; }
    zelt::ByteView get_data() const noexcept { return data_; }
    std::size_t get_length() const noexcept { return length_; }

    bool is_kind(std::string_view kind) const noexcept { return is_same_kind(kind_, kind); }
    static bool is_same_kind(std::string_view left, std::string_view right) noexcept {
        return zelt::_rt::equals_ignore_case(left, right);
    }

private:
    std::string kind_;
    zelt::SecretBytes data_;
    std::size_t length_ = 0;
};

}  // namespace _kiv::security
