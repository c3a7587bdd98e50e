#!/usr/bin/env python3
"""Runs the built kiv as a learner meets it, in a pseudo-terminal of 80x25,
on a copy of a card index, next to the plain commands that move the same
bytes, taking turns so that a drifting machine moves both alike.

    pty_run.py [--runs N] [--hold CARD_FILES_BENCH] INDEX KIV [KIV ...]

INDEX is the index name with its folder (/tmp/x/de150k for de150k-0.kiv ..
-6.kiv). Each round:
  - kiv: Return at the index prompt with the index's name, Esc in the menu,
    Return at the quit question (the save), to the end of the process;
  - kiv again, quitting with "S" and Ctrl-C: the same load and save without
    the wait by which the terminal tells a lone Esc from a key's sequence;
  - cat of the seven files, then cp of them and sync of the copies (one
    fsync each, as a safe save needs);
  - with --hold, card_files_bench --hold: the files read into memory that
    keeps them, the least a load must do, timed inside its process as the
    load is.
With more than one kiv (say, builds before and after a change), each takes
its turn in every round. Prints the medians of N rounds (default 7) for
each kiv: the whole process both ways, load alone (Return at the prompt
until the menu is on screen), the save (Return at the quit question until
the end), peak memory; each ratio is the median of the rounds' own ratios.
The run that quits with Esc is the one measured for memory, through
/usr/bin/time, which adds its own start to that run's whole time.
"""

import argparse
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
    sent = k.press(name.encode() + b"\r")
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


def held(bench, index):
    out = subprocess.run([bench, index, "--hold"], check=True, capture_output=True, text=True)
    return float(out.stdout.split()[-2]) / 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--hold", metavar="CARD_FILES_BENCH")
    parser.add_argument("index")
    parser.add_argument("kiv", nargs="+")
    args = parser.parse_args()
    index = args.index
    runs = args.runs
    binaries = [os.path.abspath(b) for b in args.kiv]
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
        rounds = []
        for r in range(runs + 1):  # the first round warms up
            kiv = [(run_kiv(b, folder, name, True, os.path.join(work, "peak")),
                    run_kiv(b, folder, name, False)) for b in binaries]
            cat = timed(["cat"] + files)
            cp = timed(["cp"] + files + [copies])
            sync = timed(["sync"] + copied)
            hold = held(args.hold, index) if args.hold else None
            if r > 0:
                rounds.append({"kiv": kiv, "cat": cat, "copy": cp + sync, "hold": hold})
        for src, dst in zip(sources, files):
            with open(src, "rb") as a, open(dst, "rb") as b:
                if a.read() != b.read():
                    sys.exit(f"{dst} differs from {src} after the runs")

    def med(values):
        return statistics.median(list(values))

    def ms(seconds):
        return f"{seconds * 1000:.1f} ms"

    for r in rounds:
        r["floor"] = r["cat"] + r["copy"]
    print(f"{size} bytes in 7 files, {runs} rounds; medians, each ratio the median of the rounds'"
          " own; saved files byte-identical")
    print(f"  floor: cat {ms(med(r['cat'] for r in rounds))}, cp + sync"
          f" {ms(med(r['copy'] for r in rounds))}, together {ms(med(r['floor'] for r in rounds))}")
    if args.hold:
        print(f"  floor of a load: the files read into memory that keeps them"
              f" {ms(med(r['hold'] for r in rounds))}")

    def figure(label, i, run, key, floor, floor_name):
        values = [r["kiv"][i][run][key] for r in rounds]
        ratio = med(r["kiv"][i][run][key] / r[floor] for r in rounds)
        print(f"  {label}: {ms(med(values))} = {ratio:.2f} x {floor_name}")

    for i, binary in enumerate(binaries):
        print(binary)
        figure("start + load + quit with Esc", i, 0, "whole", "floor", "cat + cp + sync")
        figure("start + load + quit with S, Ctrl-C", i, 1, "whole", "floor", "cat + cp + sync")
        print(f"  start (to the index prompt): {ms(med(r['kiv'][i][1]['start'] for r in rounds))}")
        figure("load alone", i, 1, "load", "cat", "cat")
        if args.hold:
            figure("load alone", i, 1, "load", "hold", "the files read into memory")
        figure("save and end (Return at the quit question to the end)", i, 0, "save", "copy",
               "cp + sync")
        peak = med(r["kiv"][i][0]["peak"] for r in rounds)
        if size == 0:
            print(f"  peak memory: {peak} KiB")
        else:
            print(f"  peak memory: {peak} KiB = {peak * 1024 / size:.2f} x the files;"
                  f" less 4 MiB: {(peak - 4096) * 1024 / size:.2f} x")


if __name__ == "__main__":
    main()
