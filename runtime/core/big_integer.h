#pragma once

#include <memory>

#include "runtime/core/bytes.h"

namespace zelt::_rt {

/// An integer of any size, such as a certificate's serial number. This class only keeps the bytes it is given and
/// knows no order; a derived class may compare values.
class ZeltBigInteger {
public:
    ZeltBigInteger() = default;
    explicit ZeltBigInteger(ByteView bytes) : data_(copy_of(bytes)) {}
    ZeltBigInteger(const ZeltBigInteger&) = default;
    ZeltBigInteger& operator=(const ZeltBigInteger&) = default;
    virtual ~ZeltBigInteger() = default;

    virtual std::unique_ptr<ZeltBigInteger> clone() const { return std::make_unique<ZeltBigInteger>(*this); }
    virtual int compare_to(const ZeltBigInteger&) const { return 0; }

    ByteView get_data() const noexcept { return data_; }

private:
    Bytes data_;
};

}  // namespace zelt::_rt
