/*
 * Checks the settings that a caller fills in for a command or a terminal: their defaults, their
 * ranges, how they are copied, and how they arrive in the request. For the last, request_from()
 * carries them over, so that a test can set a value on the public side and read it on the inner
 * one. The other tests stay on the public side and look at what getters return after a clone, an
 * assignment, a detachment or a return to defaults.
 */
#include "kiv/terminal/properties.h"

#include <gmock/gmock.h>

#include "api/spi/request.h"
#include "api/spi/utility.h"
#include "kiv/command/other_command_properties.h"
#include "kiv/terminal/operation_properties.h"
#include "operation/driver/algorithm_names.h"
#include "tests/support/thrown.h"

namespace kiv {
namespace {

using namespace command;
using namespace terminal;
using test::thrown_by;
using testing::ElementsAre;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using Request = _kiv::node::KivnInitiatorRemoveProperties;

// Starts from a new Request each time, so nothing is left over from an earlier call. An exception
// thrown while copying reaches the caller, which the rate test relies on.
Request request_from(const KivRemoveCommandProperties& properties) {
    Request request;
    _spi::copy_properties_to_point(properties, request);
    return request;
}

TEST(Properties, TrustNoOtherHostsCertificateAndRemoveNoTreeByDefault) {
    const Request request = request_from({});
    EXPECT_FALSE(request.get_ignore_certificate_cn_invalid());
    EXPECT_FALSE(request.get_wss_ignore_certificate_cn_invalid());
    EXPECT_EQ(request.get_strict_host_key_checking(), Request::StrictHostKeyChecking::kAsk);
    // Compared as a whole with default options, so no remove switch has to be named here.
    EXPECT_EQ(request.get_remove_options(), _kiv::driver::remove::RemoveOptions{});
    EXPECT_EQ(request.get_transport_name(), "sock");
    EXPECT_THAT(request.get_transport_char_encodings(), ElementsAre("UTF8"));
    // The order matters in these lists: ElementsAre fails if the same methods come in another one.
    EXPECT_THAT(request.get_acceptable_digest_methods(), ElementsAre("SHA256", "SHA160"));
    EXPECT_THAT(request.get_acceptable_crypt_methods(), ElementsAre("AES256/CBC", "AES128/CBC"));
}

TEST(Properties, EachSwitchThatRemovesOrTrustsMoreReachesOnlyItsOwnPlaceInTheRequest) {
    using From = KivRemoveCommandProperties;
    // Each row pairs a setter with the getter that should show it. The names may differ:
    // set_canonical_path_check arrives as get_session_option_flag. set_no_diskio takes two more
    // arguments and so needs a lambda.
    const std::pair<std::function<void(From&, bool)>, std::function<bool(const Request&)>> switches[] = {
        {&From::set_force, &Request::is_force},
        {&From::set_recursive, &Request::is_recursive},
        {&From::set_del_empty_dir, &Request::is_del_empty_dir},
        {&From::set_prompt_every, &Request::is_prompt_every},
        {&From::set_prompt_once, &Request::is_prompt_once},
        {&From::set_ws_plain, &Request::get_ws_plain},
        {&From::set_ignore_certificate_cn_invalid, &Request::get_ignore_certificate_cn_invalid},
        {&From::set_ignore_certificate_date_invalid, &Request::get_ignore_certificate_date_invalid},
        {&From::set_ignore_unknown_ca, &Request::get_ignore_unknown_ca},
        {&From::set_ignore_revocation, &Request::get_ignore_revocation},
        {&From::set_wss_ignore_certificate_cn_invalid, &Request::get_wss_ignore_certificate_cn_invalid},
        {&From::set_wss_ignore_certificate_date_invalid, &Request::get_wss_ignore_certificate_date_invalid},
        {&From::set_wss_ignore_unknown_ca, &Request::get_wss_ignore_unknown_ca},
        {&From::set_wss_ignore_revocation, &Request::get_wss_ignore_revocation},
        {&From::set_disable_data_integrity_checking, &Request::get_disable_data_integrity_checking},
        {&From::set_canonical_path_check, &Request::get_session_option_flag},
        {[](From& from, bool on) { from.set_no_diskio(on, 0, 0); }, &Request::get_no_disk_io},
    };
    // Turns on one switch at a time and reads all 17, so only the getter of the same row may be
    // true. A setter that wrote to a neighbour's place would fail twice: its own getter stays
    // false and the neighbour's turns true.
    for (std::size_t on = 0; on < std::size(switches); ++on) {
        From properties;
        switches[on].first(properties, true);
        const Request request = request_from(properties);
        for (std::size_t read = 0; read < std::size(switches); ++read)
            EXPECT_EQ(switches[read].second(request), read == on) << "set " << on << ", read " << read;
    }
}

TEST(Properties, ACloneEqualsItsSourceAndOutlivesIt) {
    auto source = KivRemoveCommandProperties::create();
    // Without this the default methods would still be in the list that is compared below.
    source->clear_acceptable_crypt_methods();
    // The first and the last name mean the same method, since case does not count. The repeat is
    // dropped and the first place kept, so three calls leave AES256/GCM and AES128/GCM.
    for (const char* name : {"aes256/gcm", "AES128/GCM", "AES256/GCM"})
        source->add_acceptable_crypt_method(KivCommandProperties::to_crypt_method(name));
    source->add_environment_variable_modifier(1, true, "A", "b");
    source->add_target("/a");
    // Unlike methods, targets may repeat: both entries must arrive.
    source->add_target("/a");
    source->set_password("secret");
    source->set_max_buffer_size(5);
    const auto clone = source->clone();
    // Destroyed before anything is read, so a clone that only pointed into its source would be
    // found out.
    source.reset();

    KivRemoveCommandProperties assigned;
    // Old entries that assign() has to replace. If it appended instead, "/gone" and "GONE" would
    // show up in the request.
    assigned.add_target("/gone");
    assigned.add_environment_variable_modifier(2, false, "GONE", "");
    // The cast is needed to get from the type that clone() returns to the one that assign() takes
    // here. On a reference it throws if the clone is of another class.
    assigned.assign(dynamic_cast<const KivRemoveCommandProperties&>(*clone));

    const Request request = request_from(assigned);
    EXPECT_THAT(request.get_acceptable_crypt_methods(), ElementsAre("AES256/GCM", "AES128/GCM"));
    EXPECT_THAT(request.get_targets(), ElementsAre("/a", "/a"));
    EXPECT_THAT(request.get_env_modifiers(), ElementsAre(testing::FieldsAre(testing::_, true, "A", "b")));
    EXPECT_EQ(request.get_password().view(), "secret");
    EXPECT_EQ(request.get_max_buffer_size(), 5U);
}

TEST(Properties, EveryNameThatTheProtocolKnowsHasACodeThatLeadsBackToIt) {
    namespace driver = _kiv::driver;
    // A full circle: name to public code, back to a name, and from there to the wire code listed
    // beside the first name. Digests are compared by name alone.
    for (const auto& [name, wire] : driver::crypt_method_names())
        EXPECT_EQ(driver::crypt_method_to_code(
                      _spi::KivSpiUtility::crypt_method_name(KivCommandProperties::to_crypt_method(name))),
                  wire)
            << name;
    for (const auto& [name, wire] : driver::digest_method_names())
        EXPECT_EQ(_spi::KivSpiUtility::digest_method_name(KivCommandProperties::to_digest_method(name)), name);

    // Pins two codes as numbers, because the loops above would still pass if all codes were
    // renumbered together.
    EXPECT_EQ(KivCommandProperties::to_crypt_method("aes128/cbc/hmac"), 2);
    EXPECT_EQ(KivCommandProperties::to_crypt_method("AES256/GCM"), 19);
    for (const char* name : {"", "AES128/CTR", "PLAIN/HMAC", "AES256/GCM/HMAC"})
        EXPECT_THROW(KivCommandProperties::to_crypt_method(name), ZeltIllegalArgumentException) << name;
    EXPECT_THROW(KivCommandProperties::to_digest_method("SHA1"), ZeltIllegalArgumentException);
}

TEST(Properties, RefuseCodesOutsideTheirRanges) {
    using Session = KivTerminalConnectProperties;
    using Transfer = _prop::KivTransferProperties;
    Session session;
    Transfer transfer;
    // A setter with the lowest and the highest value it takes. Both ends must pass and the next
    // value on either side must throw: the transport type takes 1 and 3, and refuses 0 and 4. The
    // setters are bound to the two objects above, which must outlive the table.
    const std::tuple<std::function<void(int)>, int, int> ranges[] = {
        {std::bind_front(&Session::add_transport_char_encoding, &session), 1, 4},
        {std::bind_front(&Session::add_acceptable_digest_method, &session), 0, 12},
        {std::bind_front(&Session::add_acceptable_crypt_method, &session), 0, 21},
        {std::bind_front(&Session::set_transport_type, &session), 1, 3},
        {std::bind_front(&Session::set_strict_host_key_checking, &session), 0, 2},
        {std::bind_front(&Transfer::set_first_mode, &transfer), 1, 5},
        {std::bind_front(&Transfer::set_second_mode, &transfer), 11, 15},
        {std::bind_front(&Transfer::set_third_mode, &transfer), 21, 22},
    };
    for (const auto& [set, lowest, highest] : ranges) {
        set(lowest);
        set(highest);
        EXPECT_THROW(set(lowest - 1), ZeltIllegalArgumentException);
        EXPECT_THROW(set(highest + 1), ZeltIllegalArgumentException);
    }
    // 3 was the last value accepted, so the two refused calls after it changed nothing.
    EXPECT_EQ(session.get_transport_type(), 3);
    EXPECT_THROW(session.clone()->get_transport_char_encoding_at(2), ZeltIllegalArgumentException);
    EXPECT_THROW(session.next_environment_variable_modifier(), ZeltIllegalStateException);
}

// Such a rate would hold the session for ever.
TEST(Properties, RefuseARateThatLetsNothingThroughUnlessRatesAreOff) {
    using From = KivRemoveCommandProperties;
    // The setters themselves take any of these rates. Whether one is valid also depends on
    // set_disable_rate_control(), so it is judged only when the properties are copied into a
    // request.
    for (const auto set : {&From::set_max_send_rate, &From::set_max_receive_rate}) {
        for (const std::int64_t rate : {0, -2}) {
            From properties;
            (properties.*set)(rate);
            EXPECT_THROW(request_from(properties), ZeltIllegalArgumentException) << rate;
            // The same object passes now, with its rate unchanged.
            properties.set_disable_rate_control(true);
            EXPECT_NO_THROW(request_from(properties)) << rate;
        }
        // -1 passes although -2 does not, so the check must not be reduced to refusing all rates
        // below 1.
        for (const std::int64_t rate : {-1, 1}) {
            From properties;
            (properties.*set)(rate);
            EXPECT_NO_THROW(request_from(properties)) << rate;
        }
    }
}

TEST(Properties, RestoringDefaultsKeepsSomeValues) {
    _prop::KivSessionProperties session;
    session.set_host("host", 22);
    session.set_ws_proxy("proxy");
    session.set_password("secret");
    session.clear_acceptable_digest_methods();
    session.set_ignore_certificate_cn_invalid(true);
    session.restore_defaults();
    // Host and proxy survive and the password becomes empty, so the joined text is "hostproxy".
    EXPECT_EQ(session.get_host() + session.get_ws_proxy() + session.get_password(), "hostproxy");
    // The list that was cleared has its two default methods again.
    EXPECT_EQ(session.get_acceptable_digest_method_count(), 2U);
    EXPECT_FALSE(session.is_ignore_certificate_cn_invalid());

    _prop::KivHostProperties host;
    host.set_result_file_path(true, "out");
    host.restore_defaults();
    // Only the flag falls back; the path stays stored and can still be read.
    EXPECT_FALSE(host.has_result_file_path());
    EXPECT_EQ(host.get_result_file_path(), "out");

    _prop::KivTransferProperties transfer;
    transfer.set_atomic_like_saving({.suffix = ".part", .partial_directory = "kept"});
    transfer.set_run_until(std::tm{});
    transfer.set_text<1>("lost");
    transfer.set_text<2>("kept");
    transfer.set_switch<45>(false);
    transfer.restore_defaults();
    transfer.restore_transfer_defaults();
    // The suffix ".part" returns to ".tmp" while the directory stays "kept", which gives
    // ".tmpkept". The results from here on are those of both restoring calls together.
    EXPECT_EQ(transfer.get_atomic_like_saving_suffix() + transfer.get_atomic_like_saving_partial_directory(),
              ".tmpkept");
    EXPECT_TRUE(transfer.get_run_until());
    // The first text becomes empty and the second stays.
    EXPECT_EQ(transfer.get_text<1>() + transfer.get_text<2>(), "kept");
    EXPECT_TRUE(transfer.is_switch<45>());
}

TEST(Properties, DetachedOperationValuesAreOutOfReachUntilAssigned) {
    KivRemoveCommandProperties properties;
    // Session values and targets still work after this, as the next two calls show. Values of the
    // operation throw until assign() brings them back.
    properties.detach_operation_properties();
    properties.set_host("still", 1);
    properties.add_target("/works");
    // The source names the base class, where the check is made, although the object is of a
    // derived one.
    EXPECT_EQ(thrown_by<ZeltIllegalStateException>([&] { properties.is_no_diskio(); }).get_source(),
              "kiv::command::KivCommandProperties");
    EXPECT_NO_THROW(properties.clone()->ensure_operation_properties());
    properties.assign({});
    EXPECT_NO_THROW(properties.set_max_buffer_size(1));
}

TEST(Properties, NestedOnesAreCopiesThatFollowTheirSource) {
    KivRenameCommandProperties rename;
    rename.add_source("/a");
    KivRemoteOperationCommandProperties outer;
    outer.set_command_properties(rename);
    rename.add_source("/b");
    // The outer properties now hold a copy of themselves, which in turn holds the copy of rename.
    // This must neither recurse without end nor read a part that is already replaced.
    outer.set_command_properties(outer);

    // From a part of itself.
    outer = dynamic_cast<const KivRemoteOperationCommandProperties&>(outer.get_command_properties());
    // The assignment above took off one layer, so the rename is directly inside again. It has one
    // source: "/b" was added after the copy was made.
    EXPECT_EQ(dynamic_cast<const KivRenameCommandProperties&>(outer.get_command_properties()).get_source_count(), 1U);
    // Fresh properties have nothing nested, and assigning them removes what was there.
    outer.assign({});
    EXPECT_THROW(outer.ensure_command_properties(), ZeltIllegalStateException);
}

TEST(Properties, KeepTheirModeExpressionWhenTheNewOneIsInvalid) {
    _prop::KivChangeAttributeProperties properties;
    properties.set_mode_modifiers("u+x,go-w");
    // The first part is valid and a later one is not, so a parser that stored parts as it went
    // would lose the old expression.
    EXPECT_THROW(properties.set_mode_modifiers("u+x,g-w,?"), zelt::_rt::ZeltException);
    EXPECT_EQ(properties.get_mode_modifiers(), "u+x,go-w");
}

TEST(Properties, OnlyATerminalTiesOpposedSwitches) {
    KivLinkCommandProperties of_command;
    // In the command, the two switches are independent: physical stays on although logical is now
    // on too.
    of_command.set_logical(true);
    EXPECT_TRUE(of_command.is_physical());

    KivTerminalLinkOperationProperties of_terminal;
    // In the terminal, setting one writes the opposite into the other, in both directions.
    of_terminal.set_logical(false);
    EXPECT_TRUE(of_terminal.is_physical());
    of_terminal.set_logical(true);
    EXPECT_FALSE(of_terminal.is_physical());
}

TEST(Properties, ATransfersHandleAndPathReplaceEachOther) {
    KivTerminalTransferOperationProperties transfer;
    transfer.set_resume(true, "path");
    // The flag and the number must agree: true needs a handle other than 0, and false allows none.
    // A refused call leaves the path alone.
    EXPECT_THROW(transfer.set_handle(true, 0), ZeltIllegalArgumentException);
    EXPECT_THROW(transfer.set_handle(false, 5), ZeltIllegalArgumentException);
    EXPECT_EQ(transfer.get_resume_path(), "path");

    transfer.set_handle(true, 7);
    EXPECT_EQ(transfer.get_resume_path(), "");
    EXPECT_EQ(dynamic_cast<KivTerminalTransferOperationProperties&>(*transfer.clone()).get_handle(), 7U);
    // Works the other way round too: the path puts the handle back to 0.
    transfer.set_resume(true, "path");
    EXPECT_EQ(transfer.get_handle(), 0U);
}

}  // namespace
}  // namespace kiv
