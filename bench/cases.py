"""The cases and their targets. Each gives rows of the table."""

import subprocess
import time
from dataclasses import dataclass
from statistics import median

import processes
from relay import start_relay
from trees import OneFile, Tree

ROUND_TRIP = 0.050


@dataclass
class Scale:
    nested: Tree
    flat: Tree
    huge: Tree
    rounds: int
    prompt_seconds: float


FULL = Scale(Tree(100, 1000), Tree(0, 100_000), Tree(1000, 1000), rounds=5, prompt_seconds=5)
TINY = Scale(Tree(3, 10), Tree(0, 30), Tree(30, 10), rounds=1, prompt_seconds=0.1)


@dataclass
class Row:
    case: str
    measured: str
    compared_with: str
    figure: float
    limit: float
    unit: str
    decimals: int = 2


def duration(seconds):
    return f"{seconds * 1000:,.0f} ms"


def race(arena, tree, rounds, contenders):
    """The median time of each. They take turns, so that whatever else the machine does hits them alike."""
    times = [[arena.time(contender, tree) for contender in contenders] for _ in range(rounds)]
    return [median(column) for column in zip(*times)]


def against_ssh(arena, tree, rounds, limit):
    peers = {"ssh": arena.ssh(), "local rm": arena.rm()}
    if tree.files > 1:
        peers["rsync"] = arena.rsync()
    kdel, *others = race(arena, tree, rounds, [arena.kdel(), *peers.values()])
    compared_with = ", ".join(f"{name} {duration(seconds)}" for name, seconds in zip(peers, others))
    yield Row(str(tree), duration(kdel), compared_with, kdel / others[0], limit, " × ssh")


def one(arena, scale):
    return against_ssh(arena, OneFile(), 4 * scale.rounds + 1, limit=0.4)


def nested(arena, scale):
    return against_ssh(arena, scale.nested, scale.rounds, limit=1.0)


def flat(arena, scale):
    return against_ssh(arena, scale.flat, scale.rounds, limit=1.0)


def huge(arena, scale):
    peaks = {"kdel": 0, "kiv-serve": 0}

    def watch_memory(process):
        sides = {"kdel": [process.pid], "kiv-serve": arena.serving_side()}
        while process.poll() is None:
            for side, pids in sides.items():
                peaks[side] = max(peaks[side], processes.peak_mebibytes(pids))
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
    times = dict(zip(arena.servers, race(arena, scale.nested, scale.rounds, contenders)))
    tcp = times.pop("tcp")
    for transport, seconds in times.items():
        case = f"{scale.nested.files:,} files with `--{transport}`"
        yield Row(case, duration(seconds), f"TCP {duration(tcp)}", seconds / tcp, 1.3, " × TCP")


def distant(arena, scale):
    # GCM authenticates the server's port, and the relay has another.
    cipher = "--config-option=AcceptableCryptMethod AES256/CTR/VMAC"
    relay = start_relay(arena.servers["tcp"].port, ROUND_TRIP)
    far, near = race(arena, scale.nested, scale.rounds, [arena.kdel(cipher, port=relay), arena.kdel(cipher)])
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
    kdel = arena.kdel("-I")
    with arena.start(kdel, stdin=subprocess.PIPE, stdout=subprocess.PIPE) as process:
        await_question(process)
        # Meanwhile the server makes the next connection's key pair.
        time.sleep(scale.prompt_seconds / 5)
        sides = {"kdel": [process.pid], "kiv-serve": arena.serving_side()}
        before = {side: processes.cpu_seconds(pids) for side, pids in sides.items()}
        time.sleep(scale.prompt_seconds)
        used = {side: processes.cpu_seconds(pids) - before[side] for side, pids in sides.items()}
        process.communicate(b"yes\n")
    arena.check(kdel, process, tree)
    for side, seconds in used.items():
        yield Row(f"waiting at a prompt, `{side}`", "", "", 100 * seconds / scale.prompt_seconds, 2, "% of a core", 1)


CASES = {case.__name__: case for case in (one, nested, flat, huge, transports, distant, prompt)}
