#include "protocol/codec/file/file_fin.h"

#include <cinttypes>

#include "protocol/codec/negotiation/algorithms.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::body {

void KivpStructFileFin::set_digest(std::uint8_t algorithm, ByteView digest) {
    if (digest.empty() || digest.size() > kMaxDigestLength)
        throw KivpStructException(kSource, "Invalid value for a structure of FIN block.");
    digest_ = zelt::copy_of(digest);
    algorithm_ = algorithm;
}

ByteView KivpStructFileFin::get_digest() const noexcept {
    return algorithm_ > digest_id::kNone ? digest_ : ByteView();
}

void KivpStructFileFin::code(Fields& io) {
    io(file_size_);
    if (io.is_reading()) {
        read_digest(io);
    } else if (get_digest().empty()) {
        io(Reserved{2});
    } else {
        io.put(std::array{algorithm_, get_digest_units()});
        io.put(digest_);
    }
    if (!io.is_sizing())
        zelt_ilog_debug(kSource, "[%016" PRIx64 "][%02x][%02x(%04zx)]", file_size_, algorithm_, get_digest_units(),
                        get_digest_length());
}

void KivpStructFileFin::read_digest(Fields& io) {
    std::uint8_t units = 0;
    io(algorithm_, units);
    // Without a digest no digest bytes follow: what is left is the body's padding, which its pad count must tell.
    if (algorithm_ <= digest_id::kNone) {
        algorithm_ = 0;
        digest_.clear();
        return;
    }
    io.bytes(digest_, units + std::size_t{1});
}

}  // namespace _kiv::proto::msg::_struct::body
