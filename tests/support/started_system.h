#pragma once

#include <string>
#include <vector>

#include "product/services/system.h"
#include "protocol/base/version_manager.h"

namespace test {

/// The system object, while this lives, with real version managers but no transports. Link `protocol_base`.
class StartedSystem : public _kiv::_rt::KivSystemLayers {
public:
    enum class Side { kClient, kServer };

    explicit StartedSystem(Side side = Side::kClient, _kiv::_rt::KivSystemSettings settings = {},
                           std::unique_ptr<_kiv::_rt::KivSystem> object = {}) {
        _kiv::_rt::KivSystem::set_serving_side(side == Side::kServer);
        _kiv::_rt::KivSystem::create(*this, std::move(settings), std::move(object));
    }
    ~StartedSystem() override {
        _kiv::_rt::KivSystem::teardown();
        _kiv::_rt::KivSystem::reset();
    }

    /// What the system has asked of the transports so far.
    const std::vector<std::string>& requests() const noexcept { return requests_; }

private:
    std::unique_ptr<_kiv::proto::version::KivpProtocolVersionManager> create_version_manager(bool serving) final {
        return _kiv::proto::version::create_version_manager(serving);
    }
    void build_ssl_op_table() final { requests_.emplace_back("TLS options"); }
    void enable_xarn_verbose_log() final { requests_.emplace_back("verbose"); }
    void setup_bandwidth(_kiv::_rt::ProcessRole) final { requests_.emplace_back("setup"); }
    void print_bandwidth_state() final { requests_.emplace_back("print"); }
    void teardown_bandwidth() final { requests_.emplace_back("teardown"); }

    std::vector<std::string> requests_;
};

}  // namespace test
