#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace _kiv::util {

struct ProcessorCounts {
    unsigned logical;
    unsigned physical;
};

/// Processor numbers, picked so that consecutive ones lie on different physical cores.
struct ProcessorSplit {
    std::vector<unsigned> transport;
    std::vector<unsigned> application;  ///< Empty: the process is not bound.
};

/// Holds processors back for the Xarn session threads and binds the process to the others. Owned by the system object.
class KivuProcessorAffinityManager {
public:
    /// `application` counts the transport's processors too, and 0 leaves the process unbound. Throws
    /// `ZeltIllegalArgumentException` when the application would keep fewer than two beside the transport's.
    KivuProcessorAffinityManager(unsigned application, unsigned transport);
    /// Throws `ZeltStdException` when the system refuses the binding.
    explicit KivuProcessorAffinityManager(ProcessorSplit split);

    static std::unique_ptr<KivuProcessorAffinityManager> create(unsigned application, unsigned transport) {
        return std::make_unique<KivuProcessorAffinityManager>(application, transport);
    }

    /// Whether any processor is held.
    bool select_transport_processor() const noexcept { return !held_.empty(); }
    /// The held processors in turn. Throws `ZeltIllegalStateException` when there is none.
    unsigned next_transport_processor();
    void reset() noexcept;

    static ProcessorSplit split(unsigned application, unsigned transport, ProcessorCounts counts);

    static unsigned get_logical_processors() noexcept;
    static unsigned get_physical_processors() noexcept;
    static unsigned get_default_transport_processors(ProcessorCounts counts) noexcept;
    static unsigned get_default_application_processors(ProcessorCounts counts) noexcept;

private:
    std::vector<unsigned> held_;
    std::atomic<std::size_t> turn_ = 0;
};

class KivuHardwareUtility {
public:
    /// Binds the process to at most `count` processors and returns to how many; 0 when it could not.
    static unsigned set_cpu_affinity(unsigned count);
};

}  // namespace _kiv::util
