#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "product/services/ipc/shared_data.h"

namespace _kiv::proto {

/// A small typed value that the two sides exchange during negotiation. Its type never changes: the getter or setter
/// of another throws `ZeltIllegalStateException`.
class KivpApplicationAttribute final : public ipc::RefusesTransfer<"_kiv::proto::KivpApplicationAttribute"> {
public:
    /// As on the wire, and in the order of `Value`.
    enum class Type : std::uint8_t { kNone, kString, kUint8, kUint16, kUint32, kUint64 };
    using Value = std::variant<std::monostate, std::string, std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t>;

    KivpApplicationAttribute() = default;
    KivpApplicationAttribute(std::uint8_t id, Value value) : id_(id), value_(std::move(value)) {}

    std::uint8_t get_id() const noexcept { return id_; }
    Type get_type() const noexcept { return static_cast<Type>(value_.index()); }
    bool is_type(Type type) const noexcept { return get_type() == type; }
    const Value& get_value() const noexcept { return value_; }
    void set_value(Value value);

    bool is_string() const noexcept { return is_type(Type::kString); }
    bool is_uint8() const noexcept { return is_type(Type::kUint8); }
    bool is_uint16() const noexcept { return is_type(Type::kUint16); }
    bool is_uint32() const noexcept { return is_type(Type::kUint32); }
    bool is_uint64() const noexcept { return is_type(Type::kUint64); }

    const std::string& get_string() const { return get<std::string>(); }
    std::uint8_t get_uint8() const { return get<std::uint8_t>(); }
    std::uint16_t get_uint16() const { return get<std::uint16_t>(); }
    std::uint32_t get_uint32() const { return get<std::uint32_t>(); }
    std::uint64_t get_uint64() const { return get<std::uint64_t>(); }

    void set_string(std::string value) { set_value(std::move(value)); }
    void set_uint8(std::uint8_t value) { set_value(value); }
    void set_uint16(std::uint16_t value) { set_value(value); }
    void set_uint32(std::uint32_t value) { set_value(value); }
    void set_uint64(std::uint64_t value) { set_value(value); }

private:
    [[noreturn]] static void refuse_type();

    template <class T>
    const T& get() const {
        if (const T* value = std::get_if<T>(&value_))
            return *value;
        refuse_type();
    }

    std::uint8_t id_ = 0;
    Value value_;
};

/// One side's attributes, at most one for each id, in the order in which they are sent. The negotiating thread fills
/// a set, and nobody changes it afterwards.
class KivpApplicationAttributes final : public ipc::RefusesTransfer<"_kiv::proto::KivpApplicationAttributes"> {
public:
    /// The text that is shown after the application's name.
    static constexpr std::uint8_t kTextId = 1;

    /// What adding does to an id that is there: throw `ZeltIllegalStateException`, or change its value in place. A
    /// value of another type is a `ZeltIllegalArgumentException`.
    enum class Replace : bool { kNo, kYes };

    void add_attr_as_string(std::uint8_t id, std::string text, Replace replace) { add({id, std::move(text)}, replace); }
    void add_attr_as_uint8(std::uint8_t id, std::uint8_t value, Replace replace) { add({id, value}, replace); }
    void add_attr_as_uint16(std::uint8_t id, std::uint16_t value, Replace replace) { add({id, value}, replace); }
    void add_attr_as_uint32(std::uint8_t id, std::uint32_t value, Replace replace) { add({id, value}, replace); }
    void add_attr_as_uint64(std::uint8_t id, std::uint64_t value, Replace replace) { add({id, value}, replace); }

    // From the peer. Of the ids below 64 only the text is accepted, and only the text may come twice.
    void add_received_string(std::uint8_t id, std::string text) { add_received({id, std::move(text)}); }
    void add_received_uint8(std::uint8_t id, std::uint8_t value) { add_received({id, value}); }
    void add_received_uint16(std::uint8_t id, std::uint16_t value) { add_received({id, value}); }
    void add_received_uint32(std::uint8_t id, std::uint32_t value) { add_received({id, value}); }
    void add_received_uint64(std::uint8_t id, std::uint64_t value) { add_received({id, value}); }

    bool has_attrs() const noexcept { return !attributes_.empty(); }
    /// Null when absent; valid until the next addition.
    const KivpApplicationAttribute* find(std::uint8_t id) const noexcept;
    bool has_text_attr() const noexcept { return find(kTextId) != nullptr; }
    /// Throws `ZeltIllegalStateException` when there is none.
    const std::string& get_text_attr() const;
    void clear() noexcept { attributes_.clear(); }

    auto begin() const noexcept { return attributes_.begin(); }
    auto end() const noexcept { return attributes_.end(); }

private:
    void add(KivpApplicationAttribute attribute, Replace replace);
    void add_received(KivpApplicationAttribute attribute);

    std::vector<KivpApplicationAttribute> attributes_;
};

}  // namespace _kiv::proto
