#!/usr/bin/env python3
"""Writes a learning history as the trainer writes it: DAYS days of daily
learning ending today, DRILLS drill lines in all, spread over the days, one
save line after each day's drills (and an empty line before each save's
lines but the first).

    bench/make_history.py DRILLS DAYS FILE
"""
import datetime
import random
import sys

WORDS = ["das Haus", "gehen", "der Baum", "Wie geht's?", "die Größe", "über",
         "das Mädchen", "schön", "die Straße", "laufen", "der Schlüssel",
         "die Tür", "weiß", "der Frühling", "ängstlich"]
OUTCOMES = ["exact"] * 6 + ["near-then-exact", "accepted", "given-up", "given-up"]


def main():
    drills, days, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(19)
    today = datetime.date.today()
    sizes = [10, 30, 80, 180, 350, 1000, 4000]
    lines = []
    per_day, extra = divmod(drills, days)
    for n in range(days):
        day = today - datetime.timedelta(days=days - 1 - n)
        if n > 0:
            lines.append("")
        for i in range(per_day + (1 if n < extra else 0)):
            second = i % 86400
            stamp = "%sT%02d:%02d:%02d+01:00" % (day.isoformat(), second // 3600,
                                                  second // 60 % 60, second % 60)
            stack = rng.randrange(7)
            outcome = rng.choice(OUTCOMES)
            remark = "-" if outcome == "given-up" or i % 5 else rng.choice(
                ["remark-yes", "remark-no"])
            to = 0 if outcome == "given-up" else (
                stack if remark == "remark-no" else min(stack + 1, 6))
            question = "%s %d" % (rng.choice(WORDS), rng.randrange(100000))
            lines.append("\t".join([stamp, "drill", str(stack), outcome, remark, str(to),
                                    question]))
        sizes = [max(0, s + rng.randrange(-3, 4)) for s in sizes]
        lines.append("%sT23:59:00+01:00\tsave\t%s" % (day.isoformat(),
                                                     "\t".join(map(str, sizes))))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


main()
