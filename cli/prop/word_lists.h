#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/prop/property.h"

namespace _kiv::_cli::_common::prop {

/// Words of a fixed vocabulary, in its spelling. The first `set_words` replaces the list and later ones add to it.
class WordList : public KivCLICompositeProperty {
public:
    using KivCLICompositeProperty::KivCLICompositeProperty;

    std::size_t count() const noexcept { return words_.size(); }
    const std::string& at(std::size_t index) const { return words_.at(index); }
    Words words() const noexcept { return words_; }

    void clear() noexcept { words_.clear(); }
    /// Makes the next `set_words` replace the list again.
    void reset_replaced() noexcept { replaced_ = false; }

protected:
    struct Vocabulary {
        const char* source;
        std::span<const std::string_view> words;
    };
    virtual Vocabulary vocabulary() const = 0;

private:
    void take_text(std::string_view text) override;
    void take_words(Words words) override;

    std::vector<std::string> words_;
    bool replaced_ = false;
};

template <class Self>
class ConcreteWordList : public ConcreteProperty<Self, WordList> {
public:
    using ConcreteProperty<Self, WordList>::ConcreteProperty;

    static Self from_words(std::string name, Words words) {
        Self list(std::move(name), /*specified=*/true);
        list.set_words(words);
        return list;
    }
};

class KivCLIAcceptableCryptMethodProperty final : public ConcreteWordList<KivCLIAcceptableCryptMethodProperty> {
    using ConcreteWordList::ConcreteWordList;
    Vocabulary vocabulary() const override;
};

class KivCLIAcceptableDigestMethodProperty final : public ConcreteWordList<KivCLIAcceptableDigestMethodProperty> {
    using ConcreteWordList::ConcreteWordList;
    Vocabulary vocabulary() const override;
};

class KivCLITransportCharEncodingProperty final : public ConcreteWordList<KivCLITransportCharEncodingProperty> {
    using ConcreteWordList::ConcreteWordList;
    Vocabulary vocabulary() const override;
};

}  // namespace _kiv::_cli::_common::prop
