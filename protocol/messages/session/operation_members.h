#pragma once

// Bodies that the request and the response both hold, as mix-ins. Those that raise exceptions in their message's name
// are stacked on its base.

#include <optional>

#include "protocol/codec/negotiation/attributes.h"
#include "protocol/codec/operation/control.h"
#include "protocol/codec/operation/path.h"
#include "protocol/messages/accessors.h"

namespace _kiv::proto::msg {

/// Throws `KivpMessageException` for a path that does not fit. That leaves no empty destination behind, which the peer
/// would take for a target.
inline void replace_destination(std::optional<body::KivpStructDestinationExtensionBody>& held, ByteView path,
                                zelt::_rt::Origin origin) {
    body::KivpStructDestinationExtensionBody destination;
    translate_codec_error(origin, [&] { destination.set_path(path); });
    held = std::move(destination);
}

/// The list of application attributes, which the hello has too. Setters fill a current attribute, which is sent only
/// once it has been appended; `next_application_attribute` makes a listed one current.
template <class Base>
class WithApplicationAttributeList : public Base {
public:
    using Base::Base;

    bool has_application_attributes() const noexcept { return !attributes_.empty(); }
    void rewind_application_attributes() noexcept { attributes_.rewind(); }
    bool has_more_application_attributes() const noexcept { return attributes_.has_next(); }
    /// Throws `KivpMessageException` at the end.
    body::KivpStructApplicationAttributeExtensionBody& next_application_attribute() {
        return next_entry(attributes_, Base::kSource);
    }
    void append_application_attribute() {
        attributes_.append_current();
        this->reset_encoded_length();
    }
    /// Lists an attribute that was put together elsewhere.
    void append_application_attribute(body::KivpStructApplicationAttributeExtensionBody attribute) {
        attributes_.add(std::move(attribute));
        this->reset_encoded_length();
    }
    void clear_application_attributes() noexcept { attributes_.clear(); }

protected:
    EntryList<body::KivpStructApplicationAttributeExtensionBody> attributes_;
};

/// The same with the accessors of the current attribute, whose "flags" are its identifier.
template <class Base>
class WithApplicationAttributes : public WithApplicationAttributeList<Base> {
public:
    using WithApplicationAttributeList<Base>::WithApplicationAttributeList;

    KIV_SET(set_application_attribute_flags, this->attributes_, set_attribute_id, std::uint8_t);
    KIV_GET(get_application_attribute_flags, this->attributes_, get_attribute_id);
    KIV_TEST(is_application_attribute_type, this->attributes_, is_value_type, std::uint8_t);
    KIV_SET(set_application_attribute_string, this->attributes_, set_string, ByteView);
    KIV_GET(get_application_attribute_string, this->attributes_, get_string);
    KIV_GET(get_application_attribute_string_length, this->attributes_, get_string_length);
    KIV_SET(set_application_attribute_u8, this->attributes_, set_u8, std::uint8_t);
    KIV_GET(get_application_attribute_u8, this->attributes_, get_u8);
    KIV_SET(set_application_attribute_u16, this->attributes_, set_u16, std::uint16_t);
    KIV_GET(get_application_attribute_u16, this->attributes_, get_u16);
    KIV_SET(set_application_attribute_u32, this->attributes_, set_u32, std::uint32_t);
    KIV_GET(get_application_attribute_u32, this->attributes_, get_u32);
    KIV_SET(set_application_attribute_u64, this->attributes_, set_u64, std::uint64_t);
    KIV_GET(get_application_attribute_u64, this->attributes_, get_u64);
    KIV_SET(set_application_attribute_double, this->attributes_, set_double, double);
    KIV_GET(get_application_attribute_double, this->attributes_, get_double);
    KIV_SET(set_application_attribute_float, this->attributes_, set_float, float);
    KIV_GET(get_application_attribute_float, this->attributes_, get_float);
};

template <class Base>
class WithSourcePaths : public Base {
public:
    using Base::Base;
    using Base::kSource;

    KIV_MEMBER(has_source, remove_source, source_);
    KIV_TEST(has_source_flags, source_, has_flags, std::uint8_t);
    KIV_SET(add_source_flags, source_, add_flags, std::uint8_t);
    KIV_SET_IF_PRESENT(remove_source_flags, source_, remove_flags, std::uint8_t);
    KIV_SET_CHECKED(add_source_path, source_, add_path, ByteView);
    KIV_GET(get_source_paths_count, source_, get_paths_count);
    KIV_GET_AT(get_source_path, source_, get_path_checked);
    KIV_GET_AT_CHECKED(get_source_path_length, source_, get_path_at_path_length);

protected:
    std::optional<body::KivpStructSourceExtensionBody> source_;
};

class ModuleControlMember {
public:
    /// Flag: the module whose number is the module type has finished.
    static constexpr std::uint8_t kModuleFinished =
        body::KivpStructOperationModuleControlExtensionBody::kModuleFinished;

    KIV_MEMBER(has_module_control, remove_module_control, module_control_);
    KIV_TEST(has_module_control_flags, module_control_, has_flags, std::uint8_t);
    KIV_SET(add_module_control_flags, module_control_, add_flags, std::uint8_t);
    KIV_SET(remove_module_control_flags, module_control_, remove_flags, std::uint8_t);
    KIV_SET(set_module_control_module_type, module_control_, set_module_type, std::uint8_t);
    KIV_GET(get_module_control_module_type, module_control_, get_module_type);
    KIV_SET(set_module_control_module_id, module_control_, set_module_id, std::uint16_t);
    KIV_GET(get_module_control_module_id, module_control_, get_module_id);

protected:
    std::optional<body::KivpStructOperationModuleControlExtensionBody> module_control_;
};

}  // namespace _kiv::proto::msg
