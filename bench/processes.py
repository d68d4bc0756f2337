"""What Linux says of running processes. One that has just ended counts as nothing."""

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


def cpu_seconds(pids):
    return sum(int(ticks) for pid in pids for ticks in _status_fields(pid)[11:13]) / os.sysconf("SC_CLK_TCK")


def peak_mebibytes(pids):
    """The most that any of them has had resident. The figure of wait4 would begin at this script's own size."""
    peaks = (re.search(r"VmHWM:\s*(\d+)", _read(pid, "status")) for pid in pids)
    return max((int(peak[1]) for peak in peaks if peak), default=0) / 1024
