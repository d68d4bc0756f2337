#pragma once

#include <cstdint>

/// The code by which the element in front of a body announces it. Each body and bundle has its own as `kType`.
namespace _kiv::proto::msg::_struct::body::body_type {

inline constexpr std::uint8_t kEnd = 0;
inline constexpr std::uint8_t kSessionPropertiesResponse = 2;
inline constexpr std::uint8_t kDestination = 5;
inline constexpr std::uint8_t kSource = 6;
inline constexpr std::uint8_t kNoApplicationIO = 7;
inline constexpr std::uint8_t kChallenge = 8;
inline constexpr std::uint8_t kChallengeResponse = 9;
inline constexpr std::uint8_t kBlockCipher = 10;
inline constexpr std::uint8_t kBlockCipherResponse = 11;
inline constexpr std::uint8_t kCompressor = 12;
inline constexpr std::uint8_t kCompressorResponse = 13;
inline constexpr std::uint8_t kMessageDigest = 14;
inline constexpr std::uint8_t kMessageDigestResponse = 15;
inline constexpr std::uint8_t kKeyExchange = 16;
inline constexpr std::uint8_t kKeyExchangeResponse = 17;
inline constexpr std::uint8_t kX509Credential = 18;
inline constexpr std::uint8_t kProtocolVersion = 19;
inline constexpr std::uint8_t kOperationIndicator = 20;
inline constexpr std::uint8_t kFin = 21;
inline constexpr std::uint8_t kOperationOptions = 22;
inline constexpr std::uint8_t kOperationExtraOptions = 23;
inline constexpr std::uint8_t kApplicationAttribute = 25;
inline constexpr std::uint8_t kSessionEnvironmentModifier = 26;
inline constexpr std::uint8_t kOperationModuleControl = 27;
inline constexpr std::uint8_t kSecondaryChannelOption = 28;
inline constexpr std::uint8_t kSecondaryChannelRequest = 29;
inline constexpr std::uint8_t kMode = 65;
inline constexpr std::uint8_t kFileRequest = 66;
inline constexpr std::uint8_t kFileFin = 67;
inline constexpr std::uint8_t kFileIndicator = 68;
inline constexpr std::uint8_t kFileResponse = 69;
inline constexpr std::uint8_t kDirectoryRequest = 70;
inline constexpr std::uint8_t kDataChunkSlice = 71;
inline constexpr std::uint8_t kDataChunkSourceInfo = 72;
inline constexpr std::uint8_t kFileSyncRequest = 73;
inline constexpr std::uint8_t kFileSyncResponse = 74;
inline constexpr std::uint8_t kFileResumeRequest = 75;
inline constexpr std::uint8_t kFileResumeSpec = 76;
inline constexpr std::uint8_t kRemoveFileRequest = 77;
inline constexpr std::uint8_t kSourceIndicator = 78;
inline constexpr std::uint8_t kFileOperation = 79;
inline constexpr std::uint8_t kTextBlock = 80;
inline constexpr std::uint8_t kDestinationList = 81;
inline constexpr std::uint8_t kMakeDirectoryRequest = 82;
inline constexpr std::uint8_t kPath = 83;
inline constexpr std::uint8_t kRenameFileRequest = 84;
inline constexpr std::uint8_t kLinkFileRequest = 85;
inline constexpr std::uint8_t kChangeFileAttributesRequest = 86;
inline constexpr std::uint8_t kFileStat = 87;
inline constexpr std::uint8_t kFileRequestExtraOptions = 88;
inline constexpr std::uint8_t kAbort = 126;
inline constexpr std::uint8_t kError = 127;

}  // namespace _kiv::proto::msg::_struct::body::body_type
