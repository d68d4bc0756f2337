"""Measures kdel and prints a Markdown table. scripts/bench prepares the trial and starts this."""

import argparse
import dataclasses
import os
import platform
import re
from pathlib import Path

from cases import CASES, FULL, TINY
from contenders import Arena, Server
from sshd import private_sshd


def parse_arguments():
    parser = argparse.ArgumentParser(prog="scripts/bench")
    parser.add_argument("cases", nargs="*", metavar="CASE", help=f"{', '.join(CASES)} (default: all)")
    parser.add_argument("--tiny", action="store_true", help="only show that the benchmark works")
    parser.add_argument("--rounds", type=int, metavar="N", help=f"runs for each median (default: {FULL.rounds})")
    parser.add_argument("--trial", type=Path, required=True, help=argparse.SUPPRESS)
    parser.add_argument("--kdel", required=True, help=argparse.SUPPRESS)
    parser.add_argument("--env", action="append", required=True, help=argparse.SUPPRESS)
    parser.add_argument("--server", action="append", nargs=3, required=True, help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if unknown := set(arguments.cases) - set(CASES):
        parser.error(f"no case {', '.join(unknown)}")
    return arguments


def describe_machine():
    model = re.search(r"model name\s*: (.*)", Path("/proc/cpuinfo").read_text())
    return (f"{model[1] if model else platform.machine()}, {len(os.sched_getaffinity(0))} cores, "
            f"Linux {platform.release().split('-')[0]}; load average {os.getloadavg()[0]:.1f} at the start.")


def print_cells(*cells):
    print("|", " | ".join(cells), "|", flush=True)


def print_row(row):
    if row.figure is None:
        print_cells(row.case, row.measured, row.compared_with, "not measured", f"≤ {row.limit}: not measured")
        return
    verdict = "met" if row.figure <= row.limit else "**missed**"
    print_cells(row.case, row.measured, row.compared_with, f"{row.figure:.{row.decimals}f}{row.unit}{row.aside}",
                f"≤ {row.limit}: {verdict}")


def main():
    arguments = parse_arguments()
    scale = TINY if arguments.tiny else FULL
    scale = dataclasses.replace(scale, rounds=arguments.rounds or scale.rounds)
    # WebSocket would take a proxy from the environment.
    environment = {name: value for name, value in os.environ.items() if name.lower() != "http_proxy"}
    environment.update(setting.split("=", 1) for setting in arguments.env)
    servers = {transport: Server(int(pid), int(port)) for transport, pid, port in arguments.server}

    with private_sshd(arguments.trial, environment) as sshd:
        arena = Arena(arguments.trial, arguments.kdel, environment, servers, sshd)
        print(describe_machine(), end="\n\n")
        print_cells("case", "`kdel`", "compared with", "result", "target")
        print_cells("---", "---:", "---", "---", "---")
        for name in arguments.cases or CASES:
            for row in CASES[name](arena, scale):
                print_row(row)


if __name__ == "__main__":
    main()
