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

void BundleBase::set_next_type(std::uint8_t type) {
    KivpStructExtensionBodyChainElement::set_next_type(type);
    KivpStructExtensionBody* last = nullptr;
    for_each_member([&](KivpStructExtensionBody& member) { last = &member; });
    if (last)
        last->set_next_type(type);
}

std::size_t BundleBase::prepare() {
    std::size_t size = 0;
    KivpStructExtensionBody* previous = nullptr;
    for_each_member([&](KivpStructExtensionBody& member) {
        size += member.prepare();
        if (previous)
            previous->set_next_type(member.get_type());
        previous = &member;
    });
    if (previous)
        previous->set_next_type(get_next_type());
    return size;
}

std::size_t BundleBase::get_size() const {
    std::size_t size = 0;
    for_output(*this).for_each_member([&](const KivpStructExtensionBody& member) { size += member.get_size(); });
    return size;
}

void BundleBase::write(IOFilter& filter) const {
    StructWriter writer(filter);
    for_output(*this).for_each_member([&](const KivpStructExtensionBody& member) { member.write(writer); });
    writer.flush();
}

std::size_t BundleBase::read(IOFilter& filter) {
    MemberReader reader(filter, get_type());
    read_members(reader);
    set_next_type_unchecked(reader.next_type());
    return reader.consumed();
}

}  // namespace _kiv::proto::msg::_struct::body
