#pragma once

#include <set>

#include "product/services/protocol_version.h"

namespace _kiv::proto::version {

/// What older peers do not understand, numbered from 1 to `kLast`. The numbers without a name belong to operations
/// other than ours; they still count when the lowest sufficient version is worked out.
enum class Feature {
    kEndOfMessagesNotice = 1,
    kOperationOptions = 3,
    kMissingHomeDirectory = 4,
    kDocumentRootAccess = 5,
    kApplicationAttributes = 8,
    kEnvironmentModifiers = 9,
    kSendTimeoutMonitoring = 15,
    kSecondaryChannels = 16,
    kNoApplicationIO = 17,
    kTrailingTargets = 18,
    kVersionExtension = 19,
    kLast = 25,
};

using FeatureSet = std::set<Feature>;

class KivpProtocolVersionUtility {
public:
    /// A later version need not carry what an earlier one does: 1.5 has features that 2.0 lacks.
    static bool is_available(Feature feature, Version version) noexcept;
    static FeatureSet all_features();
    /// The lowest version that carries all of `features`; `fallback` when none does.
    static Version min_version_for(const FeatureSet& features, Version fallback);
};

}  // namespace _kiv::proto::version
