#include "product/services/ipc/io_filter.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <gmock/gmock.h>

#include "product/services/log.h"
#include "runtime/core/descriptor.h"
#include "tests/support/hex.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thrown.h"

namespace {

using _kiv::ipc::ItemCode;
using _kiv::ipc::KivInterProcessException;
using _kiv::ipc::KivInterProcessIOException;
using _kiv::ipc::References;
using test::from_hex;
using Stream = _kiv::ipc::KivInterProcessIOFilter;

constexpr ItemCode kObject{7};

/// A stream whose other end is in the hands of the test.
struct Wire {
    Wire() {
        int ends[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        near.reset(ends[0]);
        far.reset(ends[1]);
        stream = Stream::create(nullptr, near.get());
    }
    /// These bytes arrive, and then the end.
    explicit Wire(std::string_view hex) : Wire() {
        zelt::write_all(far.get(), from_hex(hex));
        far.reset();
    }

    zelt::Bytes sent() const {
        zelt::Bytes bytes(256);
        bytes.resize(std::max<ssize_t>(recv(far.get(), bytes.data(), bytes.size(), MSG_DONTWAIT), 0));
        return bytes;
    }

    zelt::Descriptor near;
    zelt::Descriptor far;
    std::unique_ptr<Stream> stream;
};

TEST(InterProcessStream, WritesItsFormat) {
    Wire wire;
    wire.stream->begin_write();
    wire.stream->write_int32(5);
    wire.stream->write_text("abc");
    wire.stream->write_text("");
    wire.stream->write_bytes1(std::nullopt);
    EXPECT_EQ(wire.sent(), from_hex("49000008  E380 05000000 E390  FE800400 61626300 FE900400  FE800100 00 FE900100"
                                    "FD810000 FD910000"));

    const int object = 0;
    EXPECT_TRUE(start_write_object(*wire.stream, kObject, &object, References::kAllow));
    wire.stream->end_write_object();
    wire.stream->write_null_object(kObject);
    EXPECT_FALSE(start_write_object(*wire.stream, kObject, &object, References::kAllow));
    wire.stream->end_write_object();
    EXPECT_EQ(wire.sent(), from_hex("0740 0100 0000 0750 0100  0741 0200 0000 0751 0200  0760 0300 0100 0770 0300"));
    EXPECT_THROW(start_write_object(*wire.stream, kObject, &object, References::kRefuse), KivInterProcessException);
}

TEST(InterProcessStream, CarriesEveryKindOfValue) {
    Wire wire;
    Stream writer(nullptr, wire.far.get());
    writer.write_byte1(1);
    writer.write_byte2(0xFF);
    writer.write_int16(0xFFFE);
    writer.write_int64(-(1LL << 40));
    writer.write_float(1.5F);
    writer.write_double(-0.1);
    writer.begin_write_block(9);
    writer.write_bytes2(zelt::ByteView());
    writer.write_text(std::nullopt);
    writer.end_write_block();

    Stream& reader = *wire.stream;
    EXPECT_EQ(reader.read_byte1(), 1);
    EXPECT_EQ(reader.read_byte2(), 0xFF);
    EXPECT_EQ(reader.read_int16(), 0xFFFE);
    EXPECT_EQ(reader.read_int64(), -(1LL << 40));
    EXPECT_EQ(reader.read_float(), 1.5F);
    EXPECT_EQ(reader.read_double(), -0.1);
    EXPECT_EQ(reader.begin_read_block(), 9);
    EXPECT_EQ(reader.read_bytes2({}), 0U);
    EXPECT_EQ(reader.read_text({}), std::nullopt);
    reader.end_read_block();
}

TEST(InterProcessStream, AsksForALargerBufferAndResumes) {
    const Wire wire("FE800400 61626300 FE900400");
    char text[4];
    const auto shortage = test::thrown_by<zelt::_rt::ZeltInsufficientBufferException>(
        [&] { wire.stream->read_text(std::span(text).first(3)); });
    EXPECT_EQ(shortage.get_required_size(), 4U);
    EXPECT_EQ(wire.stream->read_text(text), 3U);
    EXPECT_STREQ(text, "abc");
    EXPECT_THROW(wire.stream->read_text(text), KivInterProcessIOException);
}

TEST(InterProcessStream, RebuildsACycleOfObjects) {
    const Wire wire("0740 0100 0000  0760 0200 0100 0770 0200  0741 0300 0000 0751 0300  0750 0100");
    int object = 0;
    start_read_object(*wire.stream, kObject, &object);
    EXPECT_EQ(wire.stream->begin_read_object().object, &object);
    wire.stream->end_read_object();
    wire.stream->read_null_object(kObject);
    wire.stream->end_read_object();
    EXPECT_THROW(wire.stream->register_object(&object), zelt::_rt::ZeltStdException);
}

TEST(InterProcessStream, RefusesABrokenFormat) {
    using Read = void (*)(Stream&);
    const Read prologue = [](Stream& stream) { stream.begin_read(); };
    const Read int32 = [](Stream& stream) { stream.read_int32(); };
    const Read text = [](Stream& stream) { stream.read_text(std::span<char>(std::array<char, 8>().data(), 8)); };
    const Read block = [](Stream& stream) { stream.begin_read_block(), stream.end_read_block(); };
    const Read null_object = [](Stream& stream) { stream.read_null_object(kObject); };
    const std::pair<Read, const char*> cases[] = {
        {prologue, "48000008"},
        {prologue, "49000009"},
        {prologue, "4900000C"},
        {prologue, "49000010"},
        {int32, "E280 0500 E290"},
        {int32, "E381 05000000 E391"},
        {int32, "E380 05000000 E380"},
        {int32, "E380 05000000 E290"},
        {int32, "0740 0100 0000"},
        {text, "FE800200 6100 FE90FF00"},
        {text, "FE800200 6162 FE900200"},
        {block, "F1800200 F1900300"},
        {block, "F1810000 F1910000"},
        {null_object, "0740 0100 0000 0750 0100"},
        {null_object, "0841 0100 0000 0851 0100"},
        {null_object, "0760 0200 0100 0770 0200"},
    };
    for (const auto& [read, hex] : cases)
        EXPECT_THROW(read(*Wire(hex).stream), KivInterProcessException) << hex;
    EXPECT_NO_THROW(prologue(*Wire("49FFFF0A").stream));
}

TEST(InterProcessStream, SendsNothingOfWhatItCannotExpress) {
    const Wire wire;
    EXPECT_THROW(wire.stream->write_text(std::string(65535, 'x')), KivInterProcessException);
    EXPECT_THROW(wire.stream->write_null_object(ItemCode::kByte1), KivInterProcessException);
    const auto refusal = test::thrown_by<KivInterProcessException>(
        [&] { _kiv::log::KivLog::get_instance().write_to_filter(*wire.stream); });
    EXPECT_EQ(refusal.get_source(), "_kiv::log::KivLog");
    EXPECT_EQ(wire.sent(), zelt::Bytes());
}

TEST(InterProcessStream, RunsOutOfObjectIdsRatherThanReusingThem) {
    struct Discarding : Stream {
        using Stream::Stream;
        void send(zelt::ByteView) override {}
    } stream(nullptr, -1);
    for (int id = 1; id <= 65534; ++id)
        stream.write_null_object(kObject);
    EXPECT_THROW(stream.write_null_object(kObject), KivInterProcessException);
}

TEST(InterProcessStream, HandsADescriptorToAChild) {
    Wire wire;
    const test::TempDir dir;
    test::Process child([&] {
        const auto stream = Stream::create(nullptr, wire.far.get());
        const zelt::Descriptor file(stream->recv_fd());
        return zelt::write_all(file.get(), zelt::bytes_of("from the child")) && stream->recv_sock() == -1 ? 0 : 1;
    });
    // Opened after the fork, so the child cannot have inherited it.
    const zelt::Descriptor file(open(dir.write("file").c_str(), O_WRONLY));
    wire.stream->send_fd(file.get());
    wire.stream->send_sock(-1);

    EXPECT_EQ(child.wait().status, 0);
    EXPECT_EQ(dir.read("file"), "from the child");
    EXPECT_THROW(Wire("F2 80 20 F2 90").stream->recv_fd(), KivInterProcessException);
}

TEST(InterProcessStream, AddsOneReferenceToAnEnginesSockets) {
    // Static, since the engine's call is a plain function; emptied, since a test may run more than once.
    static std::vector<int> referenced;
    referenced.clear();
    const auto add_reference = [](int socket) { return referenced.push_back(socket), 0; };
    Wire wire;
    const auto child = Stream::create_for_fork_xarn(nullptr, wire.far.get(), 5);
    for (const int socket : {5, 6, 7, 8}) {
        if (socket == 8)
            child->reset_xarn_sock_count();
        wire.stream->send_xarn_sock(socket);
        EXPECT_EQ(child->recv_xarn_sock(*+add_reference), socket);
    }
    EXPECT_THAT(referenced, testing::ElementsAre(6, 8));
}

}  // namespace
