#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "kiv/codes.h"
#include "kiv/fields.h"
#include "kiv/prop/properties_type.h"

namespace kiv::_prop {

/// Saving a file under a temporary name until it is complete.
struct KivAtomicLikeSaving {
    bool enable = false;
    bool second_switch = false;
    std::string prefix = "NONE";
    std::string suffix = ".tmp";
    std::uint16_t random_prefix_length = 6;
    std::uint16_t random_suffix_length = 6;
    std::string temporary_directory = {};
    std::string partial_directory = {};
    std::int64_t size = 100 << 10;
    bool third_switch = false;
    bool fourth_switch = false;
};

// clang-format off
#define KIV_ATTACHED_READING(Type, get, field) \
    Result<Type> get() const { return attached().field; }
#define KIV_ATTACHED_VALUE(Type, get, set, field) \
    KIV_ATTACHED_READING(Type, get, field)        \
    void set(Type value) { attached().field = value; }
// clang-format on

/// The settings that every operation has. Sizes are in bytes and times in seconds; none is checked here.
class OperationValues {
public:
    KIV_ATTACHED_VALUE(std::int64_t, get_max_buffer_size, set_max_buffer_size, max_buffer_size);
    KIV_ATTACHED_VALUE(std::int64_t, get_max_send_file_size, set_max_send_file_size, max_send_file_size);
    KIV_ATTACHED_VALUE(std::int64_t, get_max_receive_file_size, set_max_receive_file_size, max_receive_file_size);
    KIV_ATTACHED_VALUE(std::int64_t, get_init_header_block_size, set_init_header_block_size, init_header_block_size);
    KIV_ATTACHED_VALUE(std::int64_t, get_init_content_block_size, set_init_content_block_size, init_content_block_size);
    KIV_ATTACHED_VALUE(std::int64_t, get_max_header_block_size, set_max_header_block_size, max_header_block_size);
    KIV_ATTACHED_VALUE(std::int64_t, get_max_content_block_size, set_max_content_block_size, max_content_block_size);
    KIV_ATTACHED_VALUE(std::int32_t, get_max_request_file_entry_at_once, set_max_request_file_entry_at_once,
                       max_request_file_entry_at_once);

    KIV_ATTACHED_VALUE(std::int32_t, get_file_lock, set_file_lock, file_lock);
    KIV_ATTACHED_VALUE(std::int32_t, get_file_lock_retries, set_file_lock_retries, file_lock_retries);
    KIV_ATTACHED_VALUE(std::int32_t, get_file_lock_retry_interval, set_file_lock_retry_interval,
                       file_lock_retry_interval);

    void set_atomic_like_saving(KivAtomicLikeSaving saving) { attached().saving = std::move(saving); }
    KIV_ATTACHED_READING(bool, is_atomic_like_saving, saving.enable);
    KIV_ATTACHED_READING(bool, is_atomic_like_saving_second_switch, saving.second_switch);
    KIV_ATTACHED_READING(std::string, get_atomic_like_saving_prefix, saving.prefix);
    KIV_ATTACHED_READING(std::string, get_atomic_like_saving_suffix, saving.suffix);
    KIV_ATTACHED_READING(std::uint16_t, get_atomic_like_saving_random_prefix_length, saving.random_prefix_length);
    KIV_ATTACHED_READING(std::uint16_t, get_atomic_like_saving_random_suffix_length, saving.random_suffix_length);
    KIV_ATTACHED_READING(std::string, get_atomic_like_saving_temporary_directory, saving.temporary_directory);
    KIV_ATTACHED_READING(std::string, get_atomic_like_saving_partial_directory, saving.partial_directory);
    KIV_ATTACHED_READING(std::int64_t, get_atomic_like_saving_size, saving.size);
    KIV_ATTACHED_READING(bool, is_atomic_like_saving_third_switch, saving.third_switch);
    KIV_ATTACHED_READING(bool, is_atomic_like_saving_fourth_switch, saving.fourth_switch);

    /// A benchmark of the transport that touches no file. With no files given it follows the real directories.
    void set_no_diskio(bool enable, std::int32_t number_of_files, std::int64_t file_size, std::int32_t value = 0,
                       bool third_switch = false, bool fourth_switch = false) {
        attached().no_diskio = {enable, number_of_files, file_size, value, third_switch, fourth_switch};
    }
    KIV_ATTACHED_READING(bool, is_no_diskio, no_diskio.enable);
    KIV_ATTACHED_READING(std::int32_t, get_no_diskio_number_of_files, no_diskio.number_of_files);
    KIV_ATTACHED_READING(std::int64_t, get_no_diskio_file_size, no_diskio.file_size);
    KIV_ATTACHED_READING(std::int32_t, get_no_diskio_value, no_diskio.value);
    KIV_ATTACHED_READING(bool, is_no_diskio_third_switch, no_diskio.third_switch);
    KIV_ATTACHED_READING(bool, is_no_diskio_fourth_switch, no_diskio.fourth_switch);

    KIV_ATTACHED_VALUE(bool, is_operation_switch, set_operation_switch, operation_switch);
    KIV_ATTACHED_VALUE(bool, is_end_point_switch, set_end_point_switch, end_point_switch);
    /// The server resolves symbolic links before it compares a path with its document roots.
    KIV_ATTACHED_VALUE(bool, is_canonical_path_check, set_canonical_path_check, canonical_path_check);

    // The operation is aborted when it has run this long, or at this local time.
    KIV_ATTACHED_VALUE(std::int32_t, get_runtime_limit, set_runtime_limit, runtime_limit);
    KIV_ATTACHED_READING(std::optional<std::tm>, get_run_until, run_until);
    void set_run_until(std::optional<std::tm> time);

protected:
    struct NoDiskio {
        bool enable = false;
        std::int32_t number_of_files = 0;
        std::int64_t file_size = 0;
        std::int32_t value = 0;
        bool third_switch = false;
        bool fourth_switch = false;
    };

    struct Fields {
        std::int64_t max_buffer_size = 1 << 30;
        std::int64_t max_send_file_size = kNoLimit;
        std::int64_t max_receive_file_size = kNoLimit;
        std::int64_t init_header_block_size = 4 << 10;
        std::int64_t init_content_block_size = 512 << 10;
        std::int64_t max_header_block_size = 10 << 20;
        std::int64_t max_content_block_size = 100 << 20;
        std::int32_t max_request_file_entry_at_once = 50;
        std::int32_t file_lock = 1;
        std::int32_t file_lock_retries = 0;
        std::int32_t file_lock_retry_interval = 3;
        KivAtomicLikeSaving saving;
        NoDiskio no_diskio;
        bool operation_switch = false;
        bool end_point_switch = false;
        bool canonical_path_check = false;
        std::int32_t runtime_limit = kNoLimit;
        std::optional<std::tm> run_until;
    };

    /// From now on every accessor throws `ZeltIllegalStateException` from `source`, until the object is assigned to.
    void detach(const char* source) noexcept { attachment_.detached_by = source; }
    bool is_detached() const noexcept { return attachment_.detached_by != nullptr; }

    const Fields& attached() const;
    Fields& attached();

private:
    /// Belongs to the object and not to its value: a copy is always attached.
    struct Attachment {
        Attachment() = default;
        Attachment(const Attachment&) noexcept {}
        Attachment& operator=(const Attachment&) noexcept {
            detached_by = nullptr;
            return *this;
        }

        const char* detached_by = nullptr;
    };

    Fields fields_;
    Attachment attachment_;
};

#undef KIV_ATTACHED_VALUE
#undef KIV_ATTACHED_READING

/// Base of the value classes that describe one operation. One thread at a time, like all properties.
class KivOperationProperties : public OperationValues {
public:
    virtual ~KivOperationProperties() = default;

    virtual std::unique_ptr<KivOperationProperties> clone() const = 0;

    /// Keeps the two saving directories, the last three no-diskio values, the end-point switch and the run-until time.
    void restore_defaults();
    /// Zeroes the numbers and switches and drops the run-until time. Texts stay.
    void clear_values();
};

}  // namespace kiv::_prop
