"""The cases and their targets. Each gives rows of the table."""

import os
import subprocess
import time
from dataclasses import dataclass
from statistics import median

import processes
from contenders import TARGET, Run
from relay import start_relay
from trees import OneFile, Tree

ROUND_TRIP = 0.050
# One file, login and all, against `ssh host rm`.
ONE_FILE = 0.08
# Both sides' processor time for each file against that of `ssh host rm -rfv`: no more work a file than ssh does.
PROCESSOR_TIME = 1.0


@dataclass
class Scale:
    nested: Tree
    flat: Tree
    huge: Tree
    rounds: int
    prompt_seconds: float
    connections: int


FULL = Scale(Tree(100, 1000), Tree(0, 100_000), Tree(1000, 1000), rounds=5, prompt_seconds=5, connections=16)
TINY = Scale(Tree(3, 10), Tree(0, 30), Tree(30, 10), rounds=1, prompt_seconds=0.1, connections=4)


@dataclass
class Row:
    case: str
    measured: str
    compared_with: str
    # None when it could not be measured.
    figure: float | None
    limit: float
    unit: str
    decimals: int = 2
    # Shown after the figure, and not held against the target.
    aside: str = ""


def duration(seconds):
    return f"{seconds * 1000:,.0f} ms"


def microseconds(seconds):
    return f"{seconds * 1e6:.1f} µs"


def race(arena, tree, rounds, contenders):
    """The median run of each. They take turns, so that whatever else the machine does hits them alike."""
    runs = [[arena.run(contender, tree) for contender in contenders] for _ in range(rounds)]
    return [Run(*map(median, zip(*column))) for column in zip(*runs)]


def against_ssh(arena, tree, rounds, limit, case=None, with_rsync=True):
    peers = {"ssh": arena.ssh(), "local rm": arena.rm()}
    if tree.files > 1 and with_rsync:
        peers["rsync"] = arena.rsync()
    kdel, *others = race(arena, tree, rounds, [arena.kdel(), *peers.values()])
    compared_with = ", ".join(f"{name} {duration(run.seconds)}" for name, run in zip(peers, others))
    ssh, rm = others[:2]
    yield Row(case or str(tree), duration(kdel.seconds), compared_with, kdel.seconds / ssh.seconds, limit, " × ssh",
              aside=f", {kdel.seconds / rm.seconds:.2f} × rm")
    if tree.files > 1:
        # Both sides: the client, and the server's process for the session with what it started.
        yield Row("the same, processor time per file", microseconds(kdel.cpu_seconds / tree.files),
                  f"ssh {microseconds(ssh.cpu_seconds / tree.files)}", kdel.cpu_seconds / ssh.cpu_seconds,
                  PROCESSOR_TIME, " × ssh")


def one(arena, scale):
    return against_ssh(arena, OneFile(), 4 * scale.rounds + 1, limit=ONE_FILE)


def nested(arena, scale):
    return against_ssh(arena, scale.nested, scale.rounds, limit=1.0)


def flat(arena, scale):
    return against_ssh(arena, scale.flat, scale.rounds, limit=1.0)


def two_cores(arena, scale):
    """Where the processor, not `unlinkat`, is what runs out: both sides share two cores."""
    cpus = set(sorted(os.sched_getaffinity(0))[:2])
    if len(cpus) < 2:
        return
    with arena.confined(cpus):
        yield from against_ssh(arena, OneFile(), 4 * scale.rounds + 1, limit=ONE_FILE,
                               case="one file on two cores")
        for tree in scale.nested, scale.flat:
            yield from against_ssh(arena, tree, scale.rounds, limit=1.0, case=f"{tree} on two cores",
                                   with_rsync=False)


def burst(arena, scale):
    """Connections that come at once, each for one file of its own."""
    count = scale.connections
    files = [f"{TARGET}/file-{number:06}.dat" for number in range(count)]
    makers = {
        "kdel": lambda number: arena.kdel(target=files[number], report=f".kiv.out-{number}"),
        "ssh": lambda number: arena.ssh(target=arena.target.parent / files[number], report=f"output-{number}"),
        "local rm": lambda number: arena.rm(target=arena.target.parent / files[number]),
    }
    times = {name: [] for name in makers}
    for _ in range(scale.rounds):
        for name, make in makers.items():
            times[name] += arena.burst([make(number) for number in range(count)], Tree(0, count))

    def spread(seconds):
        return f"median {duration(median(seconds))}, worst {duration(max(seconds))}"

    kdel, ssh, rm = (median(times[name]) for name in makers)
    compared_with = f"ssh {spread(times['ssh'])}, local rm {spread(times['local rm'])}"
    yield Row(f"{count} connections at once, one file each", spread(times["kdel"]), compared_with, kdel / ssh, 0.4,
              " × ssh", aside=f", {kdel / rm:.2f} × rm")


def huge(arena, scale):
    # A run that ends before the first look leaves its side unmeasured, not at 0.
    peaks = {"kdel": None, "kiv-serve": None}

    def watch_memory(process):
        sides = {"kdel": [process.pid], "kiv-serve": arena.serving_side()}
        while process.poll() is None:
            for side, pids in sides.items():
                if (peak := processes.peak_mebibytes(pids)) is not None:
                    peaks[side] = max(peaks[side] or 0, peak)
            time.sleep(0.01)

    small, large = [], []
    for _ in range(min(scale.rounds, 3)):
        small.append(arena.time(arena.kdel(), scale.nested))
        large.append(arena.time(arena.kdel(), scale.huge, watch_memory))

    ratio = (median(large) / scale.huge.files) / (median(small) / scale.nested.files)
    compared_with = f"{scale.nested.files:,} files {duration(median(small))}"
    yield Row(str(scale.huge), duration(median(large)), compared_with, ratio, 1.2, " × per file")
    for side, peak in peaks.items():
        yield Row(f"the same, peak memory of `{side}`", "", "", peak, 40, " MiB", decimals=0)


def transports(arena, scale):
    contenders = [arena.kdel(transport=transport) for transport in arena.servers]
    runs = race(arena, scale.nested, scale.rounds, contenders)
    times = {transport: run.seconds for transport, run in zip(arena.servers, runs)}
    tcp = times.pop("tcp")
    for transport, seconds in times.items():
        case = f"{scale.nested.files:,} files with `--{transport}`"
        yield Row(case, duration(seconds), f"TCP {duration(tcp)}", seconds / tcp, 1.3, " × TCP")


def distant(arena, scale):
    # GCM authenticates the server's port, and the relay has another.
    cipher = "--config-option=AcceptableCryptMethod AES256/CTR/VMAC"
    relay = start_relay(arena.servers["tcp"].port, ROUND_TRIP)
    runs = race(arena, scale.nested, scale.rounds, [arena.kdel(cipher, port=relay), arena.kdel(cipher)])
    far, near = (run.seconds for run in runs)
    case = f"{scale.nested.files:,} files, {duration(ROUND_TRIP)} round trip"
    yield Row(case, duration(far), f"loopback {duration(near)}", (far - near) / ROUND_TRIP, 40, " round trips more", 0)


def await_question(process):
    said = b""
    while b"[yes/no]" not in said:
        more = process.stdout.read1()
        if not more:
            raise SystemExit(f"kdel did not ask:\n{said.decode()}")
        said += more


def prompt(arena, scale):
    # More files than may be under way at once, so that the serving side waits in the middle of its walk.
    tree = Tree(0, scale.flat.files // 5)
    tree.make(arena.target)
    kdel = arena.kdel("-I", forced=False)
    with arena.start(kdel, stdin=subprocess.PIPE, stdout=subprocess.PIPE) as process:
        await_question(process)
        # Meanwhile the server's next worker takes a spare key pair, or makes one.
        time.sleep(scale.prompt_seconds / 5)
        sides = {"kdel": [process.pid], "kiv-serve": processes.without_idle_priority(arena.serving_side())}
        before = {side: processes.cpu_seconds(pids) for side, pids in sides.items()}
        time.sleep(scale.prompt_seconds)
        used = {side: processes.cpu_seconds(pids) - before[side] for side, pids in sides.items()}
        process.communicate(b"yes\n")
    arena.check(kdel, process, tree)
    for side, seconds in used.items():
        yield Row(f"waiting at a prompt, `{side}`", "", "", 100 * seconds / scale.prompt_seconds, 2, "% of a core", 1)


CASES = {case.__name__: case for case in (one, nested, flat, two_cores, burst, huge, transports, distant, prompt)}
