#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "operation/endpoints/initiator_properties.h"
#include "operation/remove/driver/options.h"

namespace _kiv::node {

/// A request to remove: what, how, and all that it takes to reach the server.
class KivnInitiatorRemoveProperties final : public KivnInitiatorProperties {
public:
    std::unique_ptr<KivnProperties> clone() const override {
        return std::make_unique<KivnInitiatorRemoveProperties>(*this);
    }

    void add_target(std::string path) { targets_.push_back(std::move(path)); }
    std::size_t get_target_count() const noexcept { return targets_.size(); }
    const std::vector<std::string>& get_targets() const noexcept { return targets_; }

    KIV_PROPERTY(bool, is_force, set_force, force_);
    KIV_PROPERTY(bool, is_recursive, set_recursive, recursive_);
    KIV_PROPERTY(bool, is_del_empty_dir, set_del_empty_dir, del_empty_dir_);
    /// Carried to the peer, where nothing acts on it.
    KIV_PROPERTY(bool, get_option_08, set_option_08, option_08_);
    KIV_PROPERTY(bool, is_prompt_every, set_prompt_every, prompt_every_);
    KIV_PROPERTY(bool, is_prompt_once, set_prompt_once, prompt_once_);
    driver::remove::RemoveOptions get_remove_options() const noexcept {
        return {force_, recursive_, del_empty_dir_, option_08_, prompt_every_, prompt_once_};
    }

private:
    std::vector<std::string> targets_;
};

}  // namespace _kiv::node
