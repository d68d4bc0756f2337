#include "protocol/messages/transport_statistics.h"

#include <cstdio>

namespace _kiv::proto::msg {

void KivpTransportStatistics::print() const {
    std::printf("Transport statistics : tx/rx %llu bytes/%llu bytes\n",
                static_cast<unsigned long long>(values_.tx_bytes), static_cast<unsigned long long>(values_.rx_bytes));
}

}  // namespace _kiv::proto::msg
