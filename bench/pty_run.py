#!/usr/bin/env python3
"""Runs the built kiv as a learner meets it, in a pseudo-terminal of 80x25,
on a copy of a card index, next to the plain commands that move the same
bytes, taking turns so that a drifting machine moves both alike.

    pty_run.py KIV INDEX [RUNS]

INDEX is the index name with its folder (/tmp/x/de150k for de150k-0.kiv ..
-6.kiv). Each round:
  - kiv: Return at the index prompt with the index's name, Esc in the menu,
    Return at the quit question (the save), to the end of the process;
  - kiv again, quitting with "S" and Ctrl-C: the same load and save without
    the wait by which the terminal tells a lone Esc from a key's sequence;
  - cat of the seven files, then cp of them and sync of the copies (one
    fsync each, as a safe save needs).
Prints the medians of RUNS rounds (default 7): whole process, load alone
(Return at the prompt until the menu is on screen), the save (Return at the
quit question until the end), peak memory; each ratio is the median of the
rounds' own ratios.
"""

import fcntl
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = "Eingabedateien".encode()
MENU = " Was tun? ".encode()
QUIT = "(j/n)".encode()
ESC = b"\x1b"
CTRL_C = b"\x03"


class Kiv:
    """One kiv process on a pseudo-terminal, started in folder."""

    def __init__(self, binary, folder, wrapper=()):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        self.master = master
        self.seen = b""
        self.start = time.perf_counter()
        self.process = subprocess.Popen(
            [*wrapper, binary], cwd=folder, env=env, stdin=slave, stdout=slave, stderr=slave,
            start_new_session=True, close_fds=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)

    def wait_for(self, marker):
        """Reads the output until marker has come; gives the time it came."""
        while marker not in self.seen:
            ready, _, _ = select.select([self.master], [], [], 30)
            if not ready:
                raise RuntimeError(f"kiv did not show {marker!r}")
            self.seen += os.read(self.master, 1 << 16)
        at = time.perf_counter()
        self.seen = self.seen[self.seen.index(marker) + len(marker):]
        return at

    def press(self, keys):
        os.write(self.master, keys)
        return time.perf_counter()

    def end(self):
        """Waits for the end, reading what comes; gives the time."""
        while True:
            try:
                ready, _, _ = select.select([self.master], [], [], 30)
                if not ready or not os.read(self.master, 1 << 16):
                    break
            except OSError:  # the terminal's other side is gone
                break
        _, status = os.waitpid(self.process.pid, 0)
        at = time.perf_counter()
        os.close(self.master)
        self.process.returncode = os.waitstatus_to_exitcode(status)
        if self.process.returncode != 0:
            raise RuntimeError(f"kiv ended with {self.process.returncode}")
        return at


def run_kiv(binary, folder, name, quit_with_esc, peak_file=None):
    # The peak memory comes from /usr/bin/time, whose own small process is
    # what kiv replaces: a process's peak counts the parent's pages it was
    # forked with, and this script's are larger than kiv's.
    wrapper = ("/usr/bin/time", "-f", "%M", "-o", peak_file) if peak_file else ()
    k = Kiv(binary, folder, wrapper)
    prompt = k.wait_for(PROMPT)
    # The proposal "dp" is replaced by the first character typed.
    k.press(name.encode() + b"\r")
    sent = time.perf_counter()
    menu = k.wait_for(MENU)
    if quit_with_esc:
        k.press(ESC)
        k.wait_for(QUIT)
        saving = k.press(b"\r")
    else:
        saving = k.press(b"S" + CTRL_C)
    end = k.end()
    result = {"whole": end - k.start, "start": prompt - k.start, "load": menu - sent,
              "save": end - saving}
    if peak_file:
        with open(peak_file) as f:
            result["peak"] = int(f.read().split()[-1])
    return result


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    index = sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 7
    sources = [f"{index}-{n}.kiv" for n in range(7)]
    size = sum(os.path.getsize(f) for f in sources)
    name = "karte"
    with tempfile.TemporaryDirectory(prefix="kiv-pty-") as work:
        folder = os.path.join(work, "run")
        copies = os.path.join(work, "cp")
        os.mkdir(folder)
        os.mkdir(copies)
        files = [os.path.join(folder, f"{name}-{n}.kiv") for n in range(7)]
        for src, dst in zip(sources, files):
            shutil.copyfile(src, dst)
        copied = [os.path.join(copies, os.path.basename(f)) for f in files]
        rows = []
        for r in range(runs + 1):  # the first round warms up
            esc = run_kiv(binary, folder, name, True, os.path.join(work, "peak"))
            key = run_kiv(binary, folder, name, False)
            cat = timed(["cat"] + files)
            cp = timed(["cp"] + files + [copies])
            sync = timed(["sync"] + copied)
            if r > 0:
                rows.append((esc, key, cat, cp + sync))
        for src, dst in zip(sources, files):
            with open(src, "rb") as a, open(dst, "rb") as b:
                if a.read() != b.read():
                    sys.exit(f"{dst} differs from {src} after the runs")

    def med(values):
        return statistics.median(values)

    def ms(seconds):
        return f"{seconds * 1000:.1f} ms"

    floor = [cat + copy for _, _, cat, copy in rows]
    print(f"{size} bytes in 7 files, {runs} rounds, medians; saved files byte-identical")
    print(f"  floor: cat {ms(med(r[2] for r in rows))}, cp + sync {ms(med(r[3] for r in rows))},"
          f" together {ms(med(floor))}")
    for label, which in (("quit with Esc", 0), ("quit with S, Ctrl-C", 1)):
        whole = [r[which]["whole"] for r in rows]
        ratio = med(w / f for w, f in zip(whole, floor))
        print(f"  start + load + {label}: {ms(med(whole))} = {ratio:.2f} x cat + cp + sync")
    print(f"  start (to the index prompt): {ms(med(r[1]['start'] for r in rows))}")
    load = [r[1]["load"] for r in rows]
    print(f"  load alone: {ms(med(load))} = {med(l / r[2] for l, r in zip(load, rows)):.2f} x cat")
    save = [r[0]["save"] for r in rows]
    print(f"  save and end (Return at the quit question to the end): {ms(med(save))}"
          f" = {med(s / r[3] for s, r in zip(save, rows)):.2f} x cp + sync")
    peak = med(r[0]["peak"] for r in rows)
    if size == 0:
        print(f"  peak memory: {peak} KiB")
    else:
        print(f"  peak memory: {peak} KiB = {peak * 1024 / size:.2f} x the files;"
              f" less 4 MiB: {(peak - 4096) * 1024 / size:.2f} x")


if __name__ == "__main__":
    main()
