/*
 * Gives tests a library that is already running in a temporary working folder, and a fake
 * operation whose endings can be read back as text. The fixture moves into the folder before it
 * starts the library; on the way out it shuts the library down, closes the output and only then
 * moves back. The provider writes into a vector owned by the test, so its entries can still be
 * read after a command has destroyed it.
 */
#pragma once

#include <filesystem>
#include <memory>

#include <gmock/gmock.h>

#include "kiv/library.h"
#include "kiv/spi/operation_spi.h"
#include "tests/support/temp_dir.h"

namespace test {

/// A started library, working in a folder of its own.
class InLibrary : public testing::Test {
protected:
    // The move comes first, so that files opened by relative name, such as .kiv.out, land in
    // folder_.
    InLibrary() {
        std::filesystem::current_path(folder_.path());
        kiv::KivLibrary::initialize();
        kiv::KivLibrary::startup();
    }
    // Runs before the members are destroyed, so the process has left the folder when folder_ goes.
    // A test may already have shut the library down; the call here then just returns false.
    ~InLibrary() override {
        kiv::KivLibrary::shutdown();
        kiv::KivLibrary::close_output();
        std::filesystem::current_path(previous_);
    }

    // Filled before the constructor body changes the directory, so it keeps the one to return to.
    const std::filesystem::path previous_ = std::filesystem::current_path();
    TempDir folder_;
};

/// A provider that writes down how it is ended.
class FakeProvider : public kiv::_spi::KivRemoveSpi {
public:
    // The destructor still writes to calls, so the vector must outlive the provider.
    explicit FakeProvider(std::vector<std::string>& calls, bool throws = false) : calls_(calls), throws_(throws) {}
    ~FakeProvider() override { calls_.emplace_back("deleted"); }

    void abort(kiv::Reason reason, const kiv::_spi::KivAbortOptionsSpi& options) override {
        note("abort", reason, options);
    }
    void stop(kiv::Reason reason, const kiv::_spi::KivAbortOptionsSpi& options) override {
        note("stop", reason, options);
    }

    // Fixed answers from here on: the provider never reports that it has finished.
    std::uint16_t get_opseq() const override { return 0; }
    void execute() override {}
    void prepare() override {}
    void execute_prepared() override {}
    bool poll() override { return false; }
    bool is_finished() const override { return false; }
    std::uint8_t get_exit_status() const override { return 0; }
    kiv::Reason get_reason() const override { return 0; }
    void set_security_handler(kiv::interaction::KivSecurityInteractionHandler*) override {}
    void set_authentication_event_listener(kiv::evt::session::KivAuthenticationEventListener*) override {}
    void set_connection_event_listener(kiv::evt::session::KivConnectionEventListener*) override {}
    void set_session_event_listener(kiv::evt::session::KivSessionEventListener*) override {}
    void set_operation_event_listener(kiv::evt::session::KivOperationEventListener*) override {}
    void set_tcp_statistics_listener(kiv::stat::KivTcpStatisticsListener*) override {}
    void set_xarn_statistics_listener(kiv::stat::KivXarnStatisticsListener*) override {}
    void set_ws_statistics_listener(kiv::stat::KivWsStatisticsListener*) override {}
    void set_application_statistics_listener(kiv::stat::KivApplicationStatisticsListener*) override {}
    void set_event_listener(EventListener*) override {}
    void set_output_listener(OutputListener*) override {}
    void set_interaction_handler(InteractionHandler*) override {}

private:
    // Writes first and throws second, so a failing call leaves its entry too. Reason 7 with option
    // value 0 gives "abort 7 0", in decimal.
    void note(std::string call, kiv::Reason reason, const kiv::_spi::KivAbortOptionsSpi& options) {
        calls_.push_back(call + " " + std::to_string(reason) + " " + std::to_string(options.get_value()));
        if (throws_)
            throw zelt::_rt::ZeltRuntimeException("FakeProvider");
    }

    std::vector<std::string>& calls_;
    const bool throws_;
};

}  // namespace test
