#pragma once

// A user database of the test's own. Homes and names come from the database, so setting HOME would isolate nothing.

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace test {

struct Accounts {
    std::vector<std::string> users = {};   ///< Lines of a passwd file.
    std::vector<std::string> groups = {};  ///< Lines of a group file.
};

/// The passwd line that gives this process's ids another name and home.
std::string own_account(const std::string& name, const std::string& home);

/// The environment under which a child process sees these accounts and no others. Their files go into `dir`.
std::vector<std::string> environment_for(const Accounts& accounts, const TempDir& dir);

/// Runs the current test again, in a process that sees these accounts, and fails when it fails there. Gives true here
/// and false there, so a test begins with `if (rerun_with(...)) return;`.
bool rerun_with(const Accounts& accounts, const std::vector<std::string>& environment = {});

}  // namespace test
