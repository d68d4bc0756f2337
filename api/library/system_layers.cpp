/*
 * Implements the system object's interface by passing each call on to the protocol, the transports
 * or the Xarn engine. Bandwidth calls are made once for each direction. One shared object serves
 * all callers.
 */
#include "api/library/system_layers.h"

#include "engines/xarn/src/xarn_api.h"
#include "protocol/base/version_manager.h"
#include "transport/bandwidth/bandwidth_manager.h"
#include "transport/socket/web_socket.h"

namespace kiv::_mod {
namespace {

using _kiv::transport::KivtBandwidthManager;

// These name the bare bool by which the bandwidth manager tells its two directions apart.
constexpr bool kInbound = true;
constexpr bool kOutbound = false;

class SystemLayers final : public _kiv::_rt::KivSystemLayers {
public:
    std::unique_ptr<_kiv::proto::version::KivpProtocolVersionManager> create_version_manager(
        bool serving_side) override {
        return _kiv::proto::version::create_version_manager(serving_side);
    }

    void build_ssl_op_table() override { _kiv::transport::KivtWebSocketUtil::build_ssl_op_table(); }
    void enable_xarn_verbose_log() override { xarn_set_verbose_log(1); }

    void setup_bandwidth(_kiv::_rt::ProcessRole role) override {
        KivtBandwidthManager::setup(kInbound, role);
        KivtBandwidthManager::setup(kOutbound, role);
    }
    void print_bandwidth_state() override {
        KivtBandwidthManager::print_state(kOutbound);
        KivtBandwidthManager::print_state(kInbound);
    }
    // Goes through the directions in the reverse order of `setup_bandwidth`.
    void teardown_bandwidth() override {
        KivtBandwidthManager::teardown_shared(kOutbound);
        KivtBandwidthManager::teardown_shared(kInbound);
    }
};

}  // namespace

_kiv::_rt::KivSystemLayers& system_layers() {
    // Built on the first call, which the language makes thread-safe, so other static objects may
    // use it during their own initialization.
    static SystemLayers layers;
    return layers;
}

}  // namespace kiv::_mod
