#include "kiv/command/other_commands.h"
#include "kiv/command/remove_command.h"
#include "kiv/terminal/terminal.h"
#include "tests/api/fixtures.h"
#include "tests/support/captured_log.h"
#include "tests/support/thrown.h"

// Every forwarding operation is compiled, also those that nothing in the library calls.
template class kiv::_spi::StartingFacade<"test", kiv::command::KivTransferCommand>;
template class kiv::_spi::InitiatorFacade<"test", kiv::command::KivTransferCommand>;
template class kiv::_spi::LocalLoopbackFacade<"test", kiv::command::KivTransferCommand>;
template class kiv::_spi::ResponderFacade<"test", kiv::terminal::KivTerminalTransferOperation>;

namespace kiv {
namespace {

using namespace command;
using namespace terminal;
using test::FakeProvider;
using test::thrown_by;
using testing::ElementsAre;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltRuntimeException;

std::string refused_by(const std::function<void()>& call) {
    return thrown_by<ZeltIllegalStateException>(call).get_source();
}

TEST(Facade, RefusesInTheNameOfTheClassOnceItsProviderIsReleased) {
    std::vector<std::string> calls;
    {
        KivRemoveCommand command(std::make_unique<FakeProvider>(calls));
        command.set_event_listener(nullptr);
        command.release();
        command.release();
        EXPECT_EQ(refused_by([&] { command.execute(); }), "kiv::command::KivCommand");
        EXPECT_EQ(refused_by([&] { command.set_event_listener(nullptr); }), "kiv::command::KivRemoveCommand");
    }
    EXPECT_THAT(calls, ElementsAre("deleted"));

    EXPECT_EQ(refused_by([] { KivTransferCommandResponder::create(nullptr)->ensure_provider(); }),
              "kiv::command::KivTransferCommandResponder");
    EXPECT_EQ(refused_by([] { KivTerminalTransferOperationInitiator().set_output_parser(nullptr); }),
              "kiv::terminal::KivTerminalTransferOperationInitiator");
    EXPECT_EQ(refused_by([] { KivTerminalLinkOperation().get_opseq(); }), "kiv::terminal::KivTerminalOperation");
}

TEST(Facade, HandsTheAbortOptionsOn) {
    std::vector<std::string> calls;
    KivTerminalAbortOptions options;
    options.set_value(5);
    {
        KivTerminalRemoveOperation operation(std::make_unique<FakeProvider>(calls));
        operation.abort(1);
        operation.abort(2, options);
        operation.stop(3, options);
    }
    EXPECT_THAT(calls, ElementsAre("abort 1 0", "abort 2 5", "stop 3 5", "deleted"));
}

TEST(Facade, CannotCreateACommandThatHasNoProvider) {
    const test::CapturedLog log;
    EXPECT_EQ(thrown_by<ZeltRuntimeException>([] { KivRenameCommand::create({}); }).get_source(),
              "kiv::command::KivRenameCommand");
    EXPECT_THROW(KivTransferCommand::create({}), ZeltRuntimeException);
    EXPECT_THAT(log.text(), testing::HasSubstr("Internal error."));
}

TEST(Terminal, IdlesOrRefusesWithoutAProvider) {
    const test::CapturedLog log;
    KivTerminal terminal;
    EXPECT_EQ(terminal.connect({}), 0);
    EXPECT_FALSE(terminal.is_connected());
    EXPECT_EQ(refused_by([&] { terminal.poll(); }), "kiv::terminal::KivTerminal");
    EXPECT_THROW(terminal.reconnect(), ZeltRuntimeException);
}

TEST(Terminal, ItsExceptionsKeepCodeAndReasonAsACause) {
    const zelt::io::ZeltIOException root("disk", "full");
    const KivTerminalIOException failure("provider", "writing", root, 0x7F, 0xBFFB);
    const KivTerminalException outer("terminal", failure, 1, 2);

    auto cause = dynamic_cast<const KivTerminalIOException&>(outer.get_cause());
    EXPECT_EQ(cause.get_code(), 0x7F);
    EXPECT_EQ(cause.get_reason(), 0xBFFB);
    EXPECT_THAT(cause.what(), AllOf(testing::StartsWith("kiv::terminal::KivTerminalIOException @ provider"),
                                    testing::EndsWith(root.what())));

    cause = root;
    EXPECT_EQ(cause.get_reason(), 0);
    EXPECT_THAT(cause.what(), testing::StartsWith("kiv::terminal::KivTerminalIOException @ disk"));
}

}  // namespace
}  // namespace kiv
