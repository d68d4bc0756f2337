#include "product/services/util/processor_affinity.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include <boost/thread/thread_only.hpp>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::util {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltStdException;
using Manager = KivuProcessorAffinityManager;

constexpr char kSource[] = "_kiv::util::KivuProcessorAffinityManager";
constexpr char kUtilitySource[] = "_kiv::util::KivuHardwareUtility";

constexpr unsigned kMinApplicationProcessors = 2;
constexpr unsigned kMaxDefaultTransportProcessors = 16;
constexpr unsigned kMaxDefaultApplicationProcessors = 25;

ProcessorCounts count_processors() noexcept {
    return {Manager::get_logical_processors(), Manager::get_physical_processors()};
}

bool has_uniform_cores(ProcessorCounts counts) noexcept {
    return counts.physical != 0 && counts.logical != 0 && counts.logical % counts.physical == 0;
}

/// With 8 processors on 4 cores the order is 0, 2, 4, 6, 1, 3, 5, 7.
std::vector<unsigned> pick(ProcessorCounts counts, unsigned from, unsigned to) {
    const unsigned stride = counts.logical / counts.physical;
    std::vector<unsigned> processors;
    for (unsigned i = from; i < to; ++i)
        processors.push_back(i % counts.physical * stride + i / counts.physical);
    return processors;
}

unsigned limit_to_machine(unsigned count, const char* whose, ProcessorCounts counts) {
    if (count > counts.logical)
        zelt_log_info(kSource,
                      "The number of processors where affinity%s is set is rounded since it is over the number of "
                      "logical processors (%u -> %u).",
                      whose, count, counts.logical);
    return std::min(count, counts.logical);
}

unsigned leave_room_for_application(unsigned transport, unsigned total) {
    if (transport == 0 || (transport < total && total - transport >= kMinApplicationProcessors))
        return transport;
    if (total <= kMinApplicationProcessors)
        throw ZeltIllegalArgumentException(kSource,
                                           "You could not set affinity to Xarn because a room more than a processor is "
                                           "needed for application affinity.");
    const unsigned limited = total - kMinApplicationProcessors;
    zelt_log_info(kSource, "The number of processors where affinity of Xarn is set is rounded (%u -> %u).", transport,
                  limited);
    return limited;
}

bool bind_process(const char* source, const std::vector<unsigned>& processors) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const unsigned processor : processors) {
        zelt_log_info(source, "Affinity for a CPU core (#%u) was set.", processor);
        if (processor < CPU_SETSIZE)
            CPU_SET(processor, &set);
    }
    const int result = sched_setaffinity(getpid(), sizeof set, &set);
    if (result != 0)
        zelt_log_info(source, "Setting affinity for CPUs was failed (return=%d, errno=%d).", result, errno);
    return result == 0;
}

}  // namespace

// Counting the cores means parsing /proc/cpuinfo, which the usual start, without affinity, is spared.
KivuProcessorAffinityManager::KivuProcessorAffinityManager(unsigned application, unsigned transport)
    : Manager(application == 0 && transport == 0 ? ProcessorSplit{}
                                                 : split(application, transport, count_processors())) {}

KivuProcessorAffinityManager::KivuProcessorAffinityManager(ProcessorSplit split) : held_(std::move(split.transport)) {
    for (const unsigned processor : held_)
        zelt_log_info(kSource, "Xarn affinity for a CPU core (#%u) was held.", processor);
    std::erase_if(held_, [](unsigned processor) { return processor >= CPU_SETSIZE; });
    std::ranges::sort(held_);

    if (!split.application.empty() && !bind_process(kSource, split.application))
        throw ZeltStdException(kSource, "Setting affinity for CPUs was failed");
}

ProcessorSplit KivuProcessorAffinityManager::split(unsigned application, unsigned transport, ProcessorCounts counts) {
    if (!has_uniform_cores(counts)) {
        zelt_log_info(kSource,
                      "Detection for number of processors is not valid for calculating a shift size to assign "
                      "(logical=%u, physical=%u).",
                      counts.logical, counts.physical);
        return {};
    }
    if (application == 0) {
        transport = leave_room_for_application(limit_to_machine(transport, " of Xarn", counts), counts.logical);
        return {pick(counts, 0, transport), {}};
    }
    application = limit_to_machine(application, "", counts);
    transport = leave_room_for_application(transport, application);
    return {pick(counts, 0, transport), pick(counts, transport, application)};
}

unsigned KivuProcessorAffinityManager::next_transport_processor() {
    if (!select_transport_processor())
        throw ZeltIllegalStateException(kSource);
    return held_[turn_++ % held_.size()];
}

void KivuProcessorAffinityManager::reset() noexcept {
    held_.clear();
    turn_ = 0;
}

unsigned KivuProcessorAffinityManager::get_logical_processors() noexcept {
    return static_cast<unsigned>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 0L));
}

unsigned KivuProcessorAffinityManager::get_physical_processors() noexcept {
    return boost::thread::physical_concurrency();
}

unsigned KivuProcessorAffinityManager::get_default_transport_processors(ProcessorCounts counts) noexcept {
    return std::min(counts.physical / 2, kMaxDefaultTransportProcessors);
}

unsigned KivuProcessorAffinityManager::get_default_application_processors(ProcessorCounts counts) noexcept {
    const unsigned base = counts.logical > counts.physical ? counts.physical : std::max(counts.logical / 2, 1U);
    return std::min(base > 1 ? base + 1 : base, kMaxDefaultApplicationProcessors);
}

unsigned KivuHardwareUtility::set_cpu_affinity(unsigned count) {
    const ProcessorCounts counts = count_processors();
    if (count == 0 || !has_uniform_cores(counts))
        return 0;
    zelt_log_info(kUtilitySource, "Trying to configure CPU affinity (%u, Logical=%u, Physical=%u)", count,
                  counts.logical, counts.physical);
    count = std::min(count, counts.logical);
    return bind_process(kUtilitySource, pick(counts, 0, count)) ? count : 0;
}

}  // namespace _kiv::util
