#include "protocol/messages/session/extra_options.h"

namespace _kiv::proto::msg {
namespace {

using body::KivpStructChangeAttributesExtraOptions;
using body::KivpStructRemoteOperationExtraOptions;
using body::KivpStructTransferExtraOptions;

/// How the bundle names, tests for and hands out each type of record.
template <class Record>
struct RecordAccess;

template <>
struct RecordAccess<KivpStructTransferExtraOptions> {
    static constexpr std::uint8_t kType = body::options_type::kTransfer;
    static bool is_current(const ExtraOptionsBundle& bundle) { return bundle.has_current_transfer_options(); }
    static auto& get(ExtraOptionsBundle& bundle) { return bundle.get_current_transfer_options(); }
};

template <>
struct RecordAccess<KivpStructChangeAttributesExtraOptions> {
    static constexpr std::uint8_t kType = body::options_type::kChangeAttributes;
    static bool is_current(const ExtraOptionsBundle& bundle) { return bundle.has_current_change_attributes_options(); }
    static auto& get(ExtraOptionsBundle& bundle) { return bundle.get_current_change_attributes_options(); }
};

template <>
struct RecordAccess<KivpStructRemoteOperationExtraOptions> {
    static constexpr std::uint8_t kType = body::options_type::kRemoteOperation;
    static bool is_current(const ExtraOptionsBundle& bundle) { return bundle.has_current_remote_operation_options(); }
    static auto& get(ExtraOptionsBundle& bundle) { return bundle.get_current_remote_operation_options(); }
};

}  // namespace

template <class Record>
const Record* CurrentOptions<Record>::current() const {
    return bundle_ && RecordAccess<Record>::is_current(*bundle_) ? &RecordAccess<Record>::get(*bundle_) : nullptr;
}

template <class Record>
Record& CurrentOptions<Record>::ensure_current() {
    if (!current())
        ensure_member(bundle_).set_current_options_type(RecordAccess<Record>::kType);
    return RecordAccess<Record>::get(*bundle_);
}

template <class Record>
void CurrentOptions<Record>::append() {
    if (current())
        bundle_->append_current_body();
}

template class CurrentOptions<KivpStructTransferExtraOptions>;
template class CurrentOptions<KivpStructChangeAttributesExtraOptions>;
template class CurrentOptions<KivpStructRemoteOperationExtraOptions>;

}  // namespace _kiv::proto::msg
