#include "protocol/codec/negotiation/session_properties.h"

#include "protocol/codec/utility.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

using Modifier = KivpStructSessionEnvironmentModifier;
using Option = KivpStructSecondaryChannelOption;

constexpr std::size_t kPropertiesSize = 12;

}  // namespace

void KivpStructSessionProperties::prepare() noexcept {
    set_bits(flags_, kHasModifiers, has_modifiers());
    for (Modifier& modifier : modifiers_)
        modifier.remove_flags(Modifier::kLast);
    if (has_modifiers())
        modifiers_.back().add_flags(Modifier::kLast);
}

void KivpStructSessionProperties::code(Fields& io) {
    io.expect(kPropertiesSize);
    io(property_id_, Reserved{1}, flags_, value64_);
    if (io.is_reading()) {
        modifiers_.clear();
        for (bool more = has_flags(kHasModifiers); more; more = !modifiers_.back().has_flags(Modifier::kLast))
            io(modifiers_.add({}));
    } else if (io.is_sizing() || has_flags(kHasModifiers)) {
        io.each(modifiers_);
    }
}

void KivpStructSessionPropertiesResponseExtensionBody::assign_data(ByteView identifier) {
    const std::uint8_t size_code = KivpStructUtility::to_exact_size_code(identifier.size());
    store(identifier_, identifier);
    size_code_ = size_code;
}

void KivpStructSessionPropertiesResponseExtensionBody::set_data(ByteView identifier) {
    assign_data(identifier);
    add_flags(kHasSecondaryChannels);
}

void KivpStructSessionPropertiesResponseExtensionBody::add_secondary_channel_option(Option option) {
    const std::size_t size = option.get_size();
    const std::size_t fixed_size =
        kHeaderSize + kPropertiesSize + sizeof size_code_ + KivpStructUtility::from_size_code(size_code_);
    if (fixed_size + options_size_ + size > kMaxSize)
        throw KivpStructException(kSource, "The length of secondary channel options is over the limit each container.");
    options_.push_back(std::move(option));
    options_size_ += size;
}

const Option& KivpStructSessionPropertiesResponseExtensionBody::get_secondary_channel_option_at(
    std::size_t index) const {
    if (index >= options_.size())
        throw KivpStructException(kSource,
                                  "The given index of a secondary channel option is over the number of paths saved.");
    return options_[index];
}

void KivpStructSessionPropertiesResponseExtensionBody::update_length() {
    for (Option& option : options_)
        option.add_flags(Option::kMoreFollow);
    if (!options_.empty())
        options_.back().remove_flags(Option::kMoreFollow);
    Body::update_length();
}

void KivpStructSessionPropertiesResponseExtensionBody::code(Fields& io) {
    io(value16_, Reserved{1}, flags_, value64_);
    if (!has_flags(kHasSecondaryChannels))
        return;
    // The reader takes an option for granted behind the identifier.
    if (io.is_writing() && options_.empty())
        io.fail();
    io(size_code_);
    io.bytes(identifier_, KivpStructUtility::from_size_code(size_code_));
    if (!io.is_reading())
        return io.each(options_);

    const std::size_t start = io.reader().position();
    options_.clear();
    do {
        io(options_.emplace_back());
    } while (options_.back().has_flags(Option::kMoreFollow));
    options_size_ = io.reader().position() - start;
}

}  // namespace _kiv::proto::msg::_struct::body
