#pragma once

#include "product/services/ipc/exception.h"

namespace _kiv::ipc {

class KivInterProcessIOFilter;

/// An object that can write itself to the inter-process stream and fill itself from it.
class KivInterProcessSharedData {
public:
    virtual ~KivInterProcessSharedData() = default;

    virtual void write_to_filter(KivInterProcessIOFilter& filter) const = 0;
    virtual void read_from_filter(KivInterProcessIOFilter& filter) = 0;
};

/// Shared data that never leaves its process: either transfer is an internal error, raised in the name of the class.
///
///     class KivLog : public ipc::RefusesTransfer<"_kiv::log::KivLog"> { ... };
///
/// A class whose base is shared data already names that as `Base`, and inherits its constructors.
template <zelt::_rt::TypeText Name, class Base = KivInterProcessSharedData>
class RefusesTransfer : public Base {
public:
    using Base::Base;

    void write_to_filter(KivInterProcessIOFilter&) const override { refuse(); }
    void read_from_filter(KivInterProcessIOFilter&) override { refuse(); }

private:
    [[noreturn]] static void refuse() { zelt::_rt::throw_internal_error<KivInterProcessException>(Name.text); }
};

}  // namespace _kiv::ipc
