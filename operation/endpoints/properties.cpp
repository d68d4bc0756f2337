#include "operation/endpoints/properties.h"

#include "runtime/core/std/log.h"

namespace _kiv::node {
namespace {

constexpr char kSource[] = "_kiv::node::KivnProperties";

}  // namespace

void KivnProperties::add_docroot_prop(std::string name, std::string path, KivnDocumentRootProperty::Rights rights) {
    const KivnDocumentRootProperty& root = docroot_props_.emplace_back(std::move(name), std::move(path), rights);
    zelt_log_debug(kSource, "add_docroot_prop [%s, %s, r=%d, w=%d, o=%d, d=%d]", root.get_name().c_str(),
                   root.get_path().c_str(), rights.read, rights.write, rights.overwrite, rights.remove);
}

driver::DriverSettings KivnProperties::get_driver_settings() const {
    return {.block_sizes = {.init_header = init_header_block_size_,
                            .init_content = init_content_block_size_,
                            .max_header = max_header_block_size_,
                            .max_content = max_content_block_size_},
            .max_num_files = max_request_file_entry_at_once_,
            .file_locking = {.enabled = file_lock_,
                             .retries = file_lock_retries_,
                             .retry_interval = file_lock_retry_interval_},
            .partial_files = als_,
            .outlog_handler = outlog_handler_};
}

}  // namespace _kiv::node
