#pragma once

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// Is shown the members of a bundle in wire order. Absent members are passed over and lists are opened.
class MemberVisitor {
public:
    template <class... Holder>
    void operator()(Holder&... holders) {
        (visit_holder(holders), ...);
    }

protected:
    ~MemberVisitor() = default;
    virtual void visit(KivpStructExtensionBody& member) = 0;

private:
    template <class Holder>
    void visit_holder(Holder& holder) {
        if constexpr (ListMember<Holder>) {
            for (auto& entry : holder)
                visit(entry);
        } else if (find_member(holder)) {
            visit(ensure_member(holder));
        }
    }
};

/// Reads the members of a bundle, each of which announces the next.
class MemberReader {
public:
    /// `first` is the code by which the bundle was announced.
    MemberReader(IOFilter& filter, std::uint8_t first) noexcept : filter_(filter), next_type_(first) {}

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

    void read(KivpStructExtensionBody& member) {
        consumed_ += member.read(filter_);
        next_type_ = member.get_next_type();
    }

    IOFilter& filter_;
    std::uint8_t next_type_;
    std::size_t consumed_ = 0;
};

/// Bodies that travel together. A bundle has no bytes of its own: its members are ordinary links of the chain, and
/// the last of them announces whatever follows the bundle.
class BundleBase : public KivpStructExtensionBodyChainElement {
public:
    std::size_t prepare() override;
    std::size_t get_size() const final;
    void write(IOFilter& filter) const override;
    std::size_t read(IOFilter& filter) final;

protected:
    /// Lists the members that are sent, in wire order.
    virtual void list_members(MemberVisitor& visit) = 0;
    /// The grammar that is accepted, which may be wider.
    virtual void read_members(MemberReader& reader) = 0;

private:
    template <class Action>
    void for_each_member(Action action);
};

/// Base of the class `KivpStruct<Name>ExtensionBundle`, which is announced as its first member is.
template <zelt::_rt::TypeText Name, std::uint8_t Type>
class Bundle : public BundleBase {
public:
    static constexpr std::uint8_t kType = Type;
    static constexpr const char* kSource =
        kJoinedName<"_kiv::proto::msg::_struct::body::KivpStruct", Name, "ExtensionBundle">.data();

    std::uint8_t get_type() const noexcept final { return Type; }

private:
    const char* chain_source() const noexcept final { return kSource; }
};

/// A bundle that is a run of bodies of one kind. Its accessors work on a current body: a new one until `commit_body`
/// lists it, or the one that `next_body` chose.
template <zelt::_rt::TypeText Name, class Member>
class BodyRun : public Bundle<Name, Member::kType> {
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
    void list_members(MemberVisitor& visit) final { visit(bodies_); }
    void read_members(MemberReader& reader) final { reader.accept_all(bodies_); }
};

}  // namespace _kiv::proto::msg::_struct::body
