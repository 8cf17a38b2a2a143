#!/usr/bin/env python3
"""make_queries.py: draws the benchmark's fixed query set from the full dictionary's sources.

  python3 bench/make_queries.py [--records FILE] [--sememes FILE] [--out FILE]

Reads the UTF-8 sources that scripts/build-dictionary writes (build/data/full/sources/) and
writes bench/queries.tsv: one query a line, "KIND<TAB>CATEGORY<TAB>TEXT", UTF-8. KIND is zh (a
Chinese word, searched in every Chinese mode, and by the DEF and relative searches), en (an
English word or phrase, likewise) or sememe. CATEGORY says why the query is in the set.

The choice is deterministic: within each category the candidates are ordered by a hash of
their text and taken from the front, so the same sources always give the same file, on any
Python. Queries for which the library's candidate limit applies (more than 4500 records in a
single character's or word key's run, or 4500 records holding a longer query) are left out:
the library then finds nothing by design, and SQLite, which the benchmark compares it with,
has no such limit.
"""

import argparse
import collections
import hashlib
import re
import sys

MAX_HITS = 4500


def read_records(path):
    records, current = [], {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line:
                if current:
                    records.append(current)
                current = {}
                continue
            tag, _, value = line.partition("=")
            current[tag] = value
    if current:
        records.append(current)
    return records


def ordered(candidates, salt):
    """The candidates in a fixed pseudo-random order."""
    return sorted(set(candidates), key=lambda t: hashlib.sha1((salt + "\0" + t).encode()).digest())


def gbk(text):
    return text.encode("gbk")


# English words as the library's word-key index splits and keys them.
SEPARATORS = b"\x00\r ,"


def split_words(data):
    words, word = [], bytearray()
    for b in data:
        if b in SEPARATORS:
            if word:
                words.append(bytes(word[:39]))
                word = bytearray()
        else:
            word.append(b)
    if word:
        words.append(bytes(word[:39]))
    return words[:32]


def letter(b):
    if 97 <= b <= 122:
        return b - 96
    if 65 <= b <= 90:
        return b - 64
    return 0


def word_key(word):
    return letter(word[0]) * 1024 + letter(word[-1]) * 32 + letter(word[len(word) // 2])


def chinese_chars(data):
    """The characters of GBK bytes as the character index reads them."""
    chars, i = [], 0
    while i < len(data):
        step = 2 if data[i] >= 0x80 and i + 1 < len(data) else 1
        chars.append(bytes(data[i : i + step]))
        i += step
    return chars


class Dictionary:
    def __init__(self, records):
        self.wc = [gbk(r["W_C"]) for r in records]
        self.we = [gbk(r["W_E"]) for r in records]
        self.char_runs = collections.Counter()
        for w in self.wc:
            for c in set(chinese_chars(w)):
                self.char_runs[c] += 1
        self.key_runs = collections.Counter()
        self.keys = []
        for w in self.we:
            keys = {word_key(x) for x in split_words(w)}
            self.keys.append(keys)
            for k in keys:
                self.key_runs[k] += 1

    def chinese_limited(self, query):
        q = gbk(query)
        chars = set(chinese_chars(q))
        if len(chinese_chars(q)) == 1:
            return self.char_runs[q] > MAX_HITS
        if min(self.char_runs[c] for c in chars) < MAX_HITS:
            return False
        found = sum(1 for w in self.wc if q in w and chars <= set(chinese_chars(w)))
        return found >= MAX_HITS

    def english_limited(self, query):
        q = gbk(query)
        keys = {word_key(x) for x in split_words(q)}
        if not keys:
            return True  # no word: every record is a candidate
        if len(keys) == 1:
            return self.key_runs[next(iter(keys))] > MAX_HITS
        if min(self.key_runs[k] for k in keys) < MAX_HITS:
            return False
        found = sum(1 for w, ks in zip(self.we, self.keys) if q in w and keys <= ks)
        return found >= MAX_HITS


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", default="build/data/full/sources/records.txt")
    parser.add_argument("--sememes", default="build/data/full/sources/sememes.txt")
    parser.add_argument("--out", default="bench/queries.tsv")
    args = parser.parse_args()

    records = read_records(args.records)
    d = Dictionary(records)
    words = [r["W_C"] for r in records]
    word_set = set(words)
    char_count = collections.Counter()
    for w in words:
        for c in set(w):
            char_count[c] += 1
    common = {c for c, _ in char_count.most_common(300)}
    rare = {c for c, n in char_count.items() if n <= 2}
    # Every text any W_C holds, for misses that are no part of a word either.
    fragments = set()
    for w in words:
        for i in range(len(w)):
            for j in range(i + 1, min(len(w), i + 4) + 1):
                fragments.add(w[i:j])

    chosen = []  # (kind, category, text)
    taken = set()

    def take(kind, category, candidates, n, limited):
        got = 0
        for text in ordered(candidates, category):
            if got == n:
                break
            if (kind, text) in taken or "\t" in text or not text or limited(text):
                continue
            try:
                gbk(text)
            except UnicodeEncodeError:
                continue
            taken.add((kind, text))
            chosen.append((kind, category, text))
            got += 1
        if got < n:
            sys.exit(f"make_queries: only {got} of {n} queries for {category}")

    zh = d.chinese_limited
    by_length = collections.defaultdict(list)
    for w in word_set:
        by_length[min(len(w), 5)].append(w)
    take("zh", "char-common", [w for w in by_length[1] if w in common], 60, zh)
    take("zh", "char-rare", [w for w in by_length[1] if w in rare], 60, zh)
    take("zh", "char", by_length[1], 80, zh)
    take("zh", "word2-common", [w for w in by_length[2] if set(w) <= common], 100, zh)
    take("zh", "word2-rare", [w for w in by_length[2] if set(w) & rare], 80, zh)
    take("zh", "word2", by_length[2], 160, zh)
    take("zh", "word3", by_length[3], 100, zh)
    take("zh", "word4", by_length[4], 100, zh)
    take("zh", "word5+", by_length[5], 80, zh)
    take("zh", "head2", [w[:2] for w in words if len(w) >= 4 and w[:2] not in word_set], 60, zh)
    take("zh", "tail2", [w[-2:] for w in words if len(w) >= 4 and w[-2:] not in word_set], 60, zh)
    take("zh", "miss-inside", [f for f in fragments if len(f) >= 2 and f not in word_set], 60, zh)
    joined = [a + b[-1] for a, b in zip(by_length[2], reversed(by_length[3]))]
    take("zh", "miss", [j for j in joined if j not in fragments and j not in word_set], 100, zh)

    en = d.english_limited
    we_count = collections.Counter(r["W_E"] for r in records)
    single = [w for w in we_count if w and " " not in w and "," not in w]
    single_set = set(single)
    take("en", "word-common", [w for w, _ in we_count.most_common(3000) if w in single_set], 120, en)
    take("en", "word-rare", [w for w in single if we_count[w] == 1], 120, en)
    take("en", "word", single, 100, en)
    phrases = [w for w in we_count if " " in w]
    take("en", "phrase2", [p for p in phrases if p.count(" ") == 1], 100, en)
    take("en", "phrase3+", [p for p in phrases if p.count(" ") >= 2], 80, en)
    take("en", "first-word", [p.split(" ")[0] for p in phrases], 80, en)
    all_words = set()
    for w in we_count:
        all_words.update(w.replace(",", " ").split())
    take("en", "inner-word", [w for w in all_words if w not in we_count], 60, en)
    letters = "etaoinshrdlucmfwypvbgkqjxz"
    made = []
    for i, w in enumerate(ordered(single, "miss-source")[:400]):
        made.append(w + letters[i % 26] + letters[(i * 7) % 26])
    take("en", "miss", [m for m in made if m not in all_words], 60, en)

    sememe_runs = collections.Counter()
    for r in records:
        for item in r["DEF"].strip("{}").split(","):
            if "=" not in item and "|" in item:
                # The symbol, if any: the non-letters in front of the name.
                sememe_runs[re.sub(r"^[^A-Za-z]{1,2}", "", item)] += 1
    names = []
    with open(args.sememes, encoding="utf-8") as f:
        names = [line.strip() for line in f if line.strip()]
    used = [n for n in names if 0 < sememe_runs[n] <= MAX_HITS]
    take("sememe", "sememe-common", sorted(used, key=lambda n: -sememe_runs[n])[:150], 60,
         lambda t: False)
    take("sememe", "sememe", used, 130, lambda t: False)
    # Names that are no sememe: the English part of one with the Chinese part of another.
    halves = [(n.split("|")[0], n.split("|")[1]) for n in names if n.count("|") == 1]
    mixed = [a[0] + "|" + b[1] for a, b in zip(halves, reversed(halves))]
    take("sememe", "sememe-miss", [m for m in mixed if m not in set(names)], 10, lambda t: False)

    with open(args.out, "w", encoding="utf-8", newline="\n") as out:
        out.write("# The benchmark's query set: KIND<TAB>CATEGORY<TAB>TEXT, UTF-8.\n")
        out.write("# Written by bench/make_queries.py from the full dictionary; do not edit.\n")
        for kind, category, text in chosen:
            out.write(f"{kind}\t{category}\t{text}\n")
    counts = collections.Counter(kind for kind, _, _ in chosen)
    print(f"make_queries: {len(chosen)} queries ({dict(counts)}) in {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
