#pragma once

// What the mode modifiers and the owner and group maps share: how a text of rules is read, and how the rules are kept.

#include <optional>
#include <string>
#include <utility>

#include "runtime/core/cursor_list.h"

namespace _kiv::util {

/// Reads one rule ahead: `start`, then `has_next` and `next`. A syntax error comes out of the call that reads ahead.
template <class Rule, zelt::_rt::TypeText Source>
class RuleParser {
public:
    explicit RuleParser(std::string text) : text_(std::move(text)) {}
    RuleParser(const RuleParser&) = delete;
    virtual ~RuleParser() = default;

    void start() {
        reset();
        rest_ = text_;
        ahead_ = parse_next(*rest_);
    }
    bool has_next() const {
        require_started();
        return ahead_.has_value();
    }
    std::optional<Rule> next() {
        require_started();
        std::optional<Rule> rule = std::exchange(ahead_, std::nullopt);
        if (rule)
            ahead_ = parse_next(*rest_);
        return rule;
    }
    virtual void reset() noexcept {
        rest_.reset();
        ahead_.reset();
    }

protected:
    static constexpr const char* kSource = Source.text;

private:
    /// Takes the next rule off the front of `rest`.
    virtual std::optional<Rule> parse_next(std::string_view& rest) = 0;

    void require_started() const {
        if (!rest_)
            zelt::_rt::throw_internal_error(kSource);
    }

    std::string text_;
    std::optional<std::string_view> rest_;
    std::optional<Rule> ahead_;
};

/// Rules in the order in which they apply. The cursor must be rewound before it is used.
template <class Rule, class Parser, zelt::_rt::TypeText Source>
class RuleList {
public:
    RuleList() = default;
    explicit RuleList(std::string text) { parse(std::move(text)); }

    /// Returns when the text is valid, and throws otherwise.
    static void validate(std::string text) { RuleList().parse(std::move(text)); }

    void add(Rule rule) { rules_.add(std::move(rule)); }
    void parse(std::string text) {
        Parser parser(std::move(text));
        for (parser.start(); parser.has_next();)
            add(*parser.next());
    }
    void clear() noexcept { rules_.clear(); }

    std::size_t size() const noexcept { return rules_.size(); }
    bool is_empty() const noexcept { return rules_.empty(); }
    auto begin() const noexcept { return rules_.begin(); }
    auto end() const noexcept { return rules_.end(); }

    void rewind() noexcept {
        rules_.rewind();
        started_ = true;
    }
    bool has_next() const {
        require(started_);
        return rules_.has_next();
    }
    const Rule& next() {
        require(has_next());
        return rules_.next();
    }

private:
    static void require(bool condition) {
        if (!condition)
            throw zelt::_rt::ZeltIllegalStateException(Source.text);
    }

    zelt::CursorList<Rule> rules_;
    bool started_ = false;
};

}  // namespace _kiv::util
