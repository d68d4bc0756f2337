#pragma once

#include <memory>
#include <string>

struct X509_name_st;

namespace zelt::security::cert {

/// The distinguished name of a subject or an issuer. Immutable, and cheap to copy.
class ZeltX500Principal {
public:
    explicit ZeltX500Principal(const X509_name_st& name);

    /// As RFC 5280 compares names: letter case, runs of blanks and the type of a string do not count.
    bool equals(const ZeltX500Principal& other) const;

    /// Such as "C=JP, O=Example, CN=host". For people: each value is shown as `printable` shows a name, so that what
    /// a peer put in it can neither start a line nor move a cursor; separators in values are not escaped, so the
    /// text cannot be parsed back.
    std::string to_text() const;
    /// The first common name in UTF-8, whole; empty when there is none.
    std::string get_common_name() const;

private:
    std::shared_ptr<const X509_name_st> name_;
};

}  // namespace zelt::security::cert
