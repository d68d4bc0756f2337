#pragma once

#include <cstdint>

#include "operation/driver/driver.h"

namespace _kiv::driver::remove {

/// How the entries of a remove have ended. The records that enter and leave a directory count as entries.
struct EntryCounts {
    std::uint64_t completed = 0;
    std::uint64_t completed_directories = 0;  ///< They are among the completed.
    std::uint64_t rejected = 0;
    std::uint64_t errors = 0;

    friend bool operator==(const EntryCounts&, const EntryCounts&) = default;
};

class KivdrInitiatorStatistics final : public KivdInitiatorStatistics {
public:
    void print() const override {}

    EntryCounts counts;
};

class KivdrResponderStatistics final : public KivdResponderStatistics {
public:
    EntryCounts counts;
};

}  // namespace _kiv::driver::remove
