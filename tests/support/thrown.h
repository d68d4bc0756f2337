#pragma once

#include <stdexcept>

#include "runtime/core/exception.h"

namespace test {

/// The exception that `work` throws; the test fails when it throws none or another.
template <class Exception = zelt::_rt::ZeltException, class Work>
Exception thrown_by(Work work) {
    try {
        work();
    } catch (const Exception& exception) {
        return exception;
    }
    throw std::logic_error("Nothing was thrown.");
}

}  // namespace test
