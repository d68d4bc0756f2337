/*
 * Builds the header and record objects that describe transfer output. The factories take their
 * strings by value and move them into the new object, so a caller who passes a temporary pays for
 * no copy. Allocation goes through the same wrapper in both.
 */
#include "kiv/output/transfer_output.h"

#include "api/spi/utility.h"

namespace kiv::output::parser {

using zelt::_rt::translate_bad_alloc;

std::unique_ptr<KivTransferOutputHeader> KivTransferOutputHeader::create(std::uint32_t first, std::string text,
                                                                         std::uint32_t second) {
    return translate_bad_alloc("kiv::output::parser::KivTransferOutputHeader", [&] {
        // The order changes here: `create` takes the text between the two numbers, the constructor
        // takes it last.
        return std::make_unique<KivTransferOutputHeader>(first, second, std::move(text));
    });
}

std::string KivTransferOutputHeader::make_target_text(const std::string& host, std::uint16_t port,
                                                      const std::string& path) {
    // The remove command's TARGET lines use the same helper, so both show a target in one form.
    return _spi::KivSpiUtility::target_text(host, port, path);
}

KivTransferOutputRecord::KivTransferOutputRecord(std::string status, Reason reason, std::string kind,
                                                 std::uint32_t file_id, std::uint32_t target_index, std::string path)
    : status_(std::move(status)),
      reason_(reason),
      kind_(std::move(kind)),
      file_id_(file_id),
      target_index_(target_index),
      path_(std::move(path)) {}

std::unique_ptr<KivTransferOutputRecord> KivTransferOutputRecord::create(std::string status, Reason reason,
                                                                         std::string kind, std::uint32_t file_id,
                                                                         std::uint32_t target_index, std::string path) {
    return translate_bad_alloc("kiv::output::parser::KivTransferOutputRecord", [&] {
        // `file_id` and `target_index` have the same type, so exchanging them would compile
        // without a word.
        return std::make_unique<KivTransferOutputRecord>(std::move(status), reason, std::move(kind), file_id,
                                                         target_index, std::move(path));
    });
}

}  // namespace kiv::output::parser
