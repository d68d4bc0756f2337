#include "auth/stores/credential_scanner.h"

#include <fcntl.h>

#include "runtime/core/descriptor.h"
#include "runtime/core/std/files.h"

namespace _kiv::security {

bool read_to_end(int descriptor, zelt::SecretText& text) {
    constexpr std::size_t kPieceSize = 8192;
    zelt::SecretBytes piece(kPieceSize);
    for (;;) {
        const ssize_t size = zelt::retry_interrupted([&] { return read(descriptor, piece.data(), piece.size()); });
        if (size <= 0)
            return size == 0;
        text.append(zelt::text_of(piece).substr(0, static_cast<std::size_t>(size)));
    }
}

std::optional<CredentialScanner> CredentialScanner::from_file(const std::string& path) {
    const zelt::Descriptor file(zelt_open(path.c_str(), O_RDONLY | O_CLOEXEC));
    zelt::SecretText text;
    if (!file || !read_to_end(file.get(), text))
        return std::nullopt;
    return CredentialScanner(std::move(text));
}

std::optional<CredentialScanner::Credential> CredentialScanner::next() {
    std::optional<Credential> credential;
    while (!credential && !at_end()) {
        const std::string_view line = next_line();
        credential = Credential::from_first_line(line);
        if (!credential && !unread_key_reason_)
            unread_key_reason_ = zelt::security::why_key_is_unread(line);
    }
    while (credential && !credential->is_complete() && !at_end())
        credential->load_line(next_line());
    return credential;
}

std::string_view CredentialScanner::next_line() {
    const std::string_view rest = text_.view().substr(position_);
    const std::string_view line = rest.substr(0, rest.find('\n'));
    position_ += line.size() + 1;
    return line.substr(0, line.find('\r'));
}

}  // namespace _kiv::security
