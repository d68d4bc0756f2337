"""A private OpenSSH server for the trial's user. Neither it nor its client looks at anybody's ~/.ssh."""

import contextlib
import os
import socket
import subprocess
import time
from typing import NamedTuple

_SERVER = """\
ListenAddress 127.0.0.1:{port}
HostKey {folder}/host
AuthorizedKeysFile {folder}/user.pub
PidFile none
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitUserRC no
# A burst of connections is what is measured, not refused.
MaxStartups 64
"""

_CLIENT = """\
Port {port}
User alice
IdentityFile {folder}/user
IdentitiesOnly yes
IdentityAgent none
UserKnownHostsFile {folder}/known_hosts
KexAlgorithms curve25519-sha256
BatchMode yes
"""


class Sshd(NamedTuple):
    pid: int
    # The ssh command that logs in to it, without the host.
    command: list


def _free_port():
    with socket.create_server(("127.0.0.1", 0)) as probe:
        return probe.getsockname()[1]


def _await_port(port, server, log):
    while server.poll() is None:
        with contextlib.suppress(ConnectionRefusedError), socket.create_connection(("127.0.0.1", port)):
            return
        time.sleep(0.02)
    raise SystemExit(f"sshd did not start:\n{log.read_text()}")


@contextlib.contextmanager
def private_sshd(trial, environment):
    """Gives its `Sshd`."""
    folder = trial / "ssh"
    folder.mkdir()
    port = _free_port()
    for key in "host", "user":
        subprocess.run(["ssh-keygen", "-q", "-t", "rsa", "-b", "2048", "-N", "", "-f", folder / key], check=True)
    (folder / "known_hosts").write_text(f"[127.0.0.1]:{port} {(folder / 'host.pub').read_text()}")
    (folder / "sshd_config").write_text(_SERVER.format(port=port, folder=folder))
    (folder / "ssh_config").write_text(_CLIENT.format(port=port, folder=folder))

    if os.geteuid() == 0:
        # As root, sshd insists on the account and the empty directory of its privilege separation.
        os.makedirs("/run/sshd", exist_ok=True)
        with open(trial / "passwd", "a") as users:
            users.write("sshd:x:65534:65534::/run/sshd:/usr/sbin/nologin\n")

    log = folder / "log"
    with subprocess.Popen(["/usr/sbin/sshd", "-D", "-f", folder / "sshd_config", "-E", log], env=environment) as server:
        try:
            _await_port(port, server, log)
            yield Sshd(server.pid, ["ssh", "-F", str(folder / "ssh_config")])
        finally:
            server.terminate()
