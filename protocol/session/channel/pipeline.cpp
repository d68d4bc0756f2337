#include "protocol/session/channel/pipeline.h"

#include <algorithm>
#include <functional>

#include "protocol/codec/negotiation/compressor.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using filter::ReceiveStage;
using filter::SessionThread;
using filter::StageFlags;
using msg::_struct::body::CompressorFields;
using zelt::_rt::report_current_exception;

constexpr char kSource[] = "_kiv::proto::KivpSessionChannel";

StageFlags flags_of(const CompressionSpec& compression) {
    if (compression.algorithm != CompressorFields::kDeflate)
        return {};
    const StageFlags flags{compression.header_compress, compression.content_compress};
    if (!flags.any())
        zelt_log_info(kSource,
                      "Compression request will be ignored since neither header compression nor content compression "
                      "are specified.");
    return flags;
}

const void* address_of(const auto& part) noexcept {
    return &part;
}

template <class Stage>
const void* address_of(const std::optional<Stage>& stage) noexcept {
    return stage ? &*stage : nullptr;
}

}  // namespace

void SessionLink::take_queued_msgs(msg::MessageSlots& slots) {
    host_.take_next_msgs(slots);
    if (slots.end_of_stream)
        end_point_.set_short_recv_timeout();
}

void SessionLink::end_input() noexcept {
    try {
        host_.on_end_of_receiving();
    } catch (...) {
        report_current_exception(kSource);
    }
}

ChannelPipeline::ChannelPipeline(ChannelHost& host, KivpSessionChannel& channel,
                                 msg::filter::KivpMessageEncryptionFilter* encryption,
                                 msg::filter::KivpMessageDecryptionFilter* decryption)
    : end_point_(*channel.find_transport()),
      session_(host, end_point_),
      receiver_(host, channel, session_),
      sender_(host, channel, session_, receiver_) {
    const KivpSessionProperties& properties = host.get_properties();
    filter::MessageSource* source = &session_;
    filter::MessageSink* sink = &session_;
    const auto links = [&] { return ReceiveStage::Links{*sink, receiver_, host.get_msg_event_listener()}; };
    const auto add_stages = [&](filter::SendStage& send_stage, ReceiveStage& receive_stage) {
        outgoing_.push_back(&send_stage);
        incoming_.push_back(&receive_stage);
        source = &send_stage;
        sink = &receive_stage;
    };

    const CompressionSpec compression = channel.is_loopback() ? CompressionSpec{} : properties.get_compress_spec();
    if (const StageFlags flags = flags_of(compression); flags.any())
        add_stages(compressor_.emplace(*source, receiver_, flags, compression.level),
                   decompressor_.emplace(links(), properties.get_ses_buffer_size_decided()));
    if (encryption) {
        const CipherSpec cipher = properties.get_cipher_spec();
        const StageFlags flags{cipher.header_encrypt, cipher.content_encrypt};
        add_stages(encrypter_.emplace(*source, receiver_, flags, *encryption),
                   decrypter_.emplace(links(), flags, *decryption));
    }

    sender_.set_source(*source);
    receiver_.set_sink(*sink);
    outgoing_.push_back(&sender_);
    incoming_.push_back(&receiver_);
}

void ChannelPipeline::set_chbond_filter(filter::MessageSource& source, filter::MessageSink& sink) {
    const auto link = [&](auto& first, const char* first_name, auto& last, const char* last_name) {
        first.set_source(source);
        zelt_log_debug(kSource, "set_chbond_filter done (%p, %s=%p).", address_of(source), first_name,
                       address_of(first));
        last.set_sink(sink);
        zelt_log_debug(kSource, "set_chbond_filter done (%p, %s=%p).", address_of(source), last_name, address_of(last));
    };
    if (compressor_)
        link(*compressor_, "compressor", *decompressor_, "decompressor");
    else if (encrypter_)
        link(*encrypter_, "encrypter", *decrypter_, "decrypter");
    else
        link(sender_, "sender", receiver_, "receiver");
}

void ChannelPipeline::log_setup() const {
    zelt_log_debug(kSource, "setup done (%p, %p, %p, %p, %p, %p).", address_of(sender_), address_of(receiver_),
                   address_of(encrypter_), address_of(decrypter_), address_of(compressor_), address_of(decompressor_));
}

void ChannelPipeline::teardown() {
    const auto any_running = [](const auto& threads) {
        return std::ranges::any_of(threads, &SessionThread::is_running);
    };
    if (any_running(outgoing_) || any_running(incoming_)) {
        terminate();
        end_point_.close();
    }
    join();
}

void ChannelPipeline::start() {
    try {
        // Each thread finds the one that it feeds running.
        std::for_each(outgoing_.rbegin(), outgoing_.rend(), std::mem_fn(&SessionThread::start));
        std::ranges::for_each(incoming_, &SessionThread::start);
    } catch (...) {
        // A thread that the system would not give leaves its neighbours waiting for work that never comes, and the
        // join after the failure would wait for them for ever.
        terminate();
        throw;
    }
}

void ChannelPipeline::stop() {
    for_each_thread(&SessionThread::stop);
}

void ChannelPipeline::terminate() {
    for_each_thread(&SessionThread::stop_and_mark);
}

void ChannelPipeline::join() {
    for_each_thread(&SessionThread::join);
}

/// In the order in which messages pass them, out and then in.
void ChannelPipeline::for_each_thread(void (SessionThread::*step)()) {
    std::ranges::for_each(outgoing_, step);
    std::for_each(incoming_.rbegin(), incoming_.rend(), std::mem_fn(step));
}

FilterRates ChannelPipeline::get_filter_rates() const noexcept {
    return {.send = sender_.get_throughput(),
            .encryption = encrypter_ ? encrypter_->get_throughput() : 0,
            .compression = compressor_ ? compressor_->get_throughput() : 0};
}

}  // namespace _kiv::proto
