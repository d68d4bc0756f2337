#include "auth/tokens/signature_ahead.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "runtime/core/std/log.h"

namespace _kiv::auth::token {
namespace {

/// Far beyond what reading a key file and signing take; past it the caller signs for itself.
constexpr std::chrono::seconds kPatience{10};

}  // namespace

KivsaRsaSignatureAhead::KivsaRsaSignatureAhead(KeyFinder find_key, zelt::SecretText passphrase,
                                               SignatureAlgorithm algorithm)
    : passphrase_(std::move(passphrase)), algorithm_(algorithm) {
    try {
        thread_ = std::thread([this, find_key = std::move(find_key)] { run(find_key); });
    } catch (const std::system_error&) {
        // Without a thread the token signs for itself, as it would have to anyway.
        is_finished_ = true;
    }
}

KivsaRsaSignatureAhead::~KivsaRsaSignatureAhead() {
    if (thread_.joinable())
        thread_.join();
}

std::optional<KivsaRsaSignature> KivsaRsaSignatureAhead::take(std::string_view key_text, std::string_view passphrase,
                                                              SignatureAlgorithm algorithm) {
    std::unique_lock lock(mutex_);
    if (!finished_.wait_for(lock, kPatience, [this] { return is_finished_; }))
        return std::nullopt;
    if (algorithm != algorithm_ || key_text != key_text_.view() || !(zelt::SecretText(passphrase) == passphrase_))
        return std::nullopt;
    return std::exchange(signature_, std::nullopt);
}

void KivsaRsaSignatureAhead::run(const KeyFinder& find_key) noexcept {
    const zelt::_std::LogSilence silence;
    zelt::SecretText key_text;
    try {
        key_text = find_key();
        if (!key_text.empty())
            return finish(key_text, sign_fresh_message(key_text.view(), passphrase_.view(), algorithm_));
    } catch (...) {
        // Such as a key that is damaged or locked: the token that signs for itself meets it too, and says so.
    }
    finish({}, std::nullopt);
}

void KivsaRsaSignatureAhead::finish(zelt::SecretText key_text, std::optional<KivsaRsaSignature> signature) {
    {
        const std::scoped_lock lock(mutex_);
        key_text_ = std::move(key_text);
        signature_ = std::move(signature);
        is_finished_ = true;
    }
    finished_.notify_all();
}

}  // namespace _kiv::auth::token
