#!/usr/bin/env python3
"""Builds a large card index from the German-English dictionary of the Debian
package trans-de-en (apt-get install trans-de-en).

    make_card_index.py COUNT OUT_PREFIX [DICTIONARY] [--import FILE]

writes OUT_PREFIX-0.kiv .. OUT_PREFIX-6.kiv with COUNT cards in all: the
question is an entry's German headword, the answer its first English sense,
the remark the rest of the entry, in code page 437 (characters it lacks
become "?"), one line of at most 255 characters each, CR LF. The cards go
round the seven stacks in turn. Entries are taken in dictionary order; when
COUNT is larger than the dictionary, it is walked again.

With --import FILE it also writes the same cards, in the same order, as a
file for "kiv import": UTF-8 lines of question TAB answer TAB remark TAB
stack, LF. Importing it into an empty folder gives the same stack files.
"""

import sys

DICTIONARY = "/usr/share/trans/de-en"
LINE_MAX = 255
QUESTION_MAX = 80
ANSWER_MAX = 80


def clean(text: str) -> bytes:
    # TAB, CR and Ctrl-Z would split or end a card line.
    for c in "\t\r\n\x1a":
        text = text.replace(c, " ")
    return " ".join(text.split()).encode("cp437", errors="replace")


def card(entry: str):
    german, sep, english = entry.partition(" :: ")
    if not sep:
        return None
    g_senses = german.split(" | ")
    e_senses = english.split(" | ")
    g_first, _, g_more = g_senses[0].partition("; ")
    e_first, _, e_more = e_senses[0].partition("; ")
    question = clean(g_first)[:QUESTION_MAX]
    answer = clean(e_first)[:ANSWER_MAX]
    if not question or not answer:
        return None
    rest_g = "; ".join(x for x in [g_more] + g_senses[1:] if x)
    rest_e = "; ".join(x for x in [e_more] + e_senses[1:] if x)
    remark = clean(rest_g + (" = " if rest_g and rest_e else "") + rest_e)
    room = LINE_MAX - len(question) - len(answer) - 2
    return question + b"\t" + answer + b"\t" + remark[:room] + b"\r\n"


def import_line(line: bytes, stack: int) -> bytes:
    # The cleaned texts hold no control codes, where code page 437's glyphs
    # and Python's codec differ.
    return line[:-2].decode("cp437").encode("utf-8") + b"\t%d\n" % stack


def main() -> None:
    args = sys.argv[1:]
    import_file = None
    if "--import" in args:
        at = args.index("--import")
        if at + 1 >= len(args):
            sys.exit(__doc__)
        import_file = args[at + 1]
        del args[at:at + 2]
    if len(args) not in (2, 3):
        sys.exit(__doc__)
    count = int(args[0])
    prefix = args[1]
    source = args[2] if len(args) == 3 else DICTIONARY
    with open(source, encoding="utf-8") as f:
        cards = [c for c in (card(l.rstrip("\n")) for l in f if not l.startswith("#")) if c]
    if not cards:
        sys.exit(f"no entries in {source}")
    stacks = [[] for _ in range(7)]
    for i in range(count):
        stacks[i % 7].append(cards[i % len(cards)])
    for n, lines in enumerate(stacks):
        with open(f"{prefix}-{n}.kiv", "wb") as out:
            out.write(b"".join(lines))
    if import_file:
        with open(import_file, "wb") as out:
            out.write(b"".join(import_line(cards[i % len(cards)], i % 7) for i in range(count)))


if __name__ == "__main__":
    main()
