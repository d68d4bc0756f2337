#include "protocol/codec/operation/control.h"
#include "protocol/codec/operation/extra_options.h"
#include "protocol/codec/operation/path.h"
#include "protocol/codec/operation/text_block.h"
#include "tests/protocol/codec/wire.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

TEST(ControlBodies, HaveTheirFixedLayouts) {
    KivpStructFinExtensionBody fin;
    fin.add_fin_flags(0x80);
    fin.set_fin_code(0x0102);
    expect_wire(fin, "00 00 00 01  80 00 01 02");

    KivpStructOperationIndicatorExtensionBody indicator;
    indicator.add_flags(1);
    indicator.set_operation_type(2);
    indicator.set_operation_id(3);
    expect_wire(indicator, "00 00 00 01  01 02 00 03");

    KivpStructOperationOptionsExtensionBody options;
    options.set_options(0x01020304);
    expect_wire(options, "00 00 00 01  04 03 02 01");

    KivpStructModeExtensionBody mode;
    mode.set_mode_parts(1, 2, 3);
    EXPECT_EQ(expect_wire(mode, "00 00 00 01  10 23 00 00").get_mode_middle(), 2);
}

TEST(ControlBodies, GrowWhenTheyAreExtended) {
    KivpStructOperationModuleControlExtensionBody control;
    control.set_flags(0x40);
    control.set_module_type(3);
    control.set_module_id(4);
    expect_wire(control, "00 00 00 01  40 03 00 04");
    control.add_flags(0x80);
    expect_wire(control, "00 00 00 02  C0 03 00 04" + zeros(8));

    KivpStructNoApplicationIOExtensionBody benchmark;
    benchmark.assign_file_spec(1, 2);
    benchmark.add_flags(0);
    expect_wire(benchmark, "00 00 00 02  00 00 00 01 00 00 00 00 00 00 00 02");
    benchmark.add_flags(0x20);
    benchmark.set_extension_value(3);
    expect_wire(benchmark, "00 00 00 03  00 00 00 01 00 00 00 00 00 00 00 02 20 00 00 00 00 00 00 03");
}

TEST(Paths, TravelAloneOrInLists) {
    KivpStructDestinationExtensionBody destination;
    destination.set_path(bytes_of("/a"));
    expect_wire(destination, "00 06 00 02  00 00 00 02 2F 61" + zeros(6));

    KivpStructPathExtensionBody path;
    path.set_path(9, bytes_of("/a"));
    expect_wire(path, "00 02 00 02  00 09 00 00 00 00 00 02 2F 61 00 00");

    KivpStructDestinationListExtensionBody list;
    list.add_flags(KivpStructDestinationListExtensionBody::kComplete);
    expect_wire(list, "00 00 00 01  80 00 00 00");
    list.add_path(bytes_of("a"));
    list.add_path(bytes_of("bc"));
    const auto received = expect_wire(list, "00 05 00 03  81 00 00 00  01 00 00 01 61  00 00 00 02 62 63" + zeros(5));
    EXPECT_EQ(text_of(received.get_path_checked(1)), "bc");
    EXPECT_THROW(received.get_path_at_path_length(2), KivpStructException);
    EXPECT_THROW(received.get_path_checked(2), std::out_of_range);
}

TEST(PathList, TakesNoMoreThanABodyCanState) {
    KivpStructDestinationListExtensionBody list;
    const Bytes target(21, 't');
    for (int i = 0; i < 2620; ++i)
        list.add_path(target);
    EXPECT_EQ(thrown_by<KivpStructException>([&] { list.add_path(target); }).get_message(),
              "The length of source is over the limit each container.");
    list.add_path(Bytes(16, 'u'));
    list.update_length();
    EXPECT_EQ(list.get_size(), 65528U);
    EXPECT_EQ(decode<KivpStructDestinationListExtensionBody>(written(list)).get_paths_count(), 2621U);
    EXPECT_THROW(KivpStructSourceExtensionBody().add_path(Bytes(65536 + 1)), KivpStructException);
}

TEST(PathList, StopsAtItsStatedLengthWhateverTheFlagsSay) {
    std::string endless = "00 00 00 03  01 00 00 00";
    for (int i = 0; i < 100; ++i)
        endless += " 01 00 00 00";
    MemoryFilter filter(from_hex(endless));
    EXPECT_THROW(KivpStructDestinationListExtensionBody().read(filter), KivpStructException);
    EXPECT_LE(filter.position, 24U);
}

TEST(TextBlock, IsPaddedOnlyInsideABody) {
    KivpStructTextBlock block;
    block.set_flags(1);
    block.set_value1(2);
    block.set_value2(3);
    block.set_value3(4);
    block.set_text(bytes_of("hi"));
    expect_wire(block, "01 00 02 03 00 04 00 02 68 69");

    KivpStructTextBlockExtensionBody body;
    body.set_text_block_text(bytes_of("hi"));
    expect_wire(body, "00 02 00 02  00 00 00 00 00 00 00 02 68 69 00 00");
}

TEST(ExtraOptions, HoldOneRecordABody) {
    KivpStructOperationExtraOptionsExtensionBundle bundle;
    EXPECT_THROW(bundle.get_current_transfer_options(), ZeltIllegalStateException);
    bundle.set_current_options_type(options_type::kRemoteOperation);
    bundle.get_current_remote_operation_options().set_flags(0x21);
    EXPECT_THROW(bundle.set_current_options_type(options_type::kTransfer), ZeltIllegalStateException);
    bundle.append_current_body();

    bundle.set_current_options_type(options_type::kChangeAttributes);
    auto& change = bundle.get_current_change_attributes_options();
    change.set_attribute1(1);
    change.set_attribute5(5);
    change.set_path(bytes_of("a"));
    change.set_path2(bytes_of("bc"));
    change.set_extra(6, 7, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    bundle.append_current_body();

    bundle.set_current_options_type(options_type::kTransfer);
    bundle.get_current_transfer_options().set_option1(0x01020304);
    bundle.append_current_body();
    bundle.set_next_type(body_type::kTextBlock);

    expect_wire(bundle, "17 04 00 02  4F 00 00 00  21 00 00 00" + zeros(4) +
                            "17 07 00 08  0A 00 00 00  91 70 00 00 00 01 00 02  00 00 00 01" + zeros(12) +
                            "00 00 00 05  61 62 63  00 06 00 00 00 07 00 00 00 08 01 02 03 04 05 06 07 08" + zeros(7) +
                            "50 04 00 06  01 00 00 00  08 00" + zeros(30) + "01 02 03 04" + zeros(4));
}

TEST(ExtraOptions, ToleratesASurplusOnlyBehindTransferOptions) {
    using Options = KivpStructOperationExtraOptionsExtensionBody;
    decode<Options>("00 00 00 07  01 00 00 00" + zeros(48));
    EXPECT_TRUE(refuses<Options>("00 00 00 06  0A 00 00 00" + zeros(40)));
    EXPECT_TRUE(refuses<Options>("00 00 00 01  01 00 00 00" + zeros(40)));
    EXPECT_TRUE((refuses<Options, ZeltIllegalArgumentException>("00 00 00 01  02 00 00 00")));
}

TEST(TransferOptions, AnnounceAndWithdrawTheirFields) {
    KivpStructTransferExtraOptions options;
    options.add_option8(4);
    EXPECT_TRUE(expect_wire(options, "00 02" + zeros(4) + "10 00" + zeros(24) + "00 00 80 00  00 04").has_option8(4));
    options.remove_option8(4);
    expect_wire(options, "00 02" + zeros(30) + "00 00 80 00");

    options.reset();
    options.set_path1(0xA000, bytes_of("abc"));
    expect_wire(options, "04 00" + zeros(30) + "A0 00 00 03 61 62 63");
    options.set_path1(0xA000, {});
    options.set_directory({});
    expect_wire(options, zeros(14) + "40 00" + zeros(16) + "00 00");
}

TEST(TransferOptions, WriteEveryKindOfFieldInWireOrder) {
    KivpStructTransferExtraOptions options;
    options.set_option21(0x21);
    options.add_option25(0x25);
    options.add_option20(0x20);
    options.set_data2(0x0D02, bytes_of("d"), bytes_of("xx"));
    options.set_option14(0x14, 0x15, 0x16, {0x17});
    options.set_filter2(bytes_of("2"));
    options.set_filter3(bytes_of("3"));
    options.set_filter1(0x0F, 1, bytes_of("1"));
    options.set_path2(bytes_of("p"));
    options.set_option31(0x31);
    options.set_option6(6);
    expect_wire(options, "0002 0002 0000 0218 00A0 0000 0000 1400 0106" + zeros(14) +
                             "0000000000000006  00000031  0001 70  00008000  0F00 00000001 0001 31  0001 33  0001 32"
                             "0014 00000015 00000016 1700000000000000  0D02 0001 64 0002 7878"
                             "0020  0025  0000000000000021");
}

}  // namespace

}  // namespace _kiv::proto::msg::_struct::body
