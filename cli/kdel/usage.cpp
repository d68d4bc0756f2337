#include "cli/kdel/usage.h"

#include <cstdio>

namespace _kiv::_cli::kdel {
namespace {

constexpr char kBasics[] =
    "Usage: kdel [OPTION]... [USER@]HOST:[PORT:]TARGET [:TARGET]...\n"
    "   or: kdel [OPTION]... --host=HOST [--port=PORT] [--user=USER] TARGET...\n"
    "\n"
    "The kdel attempts to remove the files specified on the command line. By\n"
    "default, it does not remove directories.\n"
    "If the permissions of the file do not permit writing, and the standard \n"
    "input device is a terminal, the user is prompted (on the standard error \n"
    "output) for confirmation.\n"
    "\n"
    "  -f, --force                 remove the files without prompting for \n"
    "                              confirmation, regardless of the file's \n"
    "                              permissions\n"
    "  -R, --recursive             remove files each directory recursively\n"
    "  -d, --dir                   remove empty directories\n"
    "  -i                          prompt before every removal\n"
    "  -I                          prompt once before removal\n"
    "  -n, --no-diskio=BENCH_SPEC  test transport I/O operation for remove \n"
    "                              without local I/O operation at sender and \n"
    "                              receiver\n"
    "                                BENCH_SPEC := NUM_FILES:FILE_SIZE\n"
    "                                '0:0' is a special value for performing \n"
    "                                this test along actual directory structure\n"
    "  -V, --version               output version information and exit\n"
    "  -h, --help                  display this help and exit\n"
    "\n"
    "\n"
    "      --host=HOST             a server host\n"
    "      --port=PORT             a port number of a server on the server\n"
    "      --user=USER             a user name used to connect to the host\n"
    "      --password=PASSWORD     a password for the user on the host or a pass\n"
    "                              phrase of your private key\n"
    "\n";

constexpr char kHint[] = "Please type '-hh' for more details of transport options and other options.\n";

constexpr char kDetails[] =
    "Xarn options:                         \n"
    "  --xarn                      use the Xarn protocol over UDP\n"
    "                              (Xarn2)\n"
    "  --xarn-cong=HMODE           request HMODE for an Xarn congestion control\n"
    "                              HMODE is F(FAIR), S(FAIR_FAST_START), \n"
    "                              M(MODEST), A(AGGRESSIVE) or D(DEFAULT)\n"
    "  --xarn-mss=HMSS             determine an MSS of Xarn by HMSS\n"
    "                              HMMS is a size in bytes (supposed to be MTU \n"
    "                              - 44 bytes), N(NONE) or D(DEFAULT)\n"
    "  --xarn-sndbuf=HSNDBUF       request HSNDBUF for a sending buffer size in \n"
    "                              maximum on Xarn\n"
    "                              HSNDBUF is a size in bytes, e.g. 100MB, or \n"
    "                              D(DEFAULT).\n"
    "  --xarn-rcvbuf=HRCVBUF       request HRCVBUF for a receiving buffer size \n"
    "                              in maximum on Xarn\n"
    "                              HRCVBUF is a size in bytes, e.g. 200MB, or \n"
    "                              D(DEFAULT).\n"
    "\n"
    "WS/WSS options:                         \n"
    "  --wss                       use WebSocket protocol with SSL/TLS\n"
    "  --ws                        use WebSocket protocol without SSL/TLS\n"
    "  --ws-proxy-direct           disable proxy and connect in direct\n"
    "  --ws-proxy=PROXY            use a proxy specified on WebSocket protocol \n"
    "                              including SSL/TLS\n"
    "  --wss-no-check-certificate  ignore checking server certificates on \n"
    "                              SSL/TLS\n"
    "\n"
    "Other options:                         \n"
    "  --config-test               run syntax tests for a configuration file and \n"
    "                              command-line arguments, display it and exit\n"
    "  --config-file=FILE          specify a path for a configuration file\n"
    "  --config-option=OPTION      apply OPTION to the configuration\n"
    "  --log-file=FILE             specify a path where outputting logs\n"
    "  --stat-log-file=PATH        specify a path where outputting logs for \n"
    "                              statistics\n"
    "  --kiv-out=FILE              save running results each file into FILE \n"
    "                              instead of .kiv.out\n"
    "  --multi-run=PATH[:SWITCH]   a logging mode for multiple clients running \n"
    "                              at a directory or going out to the background\n"
    "                               PATH : a base to save statistics and logs\n"
    "                               SWITCH : specify what should be saved\n"
    "                                 'A' indicates application statistics\n"
    "                                 'T' indicates transport statistics\n"
    "                                 'R' indicates a running record\n"
    "                                 'L' indicates an application log\n"
    "                                 'FULL' means 'ATRL'\n"
    "                                 'THRU' means the default\n"
    "  --include-conf-from-cwd     Include conf path relative from working dir\n"
    "  --no-earlier-serv-compat    Don't try earlier server compatibility\n";

}  // namespace

void kdel_print_usage(int help_count) {
    std::printf("%s%s\n", kBasics, help_count > 1 ? kDetails : kHint);
}

}  // namespace _kiv::_cli::kdel
