#include "operation/driver/files/operation_file.h"

#include "runtime/core/exception.h"
#include "runtime/core/strings.h"

namespace _kiv::driver {

std::string_view KivdOperationFile::strip_dot_slash(std::string_view path) {
    if (path == "./")
        throw zelt::_rt::ZeltIllegalArgumentException("_kiv::driver::KivdOperationFile");
    return zelt::_rt::zelt_strip_dot_slash(path);
}

}  // namespace _kiv::driver
