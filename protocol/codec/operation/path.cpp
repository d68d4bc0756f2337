#include "protocol/codec/operation/path.h"

#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::proto::msg::_struct::body {

using zelt::_rt::format_text;

void KivpStructPath::code(Fields& io) {
    io.expect(kHeaderSize);
    io(flags_, Reserved{1});
    io.counted(path_);
    if (io.is_writing())
        zelt_ilog_debug(kSource, "[%04zx]", path_.size());
}

void KivpStructDestinationExtensionBody::set_path(ByteView path) {
    require_room(path.size(), path_.get_path_length());
    path_.set_path(path);
}

std::string KivpStructDestinationExtensionBody::trace_fields(Direction) const {
    return format_text("[PATH(%zu)]", path_.get_size());
}

void KivpStructPathExtensionBody::set_path(std::uint8_t type, ByteView path) {
    require_room(path.size(), path_.get_path_length());
    path_.set_path(path);
    type_ = type;
}

template <zelt::_rt::TypeText Name, std::uint8_t Type>
void PathListBody<Name, Type>::add_path(ByteView path) {
    if (!has_room_for(path))
        throw KivpStructException(this->kSource, "The length of source is over the limit each container.");
    KivpStructPath entry;
    entry.set_path(path);
    paths_size_ += paths_.emplace_back(std::move(entry)).get_size();
}

template <zelt::_rt::TypeText Name, std::uint8_t Type>
std::size_t PathListBody<Name, Type>::get_path_at_path_length(std::size_t index) const {
    if (index >= paths_.size())
        throw KivpStructException(this->kSource, "The given index of a path is over the number of paths saved.");
    return paths_[index].get_path_length();
}

template <zelt::_rt::TypeText Name, std::uint8_t Type>
void PathListBody<Name, Type>::update_length() {
    for (KivpStructPath& path : paths_)
        path.add_path_flags(KivpStructPath::kMoreFollow);
    if (!paths_.empty())
        paths_.back().remove_path_flags(KivpStructPath::kMoreFollow);
    set_bits(flags_, kHasPaths, !paths_.empty());
    KivpStructExtensionBody::update_length();
}

template <zelt::_rt::TypeText Name, std::uint8_t Type>
void PathListBody<Name, Type>::code(Fields& io) {
    io(flags_, Reserved{3});
    if (!io.is_reading())
        return io.each(paths_);

    paths_.clear();
    for (bool more = has_flags(kHasPaths); more; more = paths_.back().has_path_flags(KivpStructPath::kMoreFollow))
        io(paths_.emplace_back());
    paths_size_ = io.reader().position() - kFixedSize;
}

template <zelt::_rt::TypeText Name, std::uint8_t Type>
std::string PathListBody<Name, Type>::trace_fields(Direction) const {
    return format_text("[PATHs(%zu)]", paths_.size());
}

template class PathListBody<"Source", body_type::kSource>;
template class PathListBody<"DestinationList", body_type::kDestinationList>;

}  // namespace _kiv::proto::msg::_struct::body
