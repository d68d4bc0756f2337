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

}  // namespace _kiv::node
