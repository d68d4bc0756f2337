#include "protocol/codec/bundle.h"

namespace _kiv::proto::msg::_struct::body {

template <class Action>
void BundleBase::for_each_member(Action action) {
    struct Visitor final : MemberVisitor {
        explicit Visitor(Action& given) : run(given) {}
        void visit(KivpStructExtensionBody& member) override { run(member); }
        Action& run;
    } visitor(action);
    list_members(visitor);
}

std::size_t BundleBase::prepare() {
    std::size_t size = 0;
    for_each_member([&](KivpStructExtensionBody& member) { size += member.prepare(); });
    return size;
}

std::size_t BundleBase::get_size() const {
    std::size_t size = 0;
    for_output(*this).for_each_member([&](const KivpStructExtensionBody& member) { size += member.get_size(); });
    return size;
}

void BundleBase::write(IOFilter& filter) const {
    // Each member is linked to the next as it is written, and the last to whatever follows the bundle, which may be
    // set before or after `prepare`.
    StructWriter writer(filter);
    KivpStructExtensionBody* previous = nullptr;
    const auto write_previous = [&](std::uint8_t next_type) {
        previous->set_next_type(next_type);
        previous->write(writer);
    };
    for_output(*this).for_each_member([&](KivpStructExtensionBody& member) {
        if (previous)
            write_previous(member.get_type());
        previous = &member;
    });
    if (previous)
        write_previous(get_next_type());
    writer.flush();
}

std::size_t BundleBase::read(IOFilter& filter) {
    MemberReader reader(filter, get_type());
    read_members(reader);
    set_next_type_unchecked(reader.next_type());
    return reader.consumed();
}

}  // namespace _kiv::proto::msg::_struct::body
