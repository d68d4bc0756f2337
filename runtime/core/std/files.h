#pragma once

// Every file and directory that the program creates goes through these, so that the creation masks apply. They fail
// as the system calls do: -1 or null, and `errno`.

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

// The umask as it was at start-up, or as it was stored later. Storing it does not change the process's.
void zelt_set_umask_from_process() noexcept;
void zelt_set_umask(mode_t value) noexcept;
mode_t zelt_get_umask() noexcept;

/// The value of an octal text of at most four digits when it has leading zeros.
std::optional<mode_t> validate_umask(const std::string& text);

// Bits taken from the mode of new files and directories on top of the umask; 0 is "not set".
void zelt_set_file_modes(mode_t file_mask, mode_t dir_mask) noexcept;
void zelt_clear_file_modes() noexcept;
bool zelt_has_file_modes() noexcept;
bool zelt_has_file_mask() noexcept;
bool zelt_has_dir_mask() noexcept;
mode_t zelt_get_file_mask() noexcept;
mode_t zelt_get_dir_mask() noexcept;

int zelt_open(const char* path, int flags, mode_t mode = 0) noexcept;
std::FILE* zelt_fopen(const char* path, const char* mode) noexcept;
int zelt_mkdir(const char* path, mode_t mode) noexcept;
