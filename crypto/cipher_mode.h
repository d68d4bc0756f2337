#pragma once

namespace zelt::crypto {

enum class CipherMode { ENCRYPT_MODE = 1, DECRYPT_MODE = 2 };

}  // namespace zelt::crypto
