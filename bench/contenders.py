"""The commands that are compared, and how one run of them is timed and checked."""

import contextlib
import os
import re
import resource
import shlex
import subprocess
import threading
import time
from dataclasses import dataclass
from typing import NamedTuple

import processes

HOST = "127.0.0.1"
TARGET = "target"

_TRANSPORT_OPTIONS = {"tcp": [], "xarn": ["--xarn"], "ws": ["--ws"], "wss": ["--wss", "--wss-no-check-certificate"]}

# The line of one entry, and what in it names the entry. The lines of the targets and of the end say nothing of one.
_KDEL_ENTRY = re.compile(rb"^(?:OK|NG) [0-9A-F]{4} (?:DE|DX|FR) [0-9A-F]{8} (.*)$", re.MULTILINE)
# rm -v says "removed directory" of a directory, and our trees report only files.
_RM_FILE = re.compile(rb"^removed '(.*)'$", re.MULTILINE)


class Server(NamedTuple):
    pid: int
    port: int


class Run(NamedTuple):
    seconds: float
    # Of the contender and of what serves it, as far as the machine counts it.
    cpu_seconds: float


@dataclass
class Contender:
    command: list
    # Where it writes a line for each file, in the working directory.
    report: str = ""
    entry_line: re.Pattern = None
    leaves_top_directory: bool = False
    # The process that serves it, whose children do its work there.
    server: int = None


class Arena:
    """The trial's folder with its servers: everything that a case needs to run a contender."""

    def __init__(self, trial, kdel, environment, servers, sshd):
        self.servers = servers
        self.target = trial / "served" / TARGET
        self._work = trial / "work"
        self._kdel = kdel
        self._environment = environment
        self._sshd = sshd
        self._empty = trial / "empty"
        self._empty.mkdir()

    def kdel(self, *options, forced=True, transport="tcp", port=None, target=TARGET, report=".kiv.out"):
        """Forced unless told otherwise, as `rm -rf` is: unforced, the server tests each file for a question."""
        address = f"alice@{HOST}:{port or self.servers[transport].port}:{target}"
        out = [f"--kiv-out={report}"] if report != ".kiv.out" else []
        command = [self._kdel, "-Rf" if forced else "-R", *_TRANSPORT_OPTIONS[transport], *out, *options, address]
        return Contender(command, report, _KDEL_ENTRY, server=self.servers[transport].pid)

    def rm(self, target=None):
        return Contender(["rm", "-rf", target or self.target])

    def ssh(self, target=None, report="output"):
        command = [*self._sshd.command, HOST, "rm", "-rfv", shlex.quote(str(target or self.target))]
        return Contender(command, report, _RM_FILE, server=self._sshd.pid)

    def rsync(self):
        command = ["rsync", "-a", "--delete", "-e", shlex.join(self._sshd.command), f"{self._empty}/",
                   f"{HOST}:{self.target}/"]
        return Contender(command, leaves_top_directory=True, server=self._sshd.pid)

    @contextlib.contextmanager
    def confined(self, cpus):
        """Both sides of every contender run on those processors only, the servers included."""
        # What this process starts is confined as it is.
        servers = [os.getpid(), self.servers["tcp"].pid, self._sshd.pid]
        everywhere = os.sched_getaffinity(0)
        try:
            processes.confine([pid for server in servers for pid in processes.family(server)], cpus)
            yield
        finally:
            processes.confine([pid for server in servers for pid in processes.family(server)], everywhere)

    def start(self, contender, stdin=subprocess.DEVNULL, stdout=None, output="output"):
        with open(self._work / output, "wb") as written:
            return subprocess.Popen(contender.command, cwd=self._work, env=self._environment, stdin=stdin,
                                    stdout=stdout or written, stderr=written)

    def check(self, contender, process, tree, output="output"):
        """Ends the benchmark unless everything is gone and reported. Clears the way for the next run."""
        if process.returncode == 0 and contender.leaves_top_directory:
            self.target.rmdir()
        if process.returncode != 0 or os.path.lexists(self.target):
            said = (self._work / output).read_text()[-2000:]
            raise SystemExit(f"{contender.command[0]} did not remove {tree} (status {process.returncode}):\n{said}")
        self.check_report(contender, tree.files)
        for leftover in self._work.iterdir():
            leftover.unlink()

    def check_report(self, contender, entries):
        if contender.report:
            require_one_line_each(contender, (self._work / contender.report).read_bytes(), entries)

    def time(self, contender, tree, watch=None):
        """Seconds from the start of the process to its end. `watch` is given the running process."""
        return self.run(contender, tree, watch).seconds

    def run(self, contender, tree, watch=None):
        """The seconds of `time`, and the processor time, which is counted on the serving side for trees only."""
        tree.make(self.target)
        counts_server = contender.server and tree.files > 1
        server_before = processes.family_cpu_seconds(contender.server) if counts_server else 0
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        began = time.perf_counter()
        with self.start(contender) as process:
            if watch:
                watch(process)
        seconds = time.perf_counter() - began
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        used = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
        if counts_server:
            # The serving process ends a moment after its client, and is counted once its parent has waited for it.
            time.sleep(0.2)
            used += processes.family_cpu_seconds(contender.server) - server_before
        self.check(contender, process, tree)
        return Run(seconds, used)

    def burst(self, contenders, directory):
        """Starts them at once, and gives the seconds that each took. Each removes a file of `directory`."""
        directory.make(self.target)
        ended = [0.0] * len(contenders)
        began = time.perf_counter()
        started = [self.start(contender, output=f"output-{number}") for number, contender in enumerate(contenders)]

        def await_end(number):
            started[number].wait()
            ended[number] = time.perf_counter() - began

        waiters = [threading.Thread(target=await_end, args=(number,)) for number in range(len(started))]
        for waiter in waiters:
            waiter.start()
        for waiter in waiters:
            waiter.join()

        for number, (contender, process) in enumerate(zip(contenders, started)):
            if process.returncode != 0:
                said = (self._work / f"output-{number}").read_text()[-2000:]
                raise SystemExit(f"{contender.command[0]} failed in a burst (status {process.returncode}):\n{said}")
            self.check_report(contender, 1)
        if any(self.target.iterdir()):
            raise SystemExit(f"a burst left files in {self.target}")
        self.target.rmdir()
        for leftover in self._work.iterdir():
            leftover.unlink()
        return ended

    def serving_side(self, transport="tcp"):
        return processes.family(self.servers[transport].pid)


def require_one_line_each(contender, report, entries):
    """Ends the benchmark unless the report has one line for each entry, and none for any entry twice."""
    named = contender.entry_line.findall(report)
    if len(named) != entries or len(set(named)) != entries:
        raise SystemExit(f"{contender.command[0]} reported {len(set(named))} of {entries:,} entries "
                         f"in {len(named)} lines")
