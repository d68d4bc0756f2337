#include "operation/driver/session/application_data.h"

#include "protocol/base/version_features.h"
#include "protocol/session/properties/application_attributes.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::_session {
namespace {

using proto::KivpApplicationAttribute;
using proto::KivpApplicationAttributes;
using proto::KivpEnvironmentVariableModifier;
using proto::KivpEnvironmentVariableModifierSet;
using proto::msg::KivpHelloMessage;
using proto::msg::KivpResponseMessage;
using proto::version::Feature;
using proto::version::KivpProtocolVersionUtility;
using AttributeBody = proto::msg::_struct::body::KivpStructApplicationAttributeExtensionBody;
using ModifierBody = proto::msg::_struct::body::KivpStructSessionEnvironmentModifier;

constexpr char kSource[] = "_kiv::driver::_session::KivdSessionNegotiationIntercepter";

constexpr auto kShown = KivdStringConverter::Conversion::kLenient;
/// Modifier flag: the set holds results, not commands.
constexpr std::uint8_t kModifierResponse = 0x80;

// Both answer false for a type that is not known.

bool encode(const KivpApplicationAttribute& attribute, AttributeBody& body, const KivdStringConverter& converter) {
    using enum KivpApplicationAttribute::Type;
    body.set_attribute_id(attribute.get_id());
    switch (attribute.get_type()) {
    case kString: body.set_string(converter.convert(attribute.get_string(), kShown).get_data()); return true;
    case kUint8: body.set_u8(attribute.get_uint8()); return true;
    case kUint16: body.set_u16(attribute.get_uint16()); return true;
    case kUint32: body.set_u32(attribute.get_uint32()); return true;
    case kUint64: body.set_u64(attribute.get_uint64()); return true;
    case kNone: break;
    }
    return false;
}

bool decode(const AttributeBody& body, KivpApplicationAttributes& into, const KivdStringConverter& converter) {
    const std::uint8_t id = body.get_attribute_id();
    switch (body.get_value_type()) {
    case AttributeBody::kString: into.add_received_string(id, converter.invert(body.get_string(), kShown)); return true;
    case AttributeBody::kU8: into.add_received_uint8(id, body.get_u8()); return true;
    case AttributeBody::kU16: into.add_received_uint16(id, body.get_u16()); return true;
    case AttributeBody::kU32: into.add_received_uint32(id, body.get_u32()); return true;
    case AttributeBody::kU64: into.add_received_uint64(id, body.get_u64()); return true;
    default: return false;
    }
}

void warn_of_unknown_type() {
    zelt_log_warn(kSource, "Unknown type of attribute is detected. Skipping adding application attributes ...");
}

}  // namespace

template <class Message>
void ApplicationData::add_app_attrs(Message& message, Version peer) const {
    const KivpApplicationAttributes& attributes = properties_.get_app_attributes();
    if (attributes.has_attrs() && !KivpProtocolVersionUtility::is_available(Feature::kApplicationAttributes, peer)) {
        zelt_log_info(kSource,
                      "Sending application attributes will be omitted due to protocol version being incompatible.");
        return;
    }
    for (const KivpApplicationAttribute& attribute : attributes) {
        AttributeBody body;
        if (!encode(attribute, body, converter_))
            return warn_of_unknown_type();
        message.append_application_attribute(std::move(body));
    }
}

template <class Message>
void ApplicationData::read_app_attrs(Message& message) const {
    for (message.rewind_application_attributes(); message.has_more_application_attributes();) {
        if (!decode(message.next_application_attribute(), properties_.get_peer_app_attributes(), converter_))
            return warn_of_unknown_type();
    }
}

void ApplicationData::add_app_attrs_to_hello(KivpHelloMessage& hello, Version peer) const {
    add_app_attrs(hello, peer);
}

void ApplicationData::add_app_attrs_to_response(KivpResponseMessage& response, Version peer) const {
    add_app_attrs(response, peer);
}

void ApplicationData::read_app_attrs_from_hello(KivpHelloMessage& hello) const {
    read_app_attrs(hello);
}

void ApplicationData::read_app_attrs_from_response(KivpResponseMessage& response) const {
    read_app_attrs(response);
}

void ApplicationData::add_env_modifiers_to_hello(KivpHelloMessage& hello, Version peer) const {
    KivpEnvironmentVariableModifierSet& commands = properties_.get_env_modifiers();
    if (!commands.is_initialized() || !commands.is_fixed() ||
        !KivpProtocolVersionUtility::is_available(Feature::kEnvironmentModifiers, peer))
        return;

    for (commands.rewind(); commands.has_next();) {
        const KivpEnvironmentVariableModifier command = commands.next();
        hello.set_modifier_command(static_cast<std::uint8_t>(command.command));
        if (command.overwrite)
            hello.add_modifier_flags(ModifierBody::kOverwrite);
        if (commands.is_response())
            hello.add_modifier_flags(kModifierResponse);
        if (!commands.has_next())
            hello.add_modifier_flags(ModifierBody::kLast);
        hello.set_modifier_name(converter_.convert(command.name).get_data());
        hello.set_modifier_value(converter_.convert(command.value).get_data());
        hello.set_modifier_error_code(command.error_code);
        hello.append_modifier();
    }
}

void ApplicationData::read_env_modifiers_from_hello(KivpHelloMessage& hello) const {
    KivpEnvironmentVariableModifierSet& commands = properties_.get_env_modifiers();
    commands.init(KivpEnvironmentVariableModifierSet::Content::kCommands);
    for (hello.rewind_modifiers(); hello.has_more_modifiers();) {
        hello.next_modifier();
        commands.add({.command = KivpEnvironmentVariableModifier::Command{hello.get_modifier_command()},
                      .overwrite = hello.has_modifier_flags(ModifierBody::kOverwrite),
                      .name = converter_.invert(hello.get_modifier_name()),
                      .value = converter_.invert(hello.get_modifier_value()),
                      .error_code = hello.get_modifier_error_code()});
    }
    commands.fix();
}

}  // namespace _kiv::driver::_session
