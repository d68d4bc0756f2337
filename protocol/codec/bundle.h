#pragma once

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// Shows `Action` the members of a bundle in wire order, each as its own type, so that nothing on the way is
/// dispatched at run time. Absent members are passed over and lists are opened.
template <class Action>
class MemberVisitor {
public:
    explicit MemberVisitor(Action& action) noexcept : action_(action) {}

    template <class... Holder>
    void operator()(Holder&... holders) {
        (visit_holder(holders), ...);
    }

    /// Only the first of these members that is there.
    template <class... Holder>
    void first_of(Holder&... holders) {
        (visit_present(holders) || ...);
    }

private:
    template <class Holder>
    void visit_holder(Holder& holder) {
        if constexpr (ListMember<Holder>) {
            for (auto& entry : holder)
                action_(entry);
        } else {
            visit_present(holder);
        }
    }

    template <class Holder>
    bool visit_present(Holder& holder) {
        if (!find_member(holder))
            return false;
        action_(ensure_member(holder));
        return true;
    }

    Action& action_;
};

/// Reads the members of a bundle, each of which announces the next.
class MemberReader {
public:
    /// `first` is the code by which the bundle was announced.
    MemberReader(InPlaceBodies& bodies, std::uint8_t first) noexcept : bodies_(bodies), next_type_(first) {}

    /// Reads whichever of these members is announced next, and tells whether one was. It replaces an optional member
    /// and is added to a list.
    template <class... Holder>
    bool accept(Holder&... holders) {
        return (accept_holder(holders) || ...);
    }

    /// Reads these members in any order, for as long as one of them is announced.
    template <class... Holder>
    void accept_all(Holder&... holders) {
        while (accept(holders...)) {
        }
    }

    std::uint8_t next_type() const noexcept { return next_type_; }
    std::size_t consumed() const noexcept { return consumed_; }

private:
    template <class Holder>
    bool accept_holder(Holder& holder) {
        using Member = std::remove_cvref_t<decltype(ensure_member(holder))>;
        if (next_type_ != Member::kType)
            return false;
        if constexpr (ListMember<Holder>)
            read(holder.add());
        else if constexpr (OptionalMember<Holder>)
            read(holder.emplace());
        else
            read(holder);
        return true;
    }

    template <class Member>
    void read(Member& member) {
        consumed_ += read_body(member, bodies_);
        next_type_ = member.get_next_type();
    }

    InPlaceBodies& bodies_;
    std::uint8_t next_type_;
    std::size_t consumed_ = 0;
};

/// A member of a bundle that waits to be written until the type that its chain byte announces is known.
class HeldMember {
public:
    template <class Member>
    void hold(Member& member) noexcept {
        body_ = &member;
        write_ = [](const KivpStructExtensionBody& body, StructWriter& writer) {
            write_body(static_cast<const Member&>(body), writer);
        };
    }
    /// Links the member that is held, if any, to `next_type`, and writes it.
    void write(std::uint8_t next_type, StructWriter& writer) {
        if (!body_)
            return;
        body_->set_next_type(next_type);
        write_(*body_, writer);
    }

private:
    KivpStructExtensionBody* body_ = nullptr;
    void (*write_)(const KivpStructExtensionBody&, StructWriter&) = nullptr;
};

/// Bodies that travel together. A bundle has no bytes of its own: its members are ordinary links of the chain, and
/// the last of them announces whatever follows the bundle.
class BundleBase : public KivpStructExtensionBodyChainElement {
protected:
    /// The grammar that is accepted, which may be wider than what `list_members` sends.
    virtual void read_members(MemberReader& reader) = 0;
};

/// Base of the class `KivpStruct<Name>ExtensionBundle`, which is announced as its first member is. `Self` lists the
/// members that are sent, in wire order, in `template <class Visit> void list_members(Visit& visit)`.
template <class Self, zelt::_rt::TypeText Name, std::uint8_t Type>
class Bundle : public BundleBase {
public:
    static constexpr std::uint8_t kType = Type;
    static constexpr const char* kSource =
        kJoinedName<"_kiv::proto::msg::_struct::body::KivpStruct", Name, "ExtensionBundle">.data();

    std::uint8_t get_type() const noexcept final { return Type; }

    std::size_t prepare() override {
        std::size_t size = 0;
        for_each_member(self(), [&](auto& member) { size += prepare_body(member); });
        return size;
    }

    std::size_t read(IOFilter& filter) final {
        InPlaceBodies bodies(filter);
        const std::size_t consumed = read(bodies);
        bodies.settle();
        return consumed;
    }
    /// Reads the bundle from where the bodies before it ended.
    std::size_t read(InPlaceBodies& bodies) {
        MemberReader reader(bodies, Type);
        self().read_members(reader);
        this->set_next_type_unchecked(reader.next_type());
        return reader.consumed();
    }

    std::size_t get_size() const final {
        std::size_t size = 0;
        for_each_member(for_output(self()), [&](const auto& member) { size += body_size(member); });
        return size;
    }

    void write(IOFilter& filter) const final {
        StructWriter writer(filter);
        self().write(writer);
        writer.flush();
    }

    /// Links each member to the next, and the last to whatever follows the bundle, which may be set before or after
    /// `prepare`; then writes them, each as its own type. One walk does both: a member is written as soon as the next
    /// one has given it its link.
    void write(StructWriter& writer) const {
        HeldMember held;
        for_each_member(for_output(self()), [&]<class Member>(Member& member) {
            held.write(member.get_type(), writer);
            held.hold(member);
        });
        held.write(get_next_type(), writer);
    }

private:
    template <class Action>
    static void for_each_member(Self& bundle, Action action) {
        MemberVisitor<Action> visit(action);
        bundle.list_members(visit);
    }

    Self& self() noexcept { return static_cast<Self&>(*this); }
    const Self& self() const noexcept { return static_cast<const Self&>(*this); }

    const char* chain_source() const noexcept final { return kSource; }
};

/// A bundle that is a run of bodies of one kind. Its accessors work on a current body: a new one until `commit_body`
/// lists it, or the one that `next_body` chose.
template <zelt::_rt::TypeText Name, class Member>
class BodyRun : public Bundle<BodyRun<Name, Member>, Name, Member::kType> {
public:
    void commit_body() { bodies_.append_current(); }
    std::size_t get_body_count() const noexcept { return bodies_.size(); }
    bool empty() const noexcept { return bodies_.empty(); }

    void rewind_bodies() noexcept { bodies_.rewind(); }
    bool has_more_bodies() const noexcept { return bodies_.has_next(); }
    /// Throws `KivpStructException` at the end.
    Member& next_body() { return bodies_.next(this->kSource); }

    /// Null when there is none.
    const Member* get_current_body() const noexcept { return bodies_.current(); }

    auto begin() const noexcept { return bodies_.begin(); }
    auto end() const noexcept { return bodies_.end(); }

protected:
    EntryList<Member> bodies_;

private:
    friend Bundle<BodyRun, Name, Member::kType>;

    template <class Visit>
    void list_members(Visit& visit) {
        visit(bodies_);
    }
    void read_members(MemberReader& reader) final { reader.accept_all(bodies_); }
};

}  // namespace _kiv::proto::msg::_struct::body
