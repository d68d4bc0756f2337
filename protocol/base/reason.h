#pragma once

#include <cstdint>

namespace _kiv::proto {

/// Why a session, an operation or one file ended. Codes travel between the peers and end up in the result file and in
/// the exit status, so their values are fixed. A peer may send one that has no name here.
using Reason = std::uint16_t;

}  // namespace _kiv::proto

namespace _kiv::reason {

using proto::Reason;

/// Success, or a failure that has no code of its own.
inline constexpr Reason kNone = 0;

// Outcomes of a file that are no errors.
inline constexpr Reason kRemovalDeclined = 0x2C03;

// Negotiation, authentication, operation signals and per-file answers.
inline constexpr Reason kAuthenticationRequired = 0x9004;
inline constexpr Reason kUnknownFileId = 0x9005;
inline constexpr Reason kFindingFilesFailed = 0x9007;
inline constexpr Reason kAuthenticationFailed = 0x9008;
inline constexpr Reason kNegotiationFailed = 0x9009;
inline constexpr Reason kKeyExchangeRequired = 0x900A;
inline constexpr Reason kNoMoreMessages = 0x9FFA;
inline constexpr Reason kIdleTimeout = 0x9FFB;
inline constexpr Reason kApplicationAborted = 0x9FFD;
inline constexpr Reason kSessionAborted = 0x9FFE;
inline constexpr Reason kFileMapFull = 0x9FFF;

// What the file system says of a file.
inline constexpr Reason kFileNotFound = 0xA001;
inline constexpr Reason kFileExists = 0xA002;
inline constexpr Reason kPermissionDenied = 0xA003;
inline constexpr Reason kIsDirectory = 0xA009;
inline constexpr Reason kNotDirectory = 0xA00A;
inline constexpr Reason kSameFile = 0xA00D;
inline constexpr Reason kCannotOverwriteDirectory = 0xA010;
inline constexpr Reason kCannotOverwriteNonDirectory = 0xA011;
inline constexpr Reason kDanglingSymbolicLink = 0xA019;
/// The operation's own check passed over the file; it gets no result record.
inline constexpr Reason kFileSkipped = 0xAFFE;
/// The peer has reported no failure, and no removal either.
inline constexpr Reason kFileNotRemoved = 0xAFFF;

// Connection, transport, session and process.
inline constexpr Reason kNoWelcome = 0xB001;
inline constexpr Reason kConnectFailed = 0xB002;
inline constexpr Reason kRegistryLockTimeout = 0xB801;
inline constexpr Reason kChannelShutDown = 0xBFF3;
inline constexpr Reason kEndPointAlreadyRegistered = 0xBFF4;
inline constexpr Reason kChannelBindFailed = 0xBFF5;
inline constexpr Reason kNoSessionId = 0xBFF6;
inline constexpr Reason kPayloadBufferUnavailable = 0xBFF7;
inline constexpr Reason kFeatureNotNegotiated = 0xBFF8;
/// SIGUSR2, SIGXCPU or SIGXFSZ.
inline constexpr Reason kResourceSignal = 0xBFF9;
inline constexpr Reason kIncompatibleProtocolVersion = 0xBFFA;
inline constexpr Reason kEndPointFailed = 0xBFFB;
inline constexpr Reason kTransportFailed = 0xBFFC;
inline constexpr Reason kSessionFailed = 0xBFFD;
inline constexpr Reason kUnknownEndPoint = 0xBFFE;
inline constexpr Reason kProtocolInternalError = 0xBFFF;

/// The library was shut down under a command.
inline constexpr Reason kLibraryShutDown = 0xFFFD;
/// One of our own exceptions that carried no reason.
inline constexpr Reason kInternalError = 0xFFFE;
/// A standard or unknown exception.
inline constexpr Reason kUnexpectedError = 0xFFFF;

/// Assigned in the protocol, but produced by nothing here. Not free for new uses.
inline constexpr Reason kReserved[] = {0x2001, 0x2002, 0x2003, 0x2401, 0x2C01, 0x2C02, 0x2C04, 0x9001, 0x9002,
                                       0x9003, 0x9006, 0xA004, 0xA005, 0xA006, 0xA007, 0xA008, 0xAFFD};

constexpr bool is_error(Reason code) noexcept {
    return code >= 0x8000;
}

/// True when the code ends the whole session rather than one operation.
constexpr bool ends_session(Reason code) noexcept {
    return code == kIdleTimeout || code == kApplicationAborted || code == kConnectFailed || code == kTransportFailed;
}

}  // namespace _kiv::reason
