/*
 * Checks what a receiver gets from session messages, mostly by passing a sample or a hand-made
 * message through sent(), which encodes it and decodes the bytes into a new object. Other tests
 * alter encoded bytes or push setters to their limits and look at the exception. List entries are
 * read through a cursor: a next call selects an entry, and the getters then read that one.
 */
#include "tests/protocol/messages/samples.h"
#include "tests/protocol/messages/wire.h"

namespace _kiv::proto::msg {
namespace {

using zelt::_rt::ZeltIllegalStateException;

constexpr MessageLevel kSession = MessageLevel::kSession;

// Runs the work, which must throw a KivpMessageException, and gives back its message so that a
// test can compare the exact wording.
template <class Work>
std::string complaint_of(Work work) {
    return thrown_by<KivpMessageException>(work).get_message();
}

TEST(Welcome, DeliversItsChallengeAndCredentials) {
    const auto welcome = sent(sample::welcome());
    EXPECT_EQ(welcome->get_session_buffer_size(), 1U << 20);
    EXPECT_EQ(welcome->get_encoding_at(1), 1200);
    EXPECT_THROW(welcome->get_encoding_at(2), KivpMessageException);
    EXPECT_EQ(welcome->get_challenge_flags()->kind, ChallengeKind::kOne);
    EXPECT_TRUE(welcome->get_challenge_flags()->authentication_required);

    // The cursor starts before the first credential, so the first call selects "leaf" and the
    // second "issuer", which has no signature and is the last.
    welcome->next_credential();
    EXPECT_EQ(text_of(welcome->get_credential_signature_second()), "signature");
    welcome->next_credential();
    EXPECT_EQ(text_of(welcome->get_credential_encoded()), "issuer");
    EXPECT_FALSE(welcome->has_credential_signature() || welcome->has_more_credentials());

    // Setting a challenge replaces the whole earlier one: authentication_required was true and,
    // not being named here, falls back to false.
    welcome->set_challenge({.kind = ChallengeKind::kTwo});
    EXPECT_EQ(welcome->get_challenge_flags()->kind, ChallengeKind::kTwo);
    EXPECT_FALSE(welcome->get_challenge_flags()->authentication_required);
    EXPECT_EQ(complaint_of([&] { welcome->add_encoding(932); }), "The given code page is not supported.");
}

TEST(Hello, DeliversItsOffer) {
    const auto offer = sample::hello();
    // In binary these are six, one and four bits all set to one, so losing any bit on the way
    // changes a value read back.
    offer->set_packed_values(63, 1, 15);
    offer->set_modifier_command(1);
    offer->set_modifier_name(bytes_of("LANG"));
    offer->append_modifier();

    const auto hello = sent(offer);
    EXPECT_THAT((std::array{hello->get_packed_value1(), hello->get_packed_value2(), hello->get_packed_value3()}),
                ElementsAre(63, 1, 15));
    EXPECT_EQ(hello->get_encoding(), 65001);
    EXPECT_TRUE(hello->get_challenge_response_flag());
    EXPECT_EQ(text_of(hello->get_challenge_response_second()), "user");
    EXPECT_EQ(text_of(hello->get_key_exchange_key()), "first");
    EXPECT_EQ(text_of(hello->get_key_exchange_key_2()), "second");
    EXPECT_EQ(text_of(hello->get_secondary_channel_data2()), "encrypted");
    EXPECT_EQ(text_of(hello->get_secondary_channel_data3()), "mac");
    hello->next_modifier();
    EXPECT_EQ(text_of(hello->get_modifier_name()), "LANG");
}

// Sources and a destination exclude each other in both directions. The refused call leaves the
// message usable, and after remove_source the destination is accepted and arrives at the peer.
TEST(Hello, HasSourcesOrADestination) {
    const auto hello = sample::hello();
    EXPECT_EQ(complaint_of([&] { hello->set_destination(bytes_of("x")); }),
              "A source was already loaded though specifying a destination.");
    hello->remove_source();
    hello->set_destination(bytes_of("x"));
    EXPECT_EQ(complaint_of([&] { hello->add_source(bytes_of("y")); }),
              "A destination was already loaded though specifying a source.");
    EXPECT_EQ(text_of(sent(hello)->get_destination()), "x");
}

// The buffer goes on far beyond the message itself, filled up to 100,000 bytes. The reader must
// fail by itself after fewer than 512 bytes instead of following modifiers through the rest.
TEST(Hello, StopsReadingModifiersAtTheLengthOfTheMessage) {
    Bytes endless = from_hex("13120080 82000100 00000000 | 000000000000000000000000 | 00000080 0000000000000000");
    endless.resize(100'000);
    // The filter is kept in the test, rather than using the overload that takes bytes, because its
    // position is examined after the exception.
    MemoryFilter filter(endless);
    EXPECT_THROW(receive(filter), KivpMessageException);
    EXPECT_LT(filter.position, 0x200U);
}

// The wire does not say which place an exchange belongs to: one set as the second arrives as the
// first. With two places to fill, a third exchange is refused.
TEST(KeyExchangeResponses, ArriveInTheFirstFreePlaceAndAtMostTwice) {
    const auto response = KivpResponseMessage::create(kSession);
    response->set_key_exchange2({.key_algorithm = 0x40, .key = bytes_of("key"), .hash = {}});
    EXPECT_EQ(sent(response)->get_key_exchange1_key_algorithm(), 0x40);
    EXPECT_FALSE(sent(response)->has_key_exchange2());

    constexpr std::size_t kFirstBody = 16;
    Bytes endless = encode(*response);
    // Makes the only body announce that another key exchange follows it. The copy below is taken
    // after this change, so each appended body announces one more, and the message ends up with
    // three.
    endless[kFirstBody] = KeyExchangePair::kType;
    const Bytes link(endless.begin() + kFirstBody, endless.end());
    zelt::append(endless, link);
    zelt::append(endless, link);
    EXPECT_EQ(complaint_of([&] { receive(endless); }), "Unexpected key exchange response.");
}

// The loop ends only through the exception. The refused target must not disturb the 2620 already
// stored: the last, at index 2619, still arrives whole. Their text alone takes 2620 * 21 = 55,020
// bytes, and the encoded total of 65,528 stays just under 65,536.
TEST(Request, FillsItsListOfTargetsToTheLimitAndKeepsItWhole) {
    const auto request = KivpRequestMessage::create(kSession);
    const std::string target(21, 't');
    EXPECT_THROW(for (;;) request->add_destination_list_path(bytes_of(target)), KivpMessageException);
    EXPECT_EQ(request->get_destination_list_paths_count(), 2620U);
    // encode() calls prepare() again, so preparing twice must give the same length.
    EXPECT_EQ(request->prepare(), 65528U);
    EXPECT_EQ(encode(*request).size(), 65528U);
    EXPECT_EQ(text_of(sent(request)->get_destination_list_path(2619)), target);
}

TEST(Request, NeverSendsPartOfATarget) {
    const auto request = KivpRequestMessage::create(kSession);
    // The path has 65,537 bytes. A length cut to sixteen bits would become 1 and send a single
    // character, so the setter must refuse it and leave no destination behind.
    EXPECT_THROW(request->set_destination_path(Bytes(0x10001, 'a')), KivpMessageException);
    EXPECT_FALSE(sent(request)->has_destination());
}

// The sample has two attributes, 1000 and 2000. Appending the one just read adds no duplicate, and
// the value 3 set afterwards is never appended, so the second round trip again yields two. The
// failing third step leaves the cursor on the second.
TEST(Request, ListsAnAttributeOnceAndOnlyWhenAppended) {
    const auto request = sent(sample::request());
    EXPECT_EQ(request->next_application_attribute().get_u32(), 1000U);
    request->append_application_attribute();
    request->set_application_attribute_u8(3);

    const auto again = sent(request);
    again->next_application_attribute();
    again->next_application_attribute();
    EXPECT_THROW(again->next_application_attribute(), KivpMessageException);
    EXPECT_EQ(again->get_application_attribute_flags(), 2);
    EXPECT_EQ(again->get_application_attribute_u32(), 2000U);
}

// Each record is of one kind: getters of another kind read as unset, while its setters throw an
// illegal state exception. Module control is no such record and stays readable after the cursor
// has passed them all.
TEST(ExtraOptions, HoldOneRecordInEachBody) {
    const auto request = sent(sample::request());
    request->next_extra_options();
    EXPECT_EQ(request->get_transfer_option5(), 55U);
    EXPECT_EQ(request->get_change_attributes_path_length(), 0U);
    EXPECT_THROW(request->set_change_attributes_attribute1(1), ZeltIllegalStateException);
    request->next_extra_options();
    EXPECT_EQ(text_of(request->get_change_attributes_path()), "changed");
    request->next_extra_options();
    EXPECT_EQ(request->get_remote_operation_flags(), 9);
    EXPECT_FALSE(request->has_more_extra_options());
    EXPECT_EQ(request->get_module_control_module_type(), 3);
}

// Values that were staged but give no complete body must leave the encoding equal to that of an
// untouched message. The second half checks that a real body behind them is still found.
TEST(Bundles, WithoutABodyAreNotAnnounced) {
    const auto request = KivpRequestMessage::create(kSession);
    request->add_x509_credential_flags(0x80);
    request->set_transfer_option5(1);
    request->append_change_attributes_options();
    EXPECT_EQ(encode(*request), encode(*KivpRequestMessage::create(kSession)));

    const auto response = KivpResponseMessage::create(kSession);
    response->set_secondary_channel_option_value1(1);
    response->set_transfer_option5(1);
    response->add_source_path(bytes_of("behind"));
    EXPECT_EQ(text_of(sent(response)->get_source_path(0)), "behind");
}

TEST(Response, DeliversItsDecisions) {
    const auto response = sent(sample::response());
    EXPECT_TRUE(response->has_status_flags(KivpResponseMessage::kNegotiation));
    EXPECT_EQ(response->get_protocol_version(), 0x11);
    EXPECT_EQ(response->get_header().get_protocol_version(), 0x12);
    EXPECT_FALSE(response->has_alternative_protocol_version());
    EXPECT_EQ(response->get_message_digest_output_bits(), 160U);
    EXPECT_EQ(text_of(response->get_challenge_first()), "query");
    EXPECT_EQ(response->get_error_code(), 0x9008);
    response->next_environment_modifier();
    // Stepping past the only modifier throws but keeps the cursor where it was, so the name can
    // still be read.
    EXPECT_THROW(response->next_environment_modifier(), KivpMessageException);
    EXPECT_EQ(text_of(response->get_environment_modifier_name()), "LANG");
    response->next_secondary_channel_option();
    EXPECT_EQ(response->get_secondary_channel_option_value1(), 874);
}

}  // namespace
}  // namespace _kiv::proto::msg
