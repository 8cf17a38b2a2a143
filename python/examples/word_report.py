#!/usr/bin/env python3
"""Prints, as CSV, every record of each word listed in a UTF-8 file: its ids and fields,
its synonyms and the head sememe of its DEF.

    python3 word_report.py DICTIONARY WORDS.txt > report.csv

WORDS.txt holds one word a line, Chinese or English; blank lines and lines starting with "#"
are skipped. A word with no record gets a row of its own with the other columns empty.
"""

import argparse
import csv
import sys

import veltra

COLUMNS = ["word", "id", "w_c", "g_c", "w_e", "g_e", "def", "synonyms", "head"]


def words_of(path):
    with open(path, encoding="utf-8-sig") as file:
        for line in file:
            word = line.strip()
            if word and not word.startswith("#"):
                yield word


def rows(dictionary, word):
    english = word.isascii()
    # Synonyms are grouped by the record they were found for.
    synonyms = {group.source.id: group.records for group in dictionary.synonyms(word)}
    records = dictionary.records_of(word)
    if not records:
        yield [word] + [""] * (len(COLUMNS) - 1)
    for record in records:
        others = [r.w_e if english else r.w_c for r in synonyms.get(record.id, [])]
        others = [other for other in others if other != word]
        yield [
            word,
            record.id,
            record.w_c,
            record.g_c,
            record.w_e,
            record.g_e,
            record.def_text,
            ";".join(dict.fromkeys(others)),
            record.head,
        ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dictionary", help="folder holding Veltra.idx and VeltraCDR.idx")
    parser.add_argument("words", help="UTF-8 file of words, one a line")
    args = parser.parse_args()
    try:
        words = list(words_of(args.words))
        with veltra.Dictionary(args.dictionary) as dictionary:
            out = csv.writer(sys.stdout, lineterminator="\n")
            out.writerow(COLUMNS)
            for word in words:
                try:
                    out.writerows(rows(dictionary, word))
                except UnicodeEncodeError as error:
                    print(f"word_report: skipping {word!r}: {error.reason}", file=sys.stderr)
    except (OSError, veltra.VeltraError) as error:
        print(f"word_report: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
