#include "api/adapters/remove_adapters.h"

namespace kiv::_mod {
namespace {

using _kiv::node::KivnRemoveHandlers;
using _kiv::node::KivnRemoveListeners;

template <class Made, class Public>
void adapt(std::unique_ptr<Made>& adapter, Public* given) {
    if (given)
        adapter = Made::create(given);
}

template <class Made, class Public>
void adapt(std::unique_ptr<Made>& adapter, std::optional<Public*> given) {
    if (given)
        adapter = Made::create(*given);
}

}  // namespace

RemoveAdapters::RemoveAdapters(const RemoveCallbacks& callbacks) {
    adapt(events_, callbacks.events);
    adapt(output_, callbacks.output);
    adapt(confirmation_, callbacks.confirmation);
    adapt(security_, callbacks.security);
    adapt(authentication_, callbacks.authentication);
    adapt(connection_, callbacks.connection);
    adapt(operation_, callbacks.operation);
    adapt(tcp_statistics_, callbacks.tcp_statistics);
    adapt(ws_statistics_, callbacks.ws_statistics);
    adapt(xarn_statistics_, callbacks.xarn_statistics);
    adapt(application_statistics_, callbacks.application_statistics);
}

std::unique_ptr<KivnRemoveListeners> RemoveAdapters::make_listeners() const {
    auto listeners = KivnRemoveListeners::create(nullptr, events_.get(), output_.get());
    listeners->authentication = authentication_.get();
    listeners->connection = connection_.get();
    listeners->hostname_resolution = connection_.get();
    listeners->message = operation_.get();
    listeners->operation = operation_.get();
    listeners->tcp_statistics = tcp_statistics_.get();
    listeners->ws_statistics = ws_statistics_.get();
    listeners->xarn_statistics = xarn_statistics_.get();
    listeners->application_statistics = application_statistics_.get();
    return listeners;
}

std::unique_ptr<KivnRemoveHandlers> RemoveAdapters::make_handlers() const {
    auto handlers = KivnRemoveHandlers::create(confirmation_.get());
    if (security_) {
        handlers->known_hosts_key_confirmation = &security_->get_known_hosts_handler();
        handlers->passphrase_input = &security_->get_passphrase_handler();
        handlers->username_input = &security_->get_username_handler();
    }
    return handlers;
}

}  // namespace kiv::_mod
