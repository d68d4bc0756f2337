/*
 * Sets, walks and resets the values of a transfer. Numbered switches and texts are reached by
 * index, and filters are handed out one at a time through a cursor.
 */
#include "kiv/prop/transfer_properties.h"

namespace kiv::_prop {
namespace {

// Indexes into `switches_`, set by the constructor and so also present in the fresh values a reset
// assigns.
constexpr std::size_t kSwitchesOnByDefault[] = {45, 51};
constexpr std::size_t kTextsKeptOnRestore[] = {2, 5, 6, 7, 10, 11, 12};

}  // namespace

TransferValues::TransferValues() noexcept {
    for (const std::size_t number : kSwitchesOnByDefault)
        switches_[number] = true;
}

void TransferValues::set_source_host(std::string host, std::uint16_t port) {
    source_host_ = std::move(host);
    source_port_ = port;
}

void TransferValues::set_destination_host(std::string host, std::uint16_t port) {
    destination_host_ = std::move(host);
    destination_port_ = port;
}

void TransferValues::set_resume(bool resume, std::string path) {
    resume_ = resume;
    resume_path_ = std::move(path);
}

void TransferValues::set_dependent_option(bool on) noexcept {
    dependent_option_ = on;
    // Turning the dependent option on turns the primary one on too; turning it off leaves the
    // primary as it was.
    primary_option_ = primary_option_ || on;
}

std::string TransferValues::next_filter() {
    if (!has_next_filter())
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    return filters_[next_filter_++];
}

void KivTransferProperties::restore_transfer_defaults() {
    // Taken out first, so the listed texts can be put back after the reset.
    auto old_texts = std::move(texts_);
    TransferValues::operator=({});
    for (const std::size_t number : kTextsKeptOnRestore)
        texts_[number] = std::move(old_texts[number]);
}

}  // namespace kiv::_prop
