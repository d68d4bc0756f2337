"""The commands that are compared, and how one run of them is timed and checked."""

import os
import shlex
import subprocess
import time
from dataclasses import dataclass
from typing import NamedTuple

import processes

HOST = "127.0.0.1"
TARGET = "target"

_TRANSPORT_OPTIONS = {"tcp": [], "xarn": ["--xarn"], "ws": ["--ws"], "wss": ["--wss", "--wss-no-check-certificate"]}


class Server(NamedTuple):
    pid: int
    port: int


@dataclass
class Contender:
    command: list
    # Where it writes a line for each file, in the working directory.
    report: str = ""
    leaves_top_directory: bool = False


class Arena:
    """The trial's folder with its servers: everything that a case needs to run a contender."""

    def __init__(self, trial, kdel, environment, servers, ssh):
        self.servers = servers
        self.target = trial / "served" / TARGET
        self._work = trial / "work"
        self._kdel = kdel
        self._environment = environment
        self._ssh = ssh
        self._empty = trial / "empty"
        self._empty.mkdir()

    def kdel(self, *options, transport="tcp", port=None):
        address = f"alice@{HOST}:{port or self.servers[transport].port}:{TARGET}"
        return Contender([self._kdel, "-R", *_TRANSPORT_OPTIONS[transport], *options, address], report=".kiv.out")

    def rm(self):
        return Contender(["rm", "-rf", self.target])

    def ssh(self):
        return Contender([*self._ssh, HOST, "rm", "-rfv", shlex.quote(str(self.target))], report="output")

    def rsync(self):
        command = ["rsync", "-a", "--delete", "-e", shlex.join(self._ssh), f"{self._empty}/", f"{HOST}:{self.target}/"]
        return Contender(command, leaves_top_directory=True)

    def start(self, contender, stdin=subprocess.DEVNULL, stdout=None):
        with open(self._work / "output", "wb") as output:
            return subprocess.Popen(contender.command, cwd=self._work, env=self._environment, stdin=stdin,
                                    stdout=stdout or output, stderr=output)

    def check(self, contender, process, tree):
        """Ends the benchmark unless everything is gone and reported. Clears the way for the next run."""
        if process.returncode == 0 and contender.leaves_top_directory:
            self.target.rmdir()
        if process.returncode != 0 or os.path.lexists(self.target):
            output = (self._work / "output").read_text()[-2000:]
            raise SystemExit(f"{contender.command[0]} did not remove {tree} (status {process.returncode}):\n{output}")
        if contender.report and (self._work / contender.report).read_bytes().count(b"\n") < tree.files:
            raise SystemExit(f"{contender.command[0]} did not report all of {tree}")
        for leftover in self._work.iterdir():
            leftover.unlink()

    def time(self, contender, tree, watch=None):
        """Seconds from the start of the process to its end. `watch` is given the running process."""
        tree.make(self.target)
        began = time.perf_counter()
        with self.start(contender) as process:
            if watch:
                watch(process)
        seconds = time.perf_counter() - began
        self.check(contender, process, tree)
        return seconds

    def serving_side(self, transport="tcp"):
        return processes.family(self.servers[transport].pid)
