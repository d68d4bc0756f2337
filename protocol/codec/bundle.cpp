#include "protocol/codec/bundle.h"

namespace _kiv::proto::msg::_struct::body {

std::size_t BundleBase::read(IOFilter& filter) {
    MemberReader reader(filter, get_type());
    read_members(reader);
    set_next_type_unchecked(reader.next_type());
    return reader.consumed();
}

}  // namespace _kiv::proto::msg::_struct::body
