// Objects on the inter-process stream: items that nest, and that refer back to those sent before.

#include <limits>

#include "product/services/ipc/io_filter.h"

namespace _kiv::ipc {
namespace {

using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltStdException;
using Stream = KivInterProcessIOFilter;

constexpr char kSource[] = "_kiv::ipc::KivInterProcessIOFilter";

}  // namespace

ObjectId KivInterProcessIOFilter::begin_write_object(ItemCode code, const void* object) {
    if (code >= ItemCode::kByte1)
        throw KivInterProcessException(kSource);

    const std::lock_guard lock(mutex_);
    ItemTag header{code, ItemTag::kConstructed, next_object_id()};
    if (object == nullptr) {
        header.flags |= ItemTag::kNull;
    } else if (const auto [entry, fresh] = written_objects_.emplace(object, header.word); !fresh) {
        header.flags |= ItemTag::kReference;
        header.referenced_id = entry->second;
    }
    write_header(header);
    push_item(header, object);
    on_object();
    return header.referenced_id;
}

void KivInterProcessIOFilter::end_write_object() {
    const std::lock_guard lock(mutex_);
    write_footer(pop_item().get_header());
}

void KivInterProcessIOFilter::write_null_object(ItemCode code) {
    begin_write_object(code, nullptr);
    end_write_object();
}

KivInterProcessIOFilter::ObjectStart KivInterProcessIOFilter::begin_read_object() {
    const std::lock_guard lock(mutex_);
    const ItemTag header = read_header();
    if (!header.has(ItemTag::kConstructed))
        throw KivInterProcessException(kSource);
    if (!header.has(ItemTag::kReference)) {
        push_item(header, nullptr);
        return {header.code, nullptr, header.has(ItemTag::kNull)};
    }

    const auto known = read_objects_.find(header.referenced_id);
    if (header.referenced_id == 0 || known == read_objects_.end())
        throw KivInterProcessException(kSource);
    push_item(header, nullptr);
    on_object();
    return {header.code, known->second, false};
}

void KivInterProcessIOFilter::register_object(void* object) {
    const std::lock_guard lock(mutex_);
    if (object == nullptr || open_items_.empty())
        throw_internal_error<ZeltStdException>(kSource);
    read_objects_.emplace(open_items_.back().get_id(), object);
    open_items_.back().set_object(object);
    on_object();
}

void KivInterProcessIOFilter::end_read_object() {
    const std::lock_guard lock(mutex_);
    if (!read_footer().has(ItemTag::kConstructed))
        throw KivInterProcessException(kSource);
    pop_item();
}

void KivInterProcessIOFilter::read_null_object(ItemCode code) {
    if (const ObjectStart start = begin_read_object(); start.code != code || !start.is_null)
        throw KivInterProcessException(kSource);
    end_read_object();
}

ObjectId KivInterProcessIOFilter::next_object_id() {
    if (next_id_ == std::numeric_limits<ObjectId>::max())
        throw KivInterProcessException(kSource);
    return next_id_++;
}

KivInterProcessIOFilterStack KivInterProcessIOFilter::pop_item() {
    if (open_items_.empty())
        throw_internal_error<ZeltStdException>(kSource);
    const KivInterProcessIOFilterStack item = open_items_.back();
    open_items_.pop_back();
    return item;
}

bool start_write_object(Stream& stream, ItemCode code, const void* object, References references) {
    const bool fresh = stream.begin_write_object(code, object) == 0;
    if (!fresh && references == References::kRefuse)
        throw KivInterProcessException(kSource);
    return fresh;
}

void start_read_object(Stream& stream, ItemCode code, void* object) {
    if (const auto start = stream.begin_read_object(); start.code != code || start.is_null || start.object != nullptr)
        throw KivInterProcessException(kSource);
    stream.register_object(object);
}

}  // namespace _kiv::ipc
