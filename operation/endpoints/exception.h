#pragma once

#include "product/services/exception.h"

namespace _kiv::node {

/// An end point could not be built or run. The reason, where there is one, is that of the cause.
using KivnException = zelt::_rt::ExceptionType<"_kiv::node:KivnException", _rt::KivException>;

}  // namespace _kiv::node
