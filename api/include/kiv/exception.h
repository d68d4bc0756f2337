#pragma once

// Everything that the library throws derives from `zelt::_rt::ZeltException`, and so from `std::exception`. The three
// headers of that tree need the standard library alone, and are installed with the public ones.

#include "product/services/exception.h"
#include "runtime/core/exception.h"
#include "runtime/io/exception.h"
