#pragma once

// The small values that are made of parts. Reading a part that was never given throws `ZeltIllegalStateException`.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/prop/primitives.h"

namespace _kiv::_cli::_common::prop {

/// `NUM_FILES:FILE_SIZE` of a run that touches no file.
class KivCLINoDiskIOProperty final : public ConcreteProperty<KivCLINoDiskIOProperty> {
public:
    using ConcreteProperty::ConcreteProperty;

    std::uint32_t get_number_of_files() const { return required(number_of_files_, kSource); }
    std::uint64_t get_file_size() const { return required(file_size_, kSource); }

private:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLINoDiskIOProperty";

    void take_text(std::string_view text) override;

    std::optional<std::uint32_t> number_of_files_;
    std::optional<std::uint64_t> file_size_;
};

/// `THREADS [busy|cond [EXPIRATION]]`.
class KivCLIMemoryTransferConcurrencyProperty final : public ConcreteProperty<KivCLIMemoryTransferConcurrencyProperty> {
public:
    enum class WaitType : std::int32_t { kBusy = 1, kCondition = 2 };

    using ConcreteProperty::ConcreteProperty;
    static KivCLIMemoryTransferConcurrencyProperty from_values(std::string name, std::uint32_t number_of_threads,
                                                               WaitType wait_type, std::uint32_t expiration_in_nsec);

    std::uint32_t get_number_of_threads() const { return required(number_of_threads_, kSource); }
    WaitType get_wait_type() const { return required(wait_type_, kSource); }
    std::uint32_t get_expiration_in_nsec() const { return required(expiration_in_nsec_, kSource); }

private:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIMemoryTransferConcurrencyProperty";

    void take_text(std::string_view text) override;

    std::optional<std::uint32_t> number_of_threads_;
    std::optional<WaitType> wait_type_;
    std::optional<std::uint32_t> expiration_in_nsec_;
};

/// `PATH[:SWITCH]`: where runs that share a directory record, and which of their outputs go there.
class KivCLIMultiRunProperty final : public ConcreteProperty<KivCLIMultiRunProperty> {
public:
    using ConcreteProperty::ConcreteProperty;

    bool has_record_path() const noexcept { return record_path_.has_value(); }
    bool has_output_switch() const noexcept { return output_switch_.has_value(); }
    const std::string& get_record_path() const { return required(record_path_, kSource); }
    const std::string& get_output_switch() const { return required(output_switch_, kSource); }
    bool is_through() const;
    bool is_log_selected() const;

    void set_record_path(std::string_view text) { record_path_ = text; }
    /// "THRU" (also when empty), "FULL", or letters out of "ATRL".
    void set_output_switch(std::string_view text);

private:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIMultiRunProperty";

    void take_text(std::string_view text) override;

    std::optional<std::string> record_path_;
    std::optional<std::string> output_switch_;
};

/// `HOST[:PORT]`.
class KivCLIRemoteOperationCallProperty final : public ConcreteProperty<KivCLIRemoteOperationCallProperty> {
public:
    using ConcreteProperty::ConcreteProperty;

    const std::string& get_hostname() const { return required(hostname_, kSource); }
    bool has_port() const noexcept { return port_.has_value(); }
    std::uint16_t get_port() const { return required(port_, kSource); }

    void set_hostname(std::string_view text) { hostname_ = text; }
    void set_port(std::string_view text) { port_ = parse::uint16(text); }

private:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIRemoteOperationCallProperty";

    void take_text(std::string_view text) override;

    std::optional<std::string> hostname_;
    std::optional<std::uint16_t> port_;
};

/// `ENABLED SUFFIX PREFIX [TEMPORARY_DIRECTORY [PARTIAL_DIRECTORY]]`: how a file is named while it is being written.
class KivCLIAtomicLikeSavingProperty final : public ConcreteProperty<KivCLIAtomicLikeSavingProperty> {
public:
    using ConcreteProperty::ConcreteProperty;

    bool is_enabled() const noexcept { return enabled_; }
    const std::string& get_prefix() const noexcept { return prefix_.text; }
    const std::string& get_suffix() const noexcept { return suffix_.text; }
    std::uint16_t get_random_prefix_length() const noexcept { return prefix_.random_length; }
    std::uint16_t get_random_suffix_length() const noexcept { return suffix_.random_length; }
    const std::string& get_temporary_directory() const noexcept { return temporary_directory_; }
    const std::string& get_partial_directory() const noexcept { return partial_directory_; }

    // The text itself, or "RAND(6)".
    std::string display_prefix() const { return prefix_.display(); }
    std::string display_suffix() const { return suffix_.display(); }

    void set_enabled(std::string_view text) { enabled_ = parse::boolean(text); }
    void set_prefix(std::string_view text = kDefaultPrefix) { prefix_.assign(text); }
    void set_suffix(std::string_view text = kDefaultSuffix) { suffix_.assign(text); }
    void set_temporary_directory(std::string_view text = {}) { temporary_directory_ = text; }
    void set_partial_directory(std::string_view text = {}) { partial_directory_ = text; }

private:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIAtomicLikeSavingProperty";
    static constexpr char kDefaultPrefix[] = "NONE";
    static constexpr char kDefaultSuffix[] = ".tmp";
    static constexpr std::uint16_t kDefaultRandomLength = 6;

    /// A fixed text, or "RAND" and a number of random characters.
    struct Affix {
        void assign(std::string_view given);
        std::string display() const;

        std::string text;
        std::uint16_t random_length = kDefaultRandomLength;
    };

    void take_text(std::string_view text) override;

    bool enabled_ = false;
    Affix prefix_{kDefaultPrefix};
    Affix suffix_{kDefaultSuffix};
    std::string temporary_directory_;
    std::string partial_directory_;
};

}  // namespace _kiv::_cli::_common::prop
