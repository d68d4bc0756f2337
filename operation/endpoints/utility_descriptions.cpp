// A session in the words of the statistics record.

#include <algorithm>
#include <array>

#include "operation/driver/algorithm_names.h"
#include "operation/endpoints/utility.h"
#include "protocol/filters/envelope/filter_utility.h"
#include "protocol/session/channel/established_info.h"
#include "protocol/session/session.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::node {
namespace {

using proto::KivpProtocolChannelsEstablishedInfo;
using proto::KivpSession;
using proto::msg::filter::KivpMessageFilterUtility;
using zelt::_rt::format_text;
using zelt::_rt::ZeltException;

constexpr char kSource[] = "_kiv::node::KivnEndPointUtility";
constexpr char kNone[] = "None";

template <class Describe>
std::string described_or_unknown(const char* subject, const std::string& codes, Describe describe) {
    try {
        return std::string(describe());
    } catch (const ZeltException& failure) {
        zelt_log_info(kSource, "Detecting a %s configured was failed (%s). %s", subject, codes.c_str(), failure.what());
        return "Unknown";
    }
}

/// " [MAC Chunk / B128 K256 HmacSHA256]", or as much of it as applies.
std::string digest_note(const KivpSession& session, KivnEndPointUtility::DigestUse use) {
    std::string note;
    const auto add = [&](const char* separator, const std::string& item) {
        note += (note.empty() ? " [" : separator) + item;
    };

    if (session.has_integrity())
        add(" ", "MAC");
    if (use.chunk)
        add(" ", "Chunk");
    if (use.file)
        add(" ", "File");
    if (session.get_properties().get_stat_log_security_ex()) {
        if (!session.is_encrypted())
            return {};
        const std::uint8_t cipher = session.get_properties().get_cipher_spec().cipher;
        add(" / ", format_text("B128 K%zu", KivpMessageFilterUtility::get_key_length(cipher) * 8));
        if (session.has_integrity())
            add(" ", session.get_mac_name());
    }
    return note.empty() ? note : note + ']';
}

std::string channels_text(const KivpProtocolChannelsEstablishedInfo& channels) {
    const std::uint32_t count = channels.get_count();
    return count < 2 ? channels.get_name() : format_text("%s(%u)", channels.get_name().c_str(), count);
}

}  // namespace

std::string KivnEndPointUtility::describe_user(const KivpSession& session) {
    const std::string user = session.get_username().empty() ? "anonymous" : session.get_username();
    const std::string& account = session.get_properties().get_auth_user_name();
    return account.empty() ? user : user + " [" + account + ']';
}

std::string KivnEndPointUtility::describe_transport_encoding(const KivpSession& session) {
    const std::uint16_t code_page = session.get_properties().get_code_page();
    return described_or_unknown("transport character encoding", std::to_string(code_page),
                                [&] { return driver::code_page_to_encoding(code_page); });
}

std::string KivnEndPointUtility::describe_cipher(const KivpSession& session) {
    if (!session.is_encrypted())
        return kNone;
    const std::uint8_t cipher = session.get_properties().get_cipher_spec().cipher;
    return described_or_unknown("encryption method", std::to_string(cipher),
                                [&] { return KivpMessageFilterUtility::get_transformation(cipher); });
}

std::string KivnEndPointUtility::describe_digest(const KivpSession& session, DigestUse use) {
    const std::uint8_t digest = session.get_properties().get_digest_spec().algorithm;
    return described_or_unknown("digest method", std::to_string(digest), [&] {
        const std::string_view name = driver::code_to_digest(digest);
        return std::string(name == "NONE" ? kNone : name) + digest_note(session, use);
    });
}

std::string KivnEndPointUtility::describe_compression(const KivpSession& session) {
    const proto::CompressionSpec spec = session.get_properties().get_compress_spec();
    if (spec.algorithm == 0 || !(spec.header_compress || spec.content_compress))
        return kNone;

    const std::string codes =
        format_text("%u, %u, %d, %d", spec.algorithm, spec.level, spec.header_compress, spec.content_compress);
    return described_or_unknown("compression specification", codes, [&] {
        const int level = driver::code_to_deflate_level(spec.level);
        const char* parts = !spec.content_compress ? "Header" : spec.header_compress ? "Header Content" : "Content";
        return (level < 0 ? "Default" : std::to_string(level)) + " [" + parts + ']';
    });
}

std::string KivnEndPointUtility::describe_channels(const KivpSession& session) {
    if (session.get_channel_count() < 2)
        return session.get_connection_text().kind;

    std::array<KivpProtocolChannelsEstablishedInfo, 3> kinds;
    session.set_channels_established_info(kinds[0], kinds[1], kinds[2]);
    const auto primary = std::ranges::find_if(kinds, &KivpProtocolChannelsEstablishedInfo::is_primary);
    if (primary == kinds.end())
        zelt::_rt::throw_internal_error(kSource);

    std::string text = channels_text(*primary);
    for (const KivpProtocolChannelsEstablishedInfo& kind : kinds) {
        if (!kind.is_primary() && kind.get_count() != 0)
            text += '/' + channels_text(kind);
    }
    return text;
}

}  // namespace _kiv::node
