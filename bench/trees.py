"""The things that the benchmark removes."""

import multiprocessing
import os
from dataclasses import dataclass

_BUILDERS = 8


def _fill(path, files):
    os.mkdir(path)
    directory = os.open(path, os.O_RDONLY)
    for number in range(files):
        os.mknod(f"file-{number:06}.dat", 0o644, dir_fd=directory)
    os.close(directory)


@dataclass(frozen=True)
class Tree:
    """Empty files in subdirectories; without subdirectories, all in the top one."""

    directories: int
    files_each: int

    @property
    def files(self):
        return max(self.directories, 1) * self.files_each

    def __str__(self):
        if self.directories:
            return f"{self.directories:,} directories × {self.files_each:,} files"
        return f"{self.files:,} files in one directory"

    def make(self, path):
        if not self.directories:
            _fill(path, self.files_each)
            return
        path.mkdir()
        with multiprocessing.Pool(_BUILDERS) as pool:
            pool.starmap(_fill, [(path / f"dir-{number:04}", self.files_each) for number in range(self.directories)])


class OneFile:
    files = 1

    def __str__(self):
        return "one file"

    def make(self, path):
        path.touch()
