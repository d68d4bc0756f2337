#include "operation/driver/files/wildcards_filter.h"

#include <boost/regex.hpp>

#include "operation/driver/files/utility.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver {
namespace {

using _rt::KivFile;
using remove::interaction::printable;

constexpr char kSource[] = "_kiv::driver::KivdWildcardsFilenameFilter";

}  // namespace

struct KivdWildcardsFilenameFilter::Expression {
    boost::regex regex;
};

KivdWildcardsFilenameFilter::KivdWildcardsFilenameFilter() = default;
KivdWildcardsFilenameFilter::~KivdWildcardsFilenameFilter() = default;

bool KivdWildcardsFilenameFilter::load_wcard_pattern(const std::string& pattern, const std::string& specifier,
                                                     const KivFile& directory) {
    zelt_log_debug(kSource, "load_wcard_pattern pattern %s specifier %s file %s wcard_it_ %p ...",
                   printable(pattern).c_str(), printable(specifier).c_str(), printable(directory.get_path()).c_str(),
                   static_cast<void*>(listing_.get()));
    listing_.reset();
    expression_.reset();
    if (!KivdUtility::has_wildcard(pattern)) {
        zelt_log_debug(kSource, "load_wcard_pattern skipped [no_wcard].");
        return false;
    }
    if (!specifier.ends_with(pattern)) {
        zelt_log_debug(kSource, "load_wcard_pattern skipped_to_throw [cannot_replace_tail] (%s pattern %s).",
                       printable(specifier).c_str(), printable(pattern).c_str());
        throw zelt::_rt::ZeltIllegalArgumentException(
            kSource, "The given path specifier dose not contain the given pattern at the tail (" +
                         printable(specifier) + ", pattern=" + printable(pattern) + ").");
    }
    base_specifier_ = specifier.substr(0, specifier.size() - pattern.size());

    load_pattern(pattern);
    listing_ = KivFile::create(&directory);
    listing_->list_filtered(this);
    zelt_log_debug(kSource, "load_wcard_pattern done (regex %s base_specifier %s wcard_it_ %p).",
                   printable(expression_->regex.str()).c_str(), printable(base_specifier_).c_str(),
                   static_cast<void*>(listing_.get()));
    return true;
}

void KivdWildcardsFilenameFilter::load_pattern(const std::string& pattern) {
    expression_.reset();
    try {
        expression_ = std::make_unique<Expression>(Expression{boost::regex(wildcard_to_regex(pattern))});
    } catch (const boost::regex_error& malformed) {
        throw zelt::_rt::ZeltIllegalArgumentException(kSource, malformed.what());
    }
}

bool KivdWildcardsFilenameFilter::matches(const std::string& name) const {
    return expression_ && boost::regex_match(name, expression_->regex);
}

std::unique_ptr<KivFile> KivdWildcardsFilenameFilter::advance_iterator() {
    return listing_ && listing_->has_next() ? listing_->next() : nullptr;
}

std::string KivdWildcardsFilenameFilter::get_specifier(const std::string& name) const {
    zelt_log_debug(kSource, "get_specifier fname %s base_specifier %s ...", printable(name).c_str(),
                   printable(base_specifier_).c_str());
    std::string specifier = base_specifier_ + name;
    zelt_log_debug(kSource, "get_specifier done (%s).", printable(specifier).c_str());
    return specifier;
}

}  // namespace _kiv::driver
