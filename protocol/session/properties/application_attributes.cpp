#include "protocol/session/properties/application_attributes.h"

#include <algorithm>
#include <type_traits>

#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using _kiv::driver::remove::interaction::printable;
using Attribute = KivpApplicationAttribute;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpApplicationAttributes";

/// The ids below it are the protocol's.
constexpr std::uint8_t kFirstFreeId = 64;

std::string text_of(const Attribute::Value& value) {
    return std::visit(
        []<class T>(const T& held) -> std::string {
            if constexpr (std::is_integral_v<T>)
                return std::to_string(held);
            else if constexpr (std::is_same_v<T, std::string>)
                return held;
            else
                return {};
        },
        value);
}

void log_change(const Attribute& attribute, const char* change) {
    static constexpr const char* kTypeNames[] = {"none", "string", "uint8", "uint16", "uint32", "uint64"};
    zelt_log_debug(kSource, "add_attr_as_%s %s id=%u, %s", kTypeNames[attribute.get_value().index()], change,
                   attribute.get_id(), printable(text_of(attribute.get_value())).c_str());
}

}  // namespace

void KivpApplicationAttribute::refuse_type() {
    throw ZeltIllegalStateException("_kiv::proto::KivpApplicationAttribute");
}

void KivpApplicationAttribute::set_value(Value value) {
    if (value.index() != value_.index())
        refuse_type();
    value_ = std::move(value);
}

const KivpApplicationAttribute* KivpApplicationAttributes::find(std::uint8_t id) const noexcept {
    const auto found = std::ranges::find(attributes_, id, &Attribute::get_id);
    return found == attributes_.end() ? nullptr : &*found;
}

const std::string& KivpApplicationAttributes::get_text_attr() const {
    const Attribute* text = find(kTextId);
    if (!text)
        throw ZeltIllegalStateException(kSource);
    return text->get_string();
}

void KivpApplicationAttributes::add(KivpApplicationAttribute attribute, Replace replace) {
    const auto present = std::ranges::find(attributes_, attribute.get_id(), &Attribute::get_id);
    if (present == attributes_.end()) {
        log_change(attribute, attribute.is_uint16() ? "added :" : "added");
        attributes_.push_back(std::move(attribute));
        return;
    }
    if (replace == Replace::kNo)
        throw ZeltIllegalStateException(kSource);
    if (!present->is_type(attribute.get_type()))
        throw ZeltIllegalArgumentException(kSource);
    *present = std::move(attribute);
    log_change(*present, "updated");
}

void KivpApplicationAttributes::add_received(KivpApplicationAttribute attribute) {
    const bool is_text = attribute.get_id() == kTextId && attribute.is_string();
    if (attribute.get_id() < kFirstFreeId && !is_text)
        throw ZeltIllegalArgumentException(kSource);
    add(std::move(attribute), is_text ? Replace::kYes : Replace::kNo);
}

}  // namespace _kiv::proto
