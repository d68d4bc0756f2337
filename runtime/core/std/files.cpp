/*
 * Creates files and directories with the stored masks taken out of their mode, and keeps a copy of
 * the umask. The masks are process-wide atomics that the wrappers read whenever they are called.
 * The kernel still applies the process's own umask afterwards, so a new file can only lose further
 * bits.
 */
#include "runtime/core/std/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "runtime/core/descriptor.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace {

constexpr char kSource[] = "zelt/_std/umask";

constinit std::atomic<mode_t> stored_umask = 0;
constinit std::atomic<mode_t> stored_file_mask = 0;
constinit std::atomic<mode_t> stored_dir_mask = 0;

struct StreamMode {
    const char* key;
    int flags;
};

// Searched in order for a key inside the mode, so "r+" must stand before "r", which it contains.
constexpr StreamMode kStreamModes[] = {
    {"r+", O_RDWR},
    {"r", O_RDONLY},
    {"w+", O_RDWR | O_CREAT | O_TRUNC},
    {"w", O_WRONLY | O_CREAT | O_TRUNC},
    {"a+", O_RDWR | O_CREAT | O_APPEND},
    {"a", O_WRONLY | O_CREAT | O_APPEND},
};

}  // namespace

void zelt_set_umask_from_process() noexcept {
    // The umask can be read only by setting it. It is 0 until the second call puts it back, so no
    // other thread should create files meanwhile.
    stored_umask = umask(0);
    umask(stored_umask);
}

void zelt_set_umask(mode_t value) noexcept {
    stored_umask = value;
}

mode_t zelt_get_umask() noexcept {
    return stored_umask;
}

std::optional<mode_t> validate_umask(const std::string& text) {
    mode_t value = 0;
    if (std::sscanf(text.c_str(), "%o", &value) != 1)
        return std::nullopt;
    zelt_log_debug(kSource, "validate_umask input %s", text.c_str());
    // Printing the value back rejects what `sscanf` lets through, such as trailing text. "022"
    // matches at width 3 and gives 18; "00022" matches at no width.
    for (int width = 4; width > 0; --width) {
        const std::string printed = zelt::_rt::format_text("%0*o", width, value);
        zelt_log_debug(kSource, "validate_umask value for umask validation (p0%do): %s", width, printed.c_str());
        if (printed == text)
            return value;
    }
    return std::nullopt;
}

void zelt_set_file_modes(mode_t file_mask, mode_t dir_mask) noexcept {
    stored_file_mask = file_mask;
    stored_dir_mask = dir_mask;
}

void zelt_clear_file_modes() noexcept {
    zelt_set_file_modes(0, 0);
}

bool zelt_has_file_modes() noexcept {
    return zelt_has_file_mask() || zelt_has_dir_mask();
}

bool zelt_has_file_mask() noexcept {
    return stored_file_mask != 0;
}

bool zelt_has_dir_mask() noexcept {
    return stored_dir_mask != 0;
}

mode_t zelt_get_file_mask() noexcept {
    return stored_file_mask;
}

mode_t zelt_get_dir_mask() noexcept {
    return stored_dir_mask;
}

int zelt_open(const char* path, int flags, mode_t mode) noexcept {
    // A mode of 0666 with a file mask of 027 becomes 0640.
    return open(path, flags, mode & ~stored_file_mask);
}

std::FILE* zelt_fopen(const char* path, const char* mode) noexcept {
    if (!zelt_has_file_mask())
        return std::fopen(path, mode);

    const auto* found = std::ranges::find_if(
        kStreamModes, [&](const StreamMode& known) { return zelt::_rt::zelt_strcasestr(mode, known.key) != nullptr; });
    if (found == std::end(kStreamModes)) {
        errno = EINVAL;
        return nullptr;
    }
    zelt::Descriptor descriptor(zelt_open(path, found->flags, DEFFILEMODE));
    std::FILE* stream = descriptor ? fdopen(descriptor.get(), mode) : nullptr;
    // The stream now owns the descriptor and closes it; without a stream it stays with
    // `descriptor`.
    if (stream)
        static_cast<void>(descriptor.release());
    return stream;
}

int zelt_mkdir(const char* path, mode_t mode) noexcept {
    return mkdir(path, mode & ~stored_dir_mask);
}
