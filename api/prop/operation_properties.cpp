/*
 * Guards the operation's fields, which can be reached only while the values are attached, and
 * resets them in two ways. Both resets go through the same guard, so they throw on detached values
 * before changing anything.
 */
#include "kiv/prop/operation_properties.h"

namespace kiv::_prop {

const OperationValues::Fields& OperationValues::attached() const {
    // The exception names as its source whoever detached the values.
    if (is_detached())
        throw zelt::_rt::ZeltIllegalStateException(attachment_.detached_by);
    return fields_;
}

OperationValues::Fields& OperationValues::attached() {
    // Called only for its check; the result is dropped because it is const.
    std::as_const(*this).attached();
    return fields_;
}

void OperationValues::set_run_until(std::optional<std::tm> time) {
    // The zone's name is a pointer into the caller's memory.
    if (time)
        time->tm_zone = nullptr;
    attached().run_until = time;
}

void KivOperationProperties::restore_defaults() {
    Fields& fields = attached();
    // `fields` holds the defaults from here on, and what must survive is brought back from `old`
    // one by one.
    Fields old = std::exchange(fields, {});
    fields.saving.temporary_directory = std::move(old.saving.temporary_directory);
    fields.saving.partial_directory = std::move(old.saving.partial_directory);
    // Only these three parts of `no_diskio` survive; its others take their defaults.
    fields.no_diskio.value = old.no_diskio.value;
    fields.no_diskio.third_switch = old.no_diskio.third_switch;
    fields.no_diskio.fourth_switch = old.no_diskio.fourth_switch;
    fields.end_point_switch = old.end_point_switch;
    fields.run_until = old.run_until;
}

void KivOperationProperties::clear_values() {
    Fields& fields = attached();
    set_to_zero(fields.max_buffer_size, fields.max_send_file_size, fields.max_receive_file_size,
                fields.init_header_block_size, fields.init_content_block_size, fields.max_header_block_size,
                fields.max_content_block_size, fields.max_request_file_entry_at_once, fields.file_lock,
                fields.file_lock_retries, fields.file_lock_retry_interval, fields.no_diskio, fields.operation_switch,
                fields.end_point_switch, fields.canonical_path_check, fields.runtime_limit, fields.run_until);
    // The temporary and partial directories are not in the list, so they keep their values.
    KivAtomicLikeSaving& saving = fields.saving;
    set_to_zero(saving.enable, saving.second_switch, saving.random_prefix_length, saving.random_suffix_length,
                saving.size, saving.third_switch, saving.fourth_switch);
}

}  // namespace kiv::_prop
