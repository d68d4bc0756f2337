"""How a row of the table judges kdel against ssh."""

import contextlib
import io
import unittest

from cases import against_ssh
from contenders import Run
from main import print_row
from trees import Tree


class RecordedArena:
    """Gives each contender the runs that it is given here, one a turn, as the race asks for them."""

    def __init__(self, runs):
        self._runs = {name: iter(each) for name, each in runs.items()}

    def kdel(self):
        return "kdel"

    def ssh(self):
        return "ssh"

    def rm(self):
        return "rm"

    def rsync(self):
        return "rsync"

    def run(self, contender, tree):
        return next(self._runs[contender])


def printed(rows):
    with contextlib.redirect_stdout(io.StringIO()) as output:
        for row in rows:
            print_row(row)
    return output.getvalue().splitlines()


class ProcessorTimeTest(unittest.TestCase):
    def test_judged_against_that_of_ssh_in_the_same_runs(self):
        tree = Tree(0, 1000)
        # The processor time of three runs of each side, and the row that they give.
        cases = [
            # Medians of 13 and 10 µs a file; the median of the rounds' own ratios would be 1.10.
            ([0.013, 0.011, 0.040], [0.030, 0.010, 0.009],
             "| the same, processor time per file | 13.0 µs | ssh 10.0 µs | 1.30 × ssh | ≤ 1.0: **missed** |"),
            ([0.010] * 3, [0.010] * 3,
             "| the same, processor time per file | 10.0 µs | ssh 10.0 µs | 1.00 × ssh | ≤ 1.0: met |"),
            ([0.0101] * 3, [0.010] * 3,
             "| the same, processor time per file | 10.1 µs | ssh 10.0 µs | 1.01 × ssh | ≤ 1.0: **missed** |"),
        ]
        for kdel, ssh, row in cases:
            with self.subTest(kdel=kdel, ssh=ssh):
                arena = RecordedArena({
                    "kdel": [Run(0.5, seconds) for seconds in kdel],
                    "ssh": [Run(1.0, seconds) for seconds in ssh],
                    "rm": [Run(0.4, 0.004)] * 3,
                    "rsync": [Run(1.2, 0.02)] * 3,
                })
                time, processor_time = printed(against_ssh(arena, tree, 3, limit=1.0))
                self.assertEqual(time, "| 1,000 files in one directory | 500 ms | ssh 1,000 ms, local rm 400 ms, "
                                       "rsync 1,200 ms | 0.50 × ssh, 1.25 × rm | ≤ 1.0: met |")
                self.assertEqual(processor_time, row)


if __name__ == "__main__":
    unittest.main()
