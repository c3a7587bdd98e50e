#!/usr/bin/env python3
"""Writes the demo card index dp-0.kiv .. dp-6.kiv (German - English) in code
page 437 with CR LF line ends, into the folder of this script."""

import pathlib

STACKS = [
    [  # 0: new words
        ("der Apfel", "the apple", "Plural: die Äpfel"),
        ("die Brücke", "the bridge", ""),
        ("das Mädchen", "the girl", "sächlich!"),
        ("schön", "beautiful", "auch: nice, fine"),
        ("die Tür", "the door", ""),
        ("der Schlüssel", "the key", ""),
        ("grüßen", "to greet", "Grüß Gott! (süddeutsch)"),
        ("müde", "tired", ""),
        ("die Straße", "the street", "in der Schweiz: Strasse"),
        ("fröhlich", "cheerful", ""),
        ("der Bahnhof", "the station", "the railway station"),
        ("übermorgen", "the day after tomorrow", ""),
    ],
    [  # 1
        ("das Frühstück", "the breakfast", ""),
        ("der Käse", "the cheese", ""),
        ("zählen", "to count", "erzählen: to tell"),
        ("die Größe", "the size", ""),
        ("hören", "to hear", "zuhören: to listen"),
        ("der Löffel", "the spoon", ""),
        ("wählen", "to choose", "auch: to vote, to dial"),
        ("das Gemüse", "the vegetables", "kein Plural im Englischen"),
    ],
    [  # 2
        ("die Wärme", "the warmth", ""),
        ("der Bär", "the bear", ""),
        ("süß", "sweet", ""),
        ("öffnen", "to open", ""),
        ("das Geschäft", "the shop", "auch: the business"),
        ("die Übung", "the exercise", ""),
    ],
    [  # 3
        ("der Fußball", "the football", "AE: soccer"),
        ("häufig", "frequent", ""),
        ("die Gebühr", "the fee", ""),
        ("gemütlich", "cosy", "AE: cozy"),
    ],
    [  # 4
        ("die Höhle", "the cave", "nicht: die Hölle (hell)"),
        ("verrückt", "crazy", ""),
    ],
    [],  # 5
    [  # 6: known for good
        ("das Haus", "the house", ""),
        ("der Hund", "the dog", ""),
        ("groß", "big", "auch: tall, large"),
    ],
]


def main() -> None:
    folder = pathlib.Path(__file__).resolve().parent
    for number, cards in enumerate(STACKS):
        text = "".join(f"{q}\t{a}\t{r}\r\n" for q, a, r in cards)
        data = text.encode("cp437")
        assert all(len(line) <= 255 for line in data.split(b"\r\n"))
        (folder / f"dp-{number}.kiv").write_bytes(data)


if __name__ == "__main__":
    main()
