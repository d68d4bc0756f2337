#pragma once

#include <string>

namespace _kiv::util {

class KivuUniqueFileGenerator {
public:
    struct Request {
        std::string directory = {};  ///< Created when it is missing. Empty: the working directory.
        std::string prefix = {};
        std::string suffix = {};
        std::string description = {};  ///< What the file is for, in error messages.
        bool lock = false;             ///< The file is read-only, and its name has ".lock" added.
    };

    /// Creates an empty file named `<prefix>20260131_090500_123.<pid><suffix>` after the local time, and returns that
    /// name; empty when it is taken. The caller removes the file.
    static std::string generate(const Request& request);
};

}  // namespace _kiv::util
