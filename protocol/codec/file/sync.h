#pragma once

#include "protocol/codec/bundle.h"
#include "protocol/codec/file/members.h"

namespace _kiv::proto::msg::_struct::body {

/// Asks about one path, with a sync mode that is carried unchanged.
class KivpStructFileSyncRequestExtensionBody final
    : public Body<"FileSyncRequest", body_type::kFileSyncRequest, Length::kOpen, Trace::kElided>,
      public FlagByte {
public:
    static constexpr std::uint8_t kHasSyncMode = 0x80;

    bool is_sync_mode(std::uint8_t mode) const noexcept { return sync_mode_ == mode; }
    /// The only one of the three that touches the flag: a mode of 0 is not sent.
    void set_sync_mode(std::uint8_t mode) noexcept;
    void store_sync_mode(std::uint8_t mode) noexcept { sync_mode_ = mode; }
    void clear_sync_mode() noexcept { sync_mode_ = 0; }

    void set_path(std::uint8_t type, ByteView path);
    std::uint8_t get_path_type() const noexcept { return path_type_; }
    KIV_STRING(get_path, get_path_length, path_);

private:
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override { return hex_fields(path_type_, flags_, path_, sync_mode_); }

    std::uint8_t path_type_ = 0;
    std::uint8_t sync_mode_ = 0;
    Bytes path_;
};

/// Acknowledges a sync request; an Error body follows when that failed.
class KivpStructFileSyncResponseExtensionBody final
    : public Body<"FileSyncResponse", body_type::kFileSyncResponse, Length::kOpen, Trace::kWriteOnly> {
    void code(Fields&) override {}
};

class FileSyncRequestMember {
public:
    KIV_TEST(is_file_sync_request_sync_mode, sync_request_, is_sync_mode, std::uint8_t);
    KIV_SET(set_file_sync_request_sync_mode, sync_request_, set_sync_mode, std::uint8_t);
    KIV_DO(clear_file_sync_request_sync_mode, sync_request_, clear_sync_mode);
    KIV_GET(get_file_sync_request_flags, sync_request_, get_flags);
    KIV_TEST(has_file_sync_request_flags, sync_request_, has_flags, std::uint8_t);
    KIV_SET(add_file_sync_request_flags, sync_request_, add_flags, std::uint8_t);
    KIV_SET(remove_file_sync_request_flags, sync_request_, remove_flags, std::uint8_t);
    KIV_SET_TYPED(set_file_sync_request_path, sync_request_, set_path);
    KIV_GET(get_file_sync_request_path_type, sync_request_, get_path_type);
    KIV_GET(get_file_sync_request_path, sync_request_, get_path);
    KIV_GET(get_file_sync_request_path_length, sync_request_, get_path_length);

protected:
    KivpStructFileSyncRequestExtensionBody sync_request_;
};

/// `68 73 126?`
class KivpStructFileSyncRequestExtensionBundle final
    : public Bundle<KivpStructFileSyncRequestExtensionBundle, "FileSyncRequest", body_type::kFileIndicator>,
      public FileIndicatorMember,
      public FileSyncRequestMember,
      public AbortMember {
public:
    /// Drops the abort body and the next type.
    void clear();

private:
    friend Bundle;

    template <class Visit>
    void list_members(Visit& visit) {
        visit(file_indicator_, sync_request_, abort_);
    }
    void read_members(MemberReader& reader) override;
};

/// `68 74 127?`; of several received errors the last is kept.
class KivpStructFileSyncResponseExtensionBundle final
    : public Bundle<KivpStructFileSyncResponseExtensionBundle, "FileSyncResponse", body_type::kFileIndicator>,
      public FileIndicatorMember,
      public ErrorMember {
public:
    /// Drops the error body and the next type.
    void clear();

private:
    friend Bundle;

    template <class Visit>
    void list_members(Visit& visit) {
        visit(file_indicator_, response_, error_);
    }
    void read_members(MemberReader& reader) override;

    KivpStructFileSyncResponseExtensionBody response_;
};

}  // namespace _kiv::proto::msg::_struct::body
