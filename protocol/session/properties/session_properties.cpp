#include "protocol/session/properties/session_properties.h"

#include <arpa/inet.h>

#include <array>

#include "protocol/session/interaction/default_handlers.h"
#include "protocol/session/paths/path_rules.h"
#include "protocol/session/properties/application_attributes.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "runtime/core/user_security_context.h"
#include "runtime/io/file.h"

namespace _kiv::proto {
namespace {

using interaction::handler::KivpPassphraseInputEventDefaultHandler;
using interaction::handler::KivpUsernameInputEventDefaultHandler;
using version::KivpProtocolVersion;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::proto::KivpSessionProperties";

template <class Entry>
const Entry& entry_at(const std::vector<Entry>& list, std::size_t index, const char* subject) {
    if (index >= list.size()) {
        throw ZeltIllegalArgumentException(
            kSource, zelt::_rt::format_text("The given index of %s is over the number of them saved.", subject));
    }
    return list[index];
}

/// The handler's response, which may be null. The listener, if any, sees both question and answer.
template <class Handler, class Listener, class Event>
auto ask(Handler& handler, Listener* listener, const Event& event) {
    if (listener)
        listener->on_requested(event);
    auto response = handler.handle_event(event);
    if (listener && response)
        listener->on_responded(*response);
    return response;
}

}  // namespace

KivpSessionProperties::KivpSessionProperties(std::uint8_t app_type, UsernameHandler* username_handler,
                                             PassphraseHandler* passphrase_handler)
    : app_type_(app_type),
      username_handler_(username_handler ? *username_handler : KivpUsernameInputEventDefaultHandler::get_instance()),
      passphrase_handler_(passphrase_handler ? *passphrase_handler
                                             : KivpPassphraseInputEventDefaultHandler::get_instance()),
      app_attributes_(std::make_unique<KivpApplicationAttributes>()),
      peer_app_attributes_(std::make_unique<KivpApplicationAttributes>()) {}

KivpSessionProperties::~KivpSessionProperties() = default;

std::uint16_t KivpSessionProperties::get_encoding_at(std::size_t index) const {
    return entry_at(encodings_, index, "an encoding");
}

std::uint8_t KivpSessionProperties::get_digest_alg_at(std::size_t index) const {
    return entry_at(digest_algs_, index, "an algorithm of digest");
}

std::uint8_t KivpSessionProperties::get_cipher_at(std::size_t index) const {
    return entry_at(ciphers_, index, "a transformation for cipher");
}

const KivpSessionProperties::Service& KivpSessionProperties::get_sch_service_properties_at(std::size_t index) const {
    return entry_at(sch_services_, index, "secondary channel service properties");
}

void KivpSessionProperties::set_peer_proto_ver(version::Version version) {
    if (peer_proto_ver_ != 0 && peer_proto_ver_ >= version)
        return;
    peer_proto_ver_ = version;
    zelt_log_debug(kSource, "set_peer_proto_ver ver=%u.%u", KivpProtocolVersion::major_of(version),
                   KivpProtocolVersion::minor_of(version));
}

void KivpSessionProperties::set_peer_inet_address(zelt::ByteView address) {
    if (address.empty())
        throw ZeltIllegalArgumentException(kSource);
    peer_address_ = zelt::copy_of(address);

    std::array<char, INET6_ADDRSTRLEN> text{};
    const char* converted = nullptr;
    if (address.size() == sizeof(in_addr) || address.size() == sizeof(in6_addr))
        converted =
            inet_ntop(address.size() == sizeof(in_addr) ? AF_INET : AF_INET6, address.data(), text.data(), text.size());
    zelt_log_debug(kSource, "set_peer_inet_address done %zu, %p, %d, %s", address.size(),
                   static_cast<const void*>(converted), errno, text.data());
}

std::string KivpSessionProperties::describe_user(HostSeparator separator) const {
    std::string text = username_.empty() ? "anonymous" : username_;
    if (!get_remote_host().empty())
        text.append(separator == HostSeparator::kBlank ? " [" : "[").append(get_remote_host()).append("]");
    return text;
}

void KivpSessionProperties::request_username() {
    interaction::KivpUsernameInputEvent event;
    event.set_remote_host(get_remote_host());
    if (const auto response = ask(username_handler_, username_listener_, event))
        username_ = response->get_user_name();
    else
        zelt_log_info(kSource, "The response of entering user name was not found.");
}

void KivpSessionProperties::request_passphrase(const security::PassphraseRequest& request) {
    interaction::KivpPassphraseInputEvent event;
    if (!request.omit_host_and_user) {
        event.set_remote_host(get_remote_host());
        event.set_user_name(username_);
    }
    event.set_prompt(request.prompt);
    event.set_target(request.target);
    if (const auto response = ask(passphrase_handler_, passphrase_listener_, event))
        passphrase_ = response->get_input();
    else
        zelt_log_info(kSource, "The response of entering pass phrase was not found.");
}

const security::UnixAccount& KivpSessionProperties::get_unix_user() const {
    if (!unix_user_)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    return *unix_user_;
}

void KivpSessionProperties::set_unix_user(security::UnixAccount account) {
    if (account.groups.size() > zelt::_rt::kMaxSupplementaryGroups)
        throw ZeltIllegalArgumentException(kSource);
    unix_user_ = std::move(account);
}

void KivpSessionProperties::set_umask(const Umask& user) {
    user_umask_ = user;
    zelt_log_debug(kSource, "set_umask done (%s).", user.to_string().c_str());
}

void KivpSessionProperties::set_umasks(const Umask& user, const Umask& anonymous) {
    user_umask_ = user;
    anonymous_umask_ = anonymous;
    zelt_log_debug(kSource, "set_umasks done (user=%s, anonymous=%s).", user.to_string().c_str(),
                   anonymous.to_string().c_str());
}

void KivpSessionProperties::set_umask_applied(const Umask& applied) {
    applied_umask_ = applied;
    zelt_log_debug(kSource, "set_umask_applied done (%s).", applied.to_string().c_str());
}

void KivpSessionProperties::set_home_dir(std::string path) {
    home_dir_ = std::move(path);
    if (!callback_files_.enabled || home_dir_.empty())
        return;
    callback_files_.script = driver::expand_tilde(callback_files_.script, home_dir_);
    callback_files_.directory = driver::expand_tilde(callback_files_.directory, home_dir_);
}

void KivpSessionProperties::add_docroot(DocumentRootSetting root) {
    if (!root.path.starts_with('/'))
        throw ZeltIllegalArgumentException(kSource);
    root.path = zelt::io::zelt_normalize_path(zelt::io::ZeltFile(root.path).get_normalized_path(), false);
    const auto& [name, path, rights] = docroots_.emplace_back(std::move(root));
    zelt_log_debug(kSource, "add_docroot [name=%s, path=%s, permission[r=%d, w=%d, o=%d, d=%d]]", name.c_str(),
                   path.c_str(), rights.read, rights.write, rights.overwrite, rights.remove);
}

}  // namespace _kiv::proto
