#include "product/services/file.h"

namespace _kiv::_rt {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltNullPointerException;
using zelt::io::ZeltFile;

constexpr char kSource[] = "_kiv::_rt::KivFile";

const KivFile& checked_input(const KivFile* file) {
    if (file == nullptr)
        throw ZeltNullPointerException(kSource, "The given input file is null.");
    if (!file->has_file())
        throw ZeltIllegalArgumentException(kSource, "The given input file is illegal state.");
    return *file;
}

}  // namespace

KivFile::KivFile(const KivFile* other) : KivFile(checked_input(other)) {}

KivFile& KivFile::operator=(const KivFile& other) {
    if (this != &other) {
        file_ = other.file_;
        clear_listing();
    }
    return *this;
}

void KivFile::load(std::string path) {
    clear_listing();
    file_.emplace(std::move(path));
}

void KivFile::release() noexcept {
    clear_listing();
    file_.reset();
}

const ZeltFile& KivFile::get_file() const {
    if (!file_)
        throw ZeltIllegalStateException(kSource, "No file is loaded yet.");
    return *file_;
}

const KivFile& KivFile::check_loaded() const {
    if (!file_)
        throw ZeltIllegalStateException(kSource);
    return *this;
}

std::unique_ptr<KivFile> KivFile::get_parent_file() const {
    const auto parent = file().get_parent_file();
    return parent ? wrap_parent(*parent) : nullptr;
}

bool KivFile::equals(const KivFile& other) const {
    if (!other.has_file())
        throw ZeltIllegalArgumentException(kSource);
    return file().equals(other.file());
}

void KivFile::list_filtered(KivFilenameFilter* filter) {
    check_loaded();
    clear_listing();
    file_->list();
    filter_ = filter;
}

bool KivFile::has_next() {
    check_loaded();
    while (!pending_) {
        const auto entry = file_->next();
        if (!entry)
            return false;
        if (filter_ == nullptr || filter_->accept(*this, entry->get_name()))
            pending_ = wrap_entry(*entry);
    }
    return true;
}

std::unique_ptr<KivFile> KivFile::next() {
    return has_next() ? std::move(pending_) : nullptr;
}

void KivFile::skip_remaining() {
    check_loaded();
    file_->skip_remaining();
    clear_listing();
}

std::unique_ptr<KivFile> KivFile::wrap_parent(const ZeltFile& parent) const {
    return std::make_unique<KivFile>(parent);
}

std::unique_ptr<KivFile> KivFile::wrap_entry(const ZeltFile& entry) const {
    return std::make_unique<KivFile>(entry);
}

void KivFile::clear_listing() noexcept {
    pending_.reset();
    filter_ = nullptr;
}

}  // namespace _kiv::_rt
