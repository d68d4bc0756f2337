#include "operation/endpoints/connection/transport_connector.h"
#include "protocol/session/channel/established_info.h"
#include "tests/engines/ws/pair.h"
#include "tests/engines/xarn/loopback.h"
#include "tests/protocol/session/secondary/bonded_chat.h"

namespace test {
namespace {

TEST(MixedChannels, CarryOneOrderedStreamOverTcpXarnAndWebSocket) {
    constexpr std::uint64_t kBuffer = 16 << 20;
    const XarnServer xarn_server;
    const ListeningSocket ws_server;
    BondedChat chat;
    const zelt::ScopeExit stop_listening([&] {
        xarn_socket_shutdown(xarn_server.listener);
        ws_server.stop();
    });
    chat.offer({cipher_id::kAes256Gcm}, {cipher_id::kAes256Gcm});
    chat.interaction.connector = &_kiv::node::TransportConnector::get_instance();
    chat.client.properties->set_connection_settings({.xarn = {.congestion_control = "fair",
                                                              .send_buffer = kBuffer,
                                                              .receive_buffer = kBuffer,
                                                              .mss = -1,
                                                              .extension_buffer_size = kBuffer},
                                                     .ws = {.proxy_direct = true}});
    chat.offer_tcp(1);
    // Each also offers a transport of lower rank, on which nobody listens.
    chat.server.properties->add_sch_service_properties(
        {1, {.port = XarnServer::kLogicalPort, .tcp = true, .xarn = true, .xarn_port = xarn_server.udp_port}});
    chat.server.properties->add_sch_service_properties(
        {1, {.port = ws_server.port, .wss = true, .ws = true, .hostname = "127.0.0.1"}});
    ASSERT_TRUE(chat.negotiate());

    chat.serve_tcp();
    chat.serve([&] { return EndPoint::create_xarn(xarn_server.accept().release(), 0); });
    chat.serve([&] { return EndPoint::create_ws(ws_socket_accept(ws_server.accept().release(), {}), false); });
    chat.expect_ordered_flood();

    KivpProtocolChannelsEstablishedInfo tcp, xarn, ws;
    chat.client.session->set_channels_established_info(tcp, xarn, ws);
    EXPECT_TRUE(tcp.get_count() == 2 && xarn.get_count() == 1 && ws.get_count() == 1);
    EXPECT_EQ(ws.get_name(), "WS");
    for (const auto& [channel, bytes] : chat.channels->bytes)
        EXPECT_GT(bytes, 500U) << channel;
}

}  // namespace
}  // namespace test
