"""What Linux says of running processes. One that has just ended counts as nothing."""

import contextlib
import os
import re
from pathlib import Path


def _read(pid, name):
    try:
        return Path(f"/proc/{pid}/{name}").read_text()
    except (FileNotFoundError, ProcessLookupError):
        return ""


def _status_fields(pid):
    """The fields of /proc/PID/stat that follow the command's name."""
    return _read(pid, "stat").rpartition(")")[2].split()


def family(pid):
    """The process and its children."""
    everybody = (int(name) for name in os.listdir("/proc") if name.isdigit())
    return [pid] + [other for other in everybody if _status_fields(other)[1:2] == [str(pid)]]


def _seconds(pids, fields):
    return sum(int(ticks) for pid in pids for ticks in _status_fields(pid)[fields]) / os.sysconf("SC_CLK_TCK")


SCHED_IDLE = 5


def without_idle_priority(pids):
    """Those that do not run only when nothing else would: the server's spare key pairs are made at idle priority."""
    return [pid for pid in pids if int(_status_fields(pid)[38]) != SCHED_IDLE]


def cpu_seconds(pids):
    return _seconds(pids, slice(11, 13))


def family_cpu_seconds(pid):
    """What the process and its children have used, with the descendants that they have waited for."""
    return _seconds(family(pid), slice(11, 15))


def confine(pids, cpus):
    """Puts every thread of these processes on those processors."""
    for pid in pids:
        for task in _tasks(pid):
            with contextlib.suppress(ProcessLookupError):
                os.sched_setaffinity(task, cpus)


def _tasks(pid):
    try:
        return [int(name) for name in os.listdir(f"/proc/{pid}/task")]
    except (FileNotFoundError, ProcessLookupError):
        return []


def peak_mebibytes(pids):
    """The most that any of them has had resident, or None when none could be read. The figure of wait4 would begin
    at this script's own size."""
    peaks = [re.search(r"VmHWM:\s*(\d+)", _read(pid, "status")) for pid in pids]
    kibibytes = [int(peak[1]) for peak in peaks if peak]
    return max(kibibytes) / 1024 if kibibytes else None
